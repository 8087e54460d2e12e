#pragma once
// Where the library's own files are: its resource folders and its helper
// programs. The answers are fixed when a program is linked: linked against
// the libraries of a build, they are the source tree's resource folders and
// the build's program folder; linked against an installed copy, they are the
// folders under the prefix it was installed for (<prefix>/share/kinrollui,
// <prefix>/libexec/kinrollui). The base layer's bundles start from them.

#include <filesystem>

namespace base {

class InstallLocations final {
public:
    InstallLocations() = delete;

    // The framework's resources: string tables and images.
    static std::filesystem::path frameworkResources();
    // The contacts database library's resources: string tables and address formats.
    static std::filesystem::path databaseResources();
    // The folder of the helper programs, such as the view service host.
    static std::filesystem::path helperPrograms();
};

}  // namespace base
