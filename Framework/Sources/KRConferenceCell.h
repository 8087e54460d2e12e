#pragma once
// The legacy card's video-call row: the title and the camera image side by
// side, centred in the row, the title first, 5 points apart. Without an image
// the cell lays out as any cell.

#include "Toolkit/TableViewCell.h"

class KRConferenceCell : public tk::TableViewCell {
public:
    static base::Ref<KRConferenceCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                     std::string reuseIdentifier) {
        return base::adoptRef(new KRConferenceCell(style, std::move(reuseIdentifier)));
    }

    void layoutSubviews() override;

private:
    KRConferenceCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : tk::TableViewCell(style, std::move(reuseIdentifier)) {}
};
