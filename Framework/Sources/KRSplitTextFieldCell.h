#pragma once
// A table cell with two text fields of equal width side by side, split by a
// one-point gradient line in a 24-point spacer; the postal-address editor
// uses it for address lines of two parts. It is laid out by constraints only,
// all on its content view, built at the next constraint update after they
// are marked stale. Registered for the card's pools as "KRSplitTextFieldCell".

#include "KRRepeatingGradientSeparatorView.h"

#include "Toolkit/LayoutConstraint.h"
#include "Toolkit/TableViewCell.h"
#include "Toolkit/TextField.h"

#include <vector>

class KRSplitTextFieldCell : public tk::TableViewCell {
public:
    static base::Ref<KRSplitTextFieldCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                         std::string reuseIdentifier);

    tk::TextField* textFieldLeft() const { return m_textFieldLeft.ptr(); }
    void setTextFieldLeft(base::Ref<tk::TextField> field);
    tk::TextField* textFieldRight() const { return m_textFieldRight.ptr(); }
    void setTextFieldRight(base::Ref<tk::TextField> field);
    KRRepeatingGradientSeparatorView* separator() const { return m_separator.ptr(); }
    void setSeparator(base::Ref<KRRepeatingGradientSeparatorView> separator);
    tk::View* spacer() const { return m_spacer.ptr(); }
    void setSpacer(base::Ref<tk::View> spacer);

    static bool requiresConstraintBasedLayout() { return true; }
    // Builds the cell's constraints and adds them to the content view.
    void updateConstraints() override;
    // Removes every constraint of the content view, so the next update builds them afresh.
    void setNeedsUpdateConstraints() override;

protected:
    KRSplitTextFieldCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

private:
    // Puts `replacement` where `current` was in the content view.
    template <typename T> void replace(base::Ref<T>& current, base::Ref<T> replacement);

    base::Ref<tk::TextField> m_textFieldLeft, m_textFieldRight;
    base::Ref<KRRepeatingGradientSeparatorView> m_separator;
    base::Ref<tk::View> m_spacer;
    // What the last update added, taken out again before the next one.
    std::vector<base::Ref<tk::LayoutConstraint>> m_builtConstraints;
};
