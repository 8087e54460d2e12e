#pragma once
// Styling shared by the picker lists: the selected row's look, and the label
// shown over an empty list.

#include "KRChameleonCell.h"
#include "KRStyleProviderProtocol.h"

#include "Toolkit/Label.h"
#include "Toolkit/TableView.h"

#include <optional>

class KRTableViewHelper {
public:
    KRTableViewHelper() = delete;

    // Selected: the selection blue and a checkmark; not selected: the
    // provider's value colour and no accessory. Nothing for no cell.
    static void prepareCell_asSelectedCell_styleProvider(tk::TableViewCell* cell, bool selected,
                                                         KRStyleProviderProtocol* styleProvider);
    // Scrolls the row to the middle, styles its cell as selected and deselects
    // the row with animation. Nothing for no index path.
    static void syncTableView_withIndexPath_animated_styleProvider(tk::TableView* table,
                                                                   const std::optional<tk::IndexPath>& indexPath,
                                                                   bool animated, KRStyleProviderProtocol* styleProvider);
    // A row of a legacy picker list, reused under the identifier: a chameleon
    // cell of the default style in the provider's value font and the card's
    // cell background (the default provider when none is given).
    static base::Ref<KRChameleonCell> pickerRowCell(tk::TableView* table, const std::string& reuseIdentifier,
                                                    KRStyleProviderProtocol* styleProvider);
    // The label over an empty list: centred, bold, grey on clear.
    static base::Ref<tk::Label> newOverlayLabel();
};
