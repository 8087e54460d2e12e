/*
 * Checks the sender that holds back messages for receivers registered as delegates. While a
 * receiver is registered, its messages queue up; removing it ends the hold and either delivers
 * them in the order they were added or drops them. Messages of other receivers stay queued. A
 * message owns its arguments but not its target, so a receiver can go away while messages for it
 * wait. The receivers write to one shared journal, which is how the tests see what was delivered
 * and in which order.
 */
#include "KRDelayedNotificationSender.h"

#include "Base/Format.h"
#include "Testing/TestEnvironment.h"

#include <string>
#include <vector>

namespace {

// A receiver that writes down what it was sent.
class Receiver final : public base::Object {
public:
    // The journal is borrowed and shared between receivers, so it shows the order across them. It
    // has to outlive each receiver that writes to it.
    explicit Receiver(std::string name, std::vector<std::string>* journal)
        : m_name(std::move(name)), m_journal(journal) {}
    void received(const std::string& what) { m_journal->push_back(m_name + ":" + what); }

private:
    std::string m_name;
    std::vector<std::string>* m_journal;
};

// An empty object used for its retain count, which shows whether a message still holds it.
class Payload final : public base::Object {};

class KRDelayedNotificationSenderTest : public testing_support::KRTest {
protected:
    // The closure gets its receiver as a parameter and captures only strings, so a queued message
    // does not keep its target alive.
    base::Ref<KRInvocation> message(Receiver& target, const std::string& selector, const std::string& argument) {
        return KRInvocation::invocationWithTarget_selector_call(
            target, selector, [selector, argument](Receiver& r) { r.received(selector + "(" + argument + ")"); });
    }
    std::vector<std::string> journal;
    base::Ref<KRDelayedNotificationSender> sender = KRDelayedNotificationSender::create();
};

TEST_F(KRDelayedNotificationSenderTest, DuplicatesAreKeyedBySelectorAndTargetOnly) {
    auto list = base::makeRef<Receiver>("list", &journal);
    auto card = base::makeRef<Receiver>("card", &journal);
    sender->addDelegate(list.ptr());
    sender->addDelegate(card.ptr());

    sender->addDelayedNotification(message(list, "databaseChanged", "1"));
    sender->addDelayedNotification(message(list, "databaseChanged", "2"));  // dropped: same selector and target
    sender->addDelayedNotification(message(card, "databaseChanged", "3"));  // kept: another target
    sender->addDelayedNotification(message(list, "reload", "4"));           // kept: another selector
    // The last argument lets a duplicate in, so a second databaseChanged for the list is queued at
    // the end.
    sender->addDelayedNotification_withInfo_allowDuplicateNotification(message(list, "databaseChanged", "5"), nullptr,
                                                                       true);

    sender->removeDelegate_andDeliverDelayedNotifications(list.ptr(), true);
    // Messages 1, 4 and 5 arrive in the order they were added. Number 2 was dropped because the
    // argument plays no part in the comparison, and 3 waits for the card's hold to end.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"list:databaseChanged(1)", "list:reload(4)", "list:databaseChanged(5)"}));
    sender->removeDelegate_andDeliverDelayedNotifications(card.ptr(), true);
    EXPECT_EQ(journal.back(), "card:databaseChanged(3)");
}

TEST_F(KRDelayedNotificationSenderTest, DroppingOneReceiversMessagesKeepsTheOthersInOrder) {
    auto list = base::makeRef<Receiver>("list", &journal);
    auto card = base::makeRef<Receiver>("card", &journal);
    sender->addDelegate(list.ptr());
    sender->addDelegate(card.ptr());
    sender->addDelayedNotification(message(card, "a", ""));
    // The list's message sits between two for the card, so dropping it has to take one out of the
    // middle without disturbing its neighbours.
    sender->addDelayedNotification(message(list, "b", ""));
    sender->addDelayedNotification(message(card, "c", ""));

    sender->removeDelegate_andDeliverDelayedNotifications(list.ptr(), false);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(sender->containsDelegate(list.ptr()));
    EXPECT_TRUE(sender->containsDelegate(card.ptr()));

    sender->removeDelegate_andDeliverDelayedNotifications(card.ptr(), true);
    EXPECT_EQ(journal, (std::vector<std::string>{"card:a()", "card:c()"}));
    // Nothing is left: a and c were delivered and b was dropped with the list's hold.
    EXPECT_EQ(sender->delayedNotificationCount(), 0u);

    // Ending a hold that is not there, or for no receiver, does nothing.
    sender->removeDelegate_andDeliverDelayedNotifications(card.ptr(), true);
    sender->removeDelegate_andDeliverDelayedNotifications(nullptr, true);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(KRDelayedNotificationSenderTest, RegistrationAndTheUnheldTargetError) {
    auto list = base::makeRef<Receiver>("list", &journal);
    EXPECT_FALSE(sender->containsDelegate(nullptr));
    // Adding no receiver is ignored, and the list has not been added yet, so the message below has
    // an unheld target.
    sender->addDelegate(nullptr);
    EXPECT_ASSERTION(sender->addDelayedNotification(message(list, "databaseChanged", "")),
                     "expected invocation target to be previously added");
    sender->addDelegate(list.ptr());
    sender->addDelegate(list.ptr());
    sender->removeDelegate_andDeliverDelayedNotifications(list.ptr(), true);
    // Added twice, held once: one removal ends the hold.
    EXPECT_FALSE(sender->containsDelegate(list.ptr()));
}

TEST_F(KRDelayedNotificationSenderTest, HeldMessagesOwnTheirArgumentsAndInfosButNotTheirTargets) {
    auto list = base::makeRef<Receiver>("list", &journal);
    auto payload = base::makeRef<Payload>();
    auto info = base::makeRef<Payload>();
    sender->addDelegate(list.ptr());
    sender->addDelayedNotification_withInfo_allowDuplicateNotification(
        KRInvocation::invocationWithTarget_selector_call(
            *list, "changed", [payload](Receiver& r) { r.received(base::format("%@", payload->retainCount())); }),
        info, false);
    // One reference, the test's own: neither the registration nor the queued message retains the
    // receiver.
    EXPECT_EQ(list->retainCount(), 1);
    // The test's reference plus the copy captured by the closure. The info object likewise has one
    // from the test and one from the queue.
    EXPECT_EQ(payload->retainCount(), 2);
    EXPECT_EQ(info->retainCount(), 2);

    sender->removeDelegate_andDeliverDelayedNotifications(list.ptr(), true);
    // Only the number of entries is checked, because the retain count written during delivery is
    // not a fixed rule.
    ASSERT_EQ(journal.size(), 1u);
    // Delivery uses the message up, and with it go the references to payload and info.
    EXPECT_EQ(payload->retainCount(), 1);
    EXPECT_EQ(info->retainCount(), 1);
}

TEST_F(KRDelayedNotificationSenderTest, MessagesOfAReceiverThatWentAwayAreDropped) {
    auto card = base::makeRef<Receiver>("card", &journal);
    auto payload = base::makeRef<Payload>();
    {
        // The list lives only inside this block and is never removed from the sender, so it goes
        // away while still held and with a message waiting.
        auto list = base::makeRef<Receiver>("list", &journal);
        sender->addDelegate(list.ptr());
        sender->addDelegate(card.ptr());
        sender->addDelayedNotification(KRInvocation::invocationWithTarget_selector_call(
            *list, "changed", [payload](Receiver& r) { r.received("changed"); }));
    }
    sender->addDelayedNotification(message(card, "changed", ""));
    // The gone receiver's message was dropped and its argument released.
    EXPECT_EQ(sender->delayedNotificationCount(), 1u);
    // Back to the test's own reference: dropping the message destroyed the closure that had
    // captured the payload.
    EXPECT_EQ(payload->retainCount(), 1);
    sender->removeDelegate_andDeliverDelayedNotifications(card.ptr(), true);
    EXPECT_EQ(journal, std::vector<std::string>{"card:changed()"});
}

TEST_F(KRDelayedNotificationSenderTest, ADeliveredMessageMayRecordAnotherForAStillHeldReceiver) {
    auto list = base::makeRef<Receiver>("list", &journal);
    auto card = base::makeRef<Receiver>("card", &journal);
    sender->addDelegate(list.ptr());
    sender->addDelegate(card.ptr());
    // Raw pointers go into the closure because the sender owns it while it is queued; a retaining
    // reference to the sender would be a cycle.
    KRDelayedNotificationSender* s = sender.ptr();
    Receiver* c = card.ptr();
    sender->addDelayedNotification(
        KRInvocation::invocationWithTarget_selector_call(*list, "changed", [this, s, c](Receiver& r) {
            r.received("changed");
            // Runs while the list's messages are being delivered, so the queue must bear being
            // added to at that moment. The card is still held, so this message is accepted and
            // waits.
            s->addDelayedNotification(message(*c, "follow", ""));
        }));
    sender->removeDelegate_andDeliverDelayedNotifications(list.ptr(), true);
    sender->removeDelegate_andDeliverDelayedNotifications(card.ptr(), true);
    // The follow-up is written only after the card's own hold ends, not during the list's
    // delivery.
    EXPECT_EQ(journal, (std::vector<std::string>{"list:changed", "card:follow()"}));
}

}  // namespace
