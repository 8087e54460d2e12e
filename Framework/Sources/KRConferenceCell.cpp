/*
 * Re-centres the title and the image as one group after the base class has laid out the cell,
 * keeping the image's own size and vertical place.
 */
#include "KRConferenceCell.h"

#include <cmath>

namespace {

constexpr float kImageSpacing = 5;

}  // namespace

void KRConferenceCell::layoutSubviews() {
    tk::TableViewCell::layoutSubviews();
    tk::ImageView* image = existingImageView();
    if (!image || !image->image()) return;
    tk::Label* text = textLabel();
    text->sizeToFit();
    const float width = contentView()->bounds().size.width;
    const tk::Rect imageFrame = image->frame();
    const tk::Size textSize = text->frame().size;
    // With a row 320 wide, an image 30 wide and a title 100 wide, the title starts at floor(160 -
    // 67.5) = 92 and the image at 92 + 100 + 5 = 197.
    const float textX = std::floor(width * 0.5f - (imageFrame.size.width + textSize.width + kImageSpacing) * 0.5f);
    const float textY = std::floor(imageFrame.origin.y + imageFrame.size.height * 0.5f - textSize.height * 0.5f);
    text->setFrame(tk::makeRect(textX, textY, textSize.width, textSize.height));
    image->setFrame(tk::makeRect(textX + textSize.width + kImageSpacing, imageFrame.origin.y, imageFrame.size.width,
                                 imageFrame.size.height));
}
