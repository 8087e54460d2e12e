#pragma once
// Integers written out for the current locale.

#include <cstdint>
#include <string>

class KRNumberFormatting {
public:
    KRNumberFormatting() = delete;
    // The default number formatter of the current locale.
    static std::string newLocalizedStringWithInt(int32_t value);
    static std::string localizedStringWithInt(int32_t value);
};
