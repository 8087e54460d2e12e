/*
 * Finds resource folders and reads files, information dictionaries and string tables from them. A
 * Bundle is only a handle on shared Contents; the registry keeps one Contents per normalised path,
 * and one for the main bundle, so handles share what has been read. The registry's lock guards the
 * settings and the map, while the lock in each Contents guards what is read lazily. Working out
 * the language order takes the registry's lock, so it must be done without that lock held.
 */
#include "Base/Bundle.h"

#include "Base/Format.h"
#include "Base/InstallLocations.h"
#include "Base/Locale.h"
#include "Base/Log.h"
#include "Base/Once.h"
#include "Base/PropertyList.h"

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>

namespace base {

// The identifier, path, isMain and mainInfo are filled in before the Contents is shared and do not
// change afterwards, so they are read without the lock. The lock guards info and tables.
struct Bundle::Contents {
    std::string identifier;
    std::filesystem::path path;
    bool isMain = false;
    Dictionary mainInfo;

    std::mutex lock;
    std::optional<Dictionary> info;
    std::map<std::string, Dictionary, std::less<>> tables;  // by "language/table"

    // The caller must hold the lock. For language "de" and name "Localizable" the cache key is
    // "de/Localizable" and the file is de.lproj/Localizable.strings. The answered reference stays
    // good after later insertions, because a std::map does not move its elements.
    const Dictionary& table(const std::string& language, std::string_view name, bool& exists) {
        std::string cacheKey = language + "/" + std::string(name);
        if (auto it = tables.find(cacheKey); it != tables.end()) {
            exists = true;
            return it->second;
        }
        std::filesystem::path file = path / (language + ".lproj") / (std::string(name) + ".strings");
        std::error_code ec;
        exists = std::filesystem::is_regular_file(file, ec);
        static const Dictionary none;
        // A missing table is not cached, so the disk is asked again at each lookup.
        if (!exists) return none;
        Dictionary entries;
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (auto parsed = parseStringTable(text.str(), &error)) entries = std::move(*parsed);
        else KR_LOG_WARNING(format("The string table %@ (%@) could not be read: %@", name, language, error));
        // A table that failed to parse is stored as empty, which is why the warning comes once. It
        // still counts as existing, so a lookup stops at it and does not go on to the next
        // language.
        return tables.emplace(std::move(cacheKey), std::move(entries)).first->second;
    }
};

namespace {

struct MainSettings {
    std::filesystem::path path;
    std::string identifier;
    Dictionary info;
};

struct Registry {
    std::mutex lock;
    std::filesystem::path frameworkOverride;
    std::filesystem::path databaseOverride;
    std::optional<MainSettings> main;
    std::optional<std::vector<std::string>> preferred;  // unset: the user's preferred languages
    uint32_t sdkVersion = kCurrentSDKVersionCode;
    std::map<std::string, std::shared_ptr<Bundle::Contents>, std::less<>> byPath;
    std::shared_ptr<Bundle::Contents> mainContents;
};

// Made on first use; each test starts with a fresh one (no overrides, no bundles read).
Registry& registry() {
    static OnceValue<std::unique_ptr<Registry>> r;
    return *r.get([] { return std::make_unique<Registry>(); });
}

// The folder the environment names, else the library's own (the source tree's
// in a build, the prefix's in an installed copy).
std::filesystem::path defaultPath(const char* environment, std::filesystem::path (*location)()) {
    // A variable that is set but empty counts as unset.
    if (const char* value = std::getenv(environment); value && *value) return value;
    return location();
}

// A file or table name that stays inside the bundle's folder.
bool isSafeName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::shared_ptr<Bundle::Contents> contentsAt(Registry& r, const std::filesystem::path& path, std::string identifier) {
    // The path is normalised as text only: "a/./b" and "a/x/../b" both become "a/b". The disk is
    // not asked, so a folder that does not exist can have Contents too. The caller holds the
    // registry's lock.
    std::string key = path.lexically_normal().string();
    auto it = r.byPath.find(key);
    if (it == r.byPath.end()) {
        auto contents = std::make_shared<Bundle::Contents>();
        contents->path = path.lexically_normal();
        contents->identifier = std::move(identifier);
        it = r.byPath.emplace(std::move(key), std::move(contents)).first;
    }
    return it->second;
}

// Each preferred language as given, then its bare language code ("de_DE",
// then "de"), then "en".
std::vector<std::string> searchOrder() {
    // Duplicates are dropped and the first place is kept: "de_DE" and "en_US" give de_DE, de,
    // en_US, en, and the final "en" adds nothing.
    std::vector<std::string> order;
    auto add = [&](const std::string& language) {
        if (!language.empty() && std::find(order.begin(), order.end(), language) == order.end())
            order.push_back(language);
    };
    for (const std::string& language : Bundle::preferredLocalizations()) {
        add(language);
        add(Locale::languageCode(language));
    }
    add("en");
    return order;
}

}  // namespace

Bundle::Bundle(std::shared_ptr<Contents> contents) : m_contents(std::move(contents)) {}
Bundle::~Bundle() = default;

Ref<Bundle> Bundle::frameworkBundle() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    // The override wins over the environment, and the environment over the install location. The
    // choice is made at each call, so a new override shows in the next handle while older handles
    // keep their Contents.
    auto path = r.frameworkOverride.empty() ? defaultPath("KR_RESOURCE_ROOT", &InstallLocations::frameworkResources)
                                            : r.frameworkOverride;
    return adoptRef(new Bundle(contentsAt(r, path, std::string(kFrameworkBundleIdentifier))));
}

