#pragma once
// Pull to refresh. The user's pull begins refreshing and sends value-changed;
// the owner ends refreshing when its work is done. Code that begins or ends
// refreshing sends nothing.

#include "Toolkit/Control.h"

namespace tk {

class RefreshControl : public Control {
public:
    static base::Ref<RefreshControl> create() { return base::adoptRef(new RefreshControl); }

    bool isRefreshing() const { return m_refreshing; }
    void beginRefreshing();
    void endRefreshing();
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    // The user pulls the content down far enough.
    void userPulled();

    std::string debugState() const override;

protected:
    RefreshControl() : Control(Rect{}) {}

private:
    bool m_refreshing = false;
    std::string m_title;
};

}  // namespace tk
