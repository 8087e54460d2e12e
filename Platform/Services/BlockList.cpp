/*
 * Keeps the set of blocked phone numbers and addresses in memory and writes it whole to a store
 * after each change. Handles become canonical items, and items become prefixed strings for storage
 * and are checked again when read back. The set is read from the store on first use, and a change
 * is saved before its notification is queued.
 */
#include "Services/BlockList.h"

#include "Base/Log.h"
#include "Base/NotificationCenter.h"
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "Services/Handles.h"

#include <algorithm>

namespace svc {

namespace {

std::optional<std::string> canonicalPhoneNumber(std::string_view text) { return phoneNumberDigits(text); }

std::optional<std::string> canonicalEmailAddress(std::string_view text) {
    auto address = validEmailAddress(text);
    if (!address) return std::nullopt;
    // Lowers ASCII letters only, independent of the locale, so addresses differing only in such
    // case make the same item.
    for (char& c : *address)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return address;
}

}  // namespace

std::string BlockItem::storedForm() const { return (kind == Kind::PhoneNumber ? "phone:" : "email:") + value; }

std::optional<BlockItem> BlockItem::fromStoredForm(std::string_view text) {
    if (text.starts_with("phone:")) {
        auto value = canonicalPhoneNumber(text.substr(6));
        if (value && *value == text.substr(6)) return BlockItem{Kind::PhoneNumber, *value};
    } else if (text.starts_with("email:")) {
        auto value = canonicalEmailAddress(text.substr(6));
        if (value && *value == text.substr(6)) return BlockItem{Kind::EmailAddress, *value};
    }
    return std::nullopt;
}

std::vector<std::string> PreferencesBlockListStore::load() {
    std::vector<std::string> forms;
    auto domain = base::Preferences::domain(kDomain);
    if (!domain) return forms;
    domain->synchronize();
    if (auto stored = domain->arrayForKey(kKey))
        for (const auto& value : *stored)
            if (const std::string* form = value.asString()) forms.push_back(*form);
    return forms;
}

void PreferencesBlockListStore::save(const std::vector<std::string>& storedForms) {
    auto domain = base::Preferences::domain(kDomain);
    if (!domain) return;
    base::Array array(storedForms.begin(), storedForms.end());
    domain->setValue(kKey, base::Value(std::move(array)));
    // A failed write is only logged; the caller is not told, and its list in memory keeps the
    // change.
    if (!domain->synchronize()) KR_LOG_ERROR(std::string("Could not write the block list"));
}

LocalBlockList::LocalBlockList() : LocalBlockList(std::make_shared<PreferencesBlockListStore>()) {}

LocalBlockList::LocalBlockList(std::shared_ptr<BlockListStore> store) : m_store(std::move(store)) {}

void LocalBlockList::load() const {
    if (m_loaded) return;
    // Set before reading, so the store is read once per object; later changes made to the store by
    // others are not picked up.
    m_loaded = true;
    // Stored forms that do not parse (an edited or damaged store) are dropped.
    for (const auto& form : m_store->load())
        if (auto item = BlockItem::fromStoredForm(form)) m_items.insert(*item);
}

// Replaces everything stored, so load() must have run first or the items stored earlier would be
// lost. Forms come out in set order, phone numbers before addresses.
void LocalBlockList::save() {
    std::vector<std::string> forms;
    for (const auto& item : m_items) forms.push_back(item.storedForm());
    m_store->save(forms);
}

std::optional<BlockItem> LocalBlockList::itemForHandle(std::string_view handle) const {
    if (m_unconvertible.count(handle)) return std::nullopt;
    // An "@" settles the kind: a handle that has one but is not a valid address is not tried as a
    // phone number.
    if (handle.find('@') != std::string_view::npos) {
        if (auto address = canonicalEmailAddress(handle)) return BlockItem{BlockItem::Kind::EmailAddress, *address};
        return std::nullopt;
    }
    if (auto number = canonicalPhoneNumber(handle)) return BlockItem{BlockItem::Kind::PhoneNumber, *number};
    return std::nullopt;
}

bool LocalBlockList::isBlocked(const BlockItem& item) const {
    load();
    return m_items.count(item) != 0;
}

// The item is stored as given, so its value must already be canonical; otherwise it would be
// dropped at the next load.
void LocalBlockList::addToAllServices(const BlockItem& item) {
    load();
    // Recorded even if the item is already blocked, in which case nothing is saved or announced.
    m_calls.push_back({BlockListCall::Kind::Add, item.storedForm()});
    if (!m_items.insert(item).second) return;
    save();
    postChanged();
}

void LocalBlockList::removeFromAllServices(const BlockItem& item) {
    load();
    m_calls.push_back({BlockListCall::Kind::Remove, item.storedForm()});
    if (!m_items.erase(item)) return;
    save();
    postChanged();
}

void LocalBlockList::postChanged() {
    // Queued instead of posted here, so observers do not run inside the call that made the change.
    base::MainQueue::async(
        [] { base::NotificationCenter::defaultCenter().post(std::string(kBlockListDidChangeNotification)); });
}

std::vector<BlockItem> LocalBlockList::items() const {
    load();
    return {m_items.begin(), m_items.end()};
}

}  // namespace svc
