/*
 * Passes load requests and queries straight to the shared base::DynamicLoader and keeps no state
 * of its own.
 */
#include "ContactsDatabase/KRDynamicLoader.h"

bool KRDynamicLoader::loadLibraryAtPath(std::string_view path, base::RefPtr<base::Bundle>* bundle, std::string* error) {
    base::LoadResult result = base::DynamicLoader::shared().load(path);
    // Both outputs are written whatever the result, so a caller's old bundle or error text never
    // survives the call.
    if (bundle) *bundle = result.bundle;
    if (error) *error = std::move(result.error);
    return result.loaded;
}

bool KRDynamicLoader::isLibraryLoadedAtPath(std::string_view path) {
    return base::DynamicLoader::shared().isLoaded(path);
}

base::RefPtr<base::Bundle> KRDynamicLoader::bundleForLibraryAtPath(std::string_view path) {
    return base::DynamicLoader::shared().bundle(path);
}
