#pragma once
// The bar across the top of a navigation controller: its style, translucency
// and title colour.

#include "Toolkit/Color.h"
#include "Toolkit/View.h"

namespace tk {

enum BarStyle : int { BarStyleDefault = 0, BarStyleBlack = 1 };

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

private:
    NavigationBar() : View(makeRect(0, 0, 320, 44)) {}
    BarStyle m_style = BarStyleDefault;
    bool m_translucent = true;
    base::RefPtr<Color> m_titleColor;
};

}  // namespace tk
