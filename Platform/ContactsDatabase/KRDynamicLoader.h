#pragma once
// The contacts library's loader of the optional platform libraries and
// bundles: telephony, the assistant's services and its contacts plug-in, the
// mail and message composers, the photo library. Each is loaded once from its
// fixed system path (the constants below; paths never come from input) and
// then stays loaded with its bundle kept. It is the platform's one loader
// (Base/DynamicLoader.h), so a library loaded by a service counts as loaded
// here too, and tests make a load fail through base::DynamicLoader::setLoadable.

#include "Base/DynamicLoader.h"

#include <string>
#include <string_view>

inline constexpr std::string_view kKRTelephonyLibraryPath = base::framework::kTelephony;
inline constexpr std::string_view kKRAssistantServicesLibraryPath = base::framework::kAssistantServices;
inline constexpr std::string_view kKRAssistantContactsPluginPath = base::framework::kAssistantContactsPlugin;
inline constexpr std::string_view kKRMailComposerLibraryPath = base::framework::kMailComposer;
inline constexpr std::string_view kKRMessageComposerLibraryPath = base::framework::kMessagesUI;
inline constexpr std::string_view kKRPhotoLibraryPath = base::framework::kPhotoLibrary;

class KRDynamicLoader {
public:
    KRDynamicLoader() = delete;

    // Loads the library at `path`, or answers that it already is. When it is
    // loaded, `bundle` (if given) gets its bundle, the same on every call;
    // otherwise `bundle` is cleared and `error` (if given) gets the loader's text.
    static bool loadLibraryAtPath(std::string_view path, base::RefPtr<base::Bundle>* bundle = nullptr,
                                  std::string* error = nullptr);
    static bool isLibraryLoadedAtPath(std::string_view path);
    // The bundle of a loaded library; nothing when it is not loaded (this
    // never loads it).
    static base::RefPtr<base::Bundle> bundleForLibraryAtPath(std::string_view path);
};
