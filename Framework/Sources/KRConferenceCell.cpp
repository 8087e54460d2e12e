#include "KRConferenceCell.h"

#include <cmath>

void KRConferenceCell::layoutSubviews() {
    tk::TableViewCell::layoutSubviews();
    tk::ImageView* icon = imageView();
    if (!icon->image()) return;
    tk::Label* text = textLabel();
    text->sizeToFit();
    const tk::Rect iconFrame = icon->frame();
    const tk::Rect textFrame = text->frame();
    const float width = contentView()->bounds().size.width;
    const float x = std::floor(width * 0.5f - (iconFrame.size.width + textFrame.size.width + 5) * 0.5f);
    const float y = std::floor(iconFrame.origin.y + iconFrame.size.height * 0.5f - textFrame.size.height * 0.5f);
    text->setFrame(tk::Rect(x, y, textFrame.size.width, textFrame.size.height));
    icon->setFrame(
        tk::Rect(x + textFrame.size.width + 5, iconFrame.origin.y, iconFrame.size.width, iconFrame.size.height));
}
