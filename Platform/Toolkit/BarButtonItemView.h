#pragma once
// The view that stands for a bar button item in a navigation bar or a
// toolbar: the item's title (or its system item's) in the tint colour, bold
// for the done style. A tap sends the item's action; the back button's view
// has a tap action of its own instead of an item.

#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Control.h"

#include <functional>

namespace tk {

class BarButtonItemView final : public Control {
public:
    static base::Ref<BarButtonItemView> initWithItem(BarButtonItem* item);
    static base::Ref<BarButtonItemView> initWithTitle_tapAction(std::string title, std::function<void()> tapped);

    BarButtonItem* item() const { return m_item.get(); }
    // The title shown: the item's, else its system item's.
    std::string title() const;
    bool isBold() const;
    static std::string titleForSystemItem(int systemItem);

    Size sizeThatFits(const Size& size) const override;
    void drawRect(const Rect& rect) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    std::vector<std::string> displayedTexts() const override;

private:
    BarButtonItemView();
    base::RefPtr<BarButtonItem> m_item;
    std::string m_title;
    std::function<void()> m_tapped;
};

}  // namespace tk
