// Typing, tidying and tabbing on the editing legacy card through its row
// delegate: the first character in the new-value row makes an item and
// brings a new empty row in one batch while the keyboard stays; an emptied
// value's row goes when its editing ends; the focus tabs over every row that
// takes typing and never into a date row; the label picker opens only when
// there is a label to choose.

#include "LegacyCardEditingFixture.h"

#include "KRLabelPickerViewController.h"
#include "KRMultiCellContentView_Date.h"
#include "KRMultiCellContentView_Simple.h"
#include "KRPersonTableViewMultiCellDelegate.h"

#include "KRDateFormatting.h"

namespace {

using base::RefPtr;
using base::Value;

class KRPersonTableViewMultiCellDelegateTest : public LegacyCardEditingTest {
protected:
    // Taps the row's text field, which takes the keyboard.
    tk::TextField* focus(KRMultiCellContentView* row) {
        auto* simple = dynamic_cast<KRMultiCellContentView_Simple*>(row);
        if (!simple || !simple->textField()) return nullptr;
        driver->tap(*simple->textField());
        return simple->textField();
    }
    void clear(tk::TextField* field) {
        for (size_t i = field->text().size(); i > 0; --i) driver->pressBackspace();
    }
    static base::Date day(double daysSince1970) {
        return *KRDateByNormalizingToGMT(base::Date::fromUnixTime(daysSince1970 * 86400));
    }
    // A card whose dates edit in two rows.
    void showTwoDates() {
        auto dates = KRMultiValueCreateMutable(kKRMultiDateTimePropertyType);
        KRMultiValueAddValueAndLabel(dates.ptr(), Value(day(100)), kKRHomeLabel, nullptr);
        KRMultiValueAddValueAndLabel(dates.ptr(), Value(day(200)), kKRHomeLabel, nullptr);
        people = {person({{kKRPersonDateProperty, Value(base::RefPtr<base::Object>(dates.ptr()))}})};
        showCard({kKRPersonDateProperty});
        setEditing(true);
    }
    KRDateField* dateField(int64_t row) {
        auto* view = dynamic_cast<KRMultiCellContentView_Date*>(rowView(rowOf(kKRPersonDateProperty, row)));
        return view ? view->dateField() : nullptr;
    }
    std::vector<std::string> phones() {
        std::vector<std::string> values;
        KRPropertyGroup* phones = group(kKRPersonPhoneProperty);
        for (int64_t i = 0; i < phones->itemCount(); ++i) values.push_back(phones->stringValueAtIndex(i).value_or(""));
        return values;
    }
};

TEST_F(KRPersonTableViewMultiCellDelegateTest, TypingIntoTheNewValueRowMakesAnItemAndInsertsAnEmptyRowInOneBatch) {
    people = {person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})}})};
    showCard({kKRPersonPhoneProperty, kKRPersonEmailProperty});
    setEditing(true);
    ASSERT_EQ(rowCount(kKRPersonPhoneProperty), 2);
    KRMultiCellContentView* row = rowView(rowOf(kKRPersonPhoneProperty, 1));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->updateDelegate(), source->multiCellContentViewDelegate());
    ASSERT_EQ(indexOf(row), -2);
    tk::TextField* field = focus(row);
    ASSERT_TRUE(field);
    ASSERT_TRUE(isFocused(row));

    const size_t batches = batchCount();
    driver->type("4");
    EXPECT_EQ(batchCount(), batches + 1);
    EXPECT_EQ(rowCount(kKRPersonPhoneProperty), 3);
    EXPECT_EQ(group(kKRPersonPhoneProperty)->itemCount(), 2);
    // The typed row now names the new item, the row below is the new empty one.
    EXPECT_EQ(indexOf(row), 1);
    EXPECT_EQ(rowView(rowOf(kKRPersonPhoneProperty, 1)), row);
    EXPECT_EQ(indexOf(rowView(rowOf(kKRPersonPhoneProperty, 2))), -2);
    // The batch did not end the field's editing: typing goes on in it.
    EXPECT_TRUE(isFocused(row));
    EXPECT_FALSE(row->shouldIgnoreEndEditing());

    driver->type("15");
    EXPECT_EQ(batchCount(), batches + 1) << "later characters insert nothing";
    EXPECT_EQ(rowCount(kKRPersonPhoneProperty), 3);
    EXPECT_NE(phones().back().find("415"), std::string::npos) << phones().back();
    EXPECT_EQ(delegate->count("personTableViewDataSource_didUpdateValueForProperty"), 3u);
    EXPECT_EQ(delegate->count("personTableViewDataSource_didBeginEditingProperty"), 1u);
}

