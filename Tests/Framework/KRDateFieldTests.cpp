// The legacy date field, tapped and edited through a window as a user would:
// what it asks its delegates and when, where its wheel comes from and how it
// is shown, the dates it produces, and its placeholder. Also the label with a
// placeholder it is built on, and the controller that presents the wheel.

#include "KRDateField.h"
#include "KRDateFormatting.h"
#include "KRDatePickerViewController.h"
#include "KRUILabelWithPlaceholder.h"

#include "Base/Calendar.h"
#include "Base/Locale.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Keyboard.h"

#include <string>
#include <vector>

namespace {

using testing_support::ToolkitTest;

// Writes down every message, in order; answers as told.
class FieldDelegate final : public base::Object, public KRDateFieldDelegate {
public:
    // Reads the date inside the call, so changedTo shows what the field already held when it sent
    // the message. Were the field to tell its delegate before storing the new date, the old one
    // would turn up here.
    void dateFieldDateDidChange(KRDateField* f) override {
        calls.push_back("dateDidChange");
        changedTo.push_back(f->date());
    }
    bool dateFieldShouldBeginEditing(KRDateField*) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    bool dateFieldShouldEndEditing(KRDateField*) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void dateFieldDidEndEditing(KRDateField*) override { calls.push_back("didEnd"); }
    void dateFieldDidBeginEditing(KRDateField*) override { calls.push_back("didBegin"); }
    bool dateFieldShouldClear(KRDateField*) override {
        calls.push_back("shouldClear");
        return true;
    }
    // Both answers start as yes, so a test sets only the one it wants refused. One journal serves
    // all the messages, which lets a test check their order as well as their number.
    bool allowBegin = true, allowEnd = true;
    std::vector<std::string> calls;
    std::vector<std::optional<base::Date>> changedTo;
};

// Hands out one shared wheel and lets it be the input view unless told to present it.
class InputViewPresenter : public base::Object, public KRDatePickerPresentationDelegate {
public:
    // Gives out the same wheel on every call, so a test can compare pointers and can still inspect
    // the wheel after the field has let go of it.
    base::RefPtr<tk::DatePicker> datePickerForDateField(KRDateField*) override {
        calls.push_back("datePicker");
        return wheel;
    }
    // True makes the wheel the field's input view. False leaves the showing to the presenter,
    // which this class cannot do by itself because it has none of the optional present and dismiss
    // methods.
    bool dateField_shouldPresentDatePicker(KRDateField*, tk::DatePicker*) override {
        calls.push_back("shouldPresent");
        return asInputView;
    }
    base::Ref<tk::DatePicker> wheel = tk::DatePicker::create();
    bool asInputView = true;
    std::vector<std::string> calls;
};

// Presents the wheel itself; notes whether the field could be tapped while it got ready.
class SelfPresenter final : public InputViewPresenter,
                            public KRDatePickerPresentationDelegate::Opt_dateField_delegatePrepareToPresentDatePicker,
                            public KRDatePickerPresentationDelegate::Opt_dateField_delegatePresentDatePicker,
                            public KRDatePickerPresentationDelegate::Opt_dateField_delegateDismissDatePicker {
public:
    // Refusing the input view is what sends the field down the prepare, present and dismiss path
    // that the optional bases provide.
    SelfPresenter() { asInputView = false; }
    void dateField_delegatePrepareToPresentDatePicker(KRDateField* f, tk::DatePicker*) override {
        calls.push_back("prepare");
        // Sampled during the call because the state does not last: by the time the tap returns the
        // field is editable again.
        editableWhilePreparing = f->isEditable();
    }
    void dateField_delegatePresentDatePicker(KRDateField*, tk::DatePicker* p) override {
        // The pointer is compared so that "present" in the journal also proves the field passed on
        // the very wheel it was given.
        calls.push_back(p == wheel.ptr() ? "present" : "present another");
    }
    void dateField_delegateDismissDatePicker(KRDateField*, tk::DatePicker* p) override {
        calls.push_back(p == wheel.ptr() ? "dismiss" : "dismiss another");
    }
    // Starts as true, so a false value afterwards shows both that the prepare step ran and that
    // the field was locked during it.
    bool editableWhilePreparing = true;
};

// Puts a date field with a placeholder and a recording delegate into a shown window, and notes the
// begin and end notifications. No presentation delegate is set here; a test that edits sets one
// first.
class KRDateFieldTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // Locale and zone are fixed because the expected texts and day boundaries depend on them.
        // At GMT+10 the local day runs ahead of GMT: 14:30 GMT is already 00:30 on the next day.
        base::Locale::setCurrentIdentifier("en_US");
        base::TimeZone::setCurrent(*base::TimeZone::named("GMT+10"));
        root = tk::ViewController::create();
        driver().show(root.get());
        field = KRDateField::initWithFrame(tk::makeRect(20, 100, 200, 30));
        field->setPlaceholder("Birthday");
        field->setDelegate(delegate.ptr());
        root->view()->addSubview(field.get());
        // The handlers check the sender themselves, so a notification sent in the name of another
        // object fails the test instead of going unnoticed.
        observers.push_back(center().addObserver(KRDateFieldDateDidBeginEditingNotification, nullptr,
                                                 [this](const base::Notification& n) {
                                                     EXPECT_EQ(n.sender, field.get());
                                                     notifications.push_back("begin");
                                                 }));
        observers.push_back(
            center().addObserver(KRDateFieldDateDidEndEditingNotification, nullptr, [this](const base::Notification& n) {
                EXPECT_EQ(n.sender, field.get());
                notifications.push_back("end");
            }));
    }
    void TearDown() override {
        // The observers go first: their handlers capture this fixture and compare the sender with
        // field, which the next line clears.
        observers.clear();
        field = nullptr;
        root = nullptr;
        ToolkitTest::TearDown();
    }
    static base::NotificationCenter& center() { return base::NotificationCenter::defaultCenter(); }
    // Builds an instant from Gregorian GMT parts, whatever calendar and zone are current. The
    // result is dereferenced unchecked, so the parts must name a day that exists.
    static base::Date gmt(int year, int month, int day, int hour, int minute = 0) {
        return *base::Calendar::gregorianGMT().dateFromComponents({1, year, month, day, hour, minute, 0});
    }
    // The user's current local day at noon GMT, which is the value an empty field takes when
    // editing begins.
    static base::Date today() { return *KRDateByNormalizingToGMT(base::Date::now()); }

    base::RefPtr<tk::ViewController> root;
    base::RefPtr<KRDateField> field;
    base::Ref<FieldDelegate> delegate = base::adoptRef(new FieldDelegate);
    std::vector<base::ObserverToken> observers;
    std::vector<std::string> notifications;
};

