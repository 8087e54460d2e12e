#pragma once
// What the legacy card row tests share: a style provider whose editing
// figures differ from its display ones (the base provider's are the same in
// both modes), and a text form of rectangles for tables of expected frames.

#include "KRStyleProvider.h"
#include "KRStyleProviderSupport.h"

#include "Base/Format.h"
#include "Toolkit/Geometry.h"

#include <string>

namespace person_cell_testing {

// Rows 44 high in display and 50 while editing; value insets (10, 8, 9, 6)
// while editing; card cell insets (1, 9, 1, 9) in display and (2, 10, 3, 12)
// while editing. Fonts as the base provider's unless set.
class RowStyle final : public KRStyleProvider {
public:
    static base::Ref<RowStyle> create() { return base::adoptRef(new RowStyle); }

    float personViewRowHeightWhenEditing(bool editing) override { return editing ? 50 : 44; }
    KRInsets cardValueEditingInsets() override { return krInsets(10, 8, 9, 6); }
    KRInsets cardCellBackgroundInsetsWhenEditing(bool editing) override {
        return editing ? krInsets(2, 10, 3, 12) : krInsets(1, 9, 1, 9);
    }
    KRFontRef cardValueTextFont() override {
        return m_valueFontSize ? krSystemFont(m_valueFontSize) : KRStyleProvider::cardValueTextFont();
    }
    KRFontRef cardLabelTextFont() override {
        return m_labelFontSize ? krSystemFont(m_labelFontSize) : KRStyleProvider::cardLabelTextFont();
    }
    KRFontRef cardLabelEditingTextFont() override {
        return m_editingLabelFontSize ? krBoldSystemFont(m_editingLabelFontSize)
                                      : KRStyleProvider::cardLabelEditingTextFont();
    }
    base::Value letterpressStyle() override { return m_letterpress; }

    // Regular value and label fonts, a bold editing label font; 0 keeps the base font.
    float m_valueFontSize = 0, m_labelFontSize = 0, m_editingLabelFontSize = 0;
    base::Value m_letterpress;

private:
    RowStyle() = default;
};

inline std::string text(const tk::Rect& r) {
    return base::format("(%@, %@, %@, %@)", double(r.origin.x), double(r.origin.y), double(r.size.width),
                        double(r.size.height));
}

}  // namespace person_cell_testing
