/*
 * Shows a placeholder item's title in the tint colour. The constructor sets the font and colour, a
 * new item brings the text, and a tint change colours the label again.
 */
#include "KPUIContact/KRPropertyPlaceholderCell.h"

#include "Categories/Font+KRFonts.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRPropertyPlaceholderItem.h"

#include "Toolkit/Font.h"
#include "Toolkit/Label.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertyPlaceholderCell> registration("KRPropertyPlaceholderCell");
}  // namespace

KRPropertyPlaceholderCell::KRPropertyPlaceholderCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRContactCell(style, std::move(reuseIdentifier)) {
    // The toolkit's labels draw no underline, so the button-shapes setting
    // changes nothing here.
    textLabel()->setTextAlignment(tk::TextAlignmentNatural);
    if (KRFontRef font = KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleSubheadline)) textLabel()->setFont(*font);
    textLabel()->setTextColor(tintColor());
}

void KRPropertyPlaceholderCell::setCardGroupItem(base::RefPtr<KRCardGroupItem> item) {
    // The same object is skipped, so a title that changes within an item already shown is not
    // picked up here.
    if (item.get() == cardGroupItem()) return;
    KRContactCell::setCardGroupItem(std::move(item));
    // Null or an item of another kind gives an empty title, so no text of the previous row
    // remains.
    auto* row = dynamic_cast<KRPropertyPlaceholderItem*>(cardGroupItem());
    textLabel()->setText(row ? row->title() : std::string());
}

void KRPropertyPlaceholderCell::tintColorDidChange() {
    KRContactCell::tintColorDidChange();
    textLabel()->setTextColor(tintColor());
}
