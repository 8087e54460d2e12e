/*
 * Builds bar button items from a system item, a title or a custom view, and delivers their action.
 * The target is held weakly, so an item whose target has gone simply sends nothing.
 */
#include "Toolkit/BarButtonItem.h"

#include "Toolkit/Recorder.h"

namespace tk {

base::Ref<BarButtonItem> BarButtonItem::initWithBarButtonSystemItem_target_action(BarButtonSystemItem item,
                                                                                  base::Object* target, Selector action) {
    auto b = base::adoptRef(new BarButtonItem);
    b->m_systemItem = item;
    // Done and Save get the done style, which BarButtonItemView shows in bold; Cancel, for
    // example, is bordered.
    b->m_style = item == BarButtonSystemItemDone || item == BarButtonSystemItemSave ? BarButtonItemStyleDone
                                                                                    : BarButtonItemStyleBordered;
    b->setTarget_action(target, std::move(action));
    return b;
}

base::Ref<BarButtonItem> BarButtonItem::initWithTitle_style_target_action(std::string title, BarButtonItemStyle style,
                                                                          base::Object* target, Selector action) {
    auto b = base::adoptRef(new BarButtonItem);
    b->m_title = std::move(title);
    b->m_style = style;
    b->setTarget_action(target, std::move(action));
    return b;
}

// Target and action stay unset, so sendAction answers false until setTarget_action supplies both.
base::Ref<BarButtonItem> BarButtonItem::initWithCustomView(View* view) {
    auto b = base::adoptRef(new BarButtonItem);
    b->m_customView = view;
    return b;
}

void BarButtonItem::setTarget_action(base::Object* target, Selector action) {
    m_target = target;
    m_action = std::move(action);
}

bool BarButtonItem::sendAction() {
    if (!m_enabled) return false;
    auto target = m_target.get();
    if (!target || m_action.isNull()) return false;
    // The action may drop the last outside reference to this item, so it is held until the call
    // returns. The local target reference does the same for the receiver.
    base::Ref<BarButtonItem> keep(*this);
    Recorder::shared().record("barButtonItem.action", this,
                              {{"action", m_action.name()}, {"title", m_title}, {"systemItem", m_systemItem}});
    m_action.perform(*target, this);
    return true;
}

}  // namespace tk
