#pragma once
// A line that keeps its colour when a highlighted table cell clears the
// background colours of its subviews, unless told to disappear on highlight.

#include "Toolkit/View.h"

class KRSteadfastLineView : public tk::View {
public:
    static base::Ref<KRSteadfastLineView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRSteadfastLineView(frame));
    }

    bool disappearsOnHighlight() const { return m_disappearsOnHighlight; }
    void setDisappearsOnHighlight(bool disappears) { m_disappearsOnHighlight = disappears; }
    // The ordinary setter: takes effect only when the line disappears on highlight.
    void setBackgroundColor(base::RefPtr<tk::Color> color) override;
    // Always sets the colour.
    void forceSetBackgroundColor(base::RefPtr<tk::Color> color) { tk::View::setBackgroundColor(std::move(color)); }

protected:
    explicit KRSteadfastLineView(const tk::Rect& frame) : tk::View(frame) {}

private:
    bool m_disappearsOnHighlight = false;
};
