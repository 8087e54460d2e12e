/*
 * Shows a title and a value in the cell's text label as two styled runs. setTitle_value stores
 * both strings and rebuilds the label; the single setters just store, so _updateLabel must be
 * called after them for the change to appear.
 */
#include "KRBannerView.h"

#include "Categories/Font+KRFonts.h"

namespace {
// The value reads left to right in any language.
constexpr const char* kLeftToRightEmbedding = "\u202A";
// Ends the embedding opened before the value; without it the left-to-right direction would carry
// on into whatever text follows.
constexpr const char* kPopDirectionalFormatting = "\u202C";
}  // namespace

base::Ref<KRBannerView> KRBannerView::initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                    std::string reuseIdentifier) {
    return base::adoptRef(new KRBannerView(style, std::move(reuseIdentifier)));
}

KRBannerView::KRBannerView(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : tk::TableViewCell(style, std::move(reuseIdentifier)) {
    // The row shows information and gives no highlight when tapped.
    setSelectionStyle(tk::TableViewCellSelectionStyleNone);
}

void KRBannerView::setTitle_value(std::string title, std::string value) {
    m_title = std::move(title);
    m_value = std::move(value);
    _updateLabel();
}

void KRBannerView::_updateLabel() {
    // With either part empty the label keeps the text it had. Otherwise title "A" and value "+1
    // 23" give the runs "A " and "+1 23", the second wrapped in the two invisible direction marks.
    if (m_title.empty() || m_value.empty()) return;
    const base::Ref<tk::Font> body = tk::Font::preferredFontForTextStyle(tk::FontTextStyleBody);
    const base::Ref<tk::Color> black = tk::Color::blackColor();
    textLabel()->setAttributedText(
        {{m_title + " ", body.ptr(), black.ptr()},
         {kLeftToRightEmbedding + m_value + kPopDirectionalFormatting, KRFonts::kr_boldFont(body.ptr()), black.ptr()}});
}
