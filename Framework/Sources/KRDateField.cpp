/*
 * Runs the editing of a date from tap to dismissal. A tap asks the delegate, gets the wheel from
 * the presenter, becomes first responder and hooks up the wheel's action; a turn of the wheel is
 * then normalised and goes through setDate_inform(), which refreshes the text and tells the
 * delegate. Ending, whether asked for or forced, dismisses the wheel and passes through
 * finishEditing(). Normalised dates are turned into the user's day only for the text and the
 * wheel. Three flags keep nested calls from repeating or interrupting these steps.
 */
#include "KRDateField.h"

#include "KRDateFormatting.h"

#include "Base/Calendar.h"
#include "Toolkit/Application.h"

namespace {

// Sets a flag for the length of a scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

// A stored date as the user's day: normalised dates come back to the user's zone.
base::Date shownDate(base::Date date) {
    // Without the conversion, 12:00:00 GMT shown in a zone 13 hours ahead would be 01:00 of the
    // next day.
    if (KRDateIsNormalizedToGMT(date)) return *KRDateByConvertingToCurrentTimeZone(date);
    return date;
}

// The instant the wheel stands for. With its year wheel unset, the day is one
// of the year that marks a day without a year.
base::Date dateOfWheel(const tk::DatePicker& picker) {
    if (picker.datePickerMode() != tk::DatePickerModeDateYearOptional || picker.hasYear()) return picker.date();
    base::Calendar calendar(base::CalendarIdentifier::Gregorian, picker.timeZone());
    base::DateComponents day = calendar.componentsFromDate(picker.date());
    // Month and day stay, the rest is replaced: 5 March without a year becomes noon on 5 March
    // 1604. That is a leap year, so 29 February works too.
    day.era = 1;
    day.year = kKRYearlessDateYear;
    day.hour = 12;
    day.minute = 0;
    day.second = 0;
    return calendar.dateFromComponents(day).value_or(picker.date());
}

}  // namespace

KRDateField::KRDateField(const tk::Rect& frame) : KRUILabelWithPlaceholder(frame) {
    setExclusiveTouch(true);
    setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    setAutoresizesSubviews(true);
    // The text depends on the locale, so it is formatted again from the same date.
    m_localeObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::CurrentLocaleDidChangeNotification, nullptr, [this](const base::Notification&) { updateText(); });
}

KRDateField::~KRDateField() {
    // The observer's block holds a bare pointer to the field, so it must go before the field does;
    // the wheel's action is unhooked for the same reason.
    m_localeObserver.reset();
    detachDatePicker();
}

void KRDateField::setDate_inform(std::optional<base::Date> date, bool inform) {
    // An equal date stops here, so the delegate hears only of real changes.
    if (date == m_date) return;
    // The delegate may let go of the field during its call; this reference keeps it alive until
    // the return.
    base::Ref<KRDateField> keep(*this);
    m_date = date;
    updateText();
    if (!inform) return;
    if (auto d = m_delegate.lock()) d->dateFieldDateDidChange(this);
}

void KRDateField::updateText() {
    std::optional<std::string> text;
    if (m_date) text = KRCCopyFormattedStringForDate(shownDate(*m_date));
    setText(text.value_or(std::string()));
}

void KRDateField::datePickerDateDidChange(base::Object* sender) {
    auto* picker = dynamic_cast<tk::DatePicker*>(sender);
    if (!picker) return;
    setDate_inform(KRDateByNormalizingToGMT(dateOfWheel(*picker)), true);
}

void KRDateField::attachDatePicker() {
    if (!m_datePicker) return;
    // Null target and action remove all earlier value-changed targets, so a wheel used before does
    // not report to its former owner.
    m_datePicker->removeTarget_action_forControlEvents(nullptr, nullptr, tk::ControlEventValueChanged);
    bool gregorian = base::Calendar::currentIdentifier() == base::CalendarIdentifier::Gregorian;
    m_datePicker->setDatePickerMode(gregorian ? tk::DatePickerModeDateYearOptional : tk::DatePickerModeDate);
    m_datePicker->addTarget_action_forControlEvents(this, TK_SELECTOR(KRDateField, datePickerDateDidChange),
                                                    tk::ControlEventValueChanged);
}

void KRDateField::detachDatePicker() {
    if (m_datePicker) m_datePicker->removeTarget_action_forControlEvents(this, nullptr, tk::ControlEventValueChanged);
}

tk::View* KRDateField::inputView() const { return m_usesDatePickerAsInputView ? m_datePicker.get() : nullptr; }

