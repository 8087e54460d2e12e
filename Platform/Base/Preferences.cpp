/*
 * Keeps each settings domain in memory as one shared Store and exchanges it with a property-list
 * file. domain() finds or makes the Store in a registry and wraps it in a handle. Getters load the
 * file on first use and then answer from memory; setters change the values in memory and also note
 * the change as pending. synchronize() and writeOutNow() lay the pending changes over a fresh read
 * of the file and replace it, all under the Store's own lock.
 */
#include "Base/Preferences.h"

#include "Base/Assert.h"
#include "Base/Bundle.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/Once.h"
#include "Base/PropertyList.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

struct Preferences::Store {
    std::string name;
    std::filesystem::path path;
    std::filesystem::path lockPath;
    // Guards `loaded`, `values` and `pending`. The methods below do not take it: the caller must
    // already hold it.
    mutable std::mutex lock;
    bool loaded = false;
    Dictionary values;
    // Changes not yet written: a key maps to its new value, or to nothing when removed.
    std::map<std::string, Value, std::less<>> pending;

    // Replaces `values` without laying `pending` over it, so it must run before the first change:
    // loaded later, the file would hide that change from readers.
    void loadIfNeeded() {
        if (loaded) return;
        values = readDisk();
        loaded = true;
    }

    Dictionary readDisk() const {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return {};
        std::string error;
        auto value = PropertyList::readFile(path, &error);
        if (value && value->isDictionary()) return *value->asDictionary();
        KR_LOG_WARNING(format("A preferences file could not be read and counts as empty: %@",
                              value ? std::string("it does not hold a dictionary") : error));
        return {};
    }

    // With {a: 1, b: 2} on disk, and b set to 3 and a removed in `pending`, the result is {b: 3}.
    Dictionary merged(Dictionary base) const {
        for (const auto& [key, value] : pending) {
            if (value.isNone()) base.remove(key);
            else base.set(key, value);
        }
        return base;
    }

    // Reads the file under the domain's lock, lays the pending changes over it
    // and, when there are any, writes the result back.
    bool exchange(bool readBack) {
        if (pending.empty() && !readBack) return true;
        // The folder is the user's own: made private.
        std::error_code ec;
        // Parents get the default mode; the last folder is made by mkdir so that it starts with
        // 0700. An existing folder keeps its mode, and a real failure shows when the lock file
        // cannot be opened.
        std::filesystem::create_directories(path.parent_path().parent_path(), ec);
        ::mkdir(path.parent_path().c_str(), 0700);
        // A file of its own carries the lock, because the domain's file is replaced by a rename: a
        // lock on the old file would not hold off a process that opens the new one.
        int lockFD = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFD < 0) {
            KR_LOG_WARNING(format("Preferences could not be locked: %@", std::strerror(errno)));
            // Without the lock nothing is written, but reading is still possible, as the file is
            // replaced whole.
            if (readBack) {
                values = merged(readDisk());
                loaded = true;
            }
            return false;
        }
        while (::flock(lockFD, LOCK_EX) != 0 && errno == EINTR) {}
        // Read only after the wait for the lock, so that keys another process wrote meanwhile are
        // kept.
        Dictionary result = merged(readDisk());
        bool ok = true;
        if (!pending.empty()) {
            std::string error;
            ok = [&] {
                auto text = PropertyList::serialize(Value(result), &error);
                return text && writeFileAtomically(path, *text, &error, 0600);
            }();
            // Cleared only once the file is in place; after a failure the next exchange tries the
            // same changes again.
            if (ok) pending.clear();
            else KR_LOG_WARNING(format("Preferences could not be written: %@", error));
        }
        ::flock(lockFD, LOCK_UN);
        ::close(lockFD);
        // Taken over even when the write failed: the result already holds the pending changes, so
        // readers go on seeing them.
        values = std::move(result);
        loaded = true;
        return ok;
    }
};

namespace {

// `lock` guards both fields below. Stores are shared pointers because a handle may outlive its
// entry here, as after setRoot().
struct Registry {
    std::mutex lock;
    std::filesystem::path overrideRoot;
    std::map<std::string, std::shared_ptr<Preferences::Store>, std::less<>> stores;
};

// Made on first use; each test starts with a fresh one (no root override, no stores read).
Registry& registry() {
    static OnceValue<std::unique_ptr<Registry>> r;
    return *r.get([] { return std::make_unique<Registry>(); });
}

std::filesystem::path userRoot() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative path is passed over, here and for HOME. XDG_CONFIG_HOME=/tmp/cfg gives
    // /tmp/cfg/kinroll.
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "kinroll";
    const char* home = std::getenv("HOME");
    std::string homeDir = home && home[0] == '/' ? home : "";
    if (homeDir.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) homeDir = pw->pw_dir;
    }
    if (homeDir.empty()) homeDir = "/";
    return std::filesystem::path(homeDir) / ".config" / "kinroll";
}

std::filesystem::path currentRoot(const Registry& r) { return r.overrideRoot.empty() ? userRoot() : r.overrideRoot; }

// Property-list values only, all the way down.
bool isStorable(const Value& v) {
    switch (v.type()) {
    case Value::Type::None:
    case Value::Type::Null:
    case Value::Type::Object: return false;
    case Value::Type::Array:
        for (const Value& e : *v.asArray())
            if (!isStorable(e)) return false;
        return true;
    case Value::Type::Dictionary:
        for (const auto& [k, e] : *v.asDictionary())
            if (!isStorable(e)) return false;
        return true;
    default: return true;
    }
}

}  // namespace

