#pragma once
// What covers the car-display list when it has nothing to show or when the
// car restricts the interface: a large centred title with an optional
// subtitle below it, white on the external display's darkest grey.

#include "Toolkit/Label.h"
#include "Toolkit/View.h"

#include <string>

class KRDashlineNoContentBannerView final : public tk::View {
public:
    static base::Ref<KRDashlineNoContentBannerView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRDashlineNoContentBannerView(frame));
    }

    tk::Label* titleLabel() const { return m_titleLabel.ptr(); }
    tk::Label* subtitleLabel() const { return m_subtitleLabel.ptr(); }
    const std::string& titleString() const { return m_titleLabel->text(); }
    void setTitleString(std::string title) { m_titleLabel->setText(std::move(title)); }
    const std::string& subtitleString() const { return m_subtitleLabel->text(); }
    void setSubtitleString(std::string subtitle) { m_subtitleLabel->setText(std::move(subtitle)); }

private:
    explicit KRDashlineNoContentBannerView(const tk::Rect& frame);

    base::Ref<tk::Label> m_titleLabel;
    base::Ref<tk::Label> m_subtitleLabel;
};
