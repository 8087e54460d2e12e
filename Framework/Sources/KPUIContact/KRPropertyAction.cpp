/*
 * Gets from a contact action to one property item, acts on it and tells the delegate how it ended.
 * A single item is acted on at once; otherwise a disambiguation sheet is built, which either names
 * a default item or goes to the delegate to be presented. The user's choice then returns through
 * the two action sheet callbacks. Direct and chosen items meet in actOnItem_sender, whose call to
 * the virtual performActionForItem_sender lets a subclass change the act without touching the
 * choosing or the reporting.
 */
#include "KPUIContact/KRPropertyAction.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KRUIDataCollector.h"
#include "Toolkit/Application.h"

base::Ref<KRPropertyAction> KRPropertyAction::initWithContact_propertyItems(base::RefPtr<KPContact> contact,
                                                                            KRPropertyGroupItems items) {
    return base::adoptRef(new KRPropertyAction(std::move(contact), std::move(items)));
}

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
    openURL(url);
}

// The value's type must fit the property: a phone property needs a KPPhoneNumber that has a
// string, an e-mail property a plain string. A phone property holding a plain string therefore
// gives nothing, as does any other property.
std::optional<KRPropertyAction::Destination> KRPropertyAction::destinationForValue_property(const base::Value& value,
                                                                                            std::string_view property) {
    if (property == KPContactPhoneNumbersProperty) {
        base::RefPtr<KPPhoneNumber> number = value.asObjectOf<KPPhoneNumber>();
        if (!number || !number->stringValue()) return std::nullopt;
        return Destination{*number->stringValue(), KRUIContactActionDestinationTypePhoneNumber};
    }
    if (property == KPContactEmailAddressesProperty) {
        const std::string* address = value.asString();
        if (!address) return std::nullopt;
        return Destination{*address, KRUIContactActionDestinationTypeEmail};
    }
    return std::nullopt;
}

std::optional<KRPropertyAction::Destination> KRPropertyAction::destinationForItem(const KRPropertyGroupItem& item) {
    return destinationForValue_property(item.labeledValue()->value(), item.property());
}

void KRPropertyAction::openURL(const std::optional<base::URL>& url) {
    if (url) tk::Application::shared().openURL(url->string());
}

void KRPropertyAction::performActionForItem_sender(KRPropertyGroupItem* item, base::Object* sender) {
    performDefaultActionForItem_sender(item, sender);
}

void KRPropertyAction::actOnItem_sender(KRPropertyGroupItem* item, base::Object* sender) {
    // The delegate may drop its last reference to this action when told that it finished, so the
    // action holds itself until the call returns.
    base::Ref keep(*this);
    performActionForItem_sender(item, sender);
    if (auto delegate = lockDelegate()) delegate->actionDidFinish(this);
}

void KRPropertyAction::performActionWithSender(base::Object* sender) {
    if (m_propertyItems.size() == 1) {
        actOnItem_sender(m_propertyItems.front().ptr(), sender);
        return;
    }
    // An empty item list comes here too, not just two or more items.
    base::Ref sheet = KRPropertyDisambiguationSheet::initWithContact_propertyItems(contact(), m_propertyItems);
    if (!sheet->needsDisambiguation()) {
        if (KRPropertyGroupItem* item = sheet->defaultPropertyItem()) actOnItem_sender(item, sender);
        return;
    }
    // Sender and presenting action have to be set before the sheet is presented: the callbacks
    // ignore a sheet whose presenting action is not this one, and a tap acts with the sender kept
    // here.
    sheet->setSender(sender);
    sheet->setDelegate(this);
    sheet->setPresentingAction(this);
    if (auto delegate = lockDelegate()) delegate->action_presentActionSheet_sender(this, sheet.ptr(), sender);
}

void KRPropertyAction::actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) {
    auto* disambiguation = dynamic_cast<KRPropertyDisambiguationSheet*>(sheet);
    if (!disambiguation || disambiguation->presentingAction() != this) return;
    base::Ref keep(*this);
    // The cancel button and an index that the sheet maps to no item both give null, and so are
    // reported as a cancel.
    KRPropertyGroupItem* item =
        index == sheet->cancelButtonIndex() ? nullptr : disambiguation->propertyItemForButtonIndex(index);
    if (item) {
        actOnItem_sender(item, disambiguation->sender().get());
    } else if (auto delegate = lockDelegate()) {
        delegate->actionWasCanceled(this);
    }
    // Unlinks the sheet, so that its dismissal after this tap does not report a cancel as well.
    finishWithSheet(*disambiguation);
}

void KRPropertyAction::actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t) {
    // A dismissal without a tap (by code, or outside a popover) ends the choice as a cancel.
    auto* disambiguation = dynamic_cast<KRPropertyDisambiguationSheet*>(sheet);
    if (!disambiguation || disambiguation->presentingAction() != this) return;
    base::Ref keep(*this);
    if (auto delegate = lockDelegate()) delegate->actionWasCanceled(this);
    finishWithSheet(*disambiguation);
}

void KRPropertyAction::finishWithSheet(KRPropertyDisambiguationSheet& sheet) {
    sheet.setDelegate(nullptr);
    // The sheet and the action it kept go at the end of the current event.
    base::RefPtr<base::Object> action = sheet.presentingAction();
    sheet.setPresentingAction(nullptr);
    // The empty block exists for its captures: they hold sheet and action until the run loop drops
    // it, so neither is destroyed while the sheet's own callback is still on the stack.
    base::RunLoop::main().post([action = std::move(action), keepSheet = base::Ref(sheet)] {});
}
