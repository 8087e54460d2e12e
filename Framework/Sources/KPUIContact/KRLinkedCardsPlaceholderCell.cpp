/*
 * Shows the title of a placeholder item in the tint colour and passes a tap to the delegate. The
 * text changes only with the item, and the colour follows the tint. As in the linked-cards row,
 * configureForCard must supply the delegate again after prepareForPool.
 */
#include "KPUIContact/KRLinkedCardsPlaceholderCell.h"

#include "Categories/Font+KRFonts.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRCardLinkedCardsPlaceholderGroupItem.h"

#include "Toolkit/Font.h"
#include "Toolkit/Label.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRLinkedCardsPlaceholderCell> registration("KRLinkedCardsPlaceholderCell");
}  // namespace

KRLinkedCardsPlaceholderCell::KRLinkedCardsPlaceholderCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRContactCell(style, std::move(reuseIdentifier)) {
    textLabel()->setTextAlignment(tk::TextAlignmentNatural);
    if (KRFontRef font = KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleSubheadline)) textLabel()->setFont(*font);
    textLabel()->setTextColor(tintColor());
}

void KRLinkedCardsPlaceholderCell::setCardGroupItem(base::RefPtr<KRCardGroupItem> item) {
    if (item.get() == cardGroupItem()) return;
    KRContactCell::setCardGroupItem(std::move(item));
    // An item of another type, or none, empties the label, so a reused cell keeps no old title.
    auto* row = dynamic_cast<KRCardLinkedCardsPlaceholderGroupItem*>(cardGroupItem());
    textLabel()->setText(row ? row->title() : std::string());
}

void KRLinkedCardsPlaceholderCell::tintColorDidChange() {
    KRContactCell::tintColorDidChange();
    // The label holds a colour set explicitly, so it has to be set again whenever the tint
    // changes.
    textLabel()->setTextColor(tintColor());
}

void KRLinkedCardsPlaceholderCell::performDefaultAction() {
    // Keeps the cell alive through the delegate's action, which may release it.
    base::Ref<KRLinkedCardsPlaceholderCell> keep(*this);
    if (auto delegate = m_delegate.lock())
        delegate->propertyCell_performActionForItem_withTransportType(this, cardGroupItem(), 0);
}

void KRLinkedCardsPlaceholderCell::prepareForPool() {
    KRContactCell::prepareForPool();
    m_delegate = nullptr;
}

void KRLinkedCardsPlaceholderCell::configureForCard(const KRCardCellConfiguration& configuration) {
    KRContactCell::configureForCard(configuration);
    setDelegate(configuration.delegate);
}
