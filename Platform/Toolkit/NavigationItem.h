/*
 * A counted record of bar content with plain getters and setters: nothing here draws or tells a
 * bar that a value changed. The setters without an animated argument forward to the animated ones
 * with false, so each button slot is written in one place.
 */
#pragma once
// What a controller shows in the navigation bar: its title, prompt or title
// view, and the bar button items on either side and for going back.

#include "Toolkit/BarButtonItem.h"
#include "Toolkit/View.h"

#include <string>

namespace tk {

class NavigationItem final : public base::Object {
public:
    static base::Ref<NavigationItem> initWithTitle(std::string title);

    const std::string& title() const { return m_title; }
    void setTitle(std::string t) { m_title = std::move(t); }
    const std::string& prompt() const { return m_prompt; }
    void setPrompt(std::string p) { m_prompt = std::move(p); }
    // The getters for the view and the buttons lend a pointer that is null while the slot is
    // empty. The item keeps the reference, so take one to hold the object past the next setter
    // call.
    View* titleView() const { return m_titleView.get(); }
    void setTitleView(base::RefPtr<View> v) { m_titleView = std::move(v); }
    BarButtonItem* leftBarButtonItem() const { return m_left.get(); }
    void setLeftBarButtonItem_animated(base::RefPtr<BarButtonItem> item, bool animated);
    void setLeftBarButtonItem(base::RefPtr<BarButtonItem> item) { setLeftBarButtonItem_animated(std::move(item), false); }
    BarButtonItem* rightBarButtonItem() const { return m_right.get(); }
    void setRightBarButtonItem_animated(base::RefPtr<BarButtonItem> item, bool animated);
    void setRightBarButtonItem(base::RefPtr<BarButtonItem> item) {
        setRightBarButtonItem_animated(std::move(item), false);
    }
    BarButtonItem* backBarButtonItem() const { return m_back.get(); }
    void setBackBarButtonItem(base::RefPtr<BarButtonItem> item) { m_back = std::move(item); }
    bool hidesBackButton() const { return m_hidesBack; }
    void setHidesBackButton_animated(bool hides, bool animated);

private:
    // Private, so that items are made through initWithTitle and start out counted.
    NavigationItem() = default;
    std::string m_title, m_prompt;
    base::RefPtr<View> m_titleView;
    base::RefPtr<BarButtonItem> m_left, m_right, m_back;
    bool m_hidesBack = false;
};

}  // namespace tk
