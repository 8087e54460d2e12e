#pragma once
// The dynamic loader of the optional platform libraries. A library is loaded
// on first use, from one of the fixed paths below (never from input), and once
// loaded it stays loaded, with its bundle kept. Here the libraries are
// stand-ins built into the process: loading one is bookkeeping, and a test can
// make any of them unloadable to exercise the paths where a library is
// missing. The loader and its test settings are reset before every test.
//
// Every layer loads through this one loader: the services' slots, and the
// contacts database library's KRDynamicLoader.

#include "Base/Bundle.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace base {

namespace framework {
inline constexpr std::string_view kIdentity = "/opt/kinroll/platform/Idora.bundle/Idora";
inline constexpr std::string_view kVideoCall = "/opt/kinroll/platform/Glimcall.bundle/Glimcall";
inline constexpr std::string_view kSocialComposer = "/opt/kinroll/platform/Social.bundle/Social";
inline constexpr std::string_view kToneLibrary = "/opt/kinroll/platform/ToneLibrary.bundle/ToneLibrary";
inline constexpr std::string_view kUniformTypes = "/opt/kinroll/platform/UniformTypes.bundle/UniformTypes";
inline constexpr std::string_view kAccountsUI = "/opt/kinroll/platform/AccountsUI.bundle/AccountsUI";
inline constexpr std::string_view kTelephony = "/opt/kinroll/platform/Telephony.bundle/Telephony";
inline constexpr std::string_view kTelephonyUtilities =
    "/opt/kinroll/platform/TelephonyUtilities.bundle/TelephonyUtilities";
inline constexpr std::string_view kMailComposer = "/opt/kinroll/platform/MailComposer.bundle/MailComposer";
inline constexpr std::string_view kMessagesUI = "/opt/kinroll/platform/MessagesUI.bundle/MessagesUI";
inline constexpr std::string_view kPhotoLibrary =
    "/opt/kinroll/platform/PhotoLibraryServices.bundle/PhotoLibraryServices";
inline constexpr std::string_view kAssistantServices = "/opt/kinroll/platform/AuviServices.bundle/AuviServices";
inline constexpr std::string_view kAssistantContactsPlugin = "/opt/kinroll/platform/Auvi/Contacts.plugin/Contacts";

// Every path the loader knows, in the order above.
const std::vector<std::string_view>& all();
}  // namespace framework

struct LoadResult {
    bool loaded = false;
    std::string error;      // the loader's text when not loaded
    RefPtr<Bundle> bundle;  // the library's bundle when loaded: the same one on every load
    explicit operator bool() const { return loaded; }
};

class DynamicLoader {
public:
    static DynamicLoader& shared();

    // Loads the library at `path` (or answers that it already is).
    LoadResult load(std::string_view path);
    bool isLoaded(std::string_view path) const;
    // The bundle of the library at `path` once it is loaded; nothing before.
    RefPtr<Bundle> bundle(std::string_view path) const;

    // Tests: a library not yet loaded can be made unloadable, with the text
    // the loader reports. A loaded library stays loaded.
    void setLoadable(std::string_view path, bool loadable, std::string error = "image not found");
    // Every load asked for while a test records (base::TestRecording), in
    // order, including the ones answered from the cache.
    std::vector<std::string> loadRequests() const;
    // How many times the library was actually loaded (0 or 1).
    int loadCount(std::string_view path) const;

private:
    DynamicLoader();
    struct Entry {
        bool loadable = true;
        int loads = 0;
        std::string error;
        RefPtr<Bundle> bundle;  // set when loaded
    };
    mutable std::mutex m_lock;
    std::map<std::string, Entry, std::less<>> m_entries;
    std::vector<std::string> m_requests;
};

}  // namespace base
