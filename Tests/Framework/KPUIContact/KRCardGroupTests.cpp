/*
 * Checks the groups that make up a contact card, the service lists of two pickers, and the
 * addresses built for calls. A group keeps its actions by title, each inside a wrapper, and lays
 * them out as rows of one or two on request. The rows() helper turns such rows into strings, so
 * that a whole layout can be compared as one list. The service lists are made at first use from
 * the default country, so the tests for two countries each need them not to have been made yet.
 */
#include "KPUIContact/KRCardGroup.h"

#include "ContactsDatabase/KRPhoneFormatting.h"
#include "KPUIContact/KRCardGlimcallGroup.h"
#include "KPUIContact/KRCardLinkedCardsGroup.h"
#include "KPUIContact/KRCardLinkedCardsGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsPlaceholderGroupItem.h"
#include "KPUIContact/KRInstantMessagePickerController.h"
#include "KPUIContact/KRPropertyPlaceholderItem.h"
#include "KPUIContact/KRSocialProfileServicePickerController.h"
#include "KPUIContact/KRSpacerGroupItem.h"
#include "KRTelephonyUtilities.h"
#include "Testing/TestEnvironment.h"

namespace {

using base::Ref;

// A target that notes who sent each tap. Its second method does nothing and serves as a different
// selector, for replacing and removing actions. The senders are kept as plain pointers for
// comparison only.
class Counter final : public base::Object {
public:
    void tapped(base::Object* sender) { taps.push_back(sender); }
    void other(base::Object*) {}
    std::vector<base::Object*> taps;
};

using KRCardGroupTests = testing_support::KRTest;

// Each row as the titles of its actions ("a1+a2"), or its class.
std::vector<std::string> rows(const KRCardGroupItems& items) {
    std::vector<std::string> out;
    for (const Ref<KRCardGroupItem>& item : items) {
        auto* actionRow = dynamic_cast<KRCardActionGroupItem*>(item.ptr());
        if (!actionRow) {
            out.push_back(item->cellClass());
            continue;
        }
        std::string titles;
        // Puts a "+" between titles but not before the first, so a row of two reads "a1+a2" and a
        // row of one reads "a3".
        for (const Ref<KRContactAction>& action : actionRow->actions())
            titles += (titles.empty() ? "" : "+") + action->title();
        out.push_back(titles);
    }
    return out;
}

TEST_F(KRCardGroupTests, ActionRowsOneOrTwoAtATime) {
    Ref<KRCardGroup> group = KRCardGroup::groupForContact(KPContact::contact());
    EXPECT_FALSE(group->displayItems());
    EXPECT_FALSE(group->title());
    for (const char* title : {"a1", "a2", "a3"})
        group->addActionWithTitle_target_selector(title, nullptr, tk::Selector());
    EXPECT_EQ(rows(group->actionItems()), (std::vector<std::string>{"a1", "a2", "a3"}));
    group->setUseSplitActions(true);
    // Three actions in pairs leave the last one alone in its row.
    EXPECT_EQ(rows(group->actionItems()), (std::vector<std::string>{"a1+a2", "a3"}));
    group->setAddSpacerFromPreviousGroup(true);
    // The spacer comes in front as a row of its own and takes no part in the pairing. It isn't an
    // action row, so the helper gives its cell class.
    EXPECT_EQ(rows(group->actionItems()), (std::vector<std::string>{"KRContactCell", "a1+a2", "a3"}));
    // The addresses are compared: asking twice gives the same list, not a fresh one. The changed
    // settings above did show up, so a setter must make the kept list out of date.
    EXPECT_EQ(&group->actionItems(), &group->actionItems());
    EXPECT_EQ(group->actionItems()[1]->cellClass(), "KRContactActionCell");
    // Only the end of the text is checked.
    EXPECT_NE(group->description().find("> 3 actions"), std::string::npos);
    EXPECT_EQ(group->copy().ptr(), group.ptr());
}

TEST_F(KRCardGroupTests, ActionsByTitleAndByTarget) {
    Ref<Counter> counter = base::adoptRef(new Counter);
    const tk::Selector tapped = TK_SELECTOR(Counter, tapped), other = TK_SELECTOR(Counter, other);
    Ref<KRCardGroup> group = KRCardGroup::groupForContact(KPContact::contact());
    // The same title is added twice with different selectors. The later action takes the place of
    // the earlier one, so a tap reaches the recording method.
    group->addActionWithTitle_target_selector("Share", counter.ptr(), other);
    Ref<KRContactAction> share =
        group->addActionWithTitle_target_selector_destructive("Share", counter.ptr(), tapped, true);
    ASSERT_EQ(group->actions().size(), 1u);  // one title, one action
    // The group holds a wrapper that performs the action it was given.
    const Ref<KRContactAction>& wrapper = group->actions()[0];
    EXPECT_NE(wrapper.ptr(), share.ptr());
    EXPECT_EQ(wrapper->target(), share.ptr());
    EXPECT_TRUE(wrapper->isDestructive());
    // The call goes from the wrapper to the wrapped action and from there to the counter, and the
    // sender arrives unchanged.
    wrapper->performActionWithSender(counter.ptr());
    EXPECT_EQ(counter->taps, std::vector<base::Object*>{counter.ptr()});

    group->addActionWithTitle_target_selector("Block", counter.ptr(), other);
    // The title given to the group counts, not the action's own "x".
    group->addAction_withTitle(KRContactAction::contactActionWithTitle_target_selector("x", nullptr, tk::Selector()),
                               "Block 2");
    // The match is made on the wrapped action, since a wrapper's own target is that action and not
    // the counter. "Share" stays because its selector is now the other one.
    group->removeActionWithTarget_selector(counter.ptr(), other);
    EXPECT_EQ(rows(group->actionItems()), (std::vector<std::string>{"Share", "Block 2"}));
    group->removeActionWithTitle("Share");
    EXPECT_EQ(rows(group->actionItems()), std::vector<std::string>{"Block 2"});

    // The title is compared, not the wrapped action: a title two actions
    // share through add… loses its first action only.
    Ref<KRCardGroup> twice = KRCardGroup::groupForContact(KPContact::contact());
    twice->addActionWithTitle_target_selector("A", nullptr, tk::Selector());
    twice->addActionWithTitle_target_selector("B", nullptr, tk::Selector());
    twice->removeActionWithTitle("A");
    // The title is gone by now, so this second removal changes nothing.
    twice->removeActionWithTitle("A");
    EXPECT_EQ(rows(twice->actionItems()), std::vector<std::string>{"B"});

    // Without a target nothing is sent.
    Ref<KRContactAction> idle = KRContactAction::contactActionWithTitle_target_selector("Idle", nullptr, tapped);
    idle->performActionWithSender(nullptr);
    // Still the one tap from before: the action without a target sent nothing, although it had a
    // selector.
    EXPECT_EQ(counter->taps.size(), 1u);
}

TEST_F(KRCardGroupTests, ActionRowsHoldOneOrTwoActions) {
    Ref<KRContactAction> a = KRContactAction::contactActionWithTitle_target_selector("a", nullptr, tk::Selector());
    EXPECT_EQ(KRCardActionGroupItem::actionGroupItemWithActions({a, a})->actions().size(), 2u);
    EXPECT_EQ(KRCardActionGroupItem::actionGroupItemWithAction(a)->actions().size(), 1u);
    // A row made by plain init has no actions; the limit of two is checked when a list is passed
    // in, as the three below show.
    EXPECT_TRUE(KRCardActionGroupItem::init()->actions().empty());
    EXPECT_ASSERTION(KRCardActionGroupItem::actionGroupItemWithActions({a, a, a}),
                     "We currently only support at most two actions in a cell");
}

TEST_F(KRCardGroupTests, LinkedCardsAndVideoCallRows) {
    Ref<KRCardLinkedCardsGroup> linked = KRCardLinkedCardsGroup::groupForContact(KPContact::contact());
    EXPECT_EQ(linked->title(), "linked cards");
    // A single card has nothing to be linked with. Its display list is present but empty, and
    // editing offers just the placeholder row.
    linked->setLinkedContacts({KPContact::contact()});
    EXPECT_TRUE(linked->displayItems()->empty());
    EXPECT_EQ(rows(*linked->editingItems()), std::vector<std::string>{"KRLinkedCardsPlaceholderCell"});
    Ref<KPContact> second = KPContact::contact();
    linked->setLinkedContacts({KPContact::contact(), second});
    KRCardGroupItems shown = *linked->displayItems();
    EXPECT_EQ(rows(shown), (std::vector<std::string>{"KRLinkedCardsCell", "KRLinkedCardsCell"}));
    EXPECT_EQ(dynamic_cast<KRCardLinkedCardsGroupItem&>(*shown[1]).contact(), second.ptr());
    // Two linked cards and the placeholder for adding more.
    EXPECT_EQ(linked->editingItems()->size(), 3u);
    EXPECT_EQ(KRCardLinkedCardsPlaceholderGroupItem::init()->title(), "link contacts…");

    Ref<KRCardGlimcallGroup> video = KRCardGlimcallGroup::groupForContact(KPContact::contact());
    // Both calls give the same item, so the row is made once and kept.
    EXPECT_EQ(video->displayItems()->at(0).ptr(), video->displayItems()->at(0).ptr());
    EXPECT_EQ(rows(*video->displayItems()), std::vector<std::string>{"KRGlimcallCell"});

    Ref<KRPropertyPlaceholderItem> placeholder = KRPropertyPlaceholderItem::initWithProperty("phoneNumbers");
    EXPECT_EQ(placeholder->cellClass(), "KRPropertyPlaceholderCell");
    EXPECT_FALSE(placeholder->title().empty());
}

TEST_F(KRCardGroupTests, ServiceListsFollowTheDefaultCountryAtFirstUse) {
    KRPhoneFormatting::setKrDefaultCountryCode("us");
    EXPECT_EQ(KRSocialProfileServicePickerController::defaultServices(),
              (std::vector<std::string>{"twitter", "facebook", "flickr", "linkedin", "myspace", "sinaweibo"}));
    EXPECT_EQ(KRInstantMessagePickerController::defaultServices().front(), "Skype");
    EXPECT_EQ(KRInstantMessagePickerController::defaultServices()[8], "QQ");
    KRPhoneFormatting::setKrDefaultCountryCode("cn");
    // The country has changed, but the list made under "us" stays as it was.
    EXPECT_EQ(KRSocialProfileServicePickerController::defaultServices().front(), "twitter");  // made already
}

TEST_F(KRCardGroupTests, ServiceListsOfChina) {
    KRPhoneFormatting::setKrDefaultCountryCode("cn");
    // The same six services as for "us", with one moved to the front and the others in their old
    // order. In the message list below, the entry that stood at index 8 leads in the same way.
    EXPECT_EQ(KRSocialProfileServicePickerController::defaultServices(),
              (std::vector<std::string>{"sinaweibo", "twitter", "facebook", "flickr", "linkedin", "myspace"}));
    EXPECT_EQ(KRInstantMessagePickerController::defaultServices(),
              (std::vector<std::string>{"QQ", "Skype", "MSN", "GoogleTalk", "Facebook", "AIM", "Yahoo", "ICQ", "Jabber",
                                        "GaduGadu"}));
}

TEST_F(KRCardGroupTests, TelephonyAddresses) {
    // The space is escaped as %20 and the identifier goes at the end. An identifier of -1 means
    // there is none, and the "krid" part is left out.
    EXPECT_EQ(KRTelephonyUtilities::kr_URLWithTelephoneNumber_kinrollUID("555 0100", 12)->string(),
              "tel:555%200100;krid=12");
    EXPECT_EQ(KRTelephonyUtilities::kr_URLWithTelephoneNumber_kinrollUID("555 0100", -1)->string(), "tel:555%200100");
    // A phone number gets the extra query and keeps its plus sign. A mail address gets no query,
    // and its "@" is escaped as %40.
    EXPECT_EQ(KRTelephonyUtilities::kr_glimcallURLWithDestinationID("+1 415 555 1234")->string(),
              "glimcall://+1%20415%20555%201234?forceassist=1");
    EXPECT_EQ(KRTelephonyUtilities::kr_glimcallURLWithDestinationID("ann@example.com")->string(),
              "glimcall://ann%40example.com");
}

}  // namespace
