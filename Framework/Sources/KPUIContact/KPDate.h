#pragma once
// The current card's bridge between the calendar components of a contact date
// and the stored instant: a day is stored at 12:00:00 GMT, and a day without a
// year in the Gregorian year 1604 (see KRDateFormatting.h). The no-year marker
// is written and recognised in the Gregorian calendar whatever the user's
// calendar, so a yearless day keeps its stored form under every calendar.

#include "Base/Calendar.h"
#include "Base/Ref.h"

#include <optional>

class KPDate {
public:
    KPDate() = delete;

    // The user's calendar and a Gregorian calendar, both in GMT (made once).
    static const base::Calendar& currentCalendarGMT();
    static const base::Calendar& gregorianCalendarGMT();

    // Era, year, month and day of the date in the current GMT calendar, or
    // month and day only for a day without a year; always at 12:00:00.
    static base::DateComponents componentsFromDate(base::Date date);
    // Month and day in the current GMT calendar.
    static base::DateComponents yearlessComponentsFromDate(base::Date date);
    // Sets 12:00:00 on `components` themselves and answers the instant; a day
    // without a year is stored in the Gregorian year 1604. Nothing when the
    // components name no day.
    static std::optional<base::Date> dateFromComponents(base::DateComponents& components);
};

// Date components as the value of a labelled date (immutable; a copy is the
// same object; equal components hash alike).
class KPDateComponents final : public base::Object {
public:
    static base::Ref<KPDateComponents> componentsWith(base::DateComponents components) {
        return base::adoptRef(new KPDateComponents(std::move(components)));
    }
    const base::DateComponents& components() const { return m_components; }
    bool isEqual(const base::Object* other) const override {
        const auto* c = dynamic_cast<const KPDateComponents*>(other);
        return c && c->m_components == m_components;
    }
    size_t hash() const override {
        const base::DateComponents& c = m_components;
        size_t h = 0;
        for (const std::optional<int>& f : {c.era, c.year, c.month, c.day, c.hour, c.minute, c.second})
            h = h * 61 + size_t(f.value_or(-1) + 1);
        return h;
    }

private:
    explicit KPDateComponents(base::DateComponents components) : m_components(std::move(components)) {}
    base::DateComponents m_components;
};
