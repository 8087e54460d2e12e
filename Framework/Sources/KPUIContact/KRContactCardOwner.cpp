/*
 * Holds the two halves of changing a wrapped card: detaching the old one, and building a fresh
 * owner view around the new one.
 */
#include "KPUIContact/KRContactCardOwner.h"

#include "KPUIContact/KRContactViewController.h"

#include "Toolkit/View.h"

void KRContactCardOwner::discardCard(base::RefPtr<KRContactViewController>& card) {
    // Empties the caller's pointer at once, while this local reference keeps the card alive until
    // it is detached.
    base::RefPtr<KRContactViewController> earlier = std::move(card);
    if (!earlier) return;
    earlier->setContactDelegate(nullptr);
    // Asking for the view of an unloaded card would load it just to remove it.
    if (earlier->isViewLoaded()) earlier->view()->removeFromSuperview();
    earlier->removeFromParentViewController();
}

void KRContactCardOwner::showCardInNewView(tk::ViewController& owner, KRContactViewController* card) {
    constexpr auto flexible = tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight;
    base::Ref<tk::View> view = tk::View::create();
    view->setAutoresizingMask(flexible);
    owner.setView(view);
    if (!card) return;
    tk::View* cardView = card->view();
    cardView->setFrame(view->bounds());
    cardView->setAutoresizingMask(flexible);
    view->addSubview(cardView);
    card->didMoveToParentViewController(&owner);
}
