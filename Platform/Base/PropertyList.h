#pragma once
// Property lists: base::Value written to and read from the XML property-list
// format (dict, array, string, integer, real, true, false, data in base64,
// date in ISO 8601 "2001-01-01T00:00:00Z").
//
// The reader is meant for outside data: it bounds the input size and the
// nesting depth, refuses anything that is not a well-formed property list
// (duplicate keys, stray text, numbers out of range, bad base64 or dates,
// external entities) with a plain error text, and never crashes.
// The writer refuses values a property list cannot carry (nothing, null,
// objects, text that XML cannot hold).

#include "Base/Value.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Bounds for reading outside data.
struct PropertyListLimits {
    size_t maxBytes = 16 * 1024 * 1024;
    int maxDepth = 64;
};

class PropertyList {
public:
    using Limits = PropertyListLimits;

    // The value in `text`, or nothing with the reason in `error`.
    static std::optional<Value> parse(std::string_view text, std::string* error = nullptr, Limits limits = {});
    static std::optional<Value> readFile(const std::filesystem::path& path, std::string* error = nullptr,
                                         Limits limits = {});

    // The XML text of `value`, or nothing with the reason in `error`.
    static std::optional<std::string> serialize(const Value& value, std::string* error = nullptr);
    // Writes through a temporary file renamed over `path`, so readers see the
    // old or the new list, never a part. Answers false with the reason.
    static bool writeFile(const std::filesystem::path& path, const Value& value, std::string* error = nullptr);

    // Pieces shared with other readers of outside text.
    static std::string base64Encode(const Data& data);
    static std::optional<Data> base64Decode(std::string_view text);  // blanks allowed between groups
    static std::string iso8601Text(Date date);
    static std::optional<Date> parseISO8601(std::string_view text);
};

// Replaces `path` with `contents` through a temporary file in the same folder
// and a rename. `mode` applies to the new file. Answers false with the reason.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string* error,
                         unsigned mode = 0644);

}  // namespace base
