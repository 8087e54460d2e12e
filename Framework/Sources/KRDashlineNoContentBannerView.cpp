/*
 * Builds the banner's two labels and the constraints that place them. The labels come from one
 * helper and differ only in font size; the title is tied to the middle of the view and the
 * subtitle hangs from the title, so new text moves them without layout code here.
 */
#include "KRDashlineNoContentBannerView.h"

#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/LayoutConstraint.h"

namespace {
constexpr float kTitleFontSize = 56, kSubtitleFontSize = 32;
constexpr float kBackgroundAlpha = 0.95f;

base::Ref<tk::Label> bannerLabel(float fontSize) {
    base::Ref<tk::Label> label = tk::Label::create();
    // Left on, the autoresizing mask would become constraints that conflict with those the
    // constructor adds.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(tk::Font::systemFontOfSize(fontSize));
    label->setTextColor(tk::Color::whiteColor());
    label->setTextAlignment(tk::TextAlignmentCenter);
    // 0 sets no limit on lines, so long text wraps within the banner's width.
    label->setNumberOfLines(0);
    return label;
}
}  // namespace

KRDashlineNoContentBannerView::KRDashlineNoContentBannerView(const tk::Rect& frame)
    : tk::View(frame), m_titleLabel(bannerLabel(kTitleFontSize)), m_subtitleLabel(bannerLabel(kSubtitleFontSize)) {
    using namespace tk;
    setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    setBackgroundColor(Color::externalDisplayExtraDarkGrayColor()->colorWithAlphaComponent(kBackgroundAlpha));
    addSubview(m_titleLabel.ptr());
    addSubview(m_subtitleLabel.ptr());

    View* title = m_titleLabel.ptr();
    View* subtitle = m_subtitleLabel.ptr();
    auto pin = [&](View* label, LayoutAttribute attribute, LayoutAttribute toAttribute) {
        addConstraint(LayoutConstraint::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
                          label, attribute, LayoutRelationEqual, this, toAttribute, 1, 0)
                          .ptr());
    };
    // The last baseline sits on the centre line, so a title that wraps grows upwards and the
    // subtitle stays where it is.
    pin(title, LayoutAttributeLastBaseline, LayoutAttributeCenterY);
    for (View* label : {title, subtitle}) {
        pin(label, LayoutAttributeWidth, LayoutAttributeWidth);
        pin(label, LayoutAttributeCenterX, LayoutAttributeCenterX);
    }
    addConstraints(LayoutConstraint::constraintsWithVisualFormat_options_metrics_views(
        "V:[titleLabel]-[subtitleLabel]", 0, {}, {{"titleLabel", title}, {"subtitleLabel", subtitle}}));
}
