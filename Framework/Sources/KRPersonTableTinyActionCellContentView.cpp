/*
 * Arranges the cell's shown bottom actions as a grid of equal buttons and fits each button's title
 * and image. A refresh takes the bottom actions from the cell's data source, asks the cell's
 * delegate which of them to show, and rebuilds two parallel lists, actions and buttons, that
 * layout walks with one index. Layout reads heights and insets from the style provider and
 * computes every frame afresh from the bounds. The cell is held weakly, so refresh and layout both
 * stop early when the cell, its data source or its delegate is gone.
 */
#include "KRPersonTableTinyActionCellContentView.h"

#include "KRPersonTableTinyActionCell.h"
#include "KRStyleProvider.h"

#include "Base/Assert.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"

#include <cmath>

namespace {

constexpr float kColumnGap = 10;
constexpr float kRowGap = 16;
constexpr int kMostColumns = 3;

}  // namespace

KRPersonTableTinyActionCellContentView::Grid KRPersonTableTinyActionCellContentView::gridForActionCount(size_t count) {
    if (count == 0) return {};
    if (count <= 3) return {int(count), 1};
    if (count == 4) return {2, 2};
    // Rounds up to whole rows: 5 actions give (5 + 2) / 3 = 2 rows, 7 give 9 / 3 = 3.
    return {kMostColumns, int((count + kMostColumns - 1) / kMostColumns)};
}

float KRPersonTableTinyActionCellContentView::heightForActionCount_buttonHeight(size_t count, float buttonHeight) {
    // Without the floor of one row an empty grid would come out as 0 x height - 16, a negative
    // height. With 40-point buttons, five actions need 2 x 40 + 16 = 96 points.
    const int rows = std::max(1, gridForActionCount(count).rows);
    return float(rows) * buttonHeight + float(rows - 1) * kRowGap;
}

KRPersonTableTinyActionCell* KRPersonTableTinyActionCellContentView::cell() const {
    return m_cell.expired() ? nullptr : m_cell.unsafeTyped();
}

void KRPersonTableTinyActionCellContentView::setCell(KRPersonTableTinyActionCell* cell) { m_cell = cell; }

// Falls back to the default provider when the cell is gone or has none of its own, so callers need
// no null check.
base::Ref<KRStyleProviderProtocol> KRPersonTableTinyActionCellContentView::provider() const {
    base::RefPtr<KRPersonTableTinyActionCell> cell = m_cell.get();
    if (cell && cell->styleProvider()) return base::Ref<KRStyleProviderProtocol>(*cell->styleProvider());
    return KRStyleProvider::defaultStyleProvider();
}

