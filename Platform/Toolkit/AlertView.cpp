/*
 * Keeps alerts as state, with a record of each show and dismissal. show puts the alert in a
 * file-wide list that owns it, and both a tap and a dismissal by code end in finish, which takes
 * it out again. Only a tap sends the clicked message; the did-dismiss message is posted to the
 * main run loop in both cases.
 */
#include "Toolkit/AlertView.h"

#include "Base/Assert.h"
#include "Base/Once.h"
#include "Base/RunLoop.h"
#include "Toolkit/Recorder.h"

#include <algorithm>
#include <memory>

namespace tk {

namespace {
// The alerts on screen, kept alive until dismissed; the process reset lets them go.
std::vector<base::Ref<AlertView>>& shownAlerts() {
    static base::OnceValue<std::unique_ptr<std::vector<base::Ref<AlertView>>>> alerts;
    return *alerts.get([] { return std::make_unique<std::vector<base::Ref<AlertView>>>(); });
}
}  // namespace

base::Ref<AlertView> AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
    std::string title, std::string message, AlertViewDelegate* delegate, std::string cancelTitle,
    std::vector<std::string> otherTitles) {
    auto alert = base::adoptRef(new AlertView);
    alert->m_title = std::move(title);
    alert->m_message = std::move(message);
    alert->m_delegate = delegate;
    // Cancel takes index 0 and pushes the others up by one: cancel "OK" with "Retry" gives OK 0
    // and Retry 1. Without a cancel title the first other title has index 0.
    if (!cancelTitle.empty()) {
        alert->m_cancelIndex = 0;
        alert->m_buttons.push_back(std::move(cancelTitle));
    }
    for (auto& t : otherTitles) alert->m_buttons.push_back(std::move(t));
    return alert;
}

std::string AlertView::buttonTitleAtIndex(int64_t index) const {
    if (index < 0 || index >= int64_t(m_buttons.size())) return {};
    return m_buttons[size_t(index)];
}

void AlertView::show() {
    // A second call while visible must not add a second list entry or record.
    if (m_visible) return;
    m_visible = true;
    shownAlerts().push_back(base::Ref<AlertView>(*this));
    Recorder::shared().record("alert.show", this,
                              {{"title", m_title},
                               {"message", m_message},
                               {"buttons", base::Value(base::Array(m_buttons.begin(), m_buttons.end()))},
                               {"cancelIndex", m_cancelIndex}});
}

void AlertView::finish(int64_t index, bool clicked) {
    if (!m_visible) return;
    base::Ref<AlertView> keep(*this);
    m_visible = false;
    Recorder::shared().record("alert.dismiss", this, {{"index", index}, {"clicked", clicked}});
    // Taken off the list before the delegate is told, so visibleAlerts called from the clicked
    // handler no longer includes this alert.
    auto& list = shownAlerts();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& a) { return a.ptr() == this; }), list.end());
    if (clicked) {
        auto d = m_delegate.lock();
        if (auto* c = d.optional<AlertViewDelegate::Opt_alertView_clickedButtonAtIndex>())
            c->alertView_clickedButtonAtIndex(this, index);
    }
    // The list has let go by now, so the captured reference keeps the alert alive until
    // did-dismiss has run.
    base::RunLoop::main().post([keep, index] {
        auto d = keep->m_delegate.lock();
        if (auto* did = d.optional<AlertViewDelegate::Opt_alertView_didDismissWithButtonIndex>())
            did->alertView_didDismissWithButtonIndex(keep.ptr(), index);
    });
}

void AlertView::tapButtonAtIndex(int64_t index) {
    KR_ASSERT(m_visible, "The alert is not shown");
    KR_ASSERT(index >= 0 && index < int64_t(m_buttons.size()), "The button index is out of range");
    finish(index, true);
}

void AlertView::dismissWithClickedButtonIndex_animated(int64_t index, bool) { finish(index, false); }

std::vector<std::string> AlertView::displayedTexts() const {
    // Title and message are listed even when empty, so the buttons start at position 2.
    std::vector<std::string> out{m_title, m_message};
    for (const auto& b : m_buttons) out.push_back(b);
    return out;
}

std::vector<base::Ref<AlertView>> AlertView::visibleAlerts() { return shownAlerts(); }

void AlertView::dismissAllForTesting() { shownAlerts().clear(); }

}  // namespace tk
