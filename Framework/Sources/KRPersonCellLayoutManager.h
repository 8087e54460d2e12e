#pragma once
// The cell layout manager the legacy card installs on its value rows: it
// decides the width left to a row view, insets the cells' background and
// content by the style provider's card cell insets, places the delete button
// (on a tall row, on the part that can be seen) and tells the row when the
// delete button comes and goes.

#include "KRMultiCell.h"
#include "KRPersonCellLayoutManagerDelegate.h"
#include "KRStyleProviderProtocol.h"

#include "Toolkit/TableViewCellLayoutManager.h"

class KRPersonCellLayoutManager : public tk::TableViewCellLayoutManager {
public:
    static base::Ref<KRPersonCellLayoutManager> init() { return base::adoptRef(new KRPersonCellLayoutManager); }

    KRPersonCellLayoutManagerDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPersonCellLayoutManagerDelegate* delegate) { m_delegate = delegate; }
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> styleProvider) {
        m_styleProvider = std::move(styleProvider);
    }

    // The table's width less the card insets and 20, less 33 in the card's
    // full edit mode, less the delete button while it shows, else less the accessory.
    float widthForCellContentViewInTableView_whenEditing_isShowingDeleteConfirmation_accessoryViewBounds(
        tk::TableView* tableView, bool editing, bool showingDeleteConfirmation,
        const tk::Rect& accessoryViewBounds) const override;
    tk::Rect backgroundStartingRectForCell_forNewEditingState(tk::TableViewCell* cell, bool editing) const override;
    tk::Rect backgroundEndingRectForCell_forNewEditingState(tk::TableViewCell* cell, bool editing) const override;
    tk::Rect contentStartingRectForCell_forNewEditingState(tk::TableViewCell* cell, bool editing) const override;
    tk::Rect contentEndingRectForCell_forNewEditingState(tk::TableViewCell* cell, bool editing) const override;
    tk::Rect deleteConfirmationRectForCell(tk::TableViewCell* cell) const override;
    void cell_willTransitionToState(tk::TableViewCell* cell, unsigned state) override;

    // What the delete button takes from a row's width.
    static float deleteConfirmationWidth();
    // What an accessory with these bounds takes: nothing when they end at 0,
    // else their right edge and a gap of 10.
    static float accessoryViewInsetForBounds(const tk::Rect& bounds);
    // The cell as a multi cell; any other kind of cell is a programming error.
    static KRMultiCell* cellAsMultiCell(tk::TableViewCell* cell);

protected:
    KRPersonCellLayoutManager() = default;

private:
    KRInsets cellInsets(bool editing) const;
    tk::Rect insetForEditingState(const tk::Rect& rect, bool editing) const;

    base::WeakDelegate<KRPersonCellLayoutManagerDelegate> m_delegate;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
};
