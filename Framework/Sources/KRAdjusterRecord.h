#pragma once
// What the keyboard adjuster keeps for one registered scroll view: the view,
// the overlap last applied to its bottom inset, whether the insets were last
// set by hand, and the deferred row scroll of a table, if one is pending. Two
// records are equal when their scroll views are.

#include "Base/RunLoop.h"
#include "Toolkit/ScrollView.h"

class KRAdjusterRecord final : public base::Object {
public:
    static base::Ref<KRAdjusterRecord> initWithScrollView(tk::ScrollView& view) {
        return base::adoptRef(new KRAdjusterRecord(view));
    }
    // A pending deferred scroll does not outlive its record.
    ~KRAdjusterRecord() override;

    tk::ScrollView* scrollView() const { return m_scrollView.ptr(); }
    // Points of keyboard overlap last added to the bottom inset.
    float adjustment() const { return m_adjustment; }
    void setAdjustment(float adjustment) { m_adjustment = adjustment; }
    bool manuallyAdjusted() const { return m_manuallyAdjusted; }
    void setManuallyAdjusted(bool manual) { m_manuallyAdjusted = manual; }
    base::Timer* delayedScrollTimer() const { return m_delayedScrollTimer.get(); }
    // Keeps the timer; one already kept is forgotten, not invalidated.
    void setDelayedScrollTimer(base::RefPtr<base::Timer> timer) { m_delayedScrollTimer = std::move(timer); }
    // Invalidates the pending deferred scroll and forgets it.
    void cancelDelayedScroll();

    bool isEqual(const base::Object* other) const override;
    size_t hash() const override { return m_scrollView->hash(); }

private:
    explicit KRAdjusterRecord(tk::ScrollView& view) : m_scrollView(view) {}

    base::Ref<tk::ScrollView> m_scrollView;
    float m_adjustment = 0;
    bool m_manuallyAdjusted = false;
    base::RefPtr<base::Timer> m_delayedScrollTimer;
};
