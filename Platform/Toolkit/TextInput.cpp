#include "Toolkit/TextInput.h"

#include "Base/StringUtilities.h"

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

size_t replaceUTF16Range(std::string& text, base::Range range, const std::string& replacement) {
    std::u16string units = base::toUTF16(text);
    std::u16string inserted = base::toUTF16(replacement);
    units.replace(range.location, range.length, inserted);
    text = base::fromUTF16(units);
    return range.location + inserted.size();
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
