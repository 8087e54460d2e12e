/*
 * Base behaviour shared by content controllers: the visibility and scroll indicator helpers go
 * through the virtual contentView(), so they act on whatever view a subclass returns.
 */
#include "KRContentController.h"

#include "Toolkit/ScrollView.h"

base::Ref<KRContentController> KRContentController::initWithContentControllerDelegate_kinroll(
    KRContentControllerDelegate* delegate, KRKinrollRef kinroll) {
    return base::adoptRef(new KRContentController(delegate, kinroll));
}

KRContentController::KRContentController(KRContentControllerDelegate* delegate, KRKinrollRef kinroll)
    : m_kinroll(kinroll), m_contentControllerDelegate(delegate) {}

void KRContentController::setKinroll(KRKinrollRef kinroll) {
    if (kinroll == m_kinroll.get()) return;
    m_kinroll = kinroll;
}

bool KRContentController::contentViewIsVisible() {
    tk::View* view = contentView();
    return view && view->window();
}

void KRContentController::displayScrollerIndicators() {
    // The cast gives null both when there is no content view and when the view is not a scroll
    // view, so either case does nothing.
    if (auto* scroller = dynamic_cast<tk::ScrollView*>(contentView())) scroller->flashScrollIndicators();
}
