#pragma once
// How a controller is shown, as the pickers and editors ask before they
// decide on their bar buttons and backgrounds.

namespace tk {
class ViewController;
}

namespace KRPresentation {
// The controller (or a container it is in) is the content of a visible popover.
bool kr_isInPopover(const tk::ViewController& controller);
// The controller (or a container it is in) is presented by another controller.
bool kr_isPresented(const tk::ViewController& controller);
// YES unless the controller is shown directly in a popover (not presented)
// while the application is active or inactive; always YES in the background.
bool kr_shouldShowNavBarButtons(const tk::ViewController& controller);
// YES only on the tablet, for the current card generation, for a controller
// in a popover that no controller presents.
bool kr_shouldUseTransparentBackgroundInPopovers(const tk::ViewController& controller);
}  // namespace KRPresentation
