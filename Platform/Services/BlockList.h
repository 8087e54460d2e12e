#pragma once
// The block list: phone numbers and e-mail addresses blocked on every service.
//
// A handle (a normalised phone number or an e-mail address) is first made an
// item; a handle that makes no item is skipped by callers. The list is kept in
// a store (the preferences store in the product) and announces every change
// with kBlockListDidChangeNotification on the default notification centre, on
// the main queue.

#include "Services/ServiceRegistry.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

inline constexpr std::string_view kBlockListDidChangeNotification = "BlockListDidChangeNotification";

struct BlockItem {
    enum class Kind { PhoneNumber, EmailAddress };
    Kind kind;
    std::string value;  // canonical: digits with an optional leading "+", or a lower-case address
    // The stored form: "phone:<value>" or "email:<value>".
    std::string storedForm() const;
    static std::optional<BlockItem> fromStoredForm(std::string_view text);
    friend auto operator<=>(const BlockItem&, const BlockItem&) = default;
};

class BlockList {
public:
    virtual ~BlockList() = default;
    virtual std::optional<BlockItem> itemForHandle(std::string_view handle) const = 0;
    virtual bool isBlocked(const BlockItem& item) const = 0;
    virtual void addToAllServices(const BlockItem& item) = 0;
    virtual void removeFromAllServices(const BlockItem& item) = 0;
};

// Where the list is kept: the stored forms of its items.
class BlockListStore {
public:
    virtual ~BlockListStore() = default;
    virtual std::vector<std::string> load() = 0;
    virtual void save(const std::vector<std::string>& storedForms) = 0;
};

class InMemoryBlockListStore final : public BlockListStore {
public:
    std::vector<std::string> load() override { return m_forms; }
    void save(const std::vector<std::string>& storedForms) override {
        m_forms = storedForms;
        ++m_saves;
    }
    int saves() const { return m_saves; }

private:
    std::vector<std::string> m_forms;
    int m_saves = 0;
};

// The block list in the preferences store: the domain kDomain holds the
// stored forms under kKey, written through at every change.
class PreferencesBlockListStore final : public BlockListStore {
public:
    static constexpr std::string_view kDomain = "com.orvane.blocklist";
    static constexpr std::string_view kKey = "BlockedItems";
    std::vector<std::string> load() override;
    void save(const std::vector<std::string>& storedForms) override;
};

struct BlockListCall {
    enum class Kind { Add, Remove };
    Kind kind;
    std::string storedForm;
    friend bool operator==(const BlockListCall&, const BlockListCall&) = default;
};

class LocalBlockList final : public BlockList {
public:
    LocalBlockList();  // over the preferences store
    explicit LocalBlockList(std::shared_ptr<BlockListStore> store);

    std::optional<BlockItem> itemForHandle(std::string_view handle) const override;
    bool isBlocked(const BlockItem& item) const override;
    void addToAllServices(const BlockItem& item) override;
    void removeFromAllServices(const BlockItem& item) override;

    // Script: handles for which no item can be made.
    void addUnconvertibleHandle(std::string handle) { m_unconvertible.insert(std::move(handle)); }
    // Posts the changed notification on the main queue, as a change made
    // elsewhere would.
    void postChanged();

    // Read.
    const std::vector<BlockListCall>& calls() const { return m_calls; }
    std::vector<BlockItem> items() const;

private:
    void load() const;  // on first use
    void save();
    std::shared_ptr<BlockListStore> m_store;
    mutable std::set<BlockItem> m_items;
    std::set<std::string, std::less<>> m_unconvertible;
    std::vector<BlockListCall> m_calls;
    mutable bool m_loaded = false;
};

using Blocking = ServiceSlot<BlockList, LocalBlockList>;

}  // namespace svc
