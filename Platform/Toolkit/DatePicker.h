#pragma once
// The date wheel. Modes are the platform's raw numbers, including 4271, the
// private date mode whose year wheel may be left unset. Setting the date in
// code sends nothing; the user's choice sends value-changed. Dates are
// limited to the minimum and maximum when they are set.

#include "Base/Calendar.h"
#include "Base/TimeZone.h"
#include "Base/Value.h"
#include "Toolkit/Control.h"

#include <optional>

namespace tk {

using DatePickerMode = int;
enum : int {
    DatePickerModeTime = 0,
    DatePickerModeDate = 1,
    DatePickerModeDateAndTime = 2,
    DatePickerModeCountDownTimer = 3,
    DatePickerModeDateYearOptional = 4271,
};

class DatePicker : public Control {
public:
    static base::Ref<DatePicker> create() { return base::adoptRef(new DatePicker); }
    // The wheel's own size.
    static constexpr Size kSize{320, 216};

    DatePickerMode datePickerMode() const { return m_mode; }
    void setDatePickerMode(DatePickerMode mode) { m_mode = mode; }
    base::Date date() const { return m_date; }
    void setDate(base::Date date) { setDate_animated(date, false); }
    void setDate_animated(base::Date date, bool animated);
    std::optional<base::Date> minimumDate() const { return m_minimum; }
    void setMinimumDate(std::optional<base::Date> d) { m_minimum = d; }
    std::optional<base::Date> maximumDate() const { return m_maximum; }
    void setMaximumDate(std::optional<base::Date> d) { m_maximum = d; }
    const base::TimeZone& timeZone() const { return m_zone; }
    void setTimeZone(base::TimeZone zone) { m_zone = std::move(zone); }
    base::CalendarIdentifier calendar() const { return m_calendar; }
    void setCalendar(base::CalendarIdentifier calendar) { m_calendar = calendar; }
    // In the year-optional mode: whether the year wheel is set.
    bool hasYear() const { return m_hasYear; }
    void setHasYear(bool v) { m_hasYear = v; }
    // The date's day (and year, when set) in the picker's calendar and zone.
    base::DateComponents selectedComponents() const;

    // The user turns the wheels to `date` (and, in the year-optional mode,
    // sets or clears the year), then value-changed is sent.
    void userSelectDate(base::Date date, bool withYear = true);

    Size sizeThatFits(const Size& size) const override;
    std::string debugState() const override;

protected:
    DatePicker();

private:
    base::Date clamped(base::Date d) const;
    DatePickerMode m_mode = DatePickerModeDateAndTime;
    base::Date m_date{};
    std::optional<base::Date> m_minimum, m_maximum;
    base::TimeZone m_zone;
    base::CalendarIdentifier m_calendar;
    bool m_hasYear = true;
};

}  // namespace tk