TEST_F(KRDateFieldTest, TappingAnEmptyFieldEditsTodayAtNoonGMTWithTheWheelAsInputView) {
    auto presenter = base::adoptRef(new InputViewPresenter);
    field->setPresentationDelegate(presenter.ptr());
    // Today is read before and after the tap because midnight may pass in between; the field may
    // then hold either day.
    const base::Date before = today();
    EXPECT_TRUE(field->isPlaceholderActive());

    driver().tap(*field);
    const base::Date after = today();

    EXPECT_EQ(driver().firstResponder(), field.get());
    // The wheel is fetched before the presenter is asked how to show it, since that question takes
    // the wheel as an argument.
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"datePicker", "shouldPresent"}));
    // The change comes last and only because the field was empty: beginning to edit fills in
    // today, and that counts as a change made by the user.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldBegin", "didBegin", "dateDidChange"}));
    ASSERT_TRUE(field->date());
    EXPECT_TRUE(*field->date() == before || *field->date() == after);
    EXPECT_TRUE(KRDateIsNormalizedToGMT(field->date()));
    EXPECT_EQ(delegate->changedTo, (std::vector<std::optional<base::Date>>{field->date()}));
    EXPECT_FALSE(field->isPlaceholderActive());
    // The expected text is computed, not written out, because today differs from run to run.
    EXPECT_EQ(field->text(), *KRCCopyFormattedStringForDate(KRDateByConvertingToCurrentTimeZone(field->date())));

    // The wheel takes the keyboard's place, shows the day in the user's zone and reports to the field.
    EXPECT_EQ(field->inputView(), presenter->wheel.ptr());
    EXPECT_TRUE(tk::Keyboard::shared().isVisible());
    EXPECT_EQ(notifications, (std::vector<std::string>{"begin"}));
    // Field and wheel hold the same day as different instants. At GMT+10 the field keeps 12:00 GMT
    // while the wheel gets local noon, which is 02:00 GMT.
    EXPECT_EQ(presenter->wheel->date(), *KRDateByConvertingToCurrentTimeZone(field->date()));
    EXPECT_EQ(presenter->wheel->allTargets(), (std::vector<base::RefPtr<base::Object>>{field}));

    // Tapping again while editing asks nothing.
    driver().tap(*field);
    // Still the three messages of the first tap.
    EXPECT_EQ(delegate->calls.size(), 3u);
}

