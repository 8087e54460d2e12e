// A preferences file another process (or a damaged disk) left behind: reading
// it never crashes, a file that is not a dictionary counts as empty, and a
// change written over it keeps every key that was read.

#include "FuzzSupport.h"

#include "Base/Preferences.h"
#include "Base/PropertyList.h"

namespace {

constexpr std::string_view kDomain = "com.orvane.FuzzedDomain";
constexpr std::string_view kAddedKey = "KRFuzzAddedKey";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh store for every input: the folder is set again, which drops
    // the stores of the previous run.
    const std::filesystem::path root = fuzz::scratchDirectory() / "Preferences";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::create_directories(root);
    base::Preferences::setRoot(root);
    base::RefPtr<base::Preferences> preferences = base::Preferences::domain(kDomain);
    fuzz::check(static_cast<bool>(preferences), "the domain name is refused");
    std::filesystem::create_directories(preferences->filePath().parent_path());
    fuzz::writeFile(preferences->filePath(), data, size);

    base::Dictionary read = preferences->dictionaryRepresentation();
    std::optional<base::Value> direct = base::PropertyList::parse(fuzz::text(data, size));
    const base::Dictionary expected = direct && direct->isDictionary() ? *direct->asDictionary() : base::Dictionary();
    fuzz::check(fuzz::sameValue(read, expected), "the preferences read differ from the file's property list",
                base::Value(read).debugText());
    for (const auto& [key, value] : read) {
        // Typed reads agree with the value.
        fuzz::check(preferences->stringForKey(key).has_value() == value.isString(), "a typed read disagrees", key);
        fuzz::check(preferences->boolForKey(key) == (value.isBoolean() && *value.asBoolean()), "a boolean read disagrees",
                    key);
    }

    // A change merges over what the file holds.
    if (!preferences->setValue(kAddedKey, base::Value(int64_t(7)))) return 0;
    if (!preferences->synchronize()) return 0;
    base::Dictionary merged = expected;
    merged.set(std::string(kAddedKey), base::Value(int64_t(7)));
    fuzz::check(fuzz::sameValue(preferences->dictionaryRepresentation(), merged),
                "a change written over the file lost or changed a key",
                base::Value(preferences->dictionaryRepresentation()).debugText());
    std::optional<base::Value> onDisk = base::PropertyList::readFile(preferences->filePath());
    fuzz::check(onDisk && onDisk->isDictionary() && fuzz::sameValue(*onDisk->asDictionary(), merged),
                "the written preferences file does not hold the merged keys");
    return 0;
}
