#pragma once
// The table cell of a legacy card value row: a chameleon cell hosting one
// row view in its content view, which it passes its editing mode and cell
// style on to.

#include "KRChameleonCell.h"
#include "KRMultiCellContentView.h"

class KRMultiCell : public KRChameleonCell {
public:
    static base::Ref<KRMultiCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                std::string reuseIdentifier) {
        return base::adoptRef(new KRMultiCell(style, std::move(reuseIdentifier)));
    }

    KRMultiCellContentView* multiCellContentView() const { return m_multiCellContentView.get(); }
    void setMultiCellContentView(base::RefPtr<KRMultiCellContentView> view);
    // While set, the cell's edit-mode changes do not reach the row view (a row
    // swiped to show its delete button keeps its content in display mode).
    bool isEditingDisabled() const { return m_editingDisabled; }
    void setEditingDisabled(bool disabled) { m_editingDisabled = disabled; }

    void setEditing_animated(bool editing, bool animated) override;
    // The row view's size (zero without one).
    tk::Size sizeThatFits(const tk::Size& size) const override;
    // The row view fills the content view.
    void layoutSubviews() override;
    void setKrCellStyle(int32_t style) override;
    // A touch on an editing row's parts does not select the cell.
    void touchesBegan(const std::vector<tk::Touch>& touches) override;
    void touchesEnded(const std::vector<tk::Touch>& touches) override;

protected:
    KRMultiCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : KRChameleonCell(style, std::move(reuseIdentifier)) {}

private:
    void addMultiCellContentViewIfNeeded();
    bool shouldSwallowTouches(const std::vector<tk::Touch>& touches);

    base::RefPtr<KRMultiCellContentView> m_multiCellContentView;
    bool m_editingDisabled = false;
};
