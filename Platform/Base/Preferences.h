#pragma once
// The preferences store: named domains of key/value pairs, one property-list
// file per domain under the user's configuration folder
// ($XDG_CONFIG_HOME/kinroll, or ~/.config/kinroll; settable for tests).
//
// Every handle on a domain shares one in-process store, so a change through
// one handle is seen at once by the others. Changes reach the file on
// synchronize() or writeOutNow(); synchronize() also reads back what other
// processes wrote. Writers take a lock file and replace the domain's file
// whole (temporary file + rename), merging their own pending changes over
// what is on disk, so two processes do not drop each other's keys.
//
// Reads are type-checked: a stored value of another type counts as absent,
// and boolForKey answers NO for anything that is not a boolean.

#include "Base/Value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class Preferences final : public Object {
public:
    // Domains the system reads.
    static constexpr std::string_view kAnyApplicationDomain = "AnyApplication";
    static constexpr std::string_view kPeoplePickerDomain = "com.orvane.PeoplePicker";
    static constexpr std::string_view kCarrierDomain = "com.orvane.carrier";

    // A handle on a domain; nothing when the name is not a safe domain name.
    static RefPtr<Preferences> domain(std::string_view name);
    static Ref<Preferences> anyApplication();
    static Ref<Preferences> peoplePicker();
    static Ref<Preferences> carrier();
    // The host application's own domain, named by its bundle identifier.
    static Ref<Preferences> hostDefaults();

    // Domain names come from callers: letters, digits, '.', '-' and '_', not
    // starting with '.', at most 200 characters.
    static bool isValidDomainName(std::string_view name);

    // The folder that holds the domain files.
    static std::filesystem::path root();
    // Redirects every domain to another folder (tests); an empty path goes back
    // to the user's folder. Pending changes of the old folder are dropped.
    static void setRoot(std::filesystem::path root);

    const std::string& name() const;
    std::filesystem::path filePath() const;

    // Nothing when absent.
    Value valueForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    std::optional<int64_t> integerForKey(std::string_view key) const;
    std::optional<double> doubleForKey(std::string_view key) const;  // integers count too
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
    std::optional<Array> arrayForKey(std::string_view key) const;
    // Every key and value of the domain.
    Dictionary dictionaryRepresentation() const;

    // Setting nothing or the null value removes the key. An object (anything
    // but property-list values) is refused by assertion; text a property list
    // cannot carry (not UTF-8, control characters) is refused with a warning
    // and false, and the key keeps its value.
    bool setValue(std::string_view key, Value value);
    void setBool(std::string_view key, bool value) { setValue(key, Value(value)); }
    void setInteger(std::string_view key, int64_t value) { setValue(key, Value(value)); }
    void setDouble(std::string_view key, double value) { setValue(key, Value(value)); }
    void removeValue(std::string_view key);

    // Writes pending changes and reads back the file. Answers false when the
    // file could not be written (the changes stay pending).
    bool synchronize();
    // Writes pending changes now.
    bool writeOutNow();

    ~Preferences() override;

    struct Store;

private:
    explicit Preferences(std::shared_ptr<Store> store);
    std::shared_ptr<Store> m_store;
};

}  // namespace base
