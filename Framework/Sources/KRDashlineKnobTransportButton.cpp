/*
 * Gives a transport button a localised word instead of a picture. The constructor fixes the layout
 * priorities once; after that a change of type goes to the base class first and then picks the
 * title, so that the stored type is already new when the text changes.
 */
#include "KRDashlineKnobTransportButton.h"

#include "KRFrameworkBundles.h"

namespace {
// The toolkit's large text button of the car display.
constexpr tk::ButtonType kCarDisplayButtonType = 123;
constexpr float kRequired = 1000;
// Across, the row's layout gives the button its width.
constexpr float kDefaultHugging = 250, kDefaultCompressionResistance = 750;
constexpr float kVerticalInset = 15;
}  // namespace

KRDashlineKnobTransportButton::KRDashlineKnobTransportButton() : KRTransportButton(kCarDisplayButtonType) {
    setContentHuggingPriority_forAxis(kDefaultHugging, tk::LayoutConstraintAxisHorizontal);
    setContentCompressionResistancePriority_forAxis(kDefaultCompressionResistance, tk::LayoutConstraintAxisHorizontal);
    // At 1000, the required priority, the row can neither stretch nor squash the button away from
    // its title's height.
    setContentHuggingPriority_forAxis(kRequired, tk::LayoutConstraintAxisVertical);
    setContentCompressionResistancePriority_forAxis(kRequired, tk::LayoutConstraintAxisVertical);
}

base::Ref<KRDashlineKnobTransportButton> KRDashlineKnobTransportButton::transportButton() {
    return base::adoptRef(new KRDashlineKnobTransportButton);
}

void KRDashlineKnobTransportButton::setTransportType(int64_t type) {
    if (type == transportType()) return;
    KRTransportButton::setTransportType(type);
    switch (type) {
    case KRTransportTypePhone: setTitle_forState(KRLocalizedFrameworkString("call"), tk::ControlStateNormal); break;
    case KRTransportTypeMessage: setTitle_forState(KRLocalizedFrameworkString("text"), tk::ControlStateNormal); break;
    case KRTransportTypeMap: setTitle_forState(KRLocalizedFrameworkString("map"), tk::ControlStateNormal); break;
    case 0:
    case KRTransportTypeVideoCall:
    case KRTransportTypeMail: setTitle_forState("", tk::ControlStateNormal); break;
    // An unlisted type keeps the earlier title: after a call it still reads "call".
    default: break;
    }
}

// Constraints align to the frame less these insets: a frame 100 high counts as 70.
tk::EdgeInsets KRDashlineKnobTransportButton::alignmentRectInsets() const {
    return {kVerticalInset, 0, kVerticalInset, 0};
}

// Drops the image, so a caller written for glyph buttons cannot put one beside the title.
void KRDashlineKnobTransportButton::setImage_forState(base::RefPtr<tk::Image>, unsigned) {}
