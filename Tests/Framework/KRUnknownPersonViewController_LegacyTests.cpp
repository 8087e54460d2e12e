// An unknown caller's record on the legacy unknown-person card: what the card
// is made of, who is asked before a tapped value's action, and the record
// kept across a restoration.
#include "KRUnknownPersonViewController_Legacy.h"

#include "KRCapabilitiesManager.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPropertyGroup.h"
#include "KRUIPerson.h"
#include "TableActionFixtures.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/StateRestorationCoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

// Answers the four-argument question, counting; optionally the one with the cell too.
class Asking : public base::Object,
               public KRUnknownPersonViewControllerDelegate,
               public KRUnknownPersonViewControllerDelegate::
                   Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier {
public:
    // The answer is fixed for the delegate's whole life, so each case of a test makes a delegate
    // of its own.
    explicit Asking(bool answer) : answer(answer) {}
    void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController*, KRRecordRef) override {}
    bool unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier(
        KRUnknownPersonViewController*, KRRecordRef person, KRPropertyID property, KRMultiValueIdentifier) override {
        // Noted before the answer is returned, so a question answered NO counts too, and the
        // entries stand in the order the questions came.
        asked.push_back({person, property});
        return answer;
    }
    bool answer;
    std::vector<std::pair<KRRecordRef, KRPropertyID>> asked;
};

class AskingWithCell final
    : public Asking,
      public KRUnknownPersonViewControllerDelegate::
          Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell {
public:
    explicit AskingWithCell(bool answer) : Asking(answer) {}
    // Gives the same answer as the four-argument question and only counts; which record and
    // property were asked about is noted by that question alone.
    bool unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
        KRUnknownPersonViewController*, KRRecordRef, KRPropertyID, KRMultiValueIdentifier, tk::TableViewCell*) override {
        ++askedWithCell;
        return answer;
    }
    int askedWithCell = 0;
};

class KRUnknownPersonViewController_LegacyTests : public testing_support::DatabaseHandleTest {
protected:
    // The recorder is shared, so an `openURL` event left by an earlier test would be counted by
    // `calls()` if it were not cleared here.
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        table_action_fixtures::setUpCallingDevice();
        tk::Recorder::shared().clear();
    }
    // The card is let go before the base class tears down the database it was given. The default
    // capabilities manager is shared too, and is reset so that nothing set here reaches the next
    // test.
    void TearDown() override {
        card = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }
    // A caller the database does not hold: a name and a number.
    static Ref<KRRecord> caller() {
        // Made without a source and added to no kinroll, which is why its record ID is still the
        // invalid one after it has been shown. The single number below gets index 0, the index
        // `tapNumber()` taps.
        Ref<KRRecord> person = KRPersonCreateInSource(nullptr);
        EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("Ines")));
        auto numbers = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        KRMultiValueAddValueAndLabel(numbers.ptr(), base::Value("+1 415 555 0150"), kKRHomeLabel, nullptr);
        EXPECT_TRUE(
            KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, base::Value(RefPtr<base::Object>(numbers.ptr()))));
        return person;
    }
    void show(KRRecordRef person, KRUnknownPersonViewControllerDelegate* delegate = nullptr) {
        // Replaces the card of an earlier call, so a loop can show one case after another. The
        // kinroll and the delegate are set before the person, and `view()` comes last, called only
        // to have the view made from these settings.
        card = KRUnknownPersonViewController_Legacy::init();
        card->setKinroll(kinroll.get());
        card->setUnknownPersonViewDelegate(delegate);
        card->setDisplayedPerson(person);
        card->setAllowsActions(true);
        card->view();
    }
    // A tap on the caller's number, as the card's table reports it to its delegate.
    void tapNumber() {
        // Speaks to the data source's delegate directly, with no cell and not in editing, so the
        // card needs no window. A failed ASSERT leaves only this helper: the test goes on and sees
        // no call.
        KRPersonTableViewDataSource* source = card->dataSource();
        KRPropertyGroup* numbers = source->propertyGroupForProperty_context(kKRPersonPhoneProperty, 0);
        ASSERT_TRUE(numbers);
        source->delegate()->personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing(
            source, 0, numbers, nullptr, false);
    }
    static int calls() {
        int count = 0;
        // Only links that start with "tel:" count as calls; anything else that was opened is
        // passed over.
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events("openURL"))
            if (event.info.get("url").asString()->starts_with("tel:")) ++count;
        return count;
    }

    RefPtr<KRUnknownPersonViewController_Legacy> card;
};

