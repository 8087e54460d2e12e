#pragma once
// The section header of the video-call application's list where backgrounds
// blur: a backdrop behind everything, which turns into the blurring style
// while the header floats over the rows.

#include "KRSectionListHeaderView.h"

#include <string>

inline constexpr int kKRSectionHeaderBackdropStyle = -2;

class KRSectionListVibrantHeaderView : public KRSectionListHeaderView {
public:
    static base::Ref<KRSectionListVibrantHeaderView> initWithReuseIdentifier(std::string reuseIdentifier);

    // The backdrop behind the content, with its private style and group name.
    tk::View* backdrop() const { return m_backdrop.ptr(); }
    int backdropStyle() const { return m_backdropStyle; }
    const std::string& backdropGroupName() const { return m_backdropGroupName; }
    void setBackdropGroupName(std::string name) { m_backdropGroupName = std::move(name); }
    void setFloating(bool floating);
    bool wantsPlusDLayer() const { return static_cast<bool>(m_plusDView); }
    void setWantsPlusDLayer(bool wants);
    tk::View* plusDView() const { return m_plusDView.get(); }

protected:
    explicit KRSectionListVibrantHeaderView(std::string reuseIdentifier);

private:
    base::Ref<tk::View> m_backdrop;
    int m_backdropStyle = kKRSectionHeaderBackdropStyle;
    std::string m_backdropGroupName;
    base::RefPtr<tk::View> m_plusDView;
};
