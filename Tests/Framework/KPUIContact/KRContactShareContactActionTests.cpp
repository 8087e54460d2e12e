// The share action: the sharing sheet it has presented, what the sheet gives
// an activity, what is counted, and a completion that comes after the card
// has gone.

#include "KPUIContact/KRContactShareContactAction.h"

#include "Base/Bundle.h"
#include "ContactActionStandIns.h"
#include "ContactsDatabase/KRFavorites.h"
#include "KRShareContactActivityItem.h"
#include "Services/UsageStatistics.h"
#include "Toolkit/ActivityViewController.h"

namespace {

using base::Ref;
using base::RefPtr;

// Fixture for the share action. The counted key contains the main bundle's identifier, so set-up
// fixes that identifier; the usage switch is global state and goes back off before the base
// tear-down runs.
class KRContactShareContactActionTests : public ContactActionTest {
protected:
    void SetUp() override {
        ContactActionTest::SetUp();
        // Collection has to be on in every test here: the two that expect an empty log prove
        // something only when a completed share would have been counted.
        KRDataCollection::setEnabled(true);
        // The identifier turns up in the expected key with hyphens for its dots:
        // com.orvane.mobilephone is counted as com-orvane-mobilephone.
        base::Bundle::setMainBundle(tempDir().path(), "com.orvane.mobilephone", {});
    }
    void TearDown() override {
        KRDataCollection::setEnabled(false);
        ContactActionTest::TearDown();
    }
    // The sheet the card was asked to present, after its appearance.
    tk::ActivityViewController* shownSheet() {
        // Settling lets the presentation finish. The cast gives null both when nothing was
        // presented and when it was some other screen, so callers assert on the result.
        driver->settle();
        return dynamic_cast<tk::ActivityViewController*>(card->presented.get());
    }
    // Keys in the order they were logged. Tests compare the whole list, so a second count of the
    // same share fails as well as a wrong key.
    static std::vector<std::string> countedKeys() {
        std::vector<std::string> keys;
        for (const svc::UsageRecord& record : svc::Usage::standIn().log()) keys.push_back(record.key);
        return keys;
    }
};

TEST_F(KRContactShareContactActionTests, ACompletedActivityGetsTheVCardUnderASafeNameAndCountsOnce) {
    // The name holds both dangers for a file name: a slash and leading dots. Used unchanged it
    // would break the last two name checks below.
    Ref<KPMutableContact> saved = person("../Ann/Lee", {"555-0100"});
    Ref<KRContactShareContactAction> share = KRContactShareContactAction::initWithContact(shown(*saved));
    EXPECT_TRUE(share->canPerformAction());
    share->setDelegate(card.get());
    share->performActionWithSender(card->view());

    tk::ActivityViewController* sheet = shownSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(card->heard, std::vector<std::string>{"present ActivityViewController"});
    EXPECT_EQ(card->senders.at(0).get(), card->view());
    EXPECT_TRUE(sheet->applicationActivities().empty());
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    // The sheet is given an item object and not finished vCard data; what that object answers is
    // read later from the recorded activity.
    EXPECT_TRUE(sheet->activityItems()[0].asObjectOf<KRShareContactActivityItem>());

    ASSERT_TRUE(sheet->completeWithActivityType(tk::ActivityTypeMail));
    driver->settle();
    EXPECT_EQ(card->heard, (std::vector<std::string>{"present ActivityViewController", "finished"}));
    EXPECT_FALSE(card->presentedViewController());

    std::vector<tk::RecordedEvent> activities = testing_support::ToolkitDriver::events("activity");
    ASSERT_EQ(activities.size(), 1u);
    // One activity received one item, and its dictionary holds the answers given for it: the data,
    // the data type and the attachment name.
    const base::Array* items = activities[0].info.get("items").asArray();
    ASSERT_TRUE(items && items->size() == 1);
    const base::Dictionary* answers = (*items)[0].asDictionary();
    ASSERT_TRUE(answers);
    const base::Data* data = answers->get("item").asData();
    ASSERT_TRUE(data);
    std::string text(data->begin(), data->end());
    EXPECT_TRUE(text.starts_with("BEGIN:VCARD")) << text;
    EXPECT_NE(text.find("555-0100"), std::string::npos) << text;
    EXPECT_EQ(*answers->get("dataType").asString(), KRVCardDataTypeIdentifier);
    const std::string name = *answers->get("attachmentName").asString();
    EXPECT_TRUE(name.ends_with(".vcf")) << name;
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name.front(), '.') << name;

    // The key is a dotted path of prefix, hosting application, action and activity type. Hyphens
    // in the application's part keep its own dots from adding levels.
    EXPECT_EQ(countedKeys(), std::vector<std::string>{
                                 "com.orvane.contacts.ui.contactAction.com-orvane-mobilephone.share.tkActivityTypeMail"});
}

TEST_F(KRContactShareContactActionTests, ClosingTheSheetCancelsAndCountsNothing) {
    Ref<KPMutableContact> saved = person("Ann");
    Ref<KRContactShareContactAction> share = KRContactShareContactAction::initWithContact(shown(*saved));
    share->setDelegate(card.get());
    share->performActionWithSender(nullptr);
    tk::ActivityViewController* sheet = shownSheet();
    ASSERT_TRUE(sheet);
    sheet->cancel();
    driver->settle();
    EXPECT_EQ(card->heard, (std::vector<std::string>{"present ActivityViewController", "canceled"}));
    EXPECT_TRUE(countedKeys().empty());
}

TEST_F(KRContactShareContactActionTests, ACompletionAfterTheCardAndTheActionWentSendsNothing) {
    Ref<KPMutableContact> saved = person("Ann");
    RefPtr<KRContactShareContactAction> share = KRContactShareContactAction::initWithContact(shown(*saved));
    // A delegate of the test's own, not the fixture's card, because this test has to release it
    // while the sheet is still up.
    RefPtr<ActionDelegateStandIn> gone = ActionDelegateStandIn::create();
    share->setDelegate(gone.get());
    share->performActionWithSender(nullptr);
    driver->settle();
    // A strong reference, so that the sheet outlives the delegate that presented it and can still
    // be completed.
    RefPtr<tk::ActivityViewController> sheet = dynamic_cast<tk::ActivityViewController*>(gone->presented.get());
    ASSERT_TRUE(sheet);
    // The card makes a new set of actions, then goes, while the sheet is up.
    base::WeakPtr<KRContactShareContactAction> weakShare = share.get();
    share = nullptr;
    EXPECT_TRUE(weakShare.get()) << "the sheet keeps the action until it completes";
    base::WeakPtr<ActionDelegateStandIn> weakCard = gone.get();
    gone->presented = nullptr;
    gone = nullptr;
    // Proves that neither the action nor the sheet owns the delegate; otherwise the completion
    // below would still find it.
    ASSERT_FALSE(weakCard.get());

    // The same kind of completion is counted in the first test. Here the delegate is gone, so the
    // action must cope with a null one and count nothing.
    sheet->completeWithActivityType(tk::ActivityTypeMessage);
    driver->settle();
    EXPECT_TRUE(countedKeys().empty());
    // With the completion delivered, the test's reference is the last one. If sheet and action
    // still held each other, both weak pointers would stay set.
    base::WeakPtr<tk::ActivityViewController> weakSheet = sheet.get();
    sheet = nullptr;
    EXPECT_FALSE(weakSheet.get());
    EXPECT_FALSE(weakShare.get());
}

}  // namespace
