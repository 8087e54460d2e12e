/*
 * Uses the button's own image setter and gives it nothing for states other than normal and
 * highlighted.
 */
#include "Categories/Button+KRConferenceIcon.h"

#include "KRStyleProviderSupport.h"

namespace KRConferenceIcon {

void kr_addConferenceIcon(tk::Button& button) {
    button.setImage_forState(krFrameworkImage("KRVideoActionSheet"), tk::ControlStateNormal);
    button.setImage_forState(krFrameworkImage("KRVideoActionSheetPressed"), tk::ControlStateHighlighted);
}

}  // namespace KRConferenceIcon
