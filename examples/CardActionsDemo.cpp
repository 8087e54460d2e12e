// The person card's actions as a host shows them: the public person
// controller in a navigation controller in a window, showing the first
// person of the database. It prints the card's action rows, section by
// section with the titles each row shows, and for every value row the
// address a tap on it would open (and, where the row offers a message, the
// message address), without tapping or opening anything.
#include "ExampleDemos.h"
#include "PersonCardHost.h"

#include "ContactsDatabase/KRKinroll.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRCardActionGroupItem.h"
#include "KPUIContact/KRCardGroup.h"
#include "KPUIContact/KRCardPropertyGroup.h"
#include "KPUIContact/KRContactAction.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertySendMessageAction.h"

#include <cstdio>
#include <string>

namespace {

// The name of a section of the card's groups of actions.
std::string sectionName(KRContactViewController& card, const KRCardGroup* group) {
    const std::pair<const KRCardGroup*, const char*> named[] = {
        {card.cardTopGroup(), "top"},
        {card.cardPrimaryPropertyActionsGroup(), "primary property"},
        {card.cardActionsGroup(), "card actions"},
        {card.cardBlockContactGroup(), "blocking"},
        {card.cardBottomGroup(), "bottom"},
        {card.cardFooterGroup(), "footer"},
    };
    for (const auto& [candidate, name] : named)
        if (candidate == group) return name;
    if (auto* property = dynamic_cast<const KRCardPropertyGroup*>(group)) return property->property();
    return group->title().value_or("actions");
}

// A value as one line: the lines of an address joined with commas.
std::string oneLine(std::string text) {
    for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, ", ");
    return text;
}

// The number or address a message to the row would go to.
std::optional<std::string> messageDestination(const KRPropertyGroupItem& item) {
    const base::Value& value = item.labeledValue()->value();
    if (item.property() == KPContactPhoneNumbersProperty)
        if (base::RefPtr<KPPhoneNumber> number = value.asObjectOf<KPPhoneNumber>()) return number->stringValue();
    if (item.property() == KPContactEmailAddressesProperty && value.asString()) return *value.asString();
    return std::nullopt;
}

}  // namespace

namespace demos {

bool showCardActions(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    auto people = KRKinrollCopyArrayOfAllPeople(db.get());
    if (people.empty()) return false;

    PersonCardHost host;
    if (!host.show(db.get(), people.front().ptr())) return false;
    KRContactViewController* card = host.card();
    KRContactView* table = card->contactView();

    size_t actionRows = 0, addresses = 0;
    std::printf("Card actions of %s:\n", card->contact()->displayName().value_or("?").c_str());
    for (int64_t section = 0; section < table->numberOfSections(); ++section) {
        std::string line;
        for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
            auto* item = dynamic_cast<KRCardActionGroupItem*>(card->_itemAtIndexPath(tk::IndexPath{section, row}));
            if (!item) continue;
            std::string titles;
            for (const base::Ref<KRContactAction>& action : item->actions())
                titles += (titles.empty() ? "" : " / ") + action->title();
            line += (line.empty() ? "" : " | ") + titles;
            ++actionRows;
        }
        if (!line.empty())
            std::printf("  %s: %s\n", sectionName(*card, card->_cardGroupAtIndex(section)).c_str(), line.c_str());
    }

    std::printf("Value rows and the address a tap opens:\n");
    for (int64_t section = 0; section < table->numberOfSections(); ++section)
        for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
            auto* item = dynamic_cast<KRPropertyGroupItem*>(card->_itemAtIndexPath(tk::IndexPath{section, row}));
            if (!item) continue;
            std::optional<base::URL> address = item->defaultActionURL();
            std::string line = item->displayLabel().value_or("") + "  " + oneLine(item->displayValue().value_or("")) +
                               "  -> " + (address ? address->string() : std::string("(nothing)"));
            if (address) ++addresses;
            if (std::optional<std::string> destination = messageDestination(*item); destination && item->allowsMsgwave())
                if (std::optional<base::URL> message =
                        KRPropertySendMessageAction::messageURLForDestination(*destination))
                    line += "  message -> " + message->string();
            std::printf("    %s\n", line.c_str());
        }
    host.close();
    return actionRows > 0 && addresses > 0;
}

}  // namespace demos
