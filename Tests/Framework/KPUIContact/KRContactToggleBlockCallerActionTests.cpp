// The block action over the block list's stand-in: blocking through the
// sheet, unblocking at once, handles the list cannot take, and the action
// living on while its sheet waits.

#include "KPUIContact/KRContactToggleBlockCallerAction.h"

#include "ContactActionStandIns.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "Services/BlockList.h"

namespace {

using base::Ref;
using base::RefPtr;

class KRContactToggleBlockCallerActionTests : public ContactActionTest {
protected:
    void SetUp() override {
        ContactActionTest::SetUp();
        // Numbers without a country prefix, such as 555-0100, are read by the default country;
        // fixing it keeps the stored forms the same wherever the tests run.
        KRPhoneFormatting::setKrDefaultCountryCode("us");
    }
    static svc::LocalBlockList& blockList() { return svc::Blocking::standIn(); }
    static std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const svc::BlockListCall& call : blockList().calls())
            out.push_back((call.kind == svc::BlockListCall::Kind::Add ? "add " : "remove ") + call.storedForm);
        return out;
    }
    // Each call makes a fresh action that reports to the fixture's card, so a test with several
    // actions must clear card->heard between them.
    Ref<KRContactToggleBlockCallerAction> actionFor(const KPContact& saved) {
        Ref<KRContactToggleBlockCallerAction> action = KRContactToggleBlockCallerAction::initWithContact(shown(saved));
        action->setDelegate(card.get());
        return action;
    }
};

TEST_F(KRContactToggleBlockCallerActionTests, BlocksThroughTheSheetThenUnblocksAtOnce) {
    Ref<KPMutableContact> saved = person("Ann", {"(555) 010-0100", "+44 20 7946 0000"}, {"Ann@Example.com"});
    Ref<KRContactToggleBlockCallerAction> action = actionFor(*saved);
    // Two numbers and one address give three handles, numbers first. The address keeps its
    // capitals here; any other form is the block list's business.
    ASSERT_EQ(action->allNumbersAndEmails().size(), 3u);
    EXPECT_EQ(action->allNumbersAndEmails()[2], "Ann@Example.com");
    EXPECT_FALSE(action->isBlocked());

    action->performActionWithSender(card->view());
    ASSERT_EQ(card->heard, std::vector<std::string>{"sheet"});
    EXPECT_EQ(card->sheet->title(), "You will not receive phone calls, messages or video calls from people on the "
                                    "block list.");
    int64_t block = card->sheetButton("Block Contact");
    // The button found by its title must also be the destructive one, which lets the later tests
    // tap by destructiveButtonIndex alone.
    ASSERT_EQ(block, card->sheet->destructiveButtonIndex());
    EXPECT_EQ(card->sheet->buttonTitleAtIndex(card->sheet->cancelButtonIndex()), "Cancel");
    card->sheet->tapButtonAtIndex(block);
    driver->settle();
    EXPECT_EQ(card->heard, (std::vector<std::string>{"sheet", "finished"}));
    EXPECT_EQ(calls().size(), 3u);
    EXPECT_EQ(blockList().items().size(), 3u);
    EXPECT_TRUE(action->isBlocked());

    card->heard.clear();
    action->performActionWithSender(card->view());
    // No "sheet" entry and no settling before the check: unblocking asks nothing and reports
    // within the call itself.
    EXPECT_EQ(card->heard, std::vector<std::string>{"finished"});
    EXPECT_TRUE(blockList().items().empty());
    EXPECT_FALSE(action->isBlocked());
    ASSERT_EQ(calls().size(), 6u);
    // The log now holds three adds and then three removals. substr(4) cuts "add " off an earlier
    // entry, so removal i must name the same stored form as add i.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(calls()[i + 3], "remove " + calls()[i].substr(4));
}

