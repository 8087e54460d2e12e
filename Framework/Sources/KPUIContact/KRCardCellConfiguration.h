#pragma once
// What the card controller hands every row cell it gives out: the row item,
// the delegates the cell reports to and the card's options that shape rows.
// Each kind of cell takes what it needs from it (KRContactCell::configureForCard).

#include <optional>

class KRCardGroupItem;
class KRPresenterDelegate;
class KRPropertyCellDelegate;

struct KRCardCellConfiguration {
    KRCardGroupItem* item = nullptr;
    // Edits, layout changes and transport taps of the row.
    KRPropertyCellDelegate* delegate = nullptr;
    // What the row presents pickers and editors through.
    KRPresenterDelegate* presentingDelegate = nullptr;
    bool allowsEditing = true;
    bool allowsActions = true;
    // The width of the section's editing label column; none in display mode.
    std::optional<float> labelWidth;
};
