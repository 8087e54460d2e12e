/*
 * Keeps the chosen date within its optional limits and reads it out as calendar components. Code
 * and user choices both pass through the same clamping, but only a user choice sends
 * value-changed. Which components are filled depends on the mode and on whether the year is set.
 */
#include "Toolkit/DatePicker.h"

#include "Base/Format.h"

namespace tk {

DatePicker::DatePicker()
    : Control(Rect(Point{}, kSize)), m_zone(base::TimeZone::current()), m_calendar(base::Calendar::currentIdentifier()) {
    m_date = base::Date::now();
}

base::Date DatePicker::clamped(base::Date d) const {
    // The maximum is applied last, so it wins if the limits cross: with minimum 10 and maximum 5,
    // a date of 7 becomes 10 and then 5.
    if (m_minimum && d < *m_minimum) d = *m_minimum;
    if (m_maximum && d > *m_maximum) d = *m_maximum;
    return d;
}

void DatePicker::setDate_animated(base::Date date, bool) {
    m_date = clamped(date);
    setNeedsDisplay();
}

base::DateComponents DatePicker::selectedComponents() const {
    // Everything is computed in the picker's calendar and zone, then only the parts the mode uses
    // are copied; the rest stay as default-constructed.
    base::DateComponents all = base::Calendar(m_calendar, m_zone).componentsFromDate(m_date);
    base::DateComponents out;
    if (m_mode != DatePickerModeTime && m_mode != DatePickerModeCountDownTimer) {
        out.month = all.month;
        out.day = all.day;
        if (m_mode != DatePickerModeDateYearOptional || m_hasYear) {
            out.era = all.era;
            out.year = all.year;
        }
    }
    if (m_mode == DatePickerModeTime || m_mode == DatePickerModeDateAndTime || m_mode == DatePickerModeCountDownTimer) {
        out.hour = all.hour;
        out.minute = all.minute;
    }
    return out;
}

void DatePicker::userSelectDate(base::Date date, bool withYear) {
    if (!isEnabled()) return;
    base::Ref<DatePicker> keep(*this);
    m_date = clamped(date);
    // Outside the year-optional mode the year always counts as set, whatever withYear says.
    m_hasYear = m_mode == DatePickerModeDateYearOptional ? withYear : true;
    sendActionsForControlEvents(ControlEventValueChanged);
}

Size DatePicker::sizeThatFits(const Size&) const { return kSize; }

std::string DatePicker::debugState() const {
    return Control::debugState() +
           base::format(" mode=%@ date=%@%@", m_mode, m_date.secondsSinceReferenceDate, m_hasYear ? "" : " no-year");
}

}  // namespace tk
