#pragma once
// Bundles: folders of resources. The framework's bundle and the contacts
// database library's bundle are the library's own resource folders
// (base::InstallLocations: Framework/Resources and
// Platform/ContactsDatabase/Resources of the source tree in a build,
// <prefix>/share/kinrollui/Framework and .../ContactsDatabase installed),
// unless the environment (KR_RESOURCE_ROOT, KR_DATABASE_RESOURCE_ROOT) or a
// test points elsewhere. The host's main bundle carries the host's identifier and
// information dictionary, both set by the host (or a test).
//
// Localised strings come from tables <bundle>/<language>.lproj/<Table>.strings
// holding lines of the form
//     /* comment */
//     "KEY" = "text";
// with the escapes \" \\ \n \t \r and \uXXXX. A table that does not parse is
// logged once and counts as empty.
//
// Handles are cheap: every handle on one folder shares its loaded tables.

#include "Base/StringsFile.h"
#include "Base/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class Bundle final : public Object {
public:
    static constexpr std::string_view kFrameworkBundleIdentifier = "com.orvane.KinrollUI";
    static constexpr std::string_view kDatabaseBundleIdentifier = "com.orvane.Kinroll";
    // The information-dictionary key of the numeric bundle version.
    static constexpr std::string_view kBundleVersionKey = "BundleVersion";

    static Ref<Bundle> frameworkBundle();
    static Ref<Bundle> databaseBundle();
    static Ref<Bundle> mainBundle();
    // One of the three above by identifier, or nothing.
    static RefPtr<Bundle> bundleWithIdentifier(std::string_view identifier);
    // A bundle at a folder; nothing when it is not a folder.
    static RefPtr<Bundle> bundleWithPath(const std::filesystem::path& path);

    const std::string& bundleIdentifier() const;
    const std::filesystem::path& bundlePath() const;
    // The main bundle's is set by the host; any other's is read from its
    // Info.plist, if it has one.
    Dictionary infoDictionary() const;
    // The information dictionary's bundle version as a number (an integer, or
    // a string starting with digits); 0 when missing.
    int64_t numericBundleVersion() const;

    // The file <name>.<type> (just <name> when `type` is empty) in the bundle's
    // folder, else in its localisation folders in the preferred order.
    std::optional<std::filesystem::path> pathForResource_ofType(std::string_view name, std::string_view type) const;
    // The text for `key` in `table` ("Localizable" when empty) of the first
    // preferred localisation that has the table; `value` when it is missing.
    std::string localizedStringForKey_value_table(std::string_view key, std::string_view value,
                                                  std::string_view table) const;

    bool isEqual(const Object* other) const override;
    size_t hash() const override;

    // Settings for the host and for tests (all undone by the process reset).
    static void setFrameworkBundlePath(std::filesystem::path path);  // empty: the default
    static void setDatabaseBundlePath(std::filesystem::path path);
    static void setMainBundle(std::filesystem::path path, std::string identifier, Dictionary info);
    // Localisations in the order they are tried (each also by its bare
    // language code); "en" is always tried last. Unset: the user's preferred
    // languages (base::Locale).
    static void setPreferredLocalizations(std::vector<std::string> languages);
    static std::vector<std::string> preferredLocalizations();

    ~Bundle() override;

    struct Contents;

private:
    friend class DynamicLoader;
    // The bundle of a library the loader loaded: its folder, which need not
    // exist for the platform's stand-in libraries.
    static Ref<Bundle> loadedLibraryBundle(const std::filesystem::path& folder);

    explicit Bundle(std::shared_ptr<Contents> contents);
    std::shared_ptr<Contents> m_contents;
};

// Version codes of the platform SDK a host was built against.
inline constexpr uint32_t kSDKVersionCode4 = 4;
inline constexpr uint32_t kSDKVersionCodeOS7 = 16;
inline constexpr uint32_t kCurrentSDKVersionCode = kSDKVersionCodeOS7;

// Whether the host was built against `versionCode` or later.
bool linkedOnOrAfter(uint32_t versionCode);
// The host's SDK version code (default: the current one).
void setLinkedSDKVersion(uint32_t versionCode);
uint32_t linkedSDKVersion();

}  // namespace base
