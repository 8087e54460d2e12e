#pragma once
// A range of positions (UTF-16 units in strings, rows in lists). A range not
// found has location kNotFound (0x7FFFFFFF, the largest signed 32-bit number).

#include <cstddef>

namespace base {

inline constexpr size_t kNotFound = 0x7FFFFFFF;

struct Range {
    size_t location = kNotFound;
    size_t length = 0;

    static constexpr Range notFound() { return Range{}; }
    constexpr bool found() const { return location != kNotFound; }
    constexpr size_t end() const { return location + length; }
    constexpr bool contains(size_t position) const { return found() && position >= location && position < end(); }
    friend constexpr bool operator==(const Range&, const Range&) = default;
};

}  // namespace base