bool KRDateField::becomeFirstResponder() {
    if (m_inBecomeFirstResponder || isFirstResponder() || !isEditable()) return isFirstResponder();
    base::Ref<KRDateField> keep(*this);
    {
        // Without a delegate to agree, editing does not begin.
        auto d = m_delegate.lock();
        if (!d || !d->dateFieldShouldBeginEditing(this)) return isFirstResponder();
    }
    // While this is set, a nested begin returns at once and resignFirstResponder() answers false,
    // so the callbacks below cannot end editing halfway. The scope clears it on every return.
    FlagScope becoming(m_inBecomeFirstResponder);

    using Prepare = KRDatePickerPresentationDelegate::Opt_dateField_delegatePrepareToPresentDatePicker;
    using Present = KRDatePickerPresentationDelegate::Opt_dateField_delegatePresentDatePicker;
    using Dismiss = KRDatePickerPresentationDelegate::Opt_dateField_delegateDismissDatePicker;
    auto presenter = m_presentationDelegate.lock();
    m_usesDatePickerAsInputView = true;
    if (presenter) {
        if (!m_datePicker) m_datePicker = presenter->datePickerForDateField(this);
        m_usesDatePickerAsInputView = presenter->dateField_shouldPresentDatePicker(this, m_datePicker.get());
        // Checked before anything is presented, because the calls below use these optional
        // messages without testing them again.
        bool presents = presenter.optional<Prepare>() && presenter.optional<Present>() && presenter.optional<Dismiss>();
        if (!m_usesDatePickerAsInputView && !presents) {
            m_datePicker = nullptr;
            m_usesDatePickerAsInputView = true;
            KR_ASSERT_NOT_REACHED("expected presentation delegate to handle presentation");
            return isFirstResponder();
        }
    }

    bool wasEditable = isEditable();
    if (!m_usesDatePickerAsInputView) {
        // Not to be tapped into editing again while the presenter gets ready.
        setEditable(false);
        presenter.optional<Prepare>()->dateField_delegatePrepareToPresentDatePicker(this, m_datePicker.get());
    }
    bool became = KRUILabelWithPlaceholder::becomeFirstResponder();
    // Restored whether or not the platform agreed, or a failed attempt would leave the field
    // untappable.
    setEditable(wasEditable);

    if (!became) {
        m_datePicker = nullptr;
        return isFirstResponder();
    }
    // Set only after the platform has agreed: finishEditing() does nothing without it.
    m_editing = true;
    attachDatePicker();
    if (m_usesDatePickerAsInputView)
        base::NotificationCenter::defaultCenter().post(KRDateFieldDateDidBeginEditingNotification, this);
    else presenter.optional<Present>()->dateField_delegatePresentDatePicker(this, m_datePicker.get());
    if (auto d = m_delegate.lock()) d->dateFieldDidBeginEditing(this);
    // An empty field takes today's date and reports it, so merely opening the wheel counts as a
    // change.
    if (!m_date) setDate_inform(KRDateByNormalizingToGMT(base::Date::now()), true);
    if (m_datePicker && m_date) {
        base::Date shown = shownDate(*m_date);
        // A yearless date turns the wheel's year off, so that dateOfWheel() gives back a yearless
        // date.
        if (m_datePicker->datePickerMode() == tk::DatePickerModeDateYearOptional)
            m_datePicker->setHasYear(!KRDateIsYearless(shown, m_datePicker->timeZone()));
        m_datePicker->setDate_animated(shown, false);
    }
    return isFirstResponder();
}

bool KRDateField::resignFirstResponder() {
    if (m_inBecomeFirstResponder || !isFirstResponder()) return false;
    base::Ref<KRDateField> keep(*this);
    {
        // A delegate that has gone away does not hold the field in editing.
        auto d = m_delegate.lock();
        if (d && !d->dateFieldShouldEndEditing(this)) return false;
    }
    // Told first, while the field still holds the wheel to pass along.
    tellPresenterToDismiss();
    bool resigned;
    {
        // Makes didResignFirstResponder() leave the ending to this method if the platform calls it
        // from inside the resign.
        FlagScope resigning(m_inResignFirstResponder);
        resigned = KRUILabelWithPlaceholder::resignFirstResponder();
    }
    if (!resigned) {
        KR_ASSERT_NOT_REACHED("expected to be able to resign first responder if canResignFirstResponder=YES");
        return false;
    }
    finishEditing();
    return true;
}

void KRDateField::didResignFirstResponder() {
    KRUILabelWithPlaceholder::didResignFirstResponder();
    // Taken out of first responder without being asked (its window went, or
    // editing was forced to end): end editing all the same.
    if (m_inResignFirstResponder || !m_editing) return;
    base::Ref<KRDateField> keep(*this);
    // The delegate is not asked for leave here, as first responder is already lost.
    tellPresenterToDismiss();
    finishEditing();
}

void KRDateField::tellPresenterToDismiss() {
    auto presenter = m_presentationDelegate.lock();
    using Dismiss = KRDatePickerPresentationDelegate::Opt_dateField_delegateDismissDatePicker;
    if (auto* dismiss = presenter.optional<Dismiss>())
        dismiss->dateField_delegateDismissDatePicker(this, m_datePicker.get());
}

void KRDateField::finishEditing() {
    // A second call stops here, so the end of editing is announced once.
    if (!m_editing) return;
    m_editing = false;
    detachDatePicker();
    if (m_usesDatePickerAsInputView)
        base::NotificationCenter::defaultCenter().post(KRDateFieldDateDidEndEditingNotification, this);
    if (auto d = m_delegate.lock()) d->dateFieldDidEndEditing(this);
    // Released last, so the delegate can still read datePicker() while it hears of the end.
    m_datePicker = nullptr;
}

void KRDateField::touchesEnded(const std::vector<tk::Touch>& touches) {
    (void)touches;
    becomeFirstResponder();
}

tk::Rect KRDateField::labelRect() const { return tk::rectOffset(bounds(), 0, -1); }

tk::Size KRDateField::sizeThatFits(const tk::Size& size) const {
    (void)size;
    // The proposed size is ignored; the label is measured against the field's present bounds.
    return label()->sizeThatFits(labelRect().size);
}

void KRDateField::layoutSubviews() { label()->setFrame(labelRect()); }
