/*
 * Adapts the one-line row to social profiles, whose label names a service. The label button opens
 * a service picker, and a picked service is reported both as a new label and as a new profile
 * carrying over the old one's other details. While the user types, the cell offers suggestions
 * shaped by whether the row belongs to the short-message service. The keyboard type and suggestion
 * delegate are set on entry into editing, after the base class has made the field.
 */
#include "KPUIContact/KRPropertySocialProfileCell.h"

#include "KPUIContact/KPSocialProfile.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRSocialProfileServicePickerController.h"

#include "Base/Assert.h"
#include "Base/StringUtilities.h"

#include <string_view>

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertySocialProfileCell> registration("KRPropertySocialProfileCell");

constexpr std::string_view kShortMessageService = "twitter";
// The longest name the service takes, its "@" included.
constexpr size_t kShortMessageNameLength = 16;
constexpr tk::KeyboardType kKeyboardTypeDefault = 0;

// The characters a name on the short-message service is made of (made once).
const std::string& allowedNameCharacters() {
    static const std::string characters = "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    return characters;
}

bool isShortMessageService(const std::optional<std::string>& name) {
    // Case does not matter, so "Twitter" matches; a missing name does not.
    return name && base::lowercased(*name) == kShortMessageService;
}

base::RefPtr<KPSocialProfile> profileOf(const KRPropertyGroupItem* item) {
    if (!item) return nullptr;
    const base::Value& value = item->labeledValue()->value();
    // An absent value is an ordinary empty row and gives null, while a value of another class
    // trips the assertion.
    if (value.isAbsent()) return nullptr;
    base::RefPtr<KPSocialProfile> profile = value.asObjectOf<KPSocialProfile>();
    KR_ASSERT(profile, "Unexpected social profile value");
    return profile;
}

// The name as the short-message service writes it: the ends trimmed of
// characters it does not take, then "@" in front, then at most 16 characters.
std::string shortMessageName(const std::string& text) {
    const std::string& allowed = allowedNameCharacters();
    size_t first = text.find_first_of(allowed);
    // Text without a single accepted character gives an empty name, which the caller turns into no
    // suggestion.
    if (first == std::string::npos) return {};
    size_t last = text.find_last_of(allowed);
    // Only the ends are trimmed. "@jane_doe " loses its "@" and space here, and the next line puts
    // the "@" back, giving "@jane_doe".
    std::string name = text.substr(first, last - first + 1);
    if (name.front() != '@') name.insert(0, "@");
    // The limit counts the "@", which leaves 15 characters for the name itself.
    if (name.size() > kShortMessageNameLength) name.resize(kShortMessageNameLength);
    return name;
}
}  // namespace

KRPropertySocialProfileCell::~KRPropertySocialProfileCell() = default;

base::RefPtr<KPSocialProfile> KRPropertySocialProfileCell::profile() const { return profileOf(propertyItem()); }

bool KRPropertySocialProfileCell::isShortMessageServiceRow() const {
    // Either the profile's service or the row's label is enough, so a row with no profile yet is
    // still recognised by its label.
    if (base::RefPtr<KPSocialProfile> shown = profile(); shown && isShortMessageService(shown->service())) return true;
    KRPropertyGroupItem* item = propertyItem();
    return item && isShortMessageService(item->labeledValue()->label());
}

void KRPropertySocialProfileCell::setEditing_animated(bool editing, bool animated) {
    // Read before the base call, which changes the mode.
    const bool entering = editing && !isEditing();
    KRPropertySimpleCell::setEditing_animated(editing, animated);
    if (!entering || !textField()) return;
    // Must follow the base call, whose update sets the keyboard type from the property and would
    // overwrite this one.
    textField()->inputTraits().keyboardType = kKeyboardTypeDefault;
    textField()->setSuggestionDelegate(this);
}

tk::TextSuggestions KRPropertySocialProfileCell::suggestionsForString_inputIndex(const std::string& text, size_t) {
    std::string suggestion;
    if (isShortMessageServiceRow()) suggestion = shortMessageName(text);
    else suggestion = !text.empty() && text.front() == '@' ? text.substr(1) : text;
    // For other services only a leading "@" is dropped, so "@jane" suggests "jane" and a lone "@"
    // suggests nothing.
    if (suggestion.empty()) return {};
    m_previousSuggestion = suggestion;
    return tk::TextSuggestions{{suggestion}, base::utf16Length(suggestion)};
}

void KRPropertySocialProfileCell::labelButtonClicked(base::Object* sender) {
    presentPickerForShownRow(sender, [](KRPropertyGroupItem& item) {
        base::Ref<KRSocialProfileServicePickerController> picker =
            KRSocialProfileServicePickerController::initWithFormfileName_bundle(std::nullopt, nullptr);
        base::RefPtr<KPSocialProfile> shown = profileOf(&item);
        // The selection comes from the profile's service, not the row's label.
        picker->setSelectedItem(shown ? shown->service() : std::nullopt);
        return base::Ref<KRPickerController>(picker);
    });
}

void KRPropertySocialProfileCell::picker_didPickItem(KRPickerController* picker,
                                                     const std::optional<std::string>& service) {
    if (!picker || picker != shownPicker()) return;
    base::Ref<KRPropertySocialProfileCell> keep(*this);
    // The row the picker was opened for, whatever the cell shows now.
    base::RefPtr<KRPropertyGroupItem> item = shownPickerItem();
    // Without a service no change is reported, and the picker is still finished below.
    if (service && item) {
        base::RefPtr<KPSocialProfile> old = profileOf(item.get());
        // A row without a profile gets a new one with the service and no user name.
        base::Ref<KPSocialProfile> changed =
            old ? KPSocialProfile::socialProfileWithUrlString_username_userIdentifier_service_displayname(
                      old->urlString(), old->username(), old->userIdentifier(), service, old->displayname())
                : KPSocialProfile::socialProfileWithUsername_service(std::nullopt, service);
        if (auto delegate = lockedDelegate()) {
            // The label is reported before the value, both for the same held row.
            delegate->propertyCell_didUpdateItem_withNewLabel(this, item.get(), service);
            delegate->propertyCell_didUpdateItem_withNewValue(this, item.get(),
                                                              base::Value(base::RefPtr<base::Object>(changed.ptr())));
        }
    }
    finishPicker(picker);
}
