/*
 * Reads a label's font and colour into a dictionary and applies such a dictionary back, skipping
 * values the label already has.
 */
#include "Categories/Label+TextAttributes.h"

#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Label.h"

namespace {
// What a label shows with no font of its own.
constexpr float kDefaultLabelFontSize = 17;
}  // namespace

namespace TextAttributes {

base::Dictionary textAttributes(const tk::Label& label) {
    base::Dictionary attributes;
    attributes.set(kFontAttribute, base::Value(base::RefPtr<base::Object>(label.font())));
    attributes.set(kForegroundColorAttribute, base::Value(base::RefPtr<base::Object>(label.textColor())));
    return attributes;
}

void setTextAttributes(tk::Label& label, const base::Dictionary& attributes) {
    base::RefPtr<tk::Font> font = attributes.get(kFontAttribute).asObjectOf<tk::Font>();
    // Fonts are compared by object, so an equal font in another object is still set.
    if (font.get() != label.font()) {
        if (font) label.setFont(*font);
        else label.setFont(tk::Font::systemFontOfSize(kDefaultLabelFontSize));
    }
    base::RefPtr<tk::Color> color = attributes.get(kForegroundColorAttribute).asObjectOf<tk::Color>();
    // Colours are compared by value. A missing colour leaves the label's alone, unlike a missing
    // font: an empty dictionary resets the font to 17 points and keeps the colour.
    if (color && !tk::colorsEqual(color.get(), label.textColor())) label.setTextColor(color);
}

}  // namespace TextAttributes
