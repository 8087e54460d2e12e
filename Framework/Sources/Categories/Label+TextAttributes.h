#pragma once
// A label's font and text colour as one attribute dictionary.

#include "Base/Value.h"

namespace tk {
class Label;
}

namespace TextAttributes {
// The keys of the font and the foreground colour in an attribute dictionary.
inline constexpr const char* kFontAttribute = "tkFontAttributeName";
inline constexpr const char* kForegroundColorAttribute = "tkForegroundColorAttributeName";

// Two entries: the font under the font attribute key, the text colour under
// the foreground-colour attribute key.
base::Dictionary textAttributes(const tk::Label& label);
// Takes the dictionary's font (none resets the label's font) when it is not
// the label's own font object, and its foreground colour when present and
// unequal to the label's.
void setTextAttributes(tk::Label& label, const base::Dictionary& attributes);
}  // namespace TextAttributes
