/*
 * Formats, compares and merges date rows, and finds the next day a row's date comes round. The
 * work starts from the date components in the labeled value, since a year may be missing, and an
 * instant is made from them only for display, normalizing or the calendar URL. Merging first asks
 * isEquivalentToItem(), which ignores the year, and then bestValue(), which prefers a value that
 * has one.
 */
#include "KPUIContact/KRPropertyGroupDateItem.h"

#include "Base/DateFormatter.h"
#include "Base/Format.h"
#include "Base/Once.h"
#include "ContactsDatabase/KRProperties.h"
#include "KPUIContact/KPDate.h"
#include "KRAssistantLocalization.h"
#include "KRDateFormatting.h"
#include "KRFrameworkBundles.h"

#include <cmath>

namespace {

// Both in GMT, without time: the long date, and month and day in the user's
// locale as it was when first asked.
const base::DateFormatter& longDateFormatter() {
    static base::OnceValue<base::DateFormatter> formatter;
    // The formatter is built on the first call and shared by later ones.
    return formatter.get([] {
        return base::DateFormatter::withStyles(base::DateFormatterStyle::Long, base::DateFormatterStyle::None,
                                               std::nullopt, base::TimeZone::gmt());
    });
}

const base::DateFormatter& monthAndDayFormatter() {
    static base::OnceValue<base::DateFormatter> formatter;
    return formatter.get([] { return base::DateFormatter::withTemplate("MMMMd", std::nullopt, base::TimeZone::gmt()); });
}

std::optional<base::DateComponents> componentsOf(const base::Value& value) {
    base::RefPtr<KPDateComponents> components = value.asObjectOf<KPDateComponents>();
    return components ? std::optional(components->components()) : std::nullopt;
}

// A missing year and the marker year both count as no year. So 12 May 1604 is shown as month and
// day, while 12 May 1990 gets the long form.
bool hasYear(const base::DateComponents& c) { return c.year && *c.year != kKRYearlessDateYear; }

std::optional<base::Date> dateOf(const base::Value& value) {
    std::optional<base::DateComponents> components = componentsOf(value);
    return components ? KPDate::dateFromComponents(*components) : std::nullopt;
}

}  // namespace

std::optional<base::DateComponents> KRPropertyGroupDateItem::components() const {
    return componentsOf(labeledValue()->value());
}

std::optional<std::string> KRPropertyGroupDateItem::displayStringForValue(const base::Value& value) const {
    std::optional<base::DateComponents> components = componentsOf(value);
    if (!components) return std::nullopt;
    std::optional<base::Date> date = KPDate::dateFromComponents(*components);
    if (!date) return std::nullopt;
    return (hasYear(*components) ? longDateFormatter() : monthAndDayFormatter()).stringFromDate(*date);
}

std::optional<std::string> KRPropertyGroupDateItem::displayLabel() const {
    if (property() != KPContactBirthdayProperty) return KRPropertyGroupItem::displayLabel();
    // If this localization has no text for the birthday, the ordinary label below is used.
    if (KRUIShouldUseAuviLocalization())
        if (std::optional<std::string> text =
                KRUIAssistantLocalizedString(*KRKinrollBundle(), KPDateLabelBirthday, "Localized"))
            return text;
    return KRKinrollCopyLocalizedLabel(KPDateLabelBirthday);
}

// An absent value is returned when the components are missing or form no date. The equivalence
// test below does not use this result; it compares components directly.
base::Value KRPropertyGroupDateItem::normalizedValue() const {
    std::optional<base::Date> date = KRDateByNormalizingToGMT(dateOf(labeledValue()->value()));
    return date ? base::Value(*date) : base::Value();
}

bool KRPropertyGroupDateItem::isEquivalentToItem(const KRPropertyGroupItem* other) const {
    // Rows of the same contact are kept apart even when their dates agree.
    if (!other || contact() == other->contact()) return false;
    std::optional<base::DateComponents> mine = components();
    std::optional<base::DateComponents> theirs = componentsOf(other->labeledValue()->value());
    // Two rows without components match each other, but a row without them does not match one that
    // has them.
    if (!mine || !theirs) return !mine && !theirs;
    // The year is left out on purpose of the comparison: 12 May without a year matches 12 May
    // 1990, and bestValue() then settles which is shown.
    return mine->day == theirs->day && mine->month == theirs->month;
}

// The other row's value wins in two cases: this row has no components, or it lacks a year that the
// other has. With a year on both sides this row's value stays. The other item must not be null.
base::Value KRPropertyGroupDateItem::bestValue(const KRPropertyGroupItem* other) const {
    std::optional<base::DateComponents> mine = components();
    std::optional<base::DateComponents> theirs = componentsOf(other->labeledValue()->value());
    if (!mine && theirs) return other->labeledValue()->value();
    if (mine && theirs && !hasYear(*mine) && hasYear(*theirs)) return other->labeledValue()->value();
    return labeledValue()->value();
}

std::optional<base::URL> KRPropertyGroupDateItem::defaultActionURLRelativeToDate(base::Date now) const {
    std::optional<base::DateComponents> row = components();
    if (!row || !row->month || !row->day) return std::nullopt;
    const base::Calendar calendar = base::Calendar::current();
    const base::DateComponents today = calendar.componentsFromDate(now);
    // Calendar days, not instants: the day itself is still this year's.
    const bool past = *row->month < today.month.value_or(1) ||
                      (*row->month == today.month.value_or(1) && *row->day < today.day.value_or(1));
    base::DateComponents next;
    // A year number counts within its era, so today's era goes with it.
    next.era = today.era;
    next.month = row->month;
    next.day = row->day;
    // A day that some years lack (29 February) comes in the next year that has it.
    for (int year = today.year.value_or(1) + (past ? 1 : 0), tries = 0; tries < 8; ++year, ++tries) {
        next.year = year;
        if (std::optional<base::Date> date = calendar.dateFromComponents(next))
            return base::URL::fromString(
                base::format("agendaopen:%lld", (long long)std::trunc(date->secondsSinceReferenceDate)));
    }
    return std::nullopt;
}
