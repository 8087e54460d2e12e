#include "KRPersonViewControllerHelper.h"

void KRPersonViewControllerHelper::setActiveDialog(base::RefPtr<tk::View> dialog) { m_activeDialog = std::move(dialog); }
void KRPersonViewControllerHelper::clearActiveDialog() { m_activeDialog = nullptr; }
bool KRPersonViewControllerHelper::hasPopoverController() const { return false; }
void KRPersonViewControllerHelper::kr_updatePopoverSize() {}
float KRPersonViewControllerHelper::kr_heightToFitForViewInPopoverView() { return 0; }
void KRPersonViewControllerHelper::dismissPickerViewController(tk::ViewController* /*picker*/) {}
