#pragma once
// What the fuzz targets share: one scratch folder per process (every
// file a target writes goes there), quiet process-wide settings made once, and
// the checks that turn a broken promise of a reader into a crash libFuzzer
// keeps as a reproducer.

#include "Base/Value.h"
#include "ContactsDatabase/KRTypes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

// Call from LLVMFuzzerInitialize: logging goes nowhere, assertions abort, the
// locale and preferred languages are fixed ("en_US"), and preferences, the
// main bundle and the database home live in the scratch folder.
void initializeProcess();

// Sets the contacts database up (KRInitialize) and opens a handle kept for
// the whole run: on the scratch folder's Databases/<name>, or the default
// database (the one restored screens open) for an empty name.
KRKinrollRef openKeptDatabase(std::string_view name);

// A private folder made on first use and removed when the process exits.
const std::filesystem::path& scratchDirectory();
// Replaces `path` (inside the scratch folder) with `bytes`.
void writeFile(const std::filesystem::path& path, const uint8_t* bytes, size_t size);

// Prints what failed and aborts, so that libFuzzer saves the input.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});
inline void check(bool condition, std::string_view what, std::string_view detail = {}) {
    if (!condition) fail(what, detail);
}

// Equality of values where a not-a-number real equals itself: a reader that
// accepts NaN must give it back, but NaN != NaN would hide nothing else.
bool sameValue(const base::Value& a, const base::Value& b);
bool sameValue(const base::Dictionary& a, const base::Dictionary& b);
bool sameReal(double a, double b);

inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

}  // namespace fuzz
