#pragma once
// A row of two card actions side by side, each a system button that runs its
// action; with one action the right button is empty and does nothing. The
// buttons sit in a horizontal chain between the content margins.

#include "KPUIContact/KRContactCell.h"

class KRContactAction;

class KRContactActionSplitCell final : public KRContactCell {
public:
    static base::Ref<KRContactActionSplitCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                             std::string reuseIdentifier) {
        return base::adoptRef(new KRContactActionSplitCell(style, std::move(reuseIdentifier)));
    }

    tk::Button* leftLabel() const { return m_leftLabel.ptr(); }
    tk::Button* rightLabel() const { return m_rightLabel.ptr(); }
    tk::View* spacer() const { return m_spacer.ptr(); }
    bool displayConstraintsActive() const { return m_displayConstraintsActive; }

    void setCardGroupItem(base::RefPtr<KRCardGroupItem> item) override;
    // A new margin rebuilds the chain.
    void setLeftContentMargin(float margin) override;
    void setRightContentMargin(float margin) override;
    void updateConstraints() override;
    void tintColorDidChange() override;

private:
    KRContactActionSplitCell(tk::TableViewCellStyle style, std::string reuseIdentifier);
    void wire(tk::Button& button, KRContactAction* action);
    void setNeedsUpdateDisplayConstraints();

    base::Ref<tk::Button> m_leftLabel;
    base::Ref<tk::Button> m_rightLabel;
    base::Ref<tk::View> m_spacer;
    bool m_displayConstraintsActive = false;
};