TEST_F(KRDateFieldTest, TheWheelsDayIsStoredAtNoonGMTAndADayWithoutAYearInTheMarkerYear) {
    auto presenter = base::adoptRef(new InputViewPresenter);
    field->setPresentationDelegate(presenter.ptr());
    // With a date set beforehand, the tap has no need to fill in today, so no change is reported.
    field->setDate(gmt(2020, 5, 3, 12));
    driver().tap(*field);
    EXPECT_EQ(delegate->changedTo.size(), 0u) << "a field with a date keeps it";
    EXPECT_TRUE(presenter->wheel->hasYear());

    // 23:30 on 20 June at GMT+10.
    presenter->wheel->userSelectDate(gmt(2021, 6, 20, 13, 30));
    EXPECT_EQ(field->date(), gmt(2021, 6, 20, 12));
    // The second argument says the day was picked without a year. The 2021 in the instant is then
    // dropped and the marker year stored, while month and day stay as picked.
    presenter->wheel->userSelectDate(gmt(2021, 6, 20, 13, 30), false);
    EXPECT_EQ(field->date(), gmt(kKRYearlessDateYear, 6, 20, 12));
    EXPECT_EQ(field->text(), "June 20");
    // The same day again tells nobody.
    presenter->wheel->userSelectDate(gmt(2021, 6, 20, 13, 45), false);
    // Three selections give two changes. 13:45 GMT is 23:45 on the same local day as 13:30, so it
    // normalises to the stored value and is no change.
    EXPECT_EQ(delegate->changedTo,
              (std::vector<std::optional<base::Date>>{gmt(2021, 6, 20, 12), gmt(kKRYearlessDateYear, 6, 20, 12)}));

    // A day without a year comes back to the wheel without one.
    field->endEditing();
    driver().tap(*field);
    EXPECT_FALSE(presenter->wheel->hasYear());
}

// Covers a new date, the same date again and clearing. Only edits made through the wheel are
// reported, so code may set the date without hearing its own change back.
TEST_F(KRDateFieldTest, SettingADateInCodeNeverTellsTheDelegate) {
    field->setDate(gmt(2020, 5, 3, 12));
    field->setDate(gmt(2020, 5, 3, 12));
    field->setDate(std::nullopt);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(field->isPlaceholderActive());
    EXPECT_EQ(field->label()->text(), "Birthday");
}

