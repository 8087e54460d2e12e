// The legacy card's date row: the date field asks the row's update delegate
// for its wheel and how to show it, reports every picked date with no key,
// takes touches only while the row is editing, and sits raised with a
// letterpress style.

#include "MultiCellRowFixtures.h"

#include "KRDateFormatting.h"
#include "KRMultiCellContentView_Date.h"

#include "Testing/TestEnvironment.h"

namespace {

using base::Value;

// The card as the date row sees it: it hands out one wheel, shown as the
// field's input view, and keeps the dates it hears.
class DatePresenter final : public person_cell_testing::RowRecorder {
public:
    static base::Ref<DatePresenter> create() { return base::adoptRef(new DatePresenter); }
    base::RefPtr<tk::DatePicker> datePickerForDateField(KRDateField*) override {
        heard.push_back("picker asked");
        return picker;
    }
    bool dateField_shouldPresentDatePicker(KRDateField*, tk::DatePicker*) override {
        heard.push_back("present as input view");
        return true;
    }
    void multiCellContentView_entryField_didUpdateValue_forKey(KRMultiCellContentView* row, tk::View* field,
                                                               const base::Value& value,
                                                               const base::Value& key) override {
        dates.push_back(value.asDate());
        RowRecorder::multiCellContentView_entryField_didUpdateValue_forKey(row, field, value, key);
    }

    base::Ref<tk::DatePicker> picker = tk::DatePicker::create();
    std::vector<std::optional<base::Date>> dates;

private:
    DatePresenter() = default;
};

class DateRowTest : public MultiCellRowTest {
protected:
    void SetUp() override {
        MultiCellRowTest::SetUp();
        presenter = DatePresenter::create();
        recorder = presenter;
    }
    void releaseTestObjects() override {
        MultiCellRowTest::releaseTestObjects();
        presenter = nullptr;
    }
    static base::Date day(double daysSince1970) {
        return *KRDateByNormalizingToGMT(base::Date::fromUnixTime(daysSince1970 * 86400));
    }

    base::RefPtr<DatePresenter> presenter;
};

TEST_F(DateRowTest, TheFieldPresentsThroughTheUpdateDelegateAndReportsPickedDates) {
    KRPropertyGroup& birthdays = groupWithValue(kKRPersonBirthdayProperty, Value(day(7000)));
    auto& shown = row<KRMultiCellContentView_Date>(birthdays, info(0), true);
    KRDateField* field = shown.dateField();
    ASSERT_TRUE(field);
    EXPECT_EQ(shown.date(), day(7000));
    EXPECT_EQ(field->placeholder(), birthdays.placeholderTextForKey_info("", info(0)));
    EXPECT_EQ(field->presentationDelegate(), presenter.get());
    EXPECT_EQ(field->delegate(), &shown);
    EXPECT_EQ(shown.viewForFirstResponder(), field);

    driver->tap(*field);
    ASSERT_TRUE(field->isFirstResponder());
    const std::vector<std::string> began = heard();
    ASSERT_GE(began.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(began.begin(), began.begin() + 4),
              (std::vector<std::string>{"should begin", "picker asked", "present as input view", "did begin"}));
    EXPECT_EQ(field->datePicker(), presenter->picker.ptr());
    EXPECT_EQ(field->inputView(), presenter->picker.ptr());

    presenter->picker->setDate(day(9000));
    presenter->picker->sendActionsForControlEvents(tk::ControlEventValueChanged);
    EXPECT_EQ(heard(), std::vector<std::string>{"value ? for -"});
    ASSERT_EQ(presenter->dates.size(), 1u);
    EXPECT_EQ(presenter->dates.back(), day(9000));
    EXPECT_EQ(shown.date(), day(9000));

    field->resignFirstResponder();
    EXPECT_EQ(heard(), (std::vector<std::string>{"end field for -", "end row"}));
    // A later delegate presents the next wheel; none leaves the field without a presenter.
    base::Ref<DatePresenter> other = DatePresenter::create();
    shown.setUpdateDelegate(other.ptr());
    EXPECT_EQ(field->presentationDelegate(), other.ptr());
    shown.setUpdateDelegate(nullptr);
    EXPECT_EQ(field->presentationDelegate(), nullptr);
}

TEST_F(DateRowTest, TheFieldTakesTouchesOnlyWhileTheRowEdits) {
    KRPropertyGroup& dates =
        groupWithValue(kKRPersonDateProperty, multi(kKRMultiDateTimePropertyType, {Value(day(100))}));
    auto& shown = row<KRMultiCellContentView_Date>(dates, info(0), false);
    EXPECT_EQ(shown.date(), day(100));
    EXPECT_FALSE(shown.dateField()->isEditable());
    // Outside editing the touch is the row's (it selects the cell); the field stays put.
    driver->tap(*shown.dateField());
    EXPECT_FALSE(shown.dateField()->isFirstResponder());
    EXPECT_EQ(heard(), std::vector<std::string>{"ended part"});

    shown.setEditing(true);
    EXPECT_TRUE(shown.dateField()->isEditable());
    // A touch in the value area focuses the field, which presents its wheel.
    const tk::Rect value = shown.valueViewRect();
    const tk::Point inValue = shown.convertPoint_toView(tk::Point(value.origin.x + 20, 20), nullptr);
    EXPECT_EQ(shown.hitTestForTouches({tk::Touch{inValue}}), shown.dateField());
    EXPECT_TRUE(shown.dateField()->isFirstResponder());
    EXPECT_EQ(heard(), (std::vector<std::string>{"should begin", "picker asked", "present as input view", "did begin"}));
}

TEST_F(DateRowTest, ALetterpressStyleRaisesTheFieldFivePoints) {
    struct Case {
        const char* name;
        Value letterpress;
        float y;
    } cases[] = {
        {"none", Value(), 12},
        {"style 0", Value(0), 12},
        {"style 1", Value(1), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::Ref<person_cell_testing::RowStyle> style = person_cell_testing::RowStyle::create();
        style->m_letterpress = c.letterpress;
        provider = style;
        KRPropertyGroup& birthdays = groupWithValue(kKRPersonBirthdayProperty, Value(day(7000)));
        auto& shown = row<KRMultiCellContentView_Date>(birthdays, info(0), false);
        EXPECT_EQ(shown.frame().size.height, 44);
        EXPECT_EQ(person_cell_testing::text(shown.dateField()->frame()), base::format("(83, %@, 212, 21)", double(c.y)));
    }
}

}  // namespace
