#include "KRPersonViewControllerHelper.h"

void KRPersonViewControllerHelper::setActiveDialog(base::RefPtr<tk::View> dialog) { m_activeDialog = std::move(dialog); }
void KRPersonViewControllerHelper::clearActiveDialog() { m_activeDialog = nullptr; }
bool KRPersonViewControllerHelper::hasPopoverController() const { return false; }
void KRPersonViewControllerHelper::kr_updatePopoverSize() {}
float KRPersonViewControllerHelper::kr_heightToFitForViewInPopoverView() { return 0; }
void KRPersonViewControllerHelper::dismissPickerViewController(tk::ViewController* /*picker*/) {}

void KRPersonViewControllerHelper::personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(
    KRPersonTableViewDataSource*, KRPickerViewController*, tk::View*, tk::IndexPath) {}

void KRPersonViewControllerHelper::personTableViewDataSourceWillPresentDatePickerViewController(
    KRPersonTableViewDataSource*) {
    m_willPresentDatePicker = true;
}

void KRPersonViewControllerHelper::
    personTableViewDataSource_presentDatePickerViewController_fromView_passthroughViews_forIndexPath(
        KRPersonTableViewDataSource*, KRDatePickerViewController*, tk::View*, const std::vector<base::Ref<tk::View>>&,
        tk::IndexPath) {}

void KRPersonViewControllerHelper::personTableViewDataSource_dismissDatePickerViewController(
    KRPersonTableViewDataSource*, KRDatePickerViewController*) {}

void KRPersonViewControllerHelper::personTableViewDataSource_presentActionSheet_fromView(KRPersonTableViewDataSource*,
                                                                                         tk::ActionSheet*, tk::View*) {}

void KRPersonViewControllerHelper::personTableViewDataSource_didDismissActionSheet(KRPersonTableViewDataSource*,
                                                                                   tk::ActionSheet*) {}