TEST_F(KRContactToggleBlockCallerActionTests, ASheetClosedWithoutBlockingCancels) {
    Ref<KPMutableContact> saved = person("Ann", {"555-0100"});
    // The two ways a sheet can close without a block: its cancel button, and a dismissal by code
    // with index -1, which stands for no button. Both must report "canceled".
    struct Case {
        const char* name;
        std::function<void(tk::ActionSheet&)> close;
    };
    const Case cases[] = {
        {"cancel button", [](tk::ActionSheet& sheet) { sheet.tapButtonAtIndex(sheet.cancelButtonIndex()); }},
        {"closed by code", [](tk::ActionSheet& sheet) { sheet.dismissWithClickedButtonIndex_animated(-1, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        card->heard.clear();
        Ref<KRContactToggleBlockCallerAction> action = actionFor(*saved);
        action->performActionWithSender(nullptr);
        ASSERT_TRUE(card->sheet);
        c.close(*card->sheet);
        driver->settle();
        EXPECT_EQ(card->heard, (std::vector<std::string>{"sheet", "canceled"}));
        EXPECT_TRUE(calls().empty());
        EXPECT_FALSE(action->isBlocked());
    }
}

TEST_F(KRContactToggleBlockCallerActionTests, OneBlockedHandleOfFiveMakesTheContactBlockedAndOneTapFreesAll) {
    Ref<KPMutableContact> saved =
        person("Ann", {"555-0100", "555-0101", "555-0102"}, {"ann@example.com", "lee@example.com"});
    Ref<KRContactToggleBlockCallerAction> action = actionFor(*saved);
    std::vector<std::string> handles = action->allNumbersAndEmails();
    ASSERT_EQ(handles.size(), 5u);
    // Index 3 is the first address, after the three numbers. Only this handle is on the list,
    // which is enough for the contact to count as blocked.
    blockList().addToAllServices(*blockList().itemForHandle(handles[3]));
    EXPECT_TRUE(action->isBlocked());

    action->performActionWithSender(nullptr);
    EXPECT_EQ(card->heard, std::vector<std::string>{"finished"});
    EXPECT_FALSE(card->sheet);
    // One add by the test plus five removals gives six: the action removes handles without first
    // asking which of them are listed.
    EXPECT_EQ(calls().size(), 6u);  // the one add, then a removal for each handle
    EXPECT_TRUE(blockList().items().empty());
}

TEST_F(KRContactToggleBlockCallerActionTests, HandlesTheListCannotTakeAreSkipped) {
    // A contact without handles is not blocked, still gets the sheet, and answering it makes no
    // call on the list.
    Ref<KPMutableContact> bare = person("Bare");
    Ref<KRContactToggleBlockCallerAction> none = actionFor(*bare);
    EXPECT_FALSE(none->isBlocked());
    none->performActionWithSender(nullptr);
    card->sheet->tapButtonAtIndex(card->sheet->destructiveButtonIndex());
    driver->settle();
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(none->isBlocked());

    Ref<KPMutableContact> saved = person("Ann", {"555-0100"}, {"ann@example.com"});
    Ref<KRContactToggleBlockCallerAction> action = actionFor(*saved);
    // The handle is taken from the action, so that the list refuses exactly the text the action
    // will pass to it.
    blockList().addUnconvertibleHandle(action->allNumbersAndEmails()[0]);
    card->heard.clear();
    action->performActionWithSender(nullptr);
    card->sheet->tapButtonAtIndex(card->sheet->destructiveButtonIndex());
    driver->settle();
    // A refused handle does not stop the others or the report: the address is still added and the
    // card hears "finished".
    EXPECT_EQ(card->heard, (std::vector<std::string>{"sheet", "finished"}));
    EXPECT_EQ(calls(), std::vector<std::string>{"add email:ann@example.com"});
}

TEST_F(KRContactToggleBlockCallerActionTests, TheActionLivesUntilItsSheetIsAnswered) {
    Ref<KPMutableContact> saved = person("Ann", {"555-0100"});
    // A nullable pointer, so the test can let go of the action while the sheet waits; the weak one
    // shows whether something else keeps it.
    RefPtr<KRContactToggleBlockCallerAction> action = actionFor(*saved);
    base::WeakPtr<KRContactToggleBlockCallerAction> weak = action.get();
    action->performActionWithSender(nullptr);
    action = nullptr;  // the card set up a new set of actions meanwhile
    ASSERT_TRUE(weak.get());
    card->sheet->tapButtonAtIndex(card->sheet->destructiveButtonIndex());
    driver->settle();
    EXPECT_EQ(card->heard, (std::vector<std::string>{"sheet", "finished"}));
    EXPECT_EQ(calls().size(), 1u);
    // Once the sheet is answered nothing may hold the action any longer, or each tap on the row
    // would leave one behind.
    EXPECT_FALSE(weak.get());
}

}  // namespace
