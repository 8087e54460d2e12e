// A view's path in the tree leads back to it while the tree is unchanged, and
// to nothing once its place is gone.

#include "Categories/View+KRUIViewIndexPathDrillDown.h"

#include "Testing/TestEnvironment.h"
#include "Toolkit/View.h"

namespace {

using namespace KRUIViewIndexPathDrillDown;
using KRUIViewIndexPathDrillDownTests = testing_support::KRTest;

// The unnamed view takes index 0 under second, so leaf sits at index 1 on both levels and a lookup
// that always took the first child would fail.
struct Tree {
    base::Ref<tk::View> root = tk::View::create();
    base::Ref<tk::View> first = tk::View::create(), second = tk::View::create();
    base::Ref<tk::View> leaf = tk::View::create();
    Tree() {
        root->addSubview(first.ptr());
        root->addSubview(second.ptr());
        second->addSubview(tk::View::create().ptr());
        second->addSubview(leaf.ptr());
    }
};

TEST_F(KRUIViewIndexPathDrillDownTests, PathOfADescendantLeadsBackToIt) {
    Tree tree;
    EXPECT_EQ(krIndexPathOfSubview(*tree.root, *tree.leaf), (std::vector<size_t>{1, 1}));
    // The root's own path is empty, and the loop below checks that an empty path leads back to the
    // root.
    EXPECT_EQ(krIndexPathOfSubview(*tree.root, *tree.root), std::vector<size_t>{});
    for (tk::View* view : {tree.root.ptr(), tree.first.ptr(), tree.second.ptr(), tree.leaf.ptr()})
        EXPECT_EQ(krSubviewAtIndexPath(*tree.root, krIndexPathOfSubview(*tree.root, *view)), view);
    // Paths are relative to the view passed first, so the same leaf is {1} from second.
    EXPECT_EQ(krIndexPathOfSubview(*tree.second, *tree.leaf), std::vector<size_t>{1});
}

TEST_F(KRUIViewIndexPathDrillDownTests, AStalePathFindsNothing) {
    Tree tree;
    const std::vector<size_t> path = krIndexPathOfSubview(*tree.root, *tree.leaf);
    // Leaves second with one child, so the final 1 of the old path {1, 1} is now out of range.
    tree.leaf->removeFromSuperview();
    EXPECT_EQ(krSubviewAtIndexPath(*tree.root, path), nullptr);
    EXPECT_EQ(krSubviewAtIndexPath(*tree.root, {5}), nullptr);
    EXPECT_EQ(krSubviewAtIndexPath(*tree.first, {0}), nullptr);
}

TEST_F(KRUIViewIndexPathDrillDownTests, AViewOutsideTheTreeIsAProgrammingError) {
    Tree tree;
    auto stranger = tk::View::create();
    EXPECT_ASSERTION(krIndexPathOfSubview(*tree.root, *stranger), "expected subview to be contained in tree");
    // first exists in the same tree but not beneath leaf, which counts as outside just as the
    // unattached stranger does.
    EXPECT_ASSERTION(krIndexPathOfSubview(*tree.leaf, *tree.first), "expected subview to be contained in tree");
}

}  // namespace
