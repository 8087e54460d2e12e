#pragma once
// The postal-address row of the car-display card. When the display's knob
// drives it, its one button is a knob button that opens the address in the
// map, at the trailing edge on the label's baseline; under touch the row has
// no button and keeps the card's own address layout.

#include "KPUIContact/KRPropertyPostalAddressCell.h"

class KRDashlineContactAddressPropertyCell final : public KRPropertyPostalAddressCell {
public:
    static base::Ref<KRDashlineContactAddressPropertyCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                                         std::string reuseIdentifier) {
        return base::adoptRef(new KRDashlineContactAddressPropertyCell(style, std::move(reuseIdentifier)));
    }

    bool usesKnob() const { return m_usesKnob; }
    // A map button with the knob, none under touch.
    void updateTransportButtons() override;

protected:
    KRLayoutConstraints makeDisplayConstraints() override;

private:
    KRDashlineContactAddressPropertyCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    bool m_usesKnob = false;
};
