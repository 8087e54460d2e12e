/*
 * Takes colours and an optional background view from a style provider when one is set, and at each
 * layout moves the title so that its baseline meets the provider's header baseline. The background
 * is kept as a member so that layout can stretch it and a later provider can replace it.
 */
#include "KRSectionListHeaderView.h"

#include "KRHostSwitches.h"
#include "KRPixelAlignment.h"
#include "KRStyleProvider.h"

base::Ref<KRSectionListHeaderView> KRSectionListHeaderView::initWithReuseIdentifier(std::string reuseIdentifier) {
    return base::adoptRef(new KRSectionListHeaderView(std::move(reuseIdentifier)));
}

KRSectionListHeaderView::KRSectionListHeaderView(std::string reuseIdentifier)
    : tk::TableViewHeaderFooterView(std::move(reuseIdentifier)) {}

// Setting no provider clears the reference but leaves the colours and background already applied.
// A provider without a background view likewise leaves the earlier one in place.
void KRSectionListHeaderView::setStyleProvider(KRStyleProviderProtocol* styleProvider) {
    if (styleProvider == m_styleProvider.get()) return;
    m_styleProvider = styleProvider;
    if (!styleProvider) return;
    if (KRColorRef color = styleProvider->membersHeaderContentViewBackgroundColor())
        contentView()->setBackgroundColor(color);
    if (KRViewRef background = styleProvider->memberHeaderBackgroundView()) {
        if (m_backgroundView) m_backgroundView->removeFromSuperview();
        m_backgroundView = background;
        background->setFrame(bounds());
        // Index 0 puts the background behind the header's other subviews.
        insertSubview_atIndex(background.get(), 0);
    }
    if (!KRUIShouldUseLegacyUI()) textLabel()->setTextColor(styleProvider->memberNameTextColor());
}

void KRSectionListHeaderView::layoutSubviews() {
    // The base class lays out first, because the label's frame is read and adjusted below.
    tk::TableViewHeaderFooterView::layoutSubviews();
    if (m_backgroundView) m_backgroundView->setFrame(bounds());
    // Only the concrete provider class offers its own baseline; any other provider, or none, gets
    // the static default.
    auto* provider = dynamic_cast<KRStyleProvider*>(m_styleProvider.get());
    const float baseline =
        provider ? provider->classMemberHeaderTextBaseline() : KRStyleProvider::memberHeaderTextBaseline();
    tk::Label* label = textLabel();
    tk::Rect frame = label->frame();
    // The label's baseline lies its font's descent above its bottom.
    const float baselineFromBottom = label->font() ? -label->font()->descender() : 0;
    // With a baseline of 20, a label 17 high and a descender of -4, the top is 20 - 17 + 4 = 7:
    // the label ends at 24 and its baseline lies at 20.
    frame.origin.y = KRUIRoundToViewScale(baseline - frame.size.height + baselineFromBottom, this);
    label->setFrame(frame);
}