Ref<Bundle> Bundle::databaseBundle() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    auto path = r.databaseOverride.empty()
                    ? defaultPath("KR_DATABASE_RESOURCE_ROOT", &InstallLocations::databaseResources)
                    : r.databaseOverride;
    return adoptRef(new Bundle(contentsAt(r, path, std::string(kDatabaseBundleIdentifier))));
}

Ref<Bundle> Bundle::mainBundle() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    // The main bundle has its own slot instead of an entry by path, so a bundleWithPath handle on
    // the same folder does not share its Contents and is not equal to it.
    if (!r.mainContents) {
        auto contents = std::make_shared<Contents>();
        contents->isMain = true;
        if (r.main) {
            contents->path = r.main->path;
            contents->identifier = r.main->identifier;
            contents->mainInfo = r.main->info;
        } else {
            std::error_code ec;
            // Without settings from the host, the main bundle is the folder of the running
            // executable, with no identifier and an empty information dictionary. If the link
            // cannot be read, the path is empty.
            contents->path = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
        }
        r.mainContents = std::move(contents);
    }
    return adoptRef(new Bundle(r.mainContents));
}

RefPtr<Bundle> Bundle::bundleWithIdentifier(std::string_view identifier) {
    // A main bundle that was given no identifier has an empty one, which an empty argument would
    // otherwise match.
    if (identifier.empty()) return nullptr;
    if (identifier == kFrameworkBundleIdentifier) return frameworkBundle();
    if (identifier == kDatabaseBundleIdentifier) return databaseBundle();
    Ref<Bundle> main = mainBundle();
    if (main->bundleIdentifier() == identifier) return main;
    return nullptr;
}

RefPtr<Bundle> Bundle::bundleWithPath(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return nullptr;
    Registry& r = registry();
    std::lock_guard g(r.lock);
    return adoptRefPtr(new Bundle(contentsAt(r, path, {})));
}

Ref<Bundle> Bundle::loadedLibraryBundle(const std::filesystem::path& folder) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    return adoptRef(new Bundle(contentsAt(r, folder, {})));
}

const std::string& Bundle::bundleIdentifier() const { return m_contents->identifier; }
const std::filesystem::path& Bundle::bundlePath() const { return m_contents->path; }

Dictionary Bundle::infoDictionary() const {
    if (m_contents->isMain) return m_contents->mainInfo;
    std::lock_guard g(m_contents->lock);
    if (!m_contents->info) {
        // The empty dictionary is put in place before the file is looked at, so a missing or
        // unreadable Info.plist is tried, and logged, only once.
        m_contents->info.emplace();
        std::filesystem::path file = m_contents->path / "Info.plist";
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            std::string error;
            auto value = PropertyList::readFile(file, &error);
            if (value && value->isDictionary()) *m_contents->info = *value->asDictionary();
            else KR_LOG_WARNING(format("A bundle's Info.plist could not be read: %@", error));
        }
    }
    return *m_contents->info;
}