TEST_F(KRDateFieldTest, AStoredDayIsShownAsTheSameDayInTheUsersZoneAndFollowsTheLocale) {
    base::TimeZone::setCurrent(*base::TimeZone::named("GMT-8"));
    field->setDate(gmt(2020, 5, 3, 12));
    // Noon GMT is 04:00 on 3 May at GMT-8. The stored day is turned into local noon before it is
    // formatted, so it stays 3 May in any of the zones used here.
    EXPECT_EQ(field->text(), "May 3, 2020");
    // Not normalised: shown as the instant it is.
    field->setDate(gmt(2020, 5, 3, 2));
    // 02:00 GMT is 18:00 on 2 May at GMT-8, and without noon GMT as the sign of a stored day that
    // local day is shown.
    EXPECT_EQ(field->text(), "May 2, 2020");
    base::Locale::setCurrentIdentifier("de_DE");
    driver().changeLocale();
    // The date is not set again after the switch, so the German text has to be made from the date
    // the field already holds.
    EXPECT_EQ(field->text(), "2. Mai 2020");
}

TEST_F(KRDateFieldTest, AFieldThatMayNotBeginAsksForNoWheel) {
    auto presenter = base::adoptRef(new InputViewPresenter);
    field->setPresentationDelegate(presenter.ptr());
    struct Case {
        const char* name;
        bool allowBegin, editable;
        // What the delegate may be asked in each case. A field that is not editable refuses before
        // it asks, so its list is empty.
        std::vector<std::string> asked;
    };
    for (const Case& c :
         {Case{"delegate refuses", false, true, {"shouldBegin"}}, Case{"not editable", true, false, {}}}) {
        SCOPED_TRACE(c.name);
        delegate->calls.clear();
        delegate->allowBegin = c.allowBegin;
        field->setEditable(c.editable);
        EXPECT_FALSE(field->becomeFirstResponder());
        EXPECT_EQ(delegate->calls, c.asked);
        EXPECT_EQ(driver().firstResponder(), nullptr);
        EXPECT_TRUE(presenter->calls.empty());
        EXPECT_EQ(field->datePicker(), nullptr);
        // Refusal comes before today is filled in, so a field that never began editing stays
        // empty.
        EXPECT_EQ(field->date(), std::nullopt);
        EXPECT_TRUE(notifications.empty());
    }
    // Without a delegate to agree, editing does not begin either.
    field->setEditable(true);
    // The last case left allowBegin true and the field is editable again, so the missing delegate
    // is the only reason left to refuse.
    field->setDelegate(nullptr);
    EXPECT_FALSE(field->becomeFirstResponder());
}

TEST_F(KRDateFieldTest, TheWheelGetsTheYearOptionalModeOnlyUnderTheGregorianCalendar) {
    auto presenter = base::adoptRef(new InputViewPresenter);
    field->setPresentationDelegate(presenter.ptr());
    const std::pair<base::CalendarIdentifier, tk::DatePickerMode> cases[] = {
        {base::CalendarIdentifier::Gregorian, tk::DatePickerModeDateYearOptional},
        {base::CalendarIdentifier::Buddhist, tk::DatePickerModeDate},
        {base::CalendarIdentifier::Japanese, tk::DatePickerModeDate},
    };
    // One wheel serves all rounds, so the mode has to be set each time editing begins. The
    // year-optional mode of the Gregorian round would otherwise still be there in the Buddhist
    // one.
    for (auto [calendar, mode] : cases) {
        SCOPED_TRACE(base::Calendar::icuName(calendar));
        base::Calendar::setCurrentIdentifier(calendar);
        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_EQ(presenter->wheel->datePickerMode(), mode);
        // Editing must end before the next round, as the calendar is looked at when editing
        // begins.
        ASSERT_TRUE(field->endEditing());
    }
}

