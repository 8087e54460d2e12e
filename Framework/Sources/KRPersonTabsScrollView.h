#pragma once
// A scroll view of the legacy card that carries the content-switching tabs:
// the card's table or a plug-in's overlaying container. Each keeps a minimum
// bottom inset (raised so that the tabs can stay where they were across a
// content switch) and a background view that stays in place while it scrolls,
// and tells its tabs layout manager when it scrolls.

#include "KRPersonTabsLayoutManager.h"

#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "Toolkit/ScrollView.h"

class KRPersonTabsScrollView : public base::Protocol {
public:
    // The scroll view itself.
    virtual tk::ScrollView& tabsScrollView() = 0;
    virtual float minimumBottomInset() const = 0;
    // Applies the last content insets asked for again.
    virtual void setMinimumBottomInset(float inset) = 0;
    virtual tk::View* backgroundView() const = 0;
    virtual void setBackgroundView(base::RefPtr<tk::View> view) = 0;
    virtual KRPersonTabsLayoutManager* tabsLayoutManager() const = 0;
    virtual void setTabsLayoutManager(KRPersonTabsLayoutManager* manager) = 0;
};

// What the card's scroll views share: the insets asked for, applied with the
// bottom raised to the minimum bottom inset, and the tabs layout manager (the
// card's root view, which holds the scroll view, so it is not retained).
template <typename ScrollViewClass>
class KRPersonTabsScrollViewBase : public ScrollViewClass, public KRPersonTabsScrollView {
public:
    tk::ScrollView& tabsScrollView() override { return *this; }
    float minimumBottomInset() const override { return m_minimumBottomInset; }
    void setMinimumBottomInset(float inset) override {
        if (inset == m_minimumBottomInset) return;
        m_minimumBottomInset = inset;
        applyContentInset();
    }
    KRPersonTabsLayoutManager* tabsLayoutManager() const override { return m_tabsLayoutManager.unsafeGet(); }
    void setTabsLayoutManager(KRPersonTabsLayoutManager* manager) override { m_tabsLayoutManager = manager; }

    void setContentInset(tk::EdgeInsets insets) override {
        m_requestedInsets = insets;
        applyContentInset();
    }
    // The insets last asked for.
    tk::EdgeInsets requestedContentInset() const { return m_requestedInsets; }

protected:
    using ScrollViewClass::ScrollViewClass;

    // Tells the tabs layout manager that the view scrolled. Scrolling lays the
    // view out again, which places the tabs.
    void contentOffsetDidChange() {
        if (auto manager = m_tabsLayoutManager.lock())
            manager->didChangeContentOffset_inScrollView(this->contentOffset(), this);
        this->setNeedsLayout();
    }

private:
    void applyContentInset() {
        tk::EdgeInsets insets = m_requestedInsets;
        if (insets.bottom < m_minimumBottomInset) insets.bottom = m_minimumBottomInset;
        ScrollViewClass::setContentInset(insets);
    }

    base::WeakDelegate<KRPersonTabsLayoutManager> m_tabsLayoutManager;
    float m_minimumBottomInset = 0;
    tk::EdgeInsets m_requestedInsets;
};
