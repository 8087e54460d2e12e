#pragma once
// The grid inside the tiny action cell: one equal button per shown bottom
// action, up to three a row (one, two or three actions in one row, four in
// two rows of two, more in rows of three), rows 16 points apart, columns 10
// points apart, the last button of a row reaching the right inset.

#include "KRPersonTableAction.h"

#include "Toolkit/Button.h"
#include "Toolkit/View.h"

#include <vector>

class KRPersonTableTinyActionCell;

class KRPersonTableTinyActionCellContentView : public tk::View {
public:
    static base::Ref<KRPersonTableTinyActionCellContentView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRPersonTableTinyActionCellContentView(frame));
    }

    // Columns and rows of the grid for a number of shown actions; no rows without an action.
    struct Grid {
        int columns = 0;
        int rows = 0;
    };
    static Grid gridForActionCount(size_t count);
    // rows x button height + (rows - 1) x 16, and one button height without an action.
    static float heightForActionCount_buttonHeight(size_t count, float buttonHeight);

    // Builds the buttons again from the cell's bottom actions, unless the
    // style provider keeps the buttons that are there.
    void refreshActions();
    bool hasBuiltActions() const { return m_built; }
    const std::vector<base::Ref<KRPersonTableAction>>& actions() const { return m_actions; }
    const std::vector<base::Ref<tk::Button>>& buttons() const { return m_buttons; }
    KRPersonTableTinyActionCell* cell() const;
    void setCell(KRPersonTableTinyActionCell* cell);

    tk::Size sizeThatFits(const tk::Size& size) const override;
    void layoutSubviews() override;
    // Lays out again only when the frame changes.
    void setFrame(const tk::Rect& frame) override;

private:
    explicit KRPersonTableTinyActionCellContentView(const tk::Rect& frame) : tk::View(frame) {}
    base::Ref<KRStyleProviderProtocol> provider() const;
    void fitTitleAndMarker(tk::Button& button, KRStyleProviderProtocol& styles, int columns);

    base::WeakPtr<KRPersonTableTinyActionCell> m_cell;
    std::vector<base::Ref<KRPersonTableAction>> m_actions;
    std::vector<base::Ref<tk::Button>> m_buttons;
    bool m_built = false;
};
