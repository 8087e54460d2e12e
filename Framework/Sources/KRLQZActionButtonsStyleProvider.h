/*
 * Fixed style answers for the card behind those buttons; only the popover answer depends on the
 * device.
 */
#pragma once
// The friend-locating application's action buttons.

#include "KRStyleProvider.h"

class KRLQZActionButtonsStyleProvider : public KRStyleProvider {
public:
    KR_STYLE_PROVIDER_FACTORIES(KRLQZActionButtonsStyleProvider)
    static base::Ref<KRLQZActionButtonsStyleProvider> create() {
        return base::adoptRef(new KRLQZActionButtonsStyleProvider);
    }

    bool presentModalViewInPopover() override;
    bool refreshTinyActionCell() override { return false; }
    bool reloadCallAction() override { return true; }

protected:
    // Protected, so that outside code obtains instances through a factory while subclasses can
    // still construct it.
    KRLQZActionButtonsStyleProvider() = default;
};
