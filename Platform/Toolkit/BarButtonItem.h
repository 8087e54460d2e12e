#pragma once
// Bar button items: a title, an image, a system item or a custom view, and
// the action they send.

#include "Toolkit/Selector.h"
#include "Toolkit/View.h"

#include <string>
#include <vector>

namespace tk {

// System items: 0 Done, 1 Cancel, 2 Edit, 3 Save, 4 Add, 13 Refresh (raw numbers).
enum BarButtonSystemItem : int {
    BarButtonSystemItemDone = 0,
    BarButtonSystemItemCancel = 1,
    BarButtonSystemItemEdit = 2,
    BarButtonSystemItemSave = 3,
    BarButtonSystemItemAdd = 4,
    BarButtonSystemItemFlexibleSpace = 5,
    BarButtonSystemItemRefresh = 13,
};
enum BarButtonItemStyle : int { BarButtonItemStylePlain = 0, BarButtonItemStyleBordered = 1, BarButtonItemStyleDone = 2 };

class BarButtonItem final : public base::Object {
public:
    static base::Ref<BarButtonItem> initWithBarButtonSystemItem_target_action(BarButtonSystemItem item,
                                                                              base::Object* target, Selector action);
    static base::Ref<BarButtonItem> initWithTitle_style_target_action(std::string title, BarButtonItemStyle style,
                                                                      base::Object* target, Selector action);
    static base::Ref<BarButtonItem> initWithCustomView(View* view);

    // -1 when not a system item.
    int systemItem() const { return m_systemItem; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string t) { m_title = std::move(t); }
    BarButtonItemStyle style() const { return m_style; }
    void setStyle(BarButtonItemStyle s) { m_style = s; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool e) { m_enabled = e; }
    View* customView() const { return m_customView.get(); }
    base::Object* target() const { return m_target.get().get(); }
    const Selector& action() const { return m_action; }
    void setTarget_action(base::Object* target, Selector action);
    int64_t tag() const { return m_tag; }
    void setTag(int64_t t) { m_tag = t; }
    // Sends the action to the target (when enabled), as a tap does. Answers whether it was sent.
    bool sendAction();

private:
    BarButtonItem() = default;
    int m_systemItem = -1;
    std::string m_title;
    BarButtonItemStyle m_style = BarButtonItemStylePlain;
    bool m_enabled = true;
    base::RefPtr<View> m_customView;
    base::WeakPtr<base::Object> m_target;
    Selector m_action;
    int64_t m_tag = 0;
};

}  // namespace tk
