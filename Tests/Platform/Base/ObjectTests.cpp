/*
 * Checks the object model: counted and weak references, objects attached to others, delegates with
 * optional operations, factories that may fail and creation by class name. Small classes defined
 * here stand in for real ones, and a counter raised in Widget's destructor shows when an object
 * dies. Retain counts are compared exactly, so an extra temporary reference held by the library
 * would fail these tests.
 */
#include "Base/AssociatedObjects.h"
#include "Base/ClassRegistry.h"
#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "Testing/TestEnvironment.h"

#include <thread>
#include <vector>

namespace {

using namespace base;

class Widget : public Object {
public:
    // The counter is optional and not owned; it must outlive the widget, whose destructor writes
    // to it.
    explicit Widget(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Widget() override {
        if (m_destroyed) ++*m_destroyed;
    }

private:
    int* m_destroyed;
};

using ObjectTest = testing_support::KRTest;

TEST_F(ObjectTest, CountsOwnershipAndDestroysWithTheLastReference) {
    int destroyed = 0;
    {
        // A new object already counts one reference, which adoptRef takes over without adding
        // another.
        Ref<Widget> a = adoptRef(new Widget(&destroyed));
        EXPECT_EQ(a->retainCount(), 1);
        RefPtr<Widget> b = a;
        EXPECT_EQ(a->retainCount(), 2);
        // A move hands the reference over, so the count stays at 2 where a copy would make it 3.
        RefPtr<Widget> moved = std::move(b);
        EXPECT_EQ(a->retainCount(), 2);
        moved = nullptr;
        EXPECT_EQ(a->retainCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectTest, WeakReferencesZeroWhenTheObjectGoes) {
    WeakPtr<Widget> weak;
    WeakPtr<Object> asObject;
    {
        Ref<Widget> strong = makeRef<Widget>();
        weak = strong;
        asObject = weak;
        ASSERT_TRUE(weak.get());
        // get() gives a strong reference that ends with this statement, so the count below is back
        // to 1.
        EXPECT_EQ(weak.get().get(), strong.ptr());
        EXPECT_EQ(weak.identity(), asObject.identity());  // one shared weak reference per object
        EXPECT_EQ(strong->retainCount(), 1);              // a weak reference does not own
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(weak.get());
    EXPECT_FALSE(asObject.get());
}

TEST_F(ObjectTest, ThreadedWeakUpgradeRacesWithTheLastRelease) {
    // An upgrade either wins (and keeps the object alive) or sees nothing; it
    // never resurrects an object being destroyed.
    for (int round = 0; round < 200; ++round) {
        // A fresh object in each round gives the two threads another chance to interleave
        // differently.
        RefPtr<Widget> strong = adoptRefPtr(new Widget);
        WeakPtr<Widget> weak = strong;
        std::thread reader([weak] {
            for (int i = 0; i < 50; ++i) {
                if (RefPtr<Widget> w = weak.get()) {
                    EXPECT_GE(w->retainCount(), 1);
                }
            }
        });
        // Released before the join so that it races with the reader's upgrades. After the join no
        // strong reference is left, so the weak one must be empty.
        strong = nullptr;
        reader.join();
        EXPECT_FALSE(weak.get());
    }
}

TEST_F(ObjectTest, AssociatedObjectsLiveAsLongAsTheirOwner) {
    // The address of `key` identifies the association, not its value, so it must be the same
    // object in each call.
    static const int key = 0;
    int destroyed = 0;
    {
        Ref<Widget> owner = makeRef<Widget>();
        setAssociatedObject(owner.ptr(), &key, adoptRef(new Widget(&destroyed)));
        EXPECT_TRUE(associatedObjectAs<Widget>(owner.ptr(), &key));
        setAssociatedObject(owner.ptr(), &key, adoptRef(new Widget(&destroyed)));
        EXPECT_EQ(destroyed, 1);  // replaced
    }
    EXPECT_EQ(destroyed, 2);  // dropped with its owner
}

// Delegates: an optional operation is detected through a subclass without calling it.
class GreeterDelegate : public Protocol {
public:
    virtual void greeterDidFinish() = 0;
    // An optional operation lives in a struct of its own, apart from the protocol. A delegate
    // offers it by inheriting the struct as well, so its presence can be tested without a call.
    struct Opt_greeterShouldGreet {
        virtual ~Opt_greeterShouldGreet() = default;
        virtual bool greeterShouldGreet() = 0;
    };
};

class PlainDelegate : public Object, public GreeterDelegate {
public:
    void greeterDidFinish() override { ++finished; }
    int finished = 0;
};

class AskingDelegate : public PlainDelegate, public GreeterDelegate::Opt_greeterShouldGreet {
public:
    bool greeterShouldGreet() override {
        ++asked;
        return false;
    }
    int asked = 0;
};

class Greeter {
public:
    void setDelegate(GreeterDelegate* d) { m_delegate = d; }
    // Answers false when there is no delegate and true when the delegate does not offer the
    // optional question. greeterDidFinish is called whatever the answer, which is why `finished`
    // is 1 after a refusal.
    bool greet() {
        auto delegate = m_delegate.lock();
        if (!delegate) return false;
        bool go = true;
        if (auto* opt = delegate.optional<GreeterDelegate::Opt_greeterShouldGreet>()) go = opt->greeterShouldGreet();
        delegate->greeterDidFinish();
        return go;
    }

private:
    WeakDelegate<GreeterDelegate> m_delegate;
};

TEST_F(ObjectTest, OptionalDelegateOperationsAreDetectedThroughASubclass) {
    Ref<PlainDelegate> plain = makeRef<PlainDelegate>();
    Ref<AskingDelegate> asking = makeRef<AskingDelegate>();
    // The cast starts the test from the protocol type, which is all that Greeter knows of its
    // delegate.
    EXPECT_FALSE(implements<GreeterDelegate::Opt_greeterShouldGreet>(static_cast<GreeterDelegate*>(plain.ptr())));
    EXPECT_TRUE(implements<GreeterDelegate::Opt_greeterShouldGreet>(static_cast<GreeterDelegate*>(asking.ptr())));
    EXPECT_EQ(asking->asked, 0);  // asking did not call it

    Greeter greeter;
    greeter.setDelegate(plain.ptr());
    EXPECT_TRUE(greeter.greet());
    greeter.setDelegate(asking.ptr());
    EXPECT_FALSE(greeter.greet());
    EXPECT_EQ(asking->asked, 1);
    EXPECT_EQ(asking->finished, 1);
}

TEST_F(ObjectTest, AWeakDelegateIsNotOwnedAndGoesQuietly) {
    Greeter greeter;
    {
        Ref<PlainDelegate> d = makeRef<PlainDelegate>();
        greeter.setDelegate(d.ptr());
        EXPECT_EQ(d->retainCount(), 1);
    }
    // A living PlainDelegate would give true, so false shows that the delegate was found to be
    // gone.
    EXPECT_FALSE(greeter.greet());
}

// An initialiser that may answer nothing: a static factory decides.
class Gadget : public Object {
public:
    // A constructor cannot answer null, so the size is checked here before anything is allocated;
    // the protected constructor keeps outside code on this path.
    static RefPtr<Gadget> initWithSize(int size) {
        if (size <= 0) return nullptr;
        return adoptRefPtr(new Gadget(size));
    }
    int size() const { return m_size; }

protected:
    explicit Gadget(int size) : m_size(size) {}

private:
    int m_size;
};

TEST_F(ObjectTest, AFactoryMayAnswerNothing) {
    EXPECT_FALSE(Gadget::initWithSize(0));
    RefPtr<Gadget> g = Gadget::initWithSize(3);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->size(), 3);
    EXPECT_EQ(g->retainCount(), 1);
}

TEST_F(ObjectTest, AMaybeEmptyReferenceBecomesARefOnlyWhenItHoldsSomething) {
    RefPtr<Gadget> g = Gadget::initWithSize(3);
    Gadget* held = g.get();
    // The reference is moved out: `g` becomes empty and the count stays 1. On an empty reference
    // the same call asserts, as the last line checks.
    Ref<Gadget> kept = g.releaseNonNull();
    EXPECT_FALSE(g);
    EXPECT_EQ(kept.ptr(), held);
    EXPECT_EQ(kept->retainCount(), 1);
    EXPECT_ASSERTION((void)Gadget::initWithSize(0).releaseNonNull(), "an empty reference cannot become a Ref");
}

TEST_F(ObjectTest, ClassesAreMadeByName) {
    ClassRegistry::registerClass("TestWidget", [] { return RefPtr<Object>(adoptRef(new Widget)); });
    RefPtr<Object> made = ClassRegistry::create("TestWidget");
    ASSERT_TRUE(made);
    // className gives the C++ class's own name, not the name it was registered under.
    EXPECT_EQ(made->className(), "Widget");
    EXPECT_FALSE(ClassRegistry::create("NoSuchClass"));
    // Removes the entry so that it does not stay in the shared registry for later tests.
    ClassRegistry::unregisterClass("TestWidget");
}

}  // namespace
