#pragma once
// A contact action on one value of the contact, chosen among its property
// items: with one item it acts at once, with several it asks its delegate to
// present a disambiguation sheet and acts on the value the user picks. Its
// class operation is also the default tap of every value row of the card.
//
//   auto action = KRPropertySendMessageAction::initWithContact_propertyItems(contact, items);
//   action->setDelegate(card);
//   action->performActionWithSender(cell);   // a sheet, or the message at once

#include "KPUIContact/KRContactAction.h"
#include "KPUIContact/KRPropertyDisambiguationSheet.h"
#include "Toolkit/ActionSheet.h"

class KRPropertyGroupItem;

class KRPropertyAction : public KRContactAction,
                         public tk::ActionSheetDelegate,
                         public tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex,
                         public tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex {
public:
    static base::Ref<KRPropertyAction> initWithContact_propertyItems(base::RefPtr<KPContact> contact,
                                                                     KRPropertyGroupItems items);
    static base::Ref<KRPropertyAction> initWithContact_propertyItem(base::RefPtr<KPContact> contact,
                                                                    base::Ref<KRPropertyGroupItem> item) {
        return initWithContact_propertyItems(std::move(contact), {std::move(item)});
    }

    const KRPropertyGroupItems& propertyItems() const { return m_propertyItems; }
    void setPropertyItems(KRPropertyGroupItems items) { m_propertyItems = std::move(items); }
    bool canPerformAction() const override { return true; }

    // Chooses a value (at once, or through the sheet), acts on it and reports
    // actionDidFinish, or actionWasCanceled when the sheet is cancelled.
    void performActionWithSender(base::Object* sender) override;
    // Acts on one value; here the value's default action.
    virtual void performActionForItem_sender(KRPropertyGroupItem* item, base::Object* sender);

    // Opens the row's defaultActionURL (counting one tap on the property);
    // a row without one leaves a diagnostic line only.
    static void performDefaultActionForItem_sender(KRPropertyGroupItem* item, base::Object* sender);

    void actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) override;
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) override;

protected:
    KRPropertyAction(base::RefPtr<KPContact> contact, KRPropertyGroupItems items)
        : KRContactAction(std::move(contact)), m_propertyItems(std::move(items)) {}
    KRPropertyAction() = default;

    // A phone number (as entered) or e-mail address to send to, with its
    // destination type for the usage counters.
    struct Destination {
        std::string value;
        std::string_view type;
    };
    static std::optional<Destination> destinationForValue_property(const base::Value& value, std::string_view property);
    static std::optional<Destination> destinationForItem(const KRPropertyGroupItem& item);

    // Opens an address for the application; nothing without one.
    static void openURL(const std::optional<base::URL>& url);

private:
    void actOnItem_sender(KRPropertyGroupItem* item, base::Object* sender);
    void finishWithSheet(KRPropertyDisambiguationSheet& sheet);

    KRPropertyGroupItems m_propertyItems;
};
