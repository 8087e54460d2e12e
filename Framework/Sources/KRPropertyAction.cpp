/*
 * Opens a value row's default URL through the application after counting one tap under the row's
 * property. A null item is ignored, and an item without a URL leaves before the tap is counted.
 * The sender plays no part.
 */
#include "KRPropertyAction.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "KRPropertyGroupItem.h"
#include "KRUIDataCollector.h"
#include "Toolkit/Application.h"

void KRPropertyAction::performDefaultActionForItem_sender(KRPropertyGroupItem* item, base::Object*) {
    if (!item) return;
    std::optional<base::URL> url = item->defaultActionURL();
    if (!url) {
        KR_LOG_DIAGNOSTIC(base::format("%@ doesn’t define a default action URL",
                                       base::format("%@ [%@]", item->className(), item->property())));
        return;
    }
    base::Dictionary attributes;
    attributes.set(std::string(KRUIContactActionTapPropertyIdentifier), base::Value(item->property()));
    KRUIDataCollector::sharedCollector()->logContactActionType_attributes(KRUIContactActionTypeTapProperty, attributes);
    tk::Application::shared().openURL(url->string());
}
