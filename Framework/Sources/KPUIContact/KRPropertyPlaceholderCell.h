#pragma once
// The last row of an editing property group, which adds a value: the
// placeholder item's title in the tint colour. A tap is always performed, in
// display and in editing alike; the card controller adds the row.

#include "KPUIContact/KRContactCell.h"

class KRPropertyPlaceholderCell final : public KRContactCell {
public:
    static base::Ref<KRPropertyPlaceholderCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                              std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertyPlaceholderCell(style, std::move(reuseIdentifier)));
    }

    // Another item than the one shown (not the same object) shows its title.
    void setCardGroupItem(base::RefPtr<KRCardGroupItem> item) override;
    void tintColorDidChange() override;
    bool shouldPerformDefaultAction() override { return true; }

private:
    KRPropertyPlaceholderCell(tk::TableViewCellStyle style, std::string reuseIdentifier);
};