TEST_F(KRDateFieldTest, EndingEditingLetsTheWheelGoUnlessTheDelegateHoldsOn) {
    auto presenter = base::adoptRef(new InputViewPresenter);
    field->setPresentationDelegate(presenter.ptr());
    driver().tap(*field);
    // Drops the messages from the tap, so only those about ending remain to be compared.
    delegate->calls.clear();

    delegate->allowEnd = false;
    // A refusal leaves everything in place: the field stays first responder and keeps its wheel.
    EXPECT_FALSE(field->endEditing());
    EXPECT_EQ(driver().firstResponder(), field.get());
    EXPECT_EQ(field->datePicker(), presenter->wheel.ptr());

    delegate->allowEnd = true;
    EXPECT_TRUE(field->endEditing());
    // Each attempt asks once, and didEnd follows only the attempt that was allowed. The refused
    // one posts no "end" notification either.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldEnd", "shouldEnd", "didEnd"}));
    EXPECT_EQ(notifications, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(driver().firstResponder(), nullptr);
    EXPECT_EQ(field->datePicker(), nullptr);
    EXPECT_EQ(field->inputView(), nullptr);
    // The presenter keeps the wheel alive, so the field has to take itself off as a target.
    // Otherwise later turns of the wheel would still reach a field that is no longer editing.
    EXPECT_TRUE(presenter->wheel->allTargets().empty());
    EXPECT_FALSE(tk::Keyboard::shared().isVisible());
    // Not first responder: nothing to resign.
    EXPECT_FALSE(field->endEditing());
}

TEST_F(KRDateFieldTest, AFieldForcedOutOfEditingStillEndsIt) {
    auto presenter = base::adoptRef(new SelfPresenter);
    field->setPresentationDelegate(presenter.ptr());
    driver().tap(*field);
    delegate->calls.clear();
    delegate->allowEnd = false;
    // Passing true forces the end. The delegate is still asked, but its refusal does not count:
    // the field ends editing, has the wheel dismissed and lets go of it.
    root->view()->endEditing(true);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldEnd", "didEnd"}));
    EXPECT_EQ(presenter->calls.back(), "dismiss");
    EXPECT_EQ(field->datePicker(), nullptr);
}

TEST_F(KRDateFieldTest, AWheelThePresenterShowsPostsNoNotifications) {
    auto presenter = base::adoptRef(new SelfPresenter);
    field->setPresentationDelegate(presenter.ptr());
    driver().tap(*field);
    // The prepare step comes before present, and the field is locked only for that step, as the
    // next two checks show.
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"datePicker", "shouldPresent", "prepare", "present"}));
    EXPECT_FALSE(presenter->editableWhilePreparing);
    EXPECT_TRUE(field->isEditable());
    EXPECT_EQ(driver().firstResponder(), field.get());
    // The field is first responder without an input view, so no keyboard appears. It is still the
    // wheel's target, because changes must arrive however the wheel is shown.
    EXPECT_EQ(field->inputView(), nullptr);
    EXPECT_FALSE(tk::Keyboard::shared().isVisible());
    EXPECT_EQ(presenter->wheel->allTargets(), (std::vector<base::RefPtr<base::Object>>{field}));

    EXPECT_TRUE(field->endEditing());
    EXPECT_EQ(presenter->calls.back(), "dismiss");
    // The begin and end notifications belong to the input view path. The delegate gets its usual
    // messages on both paths.
    EXPECT_TRUE(notifications.empty());
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"shouldBegin", "didBegin", "dateDidChange", "shouldEnd", "didEnd"}));
}

TEST_F(KRDateFieldTest, APresenterThatCannotPresentIsAProgrammingError) {
    auto presenter = base::adoptRef(new InputViewPresenter);
    // This presenter lacks the optional present methods, so refusing the input view leaves nobody
    // to show the wheel.
    presenter->asInputView = false;
    field->setPresentationDelegate(presenter.ptr());
    EXPECT_ASSERTION(field->becomeFirstResponder(), "expected presentation delegate to handle presentation");
    // The failed attempt gives the wheel back and does not take first responder, which is what
    // lets the second attempt below succeed.
    EXPECT_EQ(driver().firstResponder(), nullptr);
    EXPECT_EQ(field->datePicker(), nullptr);
    // The field is not left half way: once the presenter lets the wheel be the input view it edits.
    presenter->asInputView = true;
    EXPECT_TRUE(field->becomeFirstResponder());
}

