#pragma once
// Finds and loads the card content provider a person names. A person names
// providers through the labels of her content-extension values; only the
// maps label gives a bundle name ("Maps"), and only the first label that
// gives a name is tried. A plug-in is the bundle <name>.cardContentProvider
// in the one plug-in folder (KRCardContentPluginsDirectory, by default the
// platform's fixed system folder for them); a bundle name is a plain file
// name, never a path. The bundle's library is loaded through the base
// layer's loader (its "BundleExecutable", else the bundle's own name) and its
// "PrincipalClass" must be a registered class adopting KRCardContentProvider.
// What goes wrong is logged as an error; the card then shows without one.

#include "KRCardContentProvider.h"

#include "Base/Object.h"
#include "Base/ProcessSetting.h"

#include <optional>
#include <string>

// The plug-in folder (hosts and tests set it); unset: kKRCardContentPluginsDefaultDirectory.
struct KRCardContentPluginsDirectoryTag;
using KRCardContentPluginsDirectory = base::ProcessSetting<std::string, KRCardContentPluginsDirectoryTag>;
inline constexpr const char* kKRCardContentPluginsDefaultDirectory = "/opt/kinroll/platform/Library/KinrollPlugins";
inline constexpr const char* kKRCardContentPluginExtension = "cardContentProvider";

class KRCardContentPluginManager final : public base::Object {
public:
    static base::Ref<KRCardContentPluginManager> init();

    // The provider class the person's content-extension labels name, or none.
    KRCardContentProviderClass contentProviderClassForPerson(KRRecordRef person) const;
    // The bundle name of a label, or nothing.
    static std::optional<std::string> bundleNameForLabel(const std::string& label);
    // The principal class of the named plug-in, or none (logged).
    KRCardContentProviderClass contentProviderForBundleName(const std::optional<std::string>& name) const;
    const std::string& pluginsDirectory() const { return m_pluginsDirectory; }

private:
    KRCardContentPluginManager();
    std::string m_pluginsDirectory;
};
