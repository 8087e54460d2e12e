/*
 * Checks the date cell, whose text field is edited with a date picker instead of typed text. The
 * picker is made on the first call to datePicker(), from the row's date and the current calendar,
 * and is kept until the cell is reused. A turn of its wheels writes straight to the row and
 * refreshes the field, without passing through the delegate. On the phone the picker takes the
 * place of the keyboard, while on the tablet it is presented in a view controller of its own.
 * Calendar and device idiom are shared settings, so tests set them before they make a cell.
 */
#include "KPUIContact/KRPropertyDateCell.h"

#include "ValueCellTestSupport.h"

#include "KPUIContact/KPDate.h"
#include "KRDateFormatting.h"
#include "KPUIContact/KRPropertyGroupDateItem.h"

#include "Base/Calendar.h"
#include "Base/NotificationCenter.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;

class KRPropertyDateCellTests : public ValueCellTest {
protected:
    void releaseTestObjects() override {
        ValueCellTest::releaseTestObjects();
        // The current calendar is shared by the whole process; left at Buddhist or Japanese it
        // would change the picker mode in tests that run later.
        base::Calendar::setCurrentIdentifier(base::CalendarIdentifier::Gregorian);
    }
    // A year of nullopt stays unset in the result, which is how the tests spell a day without a
    // year.
    static base::DateComponents day(std::optional<int> year, int month, int dayOfMonth) {
        base::DateComponents c;
        c.year = year;
        c.month = month;
        c.day = dayOfMonth;
        return c;
    }
    // Without components the value stays absent, which gives an empty row.
    Ref<KRPropertyGroupItem> dateRow(std::optional<base::DateComponents> components) {
        base::Value value;
        if (components) value = objectValue(KPDateComponents::componentsWith(*components).ptr());
        return row(savedContact(), "birthday", value);
    }
    static std::optional<base::DateComponents> componentsOf(KRPropertyGroupItem* item) {
        // Meant for rows whose item is a date item, as the "birthday" rows here are; the cast
        // result is used directly.
        return dynamic_cast<KRPropertyGroupDateItem*>(item)->components();
    }
    // A date can lack a year in two forms: the field is unset, or it holds the placeholder year
    // kKRYearlessDateYear. Comparing with nullopt alone would miss the second.
    static bool hasYear(const base::DateComponents& c) { return c.year && *c.year != kKRYearlessDateYear; }
};

struct ModeCase {
    base::CalendarIdentifier calendar;
    std::optional<base::DateComponents> value;
    tk::DatePickerMode mode;
};

TEST_F(KRPropertyDateCellTests, ThePickerLeavesTheYearOptionalUnderTheGregorianCalendarOrForADayWithoutOne) {
    const base::DateComponents dated = day(1980, 5, 17), yearless = day(std::nullopt, 5, 17);
    // The year is compulsory only when the calendar is not Gregorian and the row already has a
    // year, so the dated Buddhist case alone expects the plain date mode. The Japanese case shows
    // that an empty row counts as one without a year.
    const ModeCase cases[] = {
        {base::CalendarIdentifier::Gregorian, dated, tk::DatePickerModeDateYearOptional},
        {base::CalendarIdentifier::Gregorian, yearless, tk::DatePickerModeDateYearOptional},
        {base::CalendarIdentifier::Buddhist, dated, tk::DatePickerModeDate},
        {base::CalendarIdentifier::Buddhist, yearless, tk::DatePickerModeDateYearOptional},
        {base::CalendarIdentifier::Japanese, std::nullopt, tk::DatePickerModeDateYearOptional},
    };
    for (const ModeCase& c : cases) {
        // The calendar has to be in place before the cell makes its picker, because the mode is
        // chosen then.
        base::Calendar::setCurrentIdentifier(c.calendar);
        Ref<KRPropertyDateCell> cell = cellFor<KRPropertyDateCell>(dateRow(c.value));
        tk::DatePicker* picker = cell->datePicker();
        EXPECT_EQ(picker->datePickerMode(), c.mode) << int(c.calendar) << " " << bool(c.value);
        EXPECT_EQ(picker->timeZone(), base::TimeZone::gmt());
        EXPECT_EQ(cell->datePicker(), picker) << "made once";
        // An empty row has no date to compare with; the next test covers what it takes instead.
        if (c.value) {
            base::DateComponents expected = *c.value;
            EXPECT_EQ(picker->date(), KPDate::dateFromComponents(expected));
            EXPECT_EQ(picker->hasYear(), hasYear(*c.value));
        }
    }
}