TEST_F(KRPersonTableViewMultiCellDelegateTest, AnEmptiedValueLosesItsRowWhenItsEditingEnds) {
    people = {person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100", "+1 415 555 0101", "+1 415 555 0102"})},
                      {kKRPersonEmailProperty, strings({"ada@example.org"})}})};
    showCard({kKRPersonPhoneProperty, kKRPersonEmailProperty});
    setEditing(true);
    ASSERT_EQ(rowCount(kKRPersonPhoneProperty), 4);

    // A middle value: emptied, its row stays while it is edited and goes after.
    tk::TextField* middle = focus(rowView(rowOf(kKRPersonPhoneProperty, 1)));
    ASSERT_TRUE(middle);
    clear(middle);
    EXPECT_EQ(rowCount(kKRPersonPhoneProperty), 4);
    focus(rowView(rowOf(kKRPersonEmailProperty, 0)));
    EXPECT_EQ(rowCount(kKRPersonPhoneProperty), 3);
    EXPECT_EQ(group(kKRPersonPhoneProperty)->itemCount(), 2);
    EXPECT_EQ(indexOf(rowView(rowOf(kKRPersonPhoneProperty, 1))), 1);
    EXPECT_EQ(indexOf(rowView(rowOf(kKRPersonPhoneProperty, 2))), -2);
    EXPECT_EQ(delegate->count("personTableViewDataSource_didFinishEditingProperty"), 1u);

    // The last real values: each row goes, the new-value row stays.
    for (int i = 0; i < 2; ++i) {
        tk::TextField* first = focus(rowView(rowOf(kKRPersonPhoneProperty, 0)));
        ASSERT_TRUE(first);
        clear(first);
        focus(rowView(rowOf(kKRPersonEmailProperty, 0)));
    }
    EXPECT_EQ(rowCount(kKRPersonPhoneProperty), 1);
    EXPECT_EQ(group(kKRPersonPhoneProperty)->itemCount(), 0);
    EXPECT_EQ(indexOf(rowView(rowOf(kKRPersonPhoneProperty, 0))), -2);

    // An untouched value keeps its row.
    focus(rowView(rowOf(kKRPersonPhoneProperty, 0)));
    EXPECT_EQ(rowCount(kKRPersonEmailProperty), 2);
}

TEST_F(KRPersonTableViewMultiCellDelegateTest, TabbingVisitsEveryTypingRowInOrderAndSkipsDateAndAlertRows) {
    people = {
        person({{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})},
                {kKRPersonBirthdayProperty, Value(*KRDateByNormalizingToGMT(base::Date::fromUnixTime(7000 * 86400.0)))},
                {kKRPersonEmailProperty, strings({"ada@example.org"})}})};
    showCard({kKRPersonPhoneProperty, kKRPersonBirthdayProperty, kKRPersonEmailProperty, kKRPersonSoundProperty,
              kKRPersonURLProperty},
             true);
    setEditing(true);
    ASSERT_NE(sectionOf(kKRPersonBirthdayProperty), kKRPersonTableNotFound);
    // The alert rows come between the e-mail and the web address.
    ASSERT_GT(sectionOf(kKRPersonSoundProperty), sectionOf(kKRPersonEmailProperty));
    ASSERT_LT(sectionOf(kKRPersonSoundProperty), sectionOf(kKRPersonURLProperty));
    KRPersonTableViewMultiCellDelegate* rows = source->multiCellContentViewDelegate();

    const std::vector<tk::IndexPath> order{rowOf(kKRPersonPhoneProperty, 0), rowOf(kKRPersonPhoneProperty, 1),
                                           rowOf(kKRPersonEmailProperty, 0), rowOf(kKRPersonEmailProperty, 1),
                                           rowOf(kKRPersonURLProperty, 0)};
    ASSERT_TRUE(focus(rowView(order.front())));
    // Forward with the return key, then back with the previous key.
    for (size_t i = 1; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        driver->pressReturn();
        EXPECT_TRUE(isFocused(rowView(order[i])));
    }
    EXPECT_FALSE(rows->tabToNextResponder_fromView(true, rowView(order.back()))) << "nothing after the last row";
    for (size_t i = order.size() - 1; i > 0; --i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(rows->tabToNextResponder_fromView(false, rowView(order[i])));
        EXPECT_TRUE(isFocused(rowView(order[i - 1])));
    }
    // Another view than a row moves nothing.
    EXPECT_FALSE(rows->tabToNextResponder_fromView(true, table.get()));
}

