#pragma once
// Alerts. A user tap sends clicked, then did-dismiss (through the run loop); a
// dismissal by code sends only did-dismiss. Shown alerts are recorded with
// their titles and indices.

#include "Base/Protocol.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/View.h"

#include <string>
#include <vector>

namespace tk {

class AlertView;

class AlertViewDelegate : public base::Protocol {
public:
    struct Opt_alertView_clickedButtonAtIndex {
        virtual ~Opt_alertView_clickedButtonAtIndex() = default;
        virtual void alertView_clickedButtonAtIndex(AlertView*, int64_t) = 0;
    };
    struct Opt_alertView_didDismissWithButtonIndex {
        virtual ~Opt_alertView_didDismissWithButtonIndex() = default;
        virtual void alertView_didDismissWithButtonIndex(AlertView*, int64_t) = 0;
    };
};

class AlertView : public View {
public:
    static base::Ref<AlertView> initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        std::string title, std::string message, AlertViewDelegate* delegate, std::string cancelTitle,
        std::vector<std::string> otherTitles);
    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    int64_t numberOfButtons() const { return int64_t(m_buttons.size()); }
    std::string buttonTitleAtIndex(int64_t index) const;
    int64_t cancelButtonIndex() const { return m_cancelIndex; }
    // Lets the cancel button come after the others.
    void setCancelButtonIndex(int64_t index) { m_cancelIndex = index; }
    bool isVisible() const { return m_visible; }
    // Shown alerts are kept alive until dismissed.
    void show();
    void tapButtonAtIndex(int64_t index);
    void dismissWithClickedButtonIndex_animated(int64_t index, bool animated);
    std::vector<std::string> displayedTexts() const override;
    // Alerts on screen now, oldest first.
    static std::vector<base::Ref<AlertView>> visibleAlerts();
    static void dismissAllForTesting();

private:
    AlertView() : View(Rect{}) {}
    void finish(int64_t index, bool clicked);
    std::string m_title, m_message;
    base::WeakDelegate<AlertViewDelegate> m_delegate;
    std::vector<std::string> m_buttons;
    int64_t m_cancelIndex = kButtonIndexNotFound;
    bool m_visible = false;
};

}  // namespace tk