TEST_F(KRPropertyDateCellTests, AnEmptyRowTakesTodayWithoutAYearWhenItsPickerIsMade) {
    Ref<KRPropertyGroupItem> item = dateRow(std::nullopt);
    Ref<KRPropertyDateCell> cell = cellFor<KRPropertyDateCell>(item);
    cell->setEditing_animated(true, false);
    EXPECT_TRUE(item->isEmpty());
    // This getter has a side effect on an empty row: making the picker stores today's month and
    // day in it. Entering editing alone did not, as the check above shows.
    tk::DatePicker* picker = cell->datePicker();
    ASSERT_EQ(picker->datePickerMode(), tk::DatePickerModeDateYearOptional);

    std::optional<base::DateComponents> taken = componentsOf(item.ptr());
    ASSERT_TRUE(taken);
    const base::DateComponents today = KPDate::yearlessComponentsFromDate(base::Date::now());
    EXPECT_EQ(taken->month, today.month);
    EXPECT_EQ(taken->day, today.day);
    EXPECT_FALSE(hasYear(*taken));
    EXPECT_FALSE(picker->hasYear());
    // The field must show the new date at once, though nobody has turned a wheel.
    EXPECT_EQ(cell->textField()->text(), item->displayValue().value_or("?"));
    EXPECT_FALSE(cell->textField()->text().empty());
}

TEST_F(KRPropertyDateCellTests, TurningTheWheelsSetsTheRowWithOrWithoutAYear) {
    Ref<KRPropertyGroupItem> item = dateRow(day(1980, 5, 17));
    Ref<KRPropertyDateCell> cell = cellFor<KRPropertyDateCell>(item);
    cell->setEditing_animated(true, false);
    tk::DatePicker* picker = cell->datePicker();
    base::DateComponents march = day(1990, 3, 2);
    const base::Date chosen = *KPDate::dateFromComponents(march);

    // The second argument says whether the year counts. With true the row gets 2 March 1990; with
    // false the same date leaves month 3 and day 2 but no year.
    picker->userSelectDate(chosen, true);
    std::optional<base::DateComponents> withYear = componentsOf(item.ptr());
    ASSERT_TRUE(withYear);
    EXPECT_EQ(withYear->year, 1990);
    EXPECT_EQ(withYear->month, 3);
    EXPECT_EQ(cell->textField()->text(), item->displayValue().value_or("?"));

    picker->userSelectDate(chosen, false);
    std::optional<base::DateComponents> without = componentsOf(item.ptr());
    ASSERT_TRUE(without);
    EXPECT_FALSE(hasYear(*without));
    EXPECT_EQ(without->month, 3);
    EXPECT_EQ(without->day, 2);
    // The cell changes its row itself; nothing goes through the delegate.
    EXPECT_TRUE(controller->values.empty());
    EXPECT_TRUE(item->modified());
}

