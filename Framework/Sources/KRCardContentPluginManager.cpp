/*
 * Finds the plug-in that supplies extra card content for a person and returns its provider class.
 * A person's stored labels are mapped to a bundle name, the bundle is opened in the plug-in
 * folder, its executable is loaded, and its principal class is checked against the provider
 * protocol. Each failure ends in an empty class, so callers have one result to test; failures to
 * open, load or validate the bundle are also logged.
 */
#include "KRCardContentPluginManager.h"

#include "Base/Bundle.h"
#include "Base/DynamicLoader.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"

#include <filesystem>

namespace {
// A bundle name names a file in the plug-in folder: no separators, no dots alone.
bool isPlainFileName(const std::string& name) {
    // Separators would let a name lead out of the folder, and a zero character would cut the path
    // short in system calls. "Maps" passes; "../Maps" and "a/b" do not.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// A value of another kind reads as an empty string, which the callers treat like a missing entry.
std::string stringOf(const base::Value& value) {
    const std::string* s = value.asString();
    return s ? *s : std::string();
}
}  // namespace

base::Ref<KRCardContentPluginManager> KRCardContentPluginManager::init() {
    return base::adoptRef(new KRCardContentPluginManager);
}

// The folder is read once, here; changing the setting later affects just managers made afterwards.
KRCardContentPluginManager::KRCardContentPluginManager()
    : m_pluginsDirectory(KRCardContentPluginsDirectory::get().value_or(kKRCardContentPluginsDefaultDirectory)) {}

// Maps a stored label to a bundle name. To support another provider, add its label here, as
// unknown labels are skipped.
std::optional<std::string> KRCardContentPluginManager::bundleNameForLabel(const std::string& label) {
    if (label == kKRPersonMapsCardContentProviderLabel) return std::string("Maps");
    return std::nullopt;
}

KRCardContentProviderClass KRCardContentPluginManager::contentProviderClassForPerson(KRRecordRef person) const {
    if (!person) return {};
    base::Value stored = KRRecordCopyValue(person, kKRPersonContentExtensionsProperty);
    base::RefPtr<KRMultiValue> values = stored.asObjectOf<KRMultiValue>();
    if (!values) return {};
    KRIndex count = KRMultiValueGetCount(values.get());
    for (KRIndex i = 0; i < count; ++i) {
        std::optional<std::string> label = KRMultiValueCopyLabelAtIndex(values.get(), i);
        if (!label) continue;
        // The first label with a known bundle decides. If that plug-in fails to load, the result
        // is empty and later entries are not tried.
        if (std::optional<std::string> name = bundleNameForLabel(*label)) return contentProviderForBundleName(name);
    }
    return {};
}

KRCardContentProviderClass KRCardContentPluginManager::contentProviderForBundleName(
    const std::optional<std::string>& name) const {
    if (!name || !isPlainFileName(*name)) return {};
    std::filesystem::path path =
        std::filesystem::path(m_pluginsDirectory) / (*name + "." + kKRCardContentPluginExtension);
    base::RefPtr<base::Bundle> bundle = base::Bundle::bundleWithPath(path);
    if (!bundle) {
        KR_LOG_ERROR(base::format("Unable to load content plugin at path %@", path.string()));
        return {};
    }
    base::Dictionary info = bundle->infoDictionary();
    std::string executable = stringOf(info.get("BundleExecutable"));
    // The bundle's own information is held to the same naming rule. A missing or unsuitable
    // executable name falls back to the bundle name, so a bundle "Maps" is expected to contain a
    // file "Maps".
    if (!isPlainFileName(executable)) executable = *name;
    base::LoadResult loaded = base::DynamicLoader::shared().load((path / executable).string());
    if (!loaded) {
        KR_LOG_ERROR(base::format("Unable to load content plugin bundle %@: %@", path.string(), loaded.error));
        return {};
    }
    std::string principal = stringOf(info.get("PrincipalClass"));
    // The class must be named and follow the provider protocol before it is handed out. A plug-in
    // that fails here has already been loaded, and this method does not unload it.
    if (principal.empty() || !KRCardContentProviderClass::conformsToProtocol(principal)) {
        KR_LOG_ERROR(base::format("Invalid principal class for plugin %@", path.string()));
        return {};
    }
    return KRCardContentProviderClass(principal);
}
