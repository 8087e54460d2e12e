/*
 * Turns 32-bit integers into text through base::NumberFormatter; the second function simply calls
 * the first.
 */
#include "KRNumberFormatting.h"

#include "Base/NumberFormatter.h"

std::string KRNumberFormatting::newLocalizedStringWithInt(int32_t value) {
    return base::NumberFormatter::localizedStringFromInteger(value);
}

std::string KRNumberFormatting::localizedStringWithInt(int32_t value) { return newLocalizedStringWithInt(value); }
