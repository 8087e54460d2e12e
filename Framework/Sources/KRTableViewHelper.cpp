/*
 * Styles picker rows and keeps no state of its own. Whichever branch prepareCell takes, it sets
 * both the text colour and the accessory, so a reused cell carries nothing over from its earlier
 * look. syncTableView applies the selected look to one row after scrolling to it, while
 * pickerRowCell makes or reuses a row and leaves the checkmark and the normal text colour to
 * prepareCell.
 */
#include "KRTableViewHelper.h"

#include "KRStyleProvider.h"

#include "Toolkit/TableViewCell.h"

void KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(tk::TableViewCell* cell, bool selected,
                                                                 KRStyleProviderProtocol* styleProvider) {
    if (!cell) return;
    if (selected) {
        // The components are fractions of one, about 0.196, 0.310 and 0.522; the float divisor
        // matters, as integer division would make all three zero.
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
    // A null cell is tolerated here: prepareCell returns at once and the row is still deselected
    // below.
    prepareCell_asSelectedCell_styleProvider(table->cellForRowAtIndexPath(*indexPath), true, styleProvider);
    table->deselectRowAtIndexPath_animated(*indexPath, true);
}

base::Ref<KRChameleonCell> KRTableViewHelper::pickerRowCell(tk::TableView* table, const std::string& reuseIdentifier,
                                                            KRStyleProviderProtocol* styleProvider) {
    base::RefPtr<KRStyleProviderProtocol> provider(styleProvider);
    if (!provider) provider = KRStyleProvider::defaultStyleProvider();
    base::RefPtr<tk::TableViewCell> reused = table->dequeueReusableCellWithIdentifier(reuseIdentifier);
    // The cast gives null both for an empty reuse queue and for a cell of another class under this
    // identifier, so either case ends in a new cell.
    base::RefPtr<KRChameleonCell> cell = dynamic_cast<KRChameleonCell*>(reused.get());
    if (!cell) cell = KRChameleonCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, reuseIdentifier);
    cell->setStyleProvider(provider);
    cell->setKrCellStyle(int32_t(provider->krCellStyleForCardTableWhenEditing(false)));
    // Without a provider font the label keeps the one it has, which in a reused cell may come from
    // its earlier use.
    if (KRFontRef font = provider->personValueFont()) cell->textLabel()->setFont(base::Ref<tk::Font>(*font));
    cell->textLabel()->setHighlightedTextColor(provider->memberNameSelectedColor());
    cell->setBackgroundColor(provider->cardCellBackgroundColor());
    return base::Ref<KRChameleonCell>(*cell);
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