int64_t Bundle::numericBundleVersion() const {
    Value version = infoDictionary().get(kBundleVersionKey);
    if (version.isInteger()) return *version.asInteger();
    if (const std::string* text = version.asString()) {
        int64_t n = 0;
        size_t i = 0;
        // The bound on n is tested before each digit, so that n * 10 + 9 cannot overflow; a longer
        // number stops at the digits read so far. "12.3" gives 12 and "v2" gives 0.
        for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9' && n < INT64_MAX / 10 - 9; ++i)
            n = n * 10 + ((*text)[i] - '0');
        return n;
    }
    return 0;
}

std::optional<std::filesystem::path> Bundle::pathForResource_ofType(std::string_view name, std::string_view type) const {
    // Names with a separator are refused, since they are joined to the bundle's path and could
    // lead out of its folder. An empty type is allowed and adds no dot.
    if (!isSafeName(name) || (!type.empty() && !isSafeName(type))) return std::nullopt;
    std::string file = std::string(name);
    if (!type.empty()) file += "." + std::string(type);
    std::error_code ec;
    // A file directly in the folder wins over localised copies. The error code keeps
    // is_regular_file from throwing; a failure counts as no such file.
    if (auto p = m_contents->path / file; std::filesystem::is_regular_file(p, ec)) return p;
    for (const std::string& language : searchOrder()) {
        // A language becomes part of a folder name, so it has to pass the same check as the file
        // name.
        if (!isSafeName(language)) continue;
        if (auto p = m_contents->path / (language + ".lproj") / file; std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::string Bundle::localizedStringForKey_value_table(std::string_view key, std::string_view value,
                                                      std::string_view table) const {
    if (table.empty()) table = "Localizable";
    if (!isSafeName(table)) return std::string(value);
    // The order is worked out before the lock on the Contents is taken, so this lock and the
    // registry's are never held together here.
    std::vector<std::string> order = searchOrder();
    std::lock_guard g(m_contents->lock);
    for (const std::string& language : order) {
        if (!isSafeName(language)) continue;
        bool exists = false;
        const Dictionary& entries = m_contents->table(language, table, exists);
        if (!exists) continue;
        if (const std::string* text = entries.get(key).asString()) return *text;
        // The first language that has the table decides. If the German table lacks a key that the
        // English one has, the caller still gets `value`.
        break;
    }
    return std::string(value);
}

bool Bundle::isEqual(const Object* other) const {
    auto* b = dynamic_cast<const Bundle*>(other);
    // Two handles are equal when they share one Contents, whatever their identifiers say; hash
    // uses the same pointer, so equal handles hash alike.
    return b && b->m_contents == m_contents;
}

size_t Bundle::hash() const { return std::hash<const void*>()(m_contents.get()); }

void Bundle::setFrameworkBundlePath(std::filesystem::path path) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.frameworkOverride = std::move(path);
}

void Bundle::setDatabaseBundlePath(std::filesystem::path path) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.databaseOverride = std::move(path);
}

void Bundle::setMainBundle(std::filesystem::path path, std::string identifier, Dictionary info) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.main = MainSettings{std::move(path), std::move(identifier), std::move(info)};
    // Drops the Contents built from the former settings, so the next mainBundle call builds new
    // ones. Handles already given out keep the old.
    r.mainContents.reset();
}

void Bundle::setPreferredLocalizations(std::vector<std::string> languages) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.preferred = std::move(languages);
}

std::vector<std::string> Bundle::preferredLocalizations() {
    {
        Registry& r = registry();
        std::lock_guard g(r.lock);
        // An empty list that was set is not the same as unset: it is answered as it is, and the
        // search then tries "en" alone.
        if (r.preferred) return *r.preferred;
    }
    return Locale::preferredLanguages();
}

// ---- SDK version ----

bool linkedOnOrAfter(uint32_t versionCode) { return linkedSDKVersion() >= versionCode; }

void setLinkedSDKVersion(uint32_t versionCode) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.sdkVersion = versionCode;
}

uint32_t linkedSDKVersion() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    return r.sdkVersion;
}

}  // namespace base
