#pragma once
// What text-entry responders share: typing a key at a time, deleting
// backwards and Return, so that the keyboard (and the test driver) can type
// into whichever of them is first responder; and the editing of UTF-8 text by
// UTF-16 ranges that both fields and text views do.

#include "Base/Range.h"

#include <string>
#include <vector>

namespace tk {

class KeyInput {
public:
    virtual ~KeyInput() = default;
    // Each character is offered to the delegate in turn. Answers how many were accepted.
    virtual size_t insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    // Answers the delegate's should-return answer (a text view inserts a line feed).
    virtual bool returnKeyPressed() = 0;
};

// The text split into code points (what one key press enters).
std::vector<std::string> typedCharacters(const std::string& text);
// `range` (UTF-16 units) of `text` replaced by `replacement`; answers the caret after it.
size_t replaceUTF16Range(std::string& text, base::Range range, const std::string& replacement);
// What Backspace removes: the selection, else the character before the caret
// (a whole surrogate pair); an empty range at the start of the text.
base::Range rangeDeletedBackward(const std::string& text, base::Range selection);
// `range` made to fit the text: not found or past the end gives the caret at the end.
base::Range clampedSelection(const std::string& text, base::Range range);

}  // namespace tk
