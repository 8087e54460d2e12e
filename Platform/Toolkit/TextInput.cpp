#include "Toolkit/TextInput.h"

#include "Base/StringUtilities.h"

#include <optional>

namespace tk {

std::vector<std::string> typedCharacters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

namespace {

// The byte offset in UTF-8 `text` of the UTF-16 position `units`, counted on
// from byte `from`, the start of a character `fromUnits` units in. Nothing
// when the text before it is not well-formed UTF-8 or the position falls
// between the two units of one character.
std::optional<size_t> byteOffsetOfUTF16Position(const std::string& text, size_t units, size_t from, size_t fromUnits) {
    size_t i = from, counted = fromUnits;
    while (counted < units) {
        if (i >= text.size()) return std::nullopt;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return std::nullopt;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
        counted += n == 4 ? 2 : 1;
        i += n;
    }
    if (counted != units) return std::nullopt;
    return i;
}

}  // namespace

size_t replaceUTF16Range(std::string& text, base::Range range, const std::string& replacement) {
    const size_t inserted = base::utf16Length(replacement);
    // In place, in one pass over the text before the range's end, so that
    // typing into a long text does not convert all of it for each key.
    std::optional<size_t> start = byteOffsetOfUTF16Position(text, range.location, 0, 0);
    std::optional<size_t> end =
        start ? byteOffsetOfUTF16Position(text, range.location + range.length, *start, range.location) : std::nullopt;
    if (start && end && base::isValidUTF8(replacement)) {
        text.replace(*start, *end - *start, replacement);
        return range.location + inserted;
    }
    // Malformed text, or a cut pair: by UTF-16 units, the cut halves becoming U+FFFD.
    std::u16string units = base::toUTF16(text);
    units.replace(range.location, range.length, base::toUTF16(replacement));
    text = base::fromUTF16(units);
    return range.location + inserted;
}

base::Range rangeDeletedBackward(const std::string& text, base::Range selection) {
    if (selection.length > 0) return selection;
    if (selection.location == 0) return base::Range{0, 0};
    std::u16string units = base::toUTF16(text);
    size_t at = selection.location;
    size_t width = (at >= 2 && units[at - 1] >= 0xDC00 && units[at - 1] <= 0xDFFF) ? 2 : 1;
    return base::Range{at - width, width};
}

base::Range clampedSelection(const std::string& text, base::Range r) {
    size_t length = base::utf16Length(text);
    if (!r.found() || r.location > length) return base::Range{length, 0};
    if (r.end() > length) r.length = length - r.location;
    return r;
}

}  // namespace tk
