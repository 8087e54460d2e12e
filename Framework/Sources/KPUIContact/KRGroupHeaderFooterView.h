#pragma once
// The section header and footer of the card table: a title over two
// hairlines, laid out by constraints; editing widens the title's left margin.

#include "Toolkit/Label.h"
#include "Toolkit/LayoutConstraint.h"
#include "Toolkit/TableViewHeaderFooterView.h"

class KRGroupHeaderFooterView : public tk::TableViewHeaderFooterView {
public:
    static base::Ref<KRGroupHeaderFooterView> initWithReuseIdentifier(std::string reuseIdentifier) {
        return base::adoptRef(new KRGroupHeaderFooterView(std::move(reuseIdentifier)));
    }
    static bool requiresConstraintBasedLayout() { return true; }

    tk::Label* titleLabel() const { return m_titleLabel.ptr(); }
    tk::View* topSeparatorView() const { return m_topSeparatorView.ptr(); }
    tk::View* bottomSeparatorView() const { return m_bottomSeparatorView.ptr(); }
    // The title's distance from the leading edge (held by the view's constraints).
    tk::LayoutConstraint* leftMarginConstraint() const { return m_leftMarginConstraint; }
    bool editing() const { return m_editing; }
    // Takes effect at the next constraint pass; asks for none.
    void setEditing(bool editing) { m_editing = editing; }

    void updateConstraints() override;
    void prepareForReuse() override;

protected:
    explicit KRGroupHeaderFooterView(std::string reuseIdentifier);

private:
    base::Ref<tk::Label> m_titleLabel;
    base::Ref<tk::View> m_topSeparatorView, m_bottomSeparatorView;
    tk::LayoutConstraint* m_leftMarginConstraint = nullptr;
    bool m_editing = false;
};
