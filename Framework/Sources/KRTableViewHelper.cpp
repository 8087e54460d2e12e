#include "KRTableViewHelper.h"

#include "KRStyleProvider.h"

#include "Toolkit/TableViewCell.h"

void KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(tk::TableViewCell* cell, bool selected,
                                                                 KRStyleProviderProtocol* styleProvider) {
    if (!cell) return;
    if (selected) {
        cell->textLabel()->setTextColor(
            tk::Color::colorWithRed_green_blue_alpha(50 / 255.0f, 79 / 255.0f, 133 / 255.0f, 1));
        cell->setAccessoryType(tk::TableViewCellAccessoryCheckmark);
        return;
    }
    base::RefPtr<KRStyleProviderProtocol> provider(styleProvider);
    if (!provider) provider = KRStyleProvider::defaultStyleProvider();
    cell->textLabel()->setTextColor(provider->cardValueTextColor());
    cell->setAccessoryType(tk::TableViewCellAccessoryNone);
}

void KRTableViewHelper::syncTableView_withIndexPath_animated_styleProvider(tk::TableView* table,
                                                                           const std::optional<tk::IndexPath>& indexPath,
                                                                           bool animated,
                                                                           KRStyleProviderProtocol* styleProvider) {
    if (!table || !indexPath) return;
    table->scrollToRowAtIndexPath_atScrollPosition_animated(*indexPath, tk::TableViewScrollPositionMiddle, animated);
    prepareCell_asSelectedCell_styleProvider(table->cellForRowAtIndexPath(*indexPath), true, styleProvider);
    table->deselectRowAtIndexPath_animated(*indexPath, true);
}

base::Ref<tk::Label> KRTableViewHelper::newOverlayLabel() {
    auto label = tk::Label::create();
    label->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    label->setTextAlignment(tk::TextAlignmentCenter);
    label->setBackgroundColor(tk::Color::clearColor());
    label->setTextColor(tk::Color::colorWithWhite_alpha(0.48f, 1));
    label->setFont(tk::Font::boldSystemFontOfSize(20));
    return label;
}
