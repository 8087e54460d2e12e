#pragma once
// The extra space between the lines of a label's text.

namespace tk {
class Label;
}

namespace KRLabelLineSpacing {
float lineSpacing(const tk::Label& label);
void setLineSpacing(tk::Label& label, float spacing);
}  // namespace KRLabelLineSpacing
