#pragma once
// The view shown in place of the contacts while access to them is missing.
// Main thread only.

#include "Toolkit/Label.h"

#include <optional>
#include <string>

// The view shown while access to the contacts is missing: a title above a
// message, each hidden while it has no text.
class KRAccessDeniedView : public tk::View {
public:
    static base::Ref<KRAccessDeniedView> initWithFrame(const tk::Rect& frame);

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title);
    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> message);

    tk::Label* titleLabel() const { return m_titleLabel.ptr(); }
    tk::Label* messageLabel() const { return m_messageLabel.ptr(); }

    void layoutSubviews() override;

private:
    explicit KRAccessDeniedView(const tk::Rect& frame);

    std::optional<std::string> m_title;
    std::optional<std::string> m_message;
    base::Ref<tk::Label> m_titleLabel;
    base::Ref<tk::Label> m_messageLabel;
};
