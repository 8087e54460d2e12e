#pragma once
// The note row: an empty note merges with any other, equal notes merge, and
// the note is never removed.

#include "KPUIContact/KRPropertyGroupItem.h"

class KRPropertyGroupNoteItem final : public KRPropertyGroupItem {
public:
    std::optional<std::string> displayLabel() const override;
    bool isEquivalentToItem_whenEditing(const KRPropertyGroupItem* other, bool editing) const override;
    bool canRemove() const override { return false; }

private:
    friend class KRPropertyGroupItem;
    using KRPropertyGroupItem::KRPropertyGroupItem;
};
