/*
 * Creates an item with its title and stores bar button changes; the setters leave the animated
 * flag unnamed because a change takes effect at once either way.
 */
#include "Toolkit/NavigationItem.h"

namespace tk {

base::Ref<NavigationItem> NavigationItem::initWithTitle(std::string title) {
    auto item = base::adoptRef(new NavigationItem);
    item->m_title = std::move(title);
    return item;
}

void NavigationItem::setLeftBarButtonItem_animated(base::RefPtr<BarButtonItem> item, bool) { m_left = std::move(item); }
void NavigationItem::setRightBarButtonItem_animated(base::RefPtr<BarButtonItem> item, bool) { m_right = std::move(item); }
void NavigationItem::setHidesBackButton_animated(bool hides, bool) { m_hidesBack = hides; }

}  // namespace tk
