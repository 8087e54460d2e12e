/*
 * Adds a backdrop view at the back of the section header and, on request, a faint black layer
 * composited with the plusD filter just above it. The backdrop exists for the header's whole life,
 * while the extra layer is made and dropped on demand. Floating changes only the recorded backdrop
 * style, which others read through its getter.
 */
#include "KRSectionListVibrantHeaderView.h"

#include "KRBlurSupport.h"

base::Ref<KRSectionListVibrantHeaderView> KRSectionListVibrantHeaderView::initWithReuseIdentifier(
    std::string reuseIdentifier) {
    return base::adoptRef(new KRSectionListVibrantHeaderView(std::move(reuseIdentifier)));
}

KRSectionListVibrantHeaderView::KRSectionListVibrantHeaderView(std::string reuseIdentifier)
    : KRSectionListHeaderView(std::move(reuseIdentifier)), m_backdrop(tk::View::create()) {
    m_backdrop->setFrame(bounds());
    // The flexible size lets the backdrop follow the header, as layout here never sets its frame
    // again.
    m_backdrop->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    insertSubview_atIndex(m_backdrop.ptr(), 0);
    contentView()->setOpaque(false);
    contentView()->layer()->setAllowsGroupBlending(false);
}

void KRSectionListVibrantHeaderView::setFloating(bool floating) {
    m_backdropStyle = floating ? kKRBlurBackdropStyle : kKRSectionHeaderBackdropStyle;
}

void KRSectionListVibrantHeaderView::setWantsPlusDLayer(bool wants) {
    // The view's presence is the only record of the setting, so a repeated call neither stacks a
    // second layer nor removes a missing one.
    if (wants == wantsPlusDLayer()) return;
    if (!wants) {
        m_plusDView->removeFromSuperview();
        m_plusDView = nullptr;
        return;
    }
    m_plusDView = tk::View::initWithFrame(bounds());
    m_plusDView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    m_plusDView->setBackgroundColor(tk::Color::blackColor());
    m_plusDView->setAlpha(0.06f);
    m_plusDView->layer()->setCompositingFilter("plusD");
    insertSubview_aboveSubview(m_plusDView.get(), m_backdrop.ptr());
    // The content view lies above both layers, so a background colour left on it would cover them.
    contentView()->setBackgroundColor(nullptr);
}