// The name becomes a file name under the root, so a slash is refused, and so is ".." anywhere:
// "a.b" passes, "a..b" does not.
bool Preferences::isValidDomainName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                  c == '_';
        if (!ok) return false;
    }
    return name.find("..") == std::string_view::npos;
}

RefPtr<Preferences> Preferences::domain(std::string_view name) {
    if (!isValidDomainName(name)) return nullptr;
    Registry& r = registry();
    // Lookup and insertion share one lock, so two threads asking for the same name get the same
    // Store. The file is read on the first access, not here.
    std::lock_guard g(r.lock);
    auto it = r.stores.find(name);
    if (it == r.stores.end()) {
        auto store = std::make_shared<Store>();
        store->name = std::string(name);
        std::filesystem::path root = currentRoot(r);
        store->path = root / (store->name + ".plist");
        store->lockPath = root / (store->name + ".lock");
        it = r.stores.emplace(store->name, std::move(store)).first;
    }
    return adoptRefPtr(new Preferences(it->second));
}

Ref<Preferences> Preferences::anyApplication() { return domain(kAnyApplicationDomain).releaseNonNull(); }
Ref<Preferences> Preferences::peoplePicker() { return domain(kPeoplePickerDomain).releaseNonNull(); }
Ref<Preferences> Preferences::carrier() { return domain(kCarrierDomain).releaseNonNull(); }

Ref<Preferences> Preferences::hostDefaults() {
    // An identifier that is not a valid domain name, such as an empty one, leads to the fixed name
    // below.
    if (RefPtr<Preferences> host = domain(Bundle::mainBundle()->bundleIdentifier())) return host.releaseNonNull();
    return domain("HostApplication").releaseNonNull();
}

std::filesystem::path Preferences::root() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    return currentRoot(r);
}

void Preferences::setRoot(std::filesystem::path root) {
    Registry& r = registry();
    // Declared before the guard, so the old stores are let go after the lock is released. A handle
    // taken earlier keeps its Store and the old path; only later calls of domain() use the new
    // root.
    std::map<std::string, std::shared_ptr<Store>, std::less<>> dropped;
    std::lock_guard g(r.lock);
    r.overrideRoot = std::move(root);
    dropped.swap(r.stores);
}

Preferences::Preferences(std::shared_ptr<Store> store) : m_store(std::move(store)) {}
Preferences::~Preferences() = default;

// Name and path are set before the Store enters the registry and not changed afterwards, so no
// lock is needed.
const std::string& Preferences::name() const { return m_store->name; }
std::filesystem::path Preferences::filePath() const { return m_store->path; }

Value Preferences::valueForKey(std::string_view key) const {
    std::lock_guard g(m_store->lock);
    m_store->loadIfNeeded();
    return m_store->values.get(key);
}

bool Preferences::boolForKey(std::string_view key) const {
    Value v = valueForKey(key);
    return v.isBoolean() && *v.asBoolean();
}

std::optional<int64_t> Preferences::integerForKey(std::string_view key) const {
    Value v = valueForKey(key);
    // A real is not converted: 2.0 stored as a real answers nothing here.
    return v.isInteger() ? v.asInteger() : std::nullopt;
}

std::optional<double> Preferences::doubleForKey(std::string_view key) const {
    Value v = valueForKey(key);
    return v.isReal() || v.isInteger() ? v.asReal() : std::nullopt;
}

std::optional<std::string> Preferences::stringForKey(std::string_view key) const {
    Value v = valueForKey(key);
    if (const std::string* s = v.asString()) return *s;
    return std::nullopt;
}

std::optional<Dictionary> Preferences::dictionaryForKey(std::string_view key) const {
    Value v = valueForKey(key);
    if (const Dictionary* d = v.asDictionary()) return *d;
    return std::nullopt;
}

std::optional<Array> Preferences::arrayForKey(std::string_view key) const {
    Value v = valueForKey(key);
    if (const Array* a = v.asArray()) return *a;
    return std::nullopt;
}

Dictionary Preferences::dictionaryRepresentation() const {
    std::lock_guard g(m_store->lock);
    m_store->loadIfNeeded();
    return m_store->values;
}

bool Preferences::setValue(std::string_view key, Value value) {
    if (value.isAbsent()) {
        removeValue(key);
        return true;
    }
    KR_ASSERT(isStorable(value), "Preferences take only property-list values");
    std::string error;
    // A trial run on this one pair applies the writer's own rules to key and value. Without it,
    // one unwritable value would make later writes of the whole domain fail.
    if (!PropertyList::serialize(Value(Dictionary{{std::string(key), value}}), &error)) {
        KR_LOG_WARNING(format("A preference was not stored: %@", error));
        return false;
    }
    std::lock_guard g(m_store->lock);
    m_store->loadIfNeeded();
    // Copied here and moved on the next line; the other order would store a moved-from value.
    m_store->values.set(std::string(key), value);
    m_store->pending.insert_or_assign(std::string(key), std::move(value));
    return true;
}

void Preferences::removeValue(std::string_view key) {
    std::lock_guard g(m_store->lock);
    m_store->loadIfNeeded();
    m_store->values.remove(key);
    // Noted even when the key is not in memory, because another process may have written it to the
    // file since.
    m_store->pending.insert_or_assign(std::string(key), Value());
}

bool Preferences::synchronize() {
    std::lock_guard g(m_store->lock);
    return m_store->exchange(true);
}

bool Preferences::writeOutNow() {
    std::lock_guard g(m_store->lock);
    // Leaves the disk alone when nothing is pending. Otherwise it too takes over what other
    // processes wrote, as the merged result becomes `values`.
    return m_store->exchange(false);
}

}  // namespace base
