#pragma once
// Lets a host adjust a few card details: a host subclass overrides the hooks
// below; every other question goes to a default style provider, held for the
// proxy's whole life.

#include "KRStyleProvider.h"
#include "KRStyleProviderForwarder.h"

#include <string_view>

class KRCustomAppearanceProvider : public KRStyleProviderForwarder {
public:
    static base::Ref<KRCustomAppearanceProvider> init() { return base::adoptRef(new KRCustomAppearanceProvider); }

    // Host hooks.
    virtual KRClassName propertyCellClass() { return KRClassName(); }
    virtual KRClassName actionCellClass() { return KRClassName(); }
    virtual KRButtonRef newActionButton() { return nullptr; }
    virtual KRViewRef newScrollingBackgroundView() { return nullptr; }
    virtual void setHighlighted_onPropertyCell(bool highlighted, tk::TableViewCell* cell) {
        (void)highlighted, (void)cell;
    }
    virtual float distanceBetweenSections() { return 5; }

    // The answers the proxy gives itself.
    KRClassName customCardCellClass() override { return propertyCellClass(); }
    KRClassName customCardActionCellClass() override { return actionCellClass(); }
    KRButtonRef newCardActionButton() override { return newActionButton(); }
    KRViewRef newCustomCardTableScrollingBackgroundView() override { return newScrollingBackgroundView(); }
    void customSetEmphasized_onCell(bool emphasized, tk::TableViewCell* cell) override {
        setHighlighted_onPropertyCell(emphasized, cell);
    }
    float cardTableViewSectionHeaderHeightWhenEditing(bool) override { return 0; }
    float cardTableViewSectionFooterHeightWhenEditing(bool) override { return distanceBetweenSections(); }
    KRInt unknownModalPresentationStyle() override { return 3; }
    bool shouldUseCardContentProviderWhenAvailable() override { return false; }
    bool shouldPropagateStylesToPickers() override { return false; }
    bool shouldPropagateStylesThroughUnknownPersonActions() override { return false; }
    void setIndicatesGlimcallHistory_onActionButton(bool, tk::Button*) override {}

    // Whether the proxy itself answers an operation (the ones above, not the
    // forwarded ones).
    static bool respondsToSelector(std::string_view operation);

    KRStyleProvider* heldProvider() const { return m_provider.ptr(); }

protected:
    KRCustomAppearanceProvider() : m_provider(KRStyleProvider::defaultStyleProvider()) {}

    KRStyleProviderProtocol& forwardingTarget() override { return *m_provider; }

private:
    base::Ref<KRStyleProvider> m_provider;
};
