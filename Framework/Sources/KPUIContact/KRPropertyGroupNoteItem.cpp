/*
 * Labels the note row and decides whether two notes can share one row, by the same text comparison
 * whether or not the card is being edited.
 */
#include "KPUIContact/KRPropertyGroupNoteItem.h"

std::optional<std::string> KRPropertyGroupNoteItem::displayLabel() const {
    return localizedDatabaseString("Note", localizedPropertyName().value_or(""));
}

bool KRPropertyGroupNoteItem::isEquivalentToItem_whenEditing(const KRPropertyGroupItem* other, bool) const {
    if (!other) return false;
    const std::string mine = labeledValue()->value().stringOr();
    const std::string theirs = other->labeledValue()->value().stringOr();
    // The comparison is exact, so "Call" and "call" stay two rows.
    return mine.empty() || theirs.empty() || mine == theirs;
}
