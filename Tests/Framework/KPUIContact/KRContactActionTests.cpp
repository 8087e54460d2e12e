// The target/selector contact action: what it sends, what it reports, and
// that it outlives a target that lets it go during the call.

#include "KPUIContact/KRContactAction.h"

#include "ContactActionStandIns.h"

namespace {

using base::Ref;
using base::RefPtr;

class Receiver : public base::Object {
public:
    static Ref<Receiver> create() { return base::adoptRef(new Receiver); }
    void tapped(base::Object* sender) {
        // Recorded before the drop below. The RefPtr keeps the sender alive, and a null sender is
        // recorded as well.
        senders.emplace_back(sender);
        // `dropOnTap` points at the test's own RefPtr; clearing it here releases the action while
        // its call to this method is still running.
        if (dropOnTap) *dropOnTap = nullptr;
    }
    static tk::Selector selector() { return tk::Selector::make<Receiver>("tapped", &Receiver::tapped); }

    std::vector<RefPtr<base::Object>> senders;
    RefPtr<KRContactAction>* dropOnTap = nullptr;
};

class KRContactActionTests : public ContactActionTest {};

TEST_F(KRContactActionTests, ReportsFinishedWithAndWithoutATarget) {
    Ref<Receiver> receiver = Receiver::create();
    Ref<base::Object> sender = Receiver::create();
    struct Case {
        const char* name;
        RefPtr<base::Object> target;
        tk::Selector selector;
        size_t sent;
    };
    // The expected count tells the cases apart: a message goes out only when both target and
    // selector are set, yet each case has to report "finished".
    const Case cases[] = {
        {"target and selector", receiver.ptr(), Receiver::selector(), 1},
        {"no target", nullptr, Receiver::selector(), 0},
        {"no selector", receiver.ptr(), tk::Selector(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Receiver and card are shared by the cases, so what earlier ones left is cleared first.
        receiver->senders.clear();
        card->heard.clear();
        Ref<KRContactAction> action =
            KRContactAction::contactActionWithTitle_target_selector(c.name, c.target, c.selector);
        action->setDelegate(card.get());
        action->performActionWithSender(sender.ptr());
        ASSERT_EQ(receiver->senders.size(), c.sent);
        if (c.sent) {
            EXPECT_EQ(receiver->senders[0].get(), sender.ptr());
        }
        EXPECT_EQ(card->heard, std::vector<std::string>{"finished"});
    }
}

TEST_F(KRContactActionTests, OutlivesItsLastOwnerDuringTheCall) {
    Ref<Receiver> receiver = Receiver::create();
    RefPtr<KRContactAction> action =
        KRContactAction::initWithTitle_target_selector_destructive("Go", receiver.ptr(), Receiver::selector(), true);
    EXPECT_TRUE(action->isDestructive());
    action->setDelegate(card.get());
    receiver->dropOnTap = &action;
    // A plain pointer adds no reference, so `action` stays the only owner the test holds. The
    // delegate is told after the tap, so the action has to keep itself alive until then.
    KRContactAction* raw = action.get();
    raw->performActionWithSender(nullptr);
    // Shows that the drop really happened during the call; otherwise the last check would prove
    // nothing.
    EXPECT_FALSE(action);
    EXPECT_EQ(card->heard, std::vector<std::string>{"finished"});
}

}  // namespace
