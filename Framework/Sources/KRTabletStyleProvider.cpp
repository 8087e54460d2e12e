/*
 * Answers the style questions with fixed values for the tablet, keeping no state. Apart from the
 * separator style, which depends on the cell style passed in, each answer here is the same on
 * every call.
 */
#include "KRTabletStyleProvider.h"

#include "KRStyleProviderSupport.h"

#include "Toolkit/Color.h"

// Cell style 1 gives separator style 1; any other value, such as 0 or 2, gives 2.
KRInt KRTabletStyleProvider::separatorStyleForCellStyle(KRInt cellStyle) { return cellStyle == 1 ? 1 : 2; }
bool KRTabletStyleProvider::searchIsAlwaysActive() { return true; }
bool KRTabletStyleProvider::serverSearchNavigationBarHidingEnabled() { return false; }
bool KRTabletStyleProvider::searchControllerForceKeyboardDisplayEnabled() { return false; }
bool KRTabletStyleProvider::membersSearchBarIsInTableHeader() { return false; }
KRColorRef KRTabletStyleProvider::membersHeaderBackgroundColor() { return krWhite(1, 1); }
KRColorRef KRTabletStyleProvider::cardTableCellBorderColor() { return KR_KEPT(krWhite(0.71f, 1)); }
KRInt KRTabletStyleProvider::composeModalPresentationStyle() { return 1; }
// The orientation is left unnamed because the answer does not depend on it.
bool KRTabletStyleProvider::shouldAutorotateToInterfaceOrientation(KRInt) { return true; }
KRColorRef KRTabletStyleProvider::personLabelColor() { return krRGB(51, 66, 95, 1); }
KRColorRef KRTabletStyleProvider::personValueColor() { return krRGB(31, 40, 57, 1); }
bool KRTabletStyleProvider::labelPickerShouldPushCustomLabelCreator() { return true; }
KRInsets KRTabletStyleProvider::cardActionButtonTitleSingleLineInsets() { return krInsets(0, 0, 0, 0); }
KRInsets KRTabletStyleProvider::cardActionButtonImageInsets() { return krInsets(-1, 0, 0, 0); }
