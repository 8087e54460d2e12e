/*
 * Tells whether the proxy itself answers an operation, by a linear search for the exact name in a
 * fixed table that holds both the host hooks and the overrides.
 */
#include "KRCustomAppearanceProvider.h"

#include <algorithm>
#include <array>

bool KRCustomAppearanceProvider::respondsToSelector(std::string_view operation) {
    // A new hook or override needs its name here and a higher count: too low a count does not
    // compile, and too high a one leaves empty entries that match an empty name.
    static constexpr std::array<std::string_view, 18> kOwn = {
        "propertyCellClass",
        "actionCellClass",
        "newActionButton",
        "newScrollingBackgroundView",
        "setHighlighted_onPropertyCell",
        "distanceBetweenSections",
        "customCardCellClass",
        "customCardActionCellClass",
        "newCardActionButton",
        "newCustomCardTableScrollingBackgroundView",
        "customSetEmphasized_onCell",
        "cardTableViewSectionHeaderHeightWhenEditing",
        "cardTableViewSectionFooterHeightWhenEditing",
        "unknownModalPresentationStyle",
        "shouldUseCardContentProviderWhenAvailable",
        "shouldPropagateStylesToPickers",
        "shouldPropagateStylesThroughUnknownPersonActions",
        "setIndicatesGlimcallHistory_onActionButton",
    };
    return std::find(kOwn.begin(), kOwn.end(), operation) != kOwn.end();
}
