#pragma once
// The bar across the top of a navigation controller: its style, translucency
// and title colour. It shows the top controller's navigation item: the title
// (or the title view) and the prompt, the left and right bar button items as
// views of their own, and a back button to the controller below, which pops.

#include "Toolkit/Color.h"
#include "Toolkit/View.h"

#include <vector>

namespace tk {

enum BarStyle : int { BarStyleDefault = 0, BarStyleBlack = 1 };

class NavigationController;
class NavigationItem;

class NavigationBar final : public View {
public:
    static base::Ref<NavigationBar> create() { return base::adoptRef(new NavigationBar); }
    BarStyle barStyle() const { return m_style; }
    void setBarStyle(BarStyle s) { m_style = s; }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool t) { m_translucent = t; }
    Color* titleColor() const { return m_titleColor.get(); }
    void setTitleColor(base::RefPtr<Color> c) { m_titleColor = std::move(c); }
    std::string debugState() const override;

    // The controller whose items the bar shows.
    void setNavigationControllerInternal(NavigationController* controller);
    // The items' views, made again when the items changed.
    void updateItemViews();
    void layoutSubviews() override;
    View* hitTest(const Point& point) override;
    void drawRect(const Rect& rect) override;

private:
    NavigationBar() : View(makeRect(0, 0, 320, 44)) {}
    NavigationItem* topItem() const;
    base::WeakPtr<NavigationController> m_controller;
    std::vector<base::Ref<View>> m_itemViews;
    std::vector<const void*> m_shownItems;
    BarStyle m_style = BarStyleDefault;
    bool m_translucent = true;
    base::RefPtr<Color> m_titleColor;
};

}  // namespace tk
