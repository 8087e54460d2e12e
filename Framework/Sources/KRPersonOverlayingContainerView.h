#pragma once
// A scroll view that shows a card content plug-in's view in place of the
// legacy card's table, below the same card header and tabs. The content sits
// under the header and the tabs, at its fitting height for the view's width;
// the background view stays in place while the content scrolls.

#include "KRPersonTabsScrollView.h"

#include "Toolkit/ScrollView.h"

class KRPersonOverlayingContainerView : public KRPersonTabsScrollViewBase<tk::ScrollView> {
public:
    static base::Ref<KRPersonOverlayingContainerView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRPersonOverlayingContainerView(frame));
    }

    tk::View* contentView() const { return m_contentView.get(); }
    // Added, placed under the header and the tabs, and the tabs moved above it.
    void setContentView(base::RefPtr<tk::View> view);
    // The lowest subview.
    tk::View* backgroundView() const override { return m_backgroundView.get(); }
    void setBackgroundView(base::RefPtr<tk::View> view) override;

    void setContentOffset(const tk::Point& offset) override;
    void setFrame(const tk::Rect& frame) override;
    void layoutSubviews() override;

private:
    explicit KRPersonOverlayingContainerView(const tk::Rect& frame) : KRPersonTabsScrollViewBase<tk::ScrollView>(frame) {}
    void _updateContentFrameAndSize();

    base::RefPtr<tk::View> m_contentView;
    base::RefPtr<tk::View> m_backgroundView;
};
