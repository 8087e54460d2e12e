#pragma once
// A date row ("birthday" or one of "dates"): the value is date components.
// Rows of linked contacts merge by day and month, and a dated value wins over
// one without a year. A tap opens the calendar at the next time the day comes.

#include "Base/Calendar.h"
#include "KPUIContact/KRPropertyGroupItem.h"

class KRPropertyGroupDateItem final : public KRPropertyGroupItem {
public:
    // Long date style, or month and day for a day without a year (none, or
    // the no-year marker 1604); in GMT.
    std::optional<std::string> displayStringForValue(const base::Value& value) const override;
    // Dates come from the date picker, never typed.
    base::Value valueForDisplayString(const std::string&) const override { return {}; }
    void updateLabeledValueWithStringValue(const std::string&) {}
    std::optional<std::string> displayLabel() const override;
    base::Value normalizedValue() const override;
    bool isEquivalentToItem(const KRPropertyGroupItem* other) const override;
    base::Value bestValue(const KRPropertyGroupItem* other) const override;
    std::optional<base::URL> defaultActionURL() const override {
        return defaultActionURLRelativeToDate(base::Date::now());
    }
    // The calendar at the row's month and day in the current year of the
    // user's calendar, or of the next year once that day is past; on the day
    // itself, today.
    std::optional<base::URL> defaultActionURLRelativeToDate(base::Date now) const;

    // The row's components, if any.
    std::optional<base::DateComponents> components() const;

private:
    friend class KRPropertyGroupItem;
    using KRPropertyGroupItem::KRPropertyGroupItem;
};