TEST_F(KRPersonTableViewMultiCellDelegateTest, TheLabelPickerOpensOnlyWithAChoiceOfLabels) {
    people = {person(
        {{kKRPersonPhoneProperty, strings({"+1 415 555 0100"})},
         {kKRPersonBirthdayProperty, Value(*KRDateByNormalizingToGMT(base::Date::fromUnixTime(7000 * 86400.0)))}})};
    showCard({kKRPersonPhoneProperty, kKRPersonBirthdayProperty});
    setEditing(true);
    KRPersonTableViewMultiCellDelegate* rows = source->multiCellContentViewDelegate();

    KRMultiCellContentView* phone = rowView(rowOf(kKRPersonPhoneProperty, 0));
    ASSERT_TRUE(phone);
    rows->multiCellContentView_touchesEndedForView(phone, phone->label());
    auto* picker = dynamic_cast<KRLabelPickerViewController*>(delegate->picker.get());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->context().get(), phone) << "the picker holds its row";
    EXPECT_EQ(picker->delegate(), source->pickersDelegate());
    EXPECT_EQ(picker->selectedLabel(), std::optional<std::string>(kKRHomeLabel));

    // The birthday offers a single label: touching it opens nothing.
    delegate->picker = nullptr;
    KRMultiCellContentView* birthday = rowView(rowOf(kKRPersonBirthdayProperty, 0));
    ASSERT_TRUE(birthday);
    rows->multiCellContentView_touchesEndedForView(birthday, birthday->label());
    EXPECT_FALSE(delegate->picker);
}

TEST_F(KRPersonTableViewMultiCellDelegateTest, ASecondDateFieldTakesTheDatesOfTheWheelThatIsUp) {
    showTwoDates();
    KRPersonTableViewMultiCellDelegate* rows = source->multiCellContentViewDelegate();
    KRDateField* first = dateField(0);
    KRDateField* second = dateField(1);
    ASSERT_TRUE(first && second);
    driver->tap(*first);
    driver->tap(*second);
    RefPtr<tk::DatePicker> wheel = rows->datePickerForDateField(second);
    EXPECT_EQ(second->inputView(), wheel.get()) << "one wheel serves every date row";
    wheel->setDate(day(300));
    wheel->sendActionsForControlEvents(tk::ControlEventValueChanged);
    EXPECT_EQ(group(kKRPersonDateProperty)->propertyValueAtIndex(1), Value(day(300)));
    EXPECT_EQ(group(kKRPersonDateProperty)->propertyValueAtIndex(0), Value(day(100)));
}

TEST_F(KRPersonTableViewMultiCellDelegateTest, APresentedDatePickerIsHandedToTheNextDateField) {
    showTwoDates();
    delegate->answers["personTableViewDataSourceShouldPresentDatePickerViaDelegate"] = true;
    KRPersonTableViewMultiCellDelegate* rows = source->multiCellContentViewDelegate();
    KRDateField* first = dateField(0);
    KRDateField* second = dateField(1);
    ASSERT_TRUE(first && second);
    driver->tap(*first);
    ASSERT_EQ(delegate->count("personTableViewDataSource_presentDatePickerViewController_fromView_passthroughViews_"
                              "forIndexPath"),
              1u);
    RefPtr<KRDatePickerViewController> shown = rows->datePickerViewController();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->context().get(), first);

    // The picker is still up: the second field gets it instead of a second
    // one, and the presenter hears of the new field with the same picker.
    delegate->answers["isPresentingDatePickerViewControllerForPersonTableViewDataSource"] = true;
    driver->tap(*second);
    EXPECT_EQ(delegate->count("personTableViewDataSource_presentDatePickerViewController_fromView_passthroughViews_"
                              "forIndexPath"),
              2u);
    EXPECT_EQ(rows->datePickerViewController(), shown.get());
    EXPECT_EQ(shown->context().get(), second);
    ASSERT_TRUE(second->isFirstResponder());

    // Going away, it ends the editing of the field it serves and is let go.
    rows->datePickerViewControllerWillDisappear(shown.get());
    EXPECT_FALSE(second->isFirstResponder());
    EXPECT_FALSE(rows->datePickerViewController());
    EXPECT_GE(delegate->count("personTableViewDataSource_dismissDatePickerViewController"), 1u);
}

}  // namespace
