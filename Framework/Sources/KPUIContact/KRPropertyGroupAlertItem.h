#pragma once
// A ringtone or text-tone row: one sound slot of the contact (the value
// identifier names it: -1 and -2 tones, -101 and -102 vibrations), shown by
// the tone's or vibration's name. Rows of one slot merge; none is removed.

#include "KPUIContact/KRPropertyGroupItem.h"

class KRPropertyGroupAlertItem final : public KRPropertyGroupItem {
public:
    bool isTone() const;
    bool isVibration() const;

    std::optional<std::string> displayStringForValue(const base::Value& value) const override;
    std::optional<std::string> displayLabel() const override;
    bool isEquivalentToItem_whenEditing(const KRPropertyGroupItem* other, bool editing) const override;
    bool canRemove() const override { return false; }
    std::string description() const override;

private:
    friend class KRPropertyGroupItem;
    using KRPropertyGroupItem::KRPropertyGroupItem;
};