TEST_F(KRPropertyDateCellTests, OnThePhoneThePickerReplacesTheKeyboardAndTypingChangesNothing) {
    Ref<KRPropertyGroupItem> item = dateRow(day(1980, 5, 17));
    Ref<KRPropertyDateCell> cell = cellFor<KRPropertyDateCell>(item);
    // The field needs a window before it can become first responder.
    window->addSubview(cell.ptr());
    cell->setEditing_animated(true, false);
    tk::TextField* field = cell->textField();
    EXPECT_EQ(field->clearButtonMode(), tk::TextFieldViewModeNever);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(field->inputView(), cell->datePicker());
    const std::string shown = field->text();
    // The field has the focus here, so it is the cell that turns the characters away. The
    // backspace below must be refused too, or the text would no longer match the row.
    EXPECT_EQ(driver->type("12"), 0u);
    driver->pressBackspace();
    EXPECT_EQ(field->text(), shown);
    EXPECT_EQ(componentsOf(item.ptr())->year, 1980);

    // Reuse drops the picker; the next one is new.
    RefPtr<tk::DatePicker> before = cell->datePicker();
    window->endEditing(true);
    cell->prepareForReuse();
    EXPECT_NE(cell->datePicker(), before.get());
}

TEST_F(KRPropertyDateCellTests, AReadOnlyRowRefusesTheFieldAndANewLocaleRewritesTheTexts) {
    KRTestSourceSeed seed;
    seed.name = "Directory";
    KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
    Ref<KPMutableContact> readOnly = KPMutableContact::contactWithRecord(KRTestSeedPerson(kinroll.get(), source, {}));
    ASSERT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), source, true));
    Ref<KRPropertyGroupItem> item =
        row(readOnly, "birthday", objectValue(KPDateComponents::componentsWith(day(1980, 5, 17)).ptr()));
    Ref<KRPropertyDateCell> cell = cellFor<KRPropertyDateCell>(item);
    cell->setEditing_animated(true, false);
    // Asked directly as the field's delegate: the refusal comes from the read-only source, while
    // the picker is still attached as the input view.
    EXPECT_FALSE(cell->textFieldShouldBeginEditing(cell->textField()));
    EXPECT_EQ(cell->textField()->inputView(), cell->datePicker());

    // Both texts are overwritten by hand, so that only a rewrite from the row can make them right
    // again after the notification.
    cell->textField()->setText("stale");
    cell->valueLabel()->setText("stale");
    base::NotificationCenter::defaultCenter().post(tk::CurrentLocaleDidChangeNotification, nullptr);
    EXPECT_EQ(cell->textField()->text(), item->displayValue().value_or("?"));
    EXPECT_EQ(cell->valueLabel()->text(), item->displayValue().value_or("?"));
}

TEST_F(KRPropertyDateCellTests, OnTheTabletThePickerIsPresentedOnALaterTurnAndNoKeyboardShows) {
    // The idiom is switched before the cell is made, so that its whole setup sees a tablet.
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    showPresenter();
    Ref<KRPropertyDateCell> cell = cellFor<KRPropertyDateCell>(dateRow(day(1980, 5, 17)));
    controller->view()->addSubview(cell.ptr());
    cell->setEditing_animated(true, false);
    tk::TextField* field = cell->textField();

    // The field declines the focus, which keeps the keyboard away, and the request only schedules
    // the picker. settle() then runs the later turn in which it is presented.
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(controller->presented.empty()) << "presented only on a later turn";
    driver->settle();
    ASSERT_EQ(controller->presented.size(), 1u);
    tk::ViewController* holder = controller->presented[0].get();
    EXPECT_EQ(holder, cell->contentViewController());
    // The picker is itself the view of the presented controller, so the preferred size must equal
    // the picker's fixed size.
    EXPECT_EQ(holder->view(), static_cast<tk::View*>(cell->datePicker()));
    EXPECT_EQ(holder->preferredContentSize().width, tk::DatePicker::kSize.width);
    EXPECT_EQ(holder->preferredContentSize().height, tk::DatePicker::kSize.height);
    // The sender passed along is the text field, not the cell.
    EXPECT_EQ(controller->presentSenders[0].get(), static_cast<base::Object*>(field));
    EXPECT_FALSE(field->isFirstResponder());
}

}  // namespace
