#pragma once
// The phone row of the car-display card (also its row for any other simple
// value): the label and the value on one line, left-aligned, without the
// favourite star, and the call button. When the display's knob drives it,
// the buttons are knob buttons with text titles at the trailing edge;
// under touch they are glyph buttons at the leading edge. The car shows no
// message button beside the call button.

#include "KRAppearanceTypes.h"
#include "KPUIContact/KRPropertyPhoneNumberCell.h"

class KRDashlineContactPropertyCell final : public KRPropertyPhoneNumberCell {
public:
    static base::Ref<KRDashlineContactPropertyCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                                  std::string reuseIdentifier) {
        return base::adoptRef(new KRDashlineContactPropertyCell(style, std::move(reuseIdentifier)));
    }

    // Top, left, bottom, right; stored only.
    const KRInsets& contentInsets() const { return m_contentInsets; }
    void setContentInsets(const KRInsets& insets) { m_contentInsets = insets; }
    // Whether the row was made for a knob-driven display.
    bool usesKnob() const { return m_usesKnob; }

    // The phone row's buttons, then no second button.
    void updateTransportButtons() override;
    void _updateView() override;

protected:
    KRLayoutConstraints makeDisplayConstraints() override;

private:
    KRDashlineContactPropertyCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    KRInsets m_contentInsets{};
    bool m_usesKnob = false;
};
