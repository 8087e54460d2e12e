/*
 * Shows a right-aligned name with an optional round photo beside it. The constructor reads the
 * contact once and makes the photo view only when there is an image; measuring and layout both go
 * by whether that view exists.
 */
#include "KRDashlineContactNameView.h"

#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Image.h"

namespace {
constexpr float kNameFontSize = 28;
constexpr float kPhotoSide = 44;
constexpr float kPhotoSpacing = 16;
constexpr float kNameTop = 6;
// What the name leaves at the right for the photo.
constexpr float kPhotoRoom = 60;
}  // namespace

KRDashlineContactNameView::KRDashlineContactNameView(KPContact* contact)
    : tk::View(tk::Rect{}), m_nameLabel(tk::Label::create()) {
    m_nameLabel->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    m_nameLabel->setFont(tk::Font::systemFontOfSize(kNameFontSize));
    m_nameLabel->setTextColor(tk::Color::whiteColor());
    m_nameLabel->setBackgroundColor(tk::Color::clearColor());
    m_nameLabel->setTextAlignment(tk::TextAlignmentRight);
    m_nameLabel->setLineBreakMode(tk::LineBreakByTruncatingTail);
    m_nameLabel->setText(contact ? contact->displayName().value_or("") : "");
    // This gives the label its height, which layoutSubviews keeps while it changes the width.
    m_nameLabel->sizeToFit();
    addSubview(m_nameLabel.ptr());

    std::optional<base::Data> thumbnail = contact ? contact->photoThumbnail() : std::nullopt;
    base::RefPtr<tk::Image> photo = thumbnail ? tk::Image::imageWithData(*thumbnail) : nullptr;
    // Thumbnail data that yields no image counts as no photo.
    if (!photo) return;
    m_photoImageView = tk::ImageView::initWithFrame(tk::Rect{{0, 0}, {kPhotoSide, kPhotoSide}});
    m_photoImageView->setBackgroundColor(tk::Color::clearColor());
    m_photoImageView->setContentMode(tk::ViewContentModeScaleAspectFill);
    // Half the side, 22 of 44, turns the square into a circle; the clipping below makes the image
    // follow it.
    m_photoImageView->layer()->setCornerRadius(kPhotoSide / 2);
    m_photoImageView->setClipsToBounds(true);
    m_photoImageView->setImage(photo);
    addSubview(m_photoImageView.get());
}

tk::Size KRDashlineContactNameView::sizeThatFits(const tk::Size&) const {
    float width = m_nameLabel->sizeThatFits(tk::Size{0, 0}).width;
    if (m_photoImageView) width += kPhotoSide + kPhotoSpacing;
    return {width, kPhotoSide};
}

void KRDashlineContactNameView::layoutSubviews() {
    const tk::Rect bounds = this->bounds();
    // kPhotoRoom has to equal kPhotoSide plus kPhotoSpacing. A name 100 wide with a photo then
    // measures 160, and 160 less 60 gives the label its 100 back; in a narrower view the name's
    // tail is truncated.
    const float width = bounds.size.width - (m_photoImageView ? kPhotoRoom : 0);
    m_nameLabel->setFrame(tk::Rect{{m_nameLabel->frame().origin.x, kNameTop}, {width, m_nameLabel->frame().size.height}});
    if (m_photoImageView)
        m_photoImageView->setFrame(tk::Rect{{bounds.size.width - kPhotoSide, 0}, {kPhotoSide, kPhotoSide}});
}