TEST_F(KRUnknownPersonViewController_LegacyTests, ACallersRecordIsShownWithoutSoundsVibrationsOrLinkedCards) {
    Ref<KRRecord> ines = caller();
    show(ines.ptr());
    EXPECT_EQ(card->krViewControllerType(), 4);
    EXPECT_EQ(card->displayedPerson(), ines.ptr());
    EXPECT_FALSE(card->dataSource()->allowsSounds());
    EXPECT_FALSE(card->dataSource()->allowsVibrations());
    EXPECT_FALSE(card->helper()->linkingDelegate());
    EXPECT_FALSE(card->dataSource()->isEditing());
    EXPECT_TRUE(card->dataSource()->propertyGroupForProperty_context(kKRPersonPhoneProperty, 0));
    // Not stored by being shown.
    EXPECT_EQ(KRRecordGetRecordID(ines.ptr()), kKRRecordInvalidID);
}

TEST_F(KRUnknownPersonViewController_LegacyTests, ATappedNumberCallsAsTheHostAnswersItsQuestions) {
    struct Case {
        const char* what;
        int delegateKind;  // 0 none, 1 four-argument question, 2 also the one with the cell
        bool answer;
        size_t asked;  // four-argument questions
        int askedWithCell;
        int calls;
    };
    // With YES the host is asked twice before the one call: two four-argument questions, or, if it
    // also knows the question with the cell, one of each. With NO the first question, always the
    // four-argument one, ends it: one asked, none with the cell, no call.
    const Case cases[] = {
        {"no delegate: the action runs", 0, true, 0, 0, 1},
        // The card's own check and the default-action rule both ask.
        {"four-argument question, YES", 1, true, 2, 0, 1},
        {"four-argument question, NO stops at the first", 1, false, 1, 0, 0},
        {"with the cell too, YES", 2, true, 1, 1, 1},
        {"with the cell too, NO", 2, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the calls of earlier cases would add up: the second case would count 2
        // instead of 1.
        tk::Recorder::shared().clear();
        Ref<KRRecord> ines = caller();
        RefPtr<Asking> delegate;
        if (c.delegateKind == 1) delegate = base::adoptRef(new Asking(c.answer));
        if (c.delegateKind == 2) delegate = base::adoptRef(new AskingWithCell(c.answer));
        show(ines.ptr(), delegate.get());
        tapNumber();
        // Checked before the `continue`, so the case without a delegate is still tested for its
        // call.
        EXPECT_EQ(calls(), c.calls);
        if (!delegate) continue;
        // Has to be an ASSERT: a delegate that was never asked would have no `asked[0]` to read
        // below.
        ASSERT_EQ(delegate->asked.size(), c.asked);
        // Asked with the card's record and the tapped value's property.
        EXPECT_EQ(delegate->asked[0].first, ines.ptr());
        EXPECT_EQ(delegate->asked[0].second, kKRPersonPhoneProperty);
        // The cast gives null for a plain `Asking`, so the cell count is compared only for the two
        // cases of kind 2.
        if (auto* withCell = dynamic_cast<AskingWithCell*>(delegate.get())) {
            EXPECT_EQ(withCell->askedWithCell, c.askedWithCell);
        }
    }
}

TEST_F(KRUnknownPersonViewController_LegacyTests, ARestoredCardShowsTheRecordRebuiltFromItsStoredCard) {
    Ref<KRRecord> ines = caller();
    show(ines.ptr());
    Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
    card->encodeRestorableStateWithCoder(*coder);
    // The second card gets no person and no kinroll from the test; what it shows can only come
    // from the coder.
    RefPtr<KRUnknownPersonViewController_Legacy> restored = KRUnknownPersonViewController_Legacy::init();
    restored->decodeRestorableStateWithCoder(*coder);
    ASSERT_TRUE(restored->displayedPerson());
    // `ines` is still held here, so a different pointer really means a different record and not a
    // reused address. The name then shows that its content came through.
    EXPECT_NE(restored->displayedPerson(), ines.ptr());
    EXPECT_EQ(*KRRecordCopyValue(restored->displayedPerson(), kKRPersonFirstNameProperty).asString(), "Ines");
}

}  // namespace
