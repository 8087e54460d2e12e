/*
 * Registers the web-address cell for the card's table and gives its text field the URL keyboard
 * when editing begins.
 */
#include "KPUIContact/KRPropertyURLAddressCell.h"

#include "KPUIContact/KRCachingTableView.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertyURLAddressCell> registration("KRPropertyURLAddressCell");

// The toolkit's URL keyboard.
constexpr tk::KeyboardType kKeyboardTypeURL = 3;
}  // namespace

KRPropertyURLAddressCell::~KRPropertyURLAddressCell() = default;

void KRPropertyURLAddressCell::setEditing_animated(bool editing, bool animated) {
    // Sampled before the base call, so a repeated "editing" call does not count as a new start.
    const bool entering = editing && !isEditing();
    KRPropertySimpleCell::setEditing_animated(editing, animated);
    if (entering && textField()) textField()->inputTraits().keyboardType = kKeyboardTypeURL;
}
