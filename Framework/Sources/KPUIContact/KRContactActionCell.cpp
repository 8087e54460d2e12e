/*
 * Shows the title of its item's first action and derives the label's colour from that action's
 * destructive flag and the current tint. Setting an item or new text attributes ends in
 * applyTextAttributes, which reads both the stored attributes and the current action, while a tint
 * change updates the colour alone.
 */
#include "KPUIContact/KRContactActionCell.h"

#include "Categories/Font+KRFonts.h"
#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRCardActionGroupItem.h"
#include "KPUIContact/KRContactAction.h"

#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Label.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRContactActionCell> registration("KRContactActionCell");
}  // namespace

KRContactActionCell::KRContactActionCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRContactCell(style, std::move(reuseIdentifier)) {
    textLabel()->setTextAlignment(tk::TextAlignmentNatural);
    textLabel()->setAdjustsFontSizeToFitWidth(true);
    // The body font is the default until setTextAttributes replaces the whole dictionary.
    m_textAttributes.set(
        TextAttributes::kFontAttribute,
        base::Value(base::RefPtr<base::Object>(KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleBody))));
    m_textAttributes.set(TextAttributes::kForegroundColorAttribute, base::Value(base::RefPtr<base::Object>(tintColor())));
    applyTextAttributes();
}

KRCardActionGroupItem* KRContactActionCell::actionGroupItem() const {
    return dynamic_cast<KRCardActionGroupItem*>(cardGroupItem());
}

KRContactAction* KRContactActionCell::action() const {
    KRCardActionGroupItem* item = actionGroupItem();
    return item && !item->actions().empty() ? item->actions().front().ptr() : nullptr;
}

void KRContactActionCell::setCardGroupItem(base::RefPtr<KRCardGroupItem> item) {
    // Setting the same item again returns early, so a title or destructive flag changed on its
    // action does not reach the label this way.
    if (item.get() == cardGroupItem()) return;
    // The base class has to store the item first, because action() reads it back through
    // cardGroupItem().
    KRContactCell::setCardGroupItem(std::move(item));
    KRContactAction* first = action();
    textLabel()->setText(first ? first->title() : std::string());
    applyTextAttributes();
}

void KRContactActionCell::setTextAttributes(const base::Dictionary& attributes) {
    if (attributes == m_textAttributes) return;
    m_textAttributes = attributes;
    applyTextAttributes();
}

void KRContactActionCell::applyTextAttributes() {
    // The colour kept in m_textAttributes is not copied: it would go stale with the tint and hide
    // the destructive colour. Without a font entry the label is given the colour alone.
    base::Dictionary shown;
    if (const base::Value* font = m_textAttributes.find(TextAttributes::kFontAttribute))
        shown.set(TextAttributes::kFontAttribute, *font);
    KRContactAction* first = action();
    base::RefPtr<tk::Color> color = first && first->isDestructive() ? tk::Color::destructiveTintColor() : tintColor();
    shown.set(TextAttributes::kForegroundColorAttribute, base::Value(base::RefPtr<base::Object>(color)));
    TextAttributes::setTextAttributes(*textLabel(), shown);
}

void KRContactActionCell::tintColorDidChange() {
    KRContactCell::tintColorDidChange();
    KRContactAction* first = action();
    textLabel()->setTextColor(first && first->isDestructive() ? tk::Color::destructiveTintColor() : tintColor());
}
