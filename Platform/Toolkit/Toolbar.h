#pragma once
// The bar of items along the bottom of a navigation controller.

#include "Toolkit/BarButtonItem.h"
#include "Toolkit/View.h"

#include <vector>

namespace tk {

class Toolbar final : public View {
public:
    static base::Ref<Toolbar> create() { return base::adoptRef(new Toolbar); }
    const std::vector<base::Ref<BarButtonItem>>& items() const { return m_items; }
    void setItems_animated(std::vector<base::Ref<BarButtonItem>> items, bool);
    // The items as views, spread over the bar; flexible spaces share the room left.
    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;

private:
    Toolbar() : View(makeRect(0, 0, 320, 44)) {}
    std::vector<base::Ref<BarButtonItem>> m_items;
    std::vector<base::Ref<View>> m_itemViews;
};

}  // namespace tk