TEST_F(KRDateFieldTest, APlaceholderShowsLightAndShiftedInAPlainLabelButNotInTheDateField) {
    base::Ref<KRUILabelWithPlaceholder> plain = KRUILabelWithPlaceholder::initWithFrame(tk::makeRect(0, 0, 150, 20));
    plain->setTextColor(tk::Color::blueColor());
    plain->setPlaceholder("Company");
    // The inner label gets its frame during layout, so layout has to run before the frame is
    // compared.
    plain->layoutIfNeeded();
    EXPECT_TRUE(plain->isPlaceholderActive());
    EXPECT_EQ(plain->label()->text(), "Company");
    EXPECT_TRUE(plain->label()->textColor()->isEqual(tk::Color::colorWithWhite_alpha(0.7f, 1).ptr()));
    // The placeholder is moved 2 points to the right with its size unchanged; the text below goes
    // back to x = 0.
    EXPECT_EQ(plain->label()->frame(), tk::makeRect(2, 0, 150, 20));

    plain->setText("Orvane");
    plain->layoutIfNeeded();
    EXPECT_FALSE(plain->isPlaceholderActive());
    EXPECT_EQ(plain->label()->text(), "Orvane");
    EXPECT_TRUE(plain->label()->textColor()->isEqual(tk::Color::blueColor().ptr()));
    EXPECT_EQ(plain->label()->frame(), tk::makeRect(0, 0, 150, 20));
    // A colour set while the placeholder shows waits for the text.
    plain->setText("");
    plain->setTextColor(tk::Color::redColor());
    // While the placeholder shows, the label keeps the placeholder's colour. The new text colour
    // is only remembered, and applied once there is text.
    EXPECT_FALSE(plain->label()->textColor()->isEqual(tk::Color::redColor().ptr()));
    plain->setText("Orvane");
    EXPECT_TRUE(plain->label()->textColor()->isEqual(tk::Color::redColor().ptr()));

    field->layoutIfNeeded();
    EXPECT_TRUE(field->isPlaceholderActive());
    // The date field lays out its placeholder in its own way: no shift to the right, but one point
    // up, at the full 200 by 30 of the field.
    EXPECT_EQ(field->label()->frame(), tk::makeRect(0, -1, 200, 30));
}

TEST_F(KRDateFieldTest, TheWheelsControllerIsTheWheelAndTellsItsOpenerWhenItGoes) {
    struct Opener final : base::Object, KRDatePickerViewControllerDismissDelegate {
        void datePickerViewControllerWillDisappear(KRDatePickerViewController* c) override {
            // Notes the context and not the controller, since the context is how an opener tells
            // which field the wheel was opened for.
            contexts.push_back(c->context().get());
        }
        std::vector<base::Object*> contexts;
    };
    auto opener = base::adoptRef(new Opener);
    base::Ref<tk::DatePicker> wheel = tk::DatePicker::create();
    base::Ref<KRDatePickerViewController> controller = KRDatePickerViewController::init();
    controller->setDatePicker(wheel);
    controller->setContext(field.get());
    controller->setDismissDelegate(opener.ptr());
    controller->setContentSizeForViewInPopover(tk::Size{280, 400});
    EXPECT_EQ(controller->view(), wheel.ptr());
    // The width asked for is kept, while the height of 400 comes back as 216.
    EXPECT_EQ(controller->contentSizeForViewInPopover(), (tk::Size{280, 216}));

    root->presentViewController_animated_completion(controller.ptr(), false, nullptr);
    driver().settle();
    // Presenting alone must not tell the opener anything; the single entry at the end comes from
    // the dismissal.
    EXPECT_TRUE(opener->contexts.empty());
    root->dismissViewControllerAnimated_completion(false, nullptr);
    driver().settle();
    EXPECT_EQ(opener->contexts, (std::vector<base::Object*>{field.get()}));
}

}  // namespace
