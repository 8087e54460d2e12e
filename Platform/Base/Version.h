#pragma once
namespace base {
// The library's version, "major.minor.patch".
const char* kinrollVersion();
}  // namespace base
