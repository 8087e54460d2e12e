/*
 * Checks how a cell hosts one custom view at a time. Setting a view puts it under the content
 * view, fills that view's bounds and makes its width and height flexible, and setting another
 * detaches the first. Preparing for reuse empties the cell but leaves alone a view that has since
 * gone to another parent.
 */
#include "KRCustomContentCell.h"

#include "Testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class KRCustomContentCellTest : public testing_support::KRTest {};

TEST_F(KRCustomContentCellTest, TheViewFillsTheContentViewAndAReusedCellStartsWithout) {
    base::Ref<KRCustomContentCell> cell = KRCustomContentCell::initWithStyle_reuseIdentifier(0, "custom");
    cell->setFrame(tk::makeRect(0, 0, 300, 60));
    cell->layoutSubviews();
    base::Ref<tk::View> first = tk::View::initWithFrame(tk::makeRect(5, 5, 10, 10));
    cell->setCustomContentView(first);
    EXPECT_EQ(first->superview(), cell->contentView());
    EXPECT_EQ(first->frame(), cell->contentView()->bounds());
    EXPECT_EQ(first->autoresizingMask(),
              unsigned(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight));

    base::Ref<tk::View> second = tk::View::initWithFrame(tk::Rect());
    cell->setCustomContentView(second);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), cell->contentView());

    // A view the host moved elsewhere is left where it is.
    base::Ref<tk::View> elsewhere = tk::View::initWithFrame(tk::Rect());
    elsewhere->addSubview(second.ptr());
    cell->prepareForReuse();
    EXPECT_EQ(cell->customContentView(), nullptr);
    EXPECT_EQ(second->superview(), elsewhere.ptr());
    // Two references remain, the local one and the new parent's, so the cell has let go of its
    // own.
    EXPECT_EQ(second->retainCount(), 2);
}

}  // namespace
