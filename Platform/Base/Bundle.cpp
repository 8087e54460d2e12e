#include "Base/Bundle.h"

#include "Base/Format.h"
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

struct Bundle::Contents {
    std::string identifier;
    std::filesystem::path path;
    bool isMain = false;
    Dictionary mainInfo;

    std::mutex lock;
    std::optional<Dictionary> info;
    std::map<std::string, Dictionary, std::less<>> tables;  // by "language/table"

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
        if (!exists) return none;
        Dictionary entries;
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (auto parsed = parseStringTable(text.str(), &error)) entries = std::move(*parsed);
        else KR_LOG_WARNING(format("The string table %@ (%@) could not be read: %@", name, language, error));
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

std::filesystem::path defaultPath(const char* environment, const char* inSourceTree) {
    if (const char* value = std::getenv(environment); value && *value) return value;
#ifdef KR_SOURCE_ROOT
    return std::filesystem::path(KR_SOURCE_ROOT) / inSourceTree;
#else
    return std::filesystem::current_path() / inSourceTree;
#endif
}

// A file or table name that stays inside the bundle's folder.
bool isSafeName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::shared_ptr<Bundle::Contents> contentsAt(Registry& r, const std::filesystem::path& path, std::string identifier) {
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
    auto path = r.frameworkOverride.empty() ? defaultPath("KR_RESOURCE_ROOT", "Framework/Resources") : r.frameworkOverride;
    return adoptRef(new Bundle(contentsAt(r, path, std::string(kFrameworkBundleIdentifier))));
}

Ref<Bundle> Bundle::databaseBundle() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    auto path = r.databaseOverride.empty()
                    ? defaultPath("KR_DATABASE_RESOURCE_ROOT", "Platform/ContactsDatabase/Resources")
                    : r.databaseOverride;
    return adoptRef(new Bundle(contentsAt(r, path, std::string(kDatabaseBundleIdentifier))));
}

Ref<Bundle> Bundle::mainBundle() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    if (!r.mainContents) {
        auto contents = std::make_shared<Contents>();
        contents->isMain = true;
        if (r.main) {
            contents->path = r.main->path;
            contents->identifier = r.main->identifier;
            contents->mainInfo = r.main->info;
        } else {
            std::error_code ec;
            contents->path = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
        }
        r.mainContents = std::move(contents);
    }
    return adoptRef(new Bundle(r.mainContents));
}

RefPtr<Bundle> Bundle::bundleWithIdentifier(std::string_view identifier) {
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
        for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9' && n < INT64_MAX / 10 - 9; ++i)
            n = n * 10 + ((*text)[i] - '0');
        return n;
    }
    return 0;
}

std::optional<std::filesystem::path> Bundle::pathForResource_ofType(std::string_view name, std::string_view type) const {
    if (!isSafeName(name) || (!type.empty() && !isSafeName(type))) return std::nullopt;
    std::string file = std::string(name);
    if (!type.empty()) file += "." + std::string(type);
    std::error_code ec;
    if (auto p = m_contents->path / file; std::filesystem::is_regular_file(p, ec)) return p;
    for (const std::string& language : searchOrder()) {
        if (!isSafeName(language)) continue;
        if (auto p = m_contents->path / (language + ".lproj") / file; std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::string Bundle::localizedStringForKey_value_table(std::string_view key, std::string_view value,
                                                      std::string_view table) const {
    if (table.empty()) table = "Localizable";
    if (!isSafeName(table)) return std::string(value);
    std::vector<std::string> order = searchOrder();
    std::lock_guard g(m_contents->lock);
    for (const std::string& language : order) {
        if (!isSafeName(language)) continue;
        bool exists = false;
        const Dictionary& entries = m_contents->table(language, table, exists);
        if (!exists) continue;
        if (const std::string* text = entries.get(key).asString()) return *text;
        break;
    }
    return std::string(value);
}

bool Bundle::isEqual(const Object* other) const {
    auto* b = dynamic_cast<const Bundle*>(other);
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
        if (r.preferred) return *r.preferred;
    }
    return Locale::preferredLanguages();
}

// ---- String tables ----

namespace {

class TableParser {
public:
    explicit TableParser(std::string_view text) : m_text(text) {
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;
    }

    std::optional<Dictionary> parse(std::string* error) {
        Dictionary entries;
        for (;;) {
            if (!skipBlanks()) return fail(error);
            if (m_pos >= m_text.size()) return entries;
            auto key = quoted();
            if (!key) return fail(error);
            if (!expect('=')) return fail(error);
            auto value = quoted();
            if (!value) return fail(error);
            if (!expect(';')) return fail(error);
            if (entries.contains(*key)) {
                m_error = "a key is repeated";
                return fail(error);
            }
            entries.set(std::move(*key), std::move(*value));
        }
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    std::string m_error;

    int line() const { return 1 + int(std::count(m_text.begin(), m_text.begin() + long(std::min(m_pos, m_text.size())), '\n')); }

    std::optional<Dictionary> fail(std::string* error) {
        if (error) *error = format("line %d: %@", line(), m_error);
        return std::nullopt;
    }

    // Skips blanks and comments; false on an unterminated comment.
    bool skipBlanks() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') { ++m_pos; continue; }
            if (m_text.substr(m_pos, 2) == "/*") {
                size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string_view::npos) { m_error = "a comment is not closed"; return false; }
                m_pos = end + 2;
                continue;
            }
            if (m_text.substr(m_pos, 2) == "//") {
                size_t end = m_text.find('\n', m_pos);
                m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
                continue;
            }
            break;
        }
        return true;
    }

    bool expect(char c) {
        if (!skipBlanks()) return false;
        if (m_pos < m_text.size() && m_text[m_pos] == c) { ++m_pos; return true; }
        m_error = format("expected '%@'", std::string(1, c));
        return false;
    }

    static void appendUTF8(std::string& out, uint32_t cp) {
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
        else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
        }
    }

    std::optional<uint32_t> hex4() {
        if (m_pos + 4 > m_text.size()) return std::nullopt;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_pos++];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + uint32_t(d);
        }
        return v;
    }

    std::optional<std::string> quoted() {
        if (!skipBlanks()) return std::nullopt;
        if (m_pos >= m_text.size() || m_text[m_pos] != '"') {
            m_error = "expected a quoted string";
            return std::nullopt;
        }
        ++m_pos;
        std::string out;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos++];
            if (c == '"') return out;
            if (c != '\\') { out += c; continue; }
            if (m_pos >= m_text.size()) break;
            char e = m_text[m_pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'u': case 'U': {
                auto unit = hex4();
                if (!unit) { m_error = "a \\u escape needs four hex digits"; return std::nullopt; }
                uint32_t cp = *unit;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    std::optional<uint32_t> low;
                    if (m_text.substr(m_pos, 2) == "\\u" || m_text.substr(m_pos, 2) == "\\U") { m_pos += 2; low = hex4(); }
                    if (!low || *low < 0xDC00 || *low > 0xDFFF) { m_error = "a lone surrogate in a \\u escape"; return std::nullopt; }
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    m_error = "a lone surrogate in a \\u escape";
                    return std::nullopt;
                }
                appendUTF8(out, cp);
                break;
            }
            default:
                m_error = "an unknown escape";
                return std::nullopt;
            }
        }
        m_error = "a string is not closed";
        return std::nullopt;
    }
};

}  // namespace

std::optional<Dictionary> parseStringTable(std::string_view text, std::string* error) {
    return TableParser(text).parse(error);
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
