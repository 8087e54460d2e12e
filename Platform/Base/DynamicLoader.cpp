/*
 * Answers requests to load a library from a table of paths. Each entry says whether its library
 * can be loaded and with which error it fails, and holds the bundle once it is loaded; that bundle
 * is what marks the entry as loaded. The constructor fills the table from the framework list, and
 * setLoadable() changes or extends it. One mutex guards the table and the recorded requests.
 */
#include "Base/DynamicLoader.h"

#include "Base/Once.h"
#include "Base/TestRecording.h"

#include <filesystem>
#include <memory>

namespace base {

const std::vector<std::string_view>& framework::all() {
    static const std::vector<std::string_view> paths{
        kIdentity,     kVideoCall,         kSocialComposer,          kToneLibrary,  kUniformTypes,
        kAccountsUI,   kTelephony,         kTelephonyUtilities,      kMailComposer, kMessagesUI,
        kPhotoLibrary, kAssistantServices, kAssistantContactsPlugin,
    };
    return paths;
}

namespace {
// Made on first use; each test starts with a fresh one, every library unloaded.
OnceValue<std::unique_ptr<DynamicLoader>>& sharedLoader() {
    static OnceValue<std::unique_ptr<DynamicLoader>> loader;
    return loader;
}
}  // namespace

DynamicLoader::DynamicLoader() {
    for (std::string_view path : framework::all()) m_entries.emplace(std::string(path), Entry{});
    // The assistant's services and its contacts plug-in are not installed unless a test says so.
    for (std::string_view path : {framework::kAssistantServices, framework::kAssistantContactsPlugin}) {
        // Used without a check for end(): both paths must stay in framework::all(), which filled
        // the table just above.
        auto& entry = m_entries.find(path)->second;
        entry.loadable = false;
        entry.error = "image not found";
    }
}

DynamicLoader& DynamicLoader::shared() {
    return *sharedLoader().get([] { return std::unique_ptr<DynamicLoader>(new DynamicLoader); });
}

LoadResult DynamicLoader::load(std::string_view path) {
    std::lock_guard g(m_lock);
    // Recorded before the lookup, so failed and repeated requests appear too.
    if (isRecordingForTests()) m_requests.emplace_back(path);
    auto it = m_entries.find(path);
    if (it == m_entries.end()) return {false, "no such file", nullptr};
    Entry& entry = it->second;
    // Tested before `loadable`, so a library already loaded stays available after
    // setLoadable(path, false).
    if (entry.bundle) return {true, {}, entry.bundle};
    if (!entry.loadable) return {false, entry.error, nullptr};
    // The library's bundle is the folder that holds it.
    entry.bundle = Bundle::loadedLibraryBundle(std::filesystem::path(path).parent_path());
    // Counts actual loads, not requests: once the bundle is held, further calls return above and
    // the count stays at 1.
    ++entry.loads;
    return {true, {}, entry.bundle};
}

bool DynamicLoader::isLoaded(std::string_view path) const {
    std::lock_guard g(m_lock);
    auto it = m_entries.find(path);
    return it != m_entries.end() && it->second.bundle;
}

RefPtr<Bundle> DynamicLoader::bundle(std::string_view path) const {
    std::lock_guard g(m_lock);
    auto it = m_entries.find(path);
    // Null both for an unknown path and for a known library not loaded yet.
    return it == m_entries.end() ? nullptr : it->second.bundle;
}

void DynamicLoader::setLoadable(std::string_view path, bool loadable, std::string error) {
    std::lock_guard g(m_lock);
    auto it = m_entries.find(path);
    // An unknown path gets an entry, so load() no longer answers "no such file" for it.
    if (it == m_entries.end()) it = m_entries.emplace(std::string(path), Entry{}).first;
    it->second.loadable = loadable;
    it->second.error = loadable ? std::string() : std::move(error);
}

std::vector<std::string> DynamicLoader::loadRequests() const {
    std::lock_guard g(m_lock);
    return m_requests;
}

int DynamicLoader::loadCount(std::string_view path) const {
    std::lock_guard g(m_lock);
    auto it = m_entries.find(path);
    return it == m_entries.end() ? 0 : it->second.loads;
}

}  // namespace base
