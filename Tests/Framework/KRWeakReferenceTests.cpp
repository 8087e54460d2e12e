/*
 * Checks that an object has one weak reference shared by whoever asks for it, also when eight
 * threads ask at once, and that this reference neither retains the object nor returns it once it
 * has been released.
 */
#include "KRWeakReference.h"

#include "Testing/TestEnvironment.h"

#include <thread>
#include <vector>

namespace {

class Controller final : public base::Object {};

class KRWeakReferenceTest : public testing_support::KRTest {};
class KRWeakReferenceThreadedTest : public testing_support::KRTest {};

TEST_F(KRWeakReferenceTest, OneReferencePerObjectThatReadsEmptyOnceTheObjectIsGone) {
    auto controller = base::adoptRefPtr(new Controller);
    auto first = KRWeakReference::weakReferenceWithObject(*controller);
    auto second = KRWeakReference::weakReferenceWithObject(*controller);
    EXPECT_EQ(first.ptr(), second.ptr());
    // The reference does not keep the object alive.
    EXPECT_EQ(controller->retainCount(), 1);
    EXPECT_EQ(first->retainedReferenceAs<Controller>().get(), controller.get());

    // `first` is still held here, so the two references cannot compare equal through a reused
    // address.
    auto other = base::adoptRef(new Controller);
    EXPECT_NE(KRWeakReference::weakReferenceWithObject(*other).ptr(), first.ptr());

    controller = nullptr;
    EXPECT_FALSE(first->retainedReference());
    EXPECT_FALSE(KRWeakReference::init());
}

TEST_F(KRWeakReferenceThreadedTest, ThreadsAskingForOneObjectGetOneReference) {
    auto controller = base::adoptRef(new Controller);
    std::vector<KRWeakReference*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            auto reference = KRWeakReference::weakReferenceWithObject(*controller);
            // Each thread writes only its own slot of a vector that no longer grows, so no lock is
            // needed; the slots are read after the joins.
            seen[i] = reference.ptr();
            EXPECT_EQ(reference->retainedReference().get(), controller.ptr());
        });
    for (auto& t : threads) t.join();
    for (auto* r : seen) EXPECT_EQ(r, seen[0]);
}

}  // namespace