void KRPersonTableTinyActionCellContentView::refreshActions() {
    base::Ref<KRStyleProviderProtocol> styles = provider();
    if (!styles->refreshTinyActionCell()) return;
    // Set before the cell and its delegate are looked at, so a refresh that ends with an empty
    // grid still counts as built. A provider that keeps the present buttons leaves the flag as it
    // was.
    m_built = true;
    // The button belongs to its action and may have moved to another parent view since. Only
    // buttons still in this view are taken out.
    for (const auto& button : m_buttons)
        if (button->superview() == this) button->removeFromSuperview();
    m_buttons.clear();
    m_actions.clear();

    base::RefPtr<KRPersonTableTinyActionCell> cell = m_cell.get();
    if (!cell || !cell->actionDataSource()) return;
    auto delegate = cell->lockDelegate();
    if (!delegate) return;
    base::Ref<KRPersonTableActionDataSource> store(*cell->actionDataSource());
    if (auto bottom = store->actionsForProperty_withActionGrouping(kKRPersonTableActionNoProperty,
                                                                   kKRPersonTableActionGroupingBottom))
        for (const auto& action : *bottom)
            if (delegate->personTableTinyActionCell_shouldShowAction(cell.get(), action.ptr()))
                m_actions.push_back(action);
    // Buttons are added in the order of m_actions, so index i means the same action in both lists,
    // which layoutSubviews depends on.
    for (const auto& action : m_actions) {
        tk::Button* button = action->button();
        KR_ASSERT(button, "expected button");
        m_buttons.push_back(base::Ref<tk::Button>(*button));
        addSubview(button);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

tk::Size KRPersonTableTinyActionCellContentView::sizeThatFits(const tk::Size& size) const {
    // Counts the actions of the last refresh, so before the first one this is the height of a
    // single button.
    return tk::Size{size.width,
                    heightForActionCount_buttonHeight(m_actions.size(), provider()->cardActionButtonHeight())};
}

void KRPersonTableTinyActionCellContentView::setFrame(const tk::Rect& frame) {
    if (frame == this->frame()) return;
    tk::View::setFrame(frame);
    setNeedsLayout();
}

void KRPersonTableTinyActionCellContentView::layoutSubviews() {
    base::RefPtr<KRPersonTableTinyActionCell> cell = m_cell.get();
    if (!cell || !cell->actionDataSource() || !cell->delegate()) return;
    KR_ASSERT(m_buttons.size() == m_actions.size(), "expected buttons == actions");
    const Grid grid = gridForActionCount(m_actions.size());
    if (grid.columns == 0) return;

    base::Ref<KRStyleProviderProtocol> styles = provider();
    const tk::Rect area = bounds();
    const KRInsets insets = styles->cardActionButtonsInsets();
    const float usable = area.width() - insets.left - insets.right;
    // Rounded down to a whole width: 300 usable points in three columns are (300 - 20) / 3 = 93.3,
    // so 93. The last button of the row takes up the remainder.
    const float columnWidth = std::floor((usable - float(grid.columns - 1) * kColumnGap) / float(grid.columns));
    const float buttonHeight = styles->cardActionButtonHeight();
    const float right = area.minX() + area.width() - insets.right;

    // One or two columns keep the long titles. Three columns use the short ones in portrait, and
    // in landscape only on a tablet whose columns are narrower than 100 points.
    bool shortTitles = false;
    if (grid.columns == 3) {
        const tk::InterfaceOrientation orientation = tk::Application::shared().statusBarOrientation();
        shortTitles = tk::InterfaceOrientationIsPortrait(orientation) ||
                      (tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet && columnWidth < 100);
    }

    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const int row = int(i) / grid.columns;
        const int column = int(i) % grid.columns;
        // The second test covers a last row that is not full: of five buttons, the one at index 4
        // sits in the second column and stretches across the empty third.
        const bool lastOfRow = column == grid.columns - 1 || i + 1 == m_buttons.size();
        tk::Button& button = *m_buttons[i];
        KR_ASSERT(button.superview() == this, "expected button as subview already");
        // The title has to be chosen before fitTitleAndMarker measures it.
        m_actions[i]->setDisplaysShortTitle(shortTitles);
        const float x = area.minX() + insets.left + float(column) * (columnWidth + kColumnGap);
        const float y = area.minY() + float(row) * (buttonHeight + kRowGap);
        const float width = lastOfRow ? std::round(right - x) : columnWidth;
        button.setFrame(tk::Rect(x, y, width, buttonHeight));
        fitTitleAndMarker(button, *styles, grid.columns);
    }
}

// Needs the button's final frame, because the room for the title comes from the button's bounds.
void KRPersonTableTinyActionCellContentView::fitTitleAndMarker(tk::Button& button, KRStyleProviderProtocol& styles,
                                                               int columns) {
    // The code below adds to these insets, and layout can run many times on one button. Starting
    // from the provider's values keeps the shifts from piling up.
    button.setTitleEdgeInsets(styles.cardActionButtonTitleSingleLineInsets());
    button.setImageEdgeInsets(styles.cardActionButtonImageInsets());
    tk::Label* title = button.titleLabel();
    const KRInsets content = button.contentEdgeInsets();
    const float image = button.currentImage() ? button.currentImage()->size().width : 0;
    const float titleWidth = std::max(0.0f, button.bounds().width() - content.left - content.right - image);
    if (title && !button.currentTitle().empty()) {
        const float needed =
            title->textRectForBounds_limitedToNumberOfLines(tk::Rect(0, 0, titleWidth, 1e6f), 0).height();
        // Halfway between one line and two: with a line height of 20 the limit is 30, so a title
        // 20 high stays single and one 40 high gets the double line insets.
        if (needed >= 1.5f * title->font()->lineHeight())
            button.setTitleEdgeInsets(styles.cardActionButtonTitleDoubleLineInsets());
    }
    if (!button.currentImage()) return;
    if (columns == 3) {
        styles.setIndicatesGlimcallHistory_onActionButton(false, &button);
        return;
    }
    // The marker goes to the right of the title.
    button.setNeedsLayout();
    // The title and image frames read next reflect the new insets only after this layout.
    button.layoutIfNeeded();
    const tk::Rect titleFrame = title ? title->frame() : tk::Rect();
    const tk::Rect imageFrame = button.imageView()->frame();
    KRInsets titleInsets = button.titleEdgeInsets();
    KRInsets imageInsets = button.imageEdgeInsets();
    titleInsets.left += 2 * (titleFrame.minX() - imageFrame.minX());
    imageInsets.left += titleFrame.width() + kColumnGap;
    imageInsets.right -= titleFrame.width();
    button.setTitleEdgeInsets(titleInsets);
    button.setImageEdgeInsets(imageInsets);
    button.setNeedsLayout();
    button.layoutIfNeeded();
    // Read after the second layout, when the image has its final place. If it reaches the right
    // content inset there is no room beside the title, and the marker is switched off.
    if (button.imageView()->frame().maxX() >= button.bounds().width() - content.right)
        styles.setIndicatesGlimcallHistory_onActionButton(false, &button);
}
