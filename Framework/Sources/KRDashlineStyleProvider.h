#pragma once
// The car display's look: large member rows in white on the external
// display's greys; the index always shown when a knob drives the display.

#include "KRStyleProvider.h"

class KRDashlineStyleProvider : public KRStyleProvider {
public:
    KR_STYLE_PROVIDER_FACTORIES(KRDashlineStyleProvider)

    // 88 whatever the text size.
    static float memberRowHeight() { return 88; }
    float classMemberRowHeight() const override { return memberRowHeight(); }

    float memberNameFontSize() override { return 34; }
    KRFontRef memberNameRegularFont() override;
    KRFontRef memberNameBoldFont() override;
    KRFontRef memberNamePlaceholderFont() override;
    KRColorRef memberNameTextColor() override;
    KRColorRef memberNameDisabledTextColor() override;
    KRColorRef membersBackgroundColor() override;
    KRInt membersCountToShowIndex() override;

protected:
    friend class KRStyleProvider;
    KRDashlineStyleProvider() = default;
};
