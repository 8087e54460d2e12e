/*
 * Supplies the fonts, colours and index threshold of member rows on the car display. The three
 * fonts take their size from memberNameFontSize(), so an override of it changes them together.
 */
#include "KRDashlineStyleProvider.h"

#include "KRDashlineUtilities.h"
#include "KRStyleProviderSupport.h"
#include "Categories/Font+KRFonts.h"

#include "Toolkit/Color.h"

KRFontRef KRDashlineStyleProvider::memberNameRegularFont() { return krSystemFont(memberNameFontSize()); }
KRFontRef KRDashlineStyleProvider::memberNameBoldFont() { return krBoldSystemFont(memberNameFontSize()); }
KRFontRef KRDashlineStyleProvider::memberNamePlaceholderFont() { return KRFonts::kr_italicFont(memberNameRegularFont()); }
KRColorRef KRDashlineStyleProvider::memberNameTextColor() { return krWhite(1, 1); }
KRColorRef KRDashlineStyleProvider::memberNameDisabledTextColor() { return tk::Color::externalDisplayGrayColor(); }
KRColorRef KRDashlineStyleProvider::membersBackgroundColor() { return tk::Color::externalDisplayExtraDarkGrayColor(); }

KRInt KRDashlineStyleProvider::membersCountToShowIndex() {
    // A threshold of 0 is met by any number of members; otherwise the index shares the sections'
    // threshold.
    if (KRDashlineUtilities::activeInterfaceMechanismIsHardware()) return 0;
    return membersCountToShowSections();
}
