#pragma once
// Conversions between the layer's UTF-8 strings and ICU's UTF-16 strings, and
// the ICU locale for a locale identifier. Used by the layer's own sources only.

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace base::icu_support {

inline icu::UnicodeString toICU(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

inline std::string fromICU(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// An ICU locale for an identifier such as "en_US" or "ja_JP@calendar=japanese".
inline icu::Locale localeFor(std::string_view identifier) {
    return icu::Locale::createFromName(std::string(identifier).c_str());
}

}  // namespace base::icu_support
