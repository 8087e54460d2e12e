// The keyboard and what it covers: it shows for a responder that takes text or
// has an input view (which takes its place), stays put while the automatic
// keyboard is off unless forced, and scrolling keeps rows out of the part of
// a scroll view that its content insets set aside for it.

#include "Testing/ToolkitDriver.h"

#include "Base/NotificationCenter.h"
#include "Toolkit/DatePicker.h"
#include "Toolkit/Keyboard.h"

#include <vector>

namespace {

using testing_support::ToolkitTest;
using namespace tk;

// A view edited with a view of its own in the keyboard's place.
class WheelField final : public View {
public:
    static base::Ref<WheelField> create() { return base::adoptRef(new WheelField); }
    bool canBecomeFirstResponder() const override { return true; }
    View* inputView() const override { return wheel.ptr(); }
    base::Ref<DatePicker> wheel = DatePicker::create();

private:
    WheelField() : View(makeRect(0, 0, 100, 30)) {}
};

class Rows final : public base::Object, public TableViewDataSource {
public:
    int64_t tableView_numberOfRowsInSection(TableView*, int64_t) override { return 20; }
    base::RefPtr<TableViewCell> tableView_cellForRowAtIndexPath(TableView* t, IndexPath ip) override {
        return t->dequeueReusableCellWithIdentifier_forIndexPath("row", ip);
    }
};

class KeyboardTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        root = ViewController::create();
        driver().show(root.get());
        observers.push_back(base::NotificationCenter::defaultCenter().addObserver(
            KeyboardWillShowNotification, nullptr, [this](const base::Notification& n) { shown.push_back(n.userInfo); }));
        observers.push_back(base::NotificationCenter::defaultCenter().addObserver(
            KeyboardWillHideNotification, nullptr, [this](const base::Notification&) { ++hidden; }));
    }
    void TearDown() override {
        observers.clear();
        root = nullptr;
        ToolkitTest::TearDown();
    }
    base::RefPtr<ViewController> root;
    std::vector<base::ObserverToken> observers;
    std::vector<base::Dictionary> shown;
    int hidden = 0;
};

TEST_F(KeyboardTest, AnInputViewTakesTheKeyboardsPlace) {
    base::Ref<WheelField> field = WheelField::create();
    root->view()->addSubview(field.ptr());
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(rectFromValue(shown[0].get(KeyboardFrameEndUserInfoKey)), Keyboard::shared().frame());
    EXPECT_EQ(shown[0].get(KeyboardAnimationDurationUserInfoKey).asReal(), Keyboard::kAnimationDuration);

    // Passing to a text field keeps the keyboard up.
    base::Ref<TextField> text = TextField::initWithFrame(makeRect(0, 40, 100, 30));
    root->view()->addSubview(text.ptr());
    ASSERT_TRUE(text->becomeFirstResponder());
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(hidden, 0);
    ASSERT_TRUE(text->resignFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(hidden, 1);
}

TEST_F(KeyboardTest, WithTheAutomaticKeyboardOffOnlyForcingShowsIt) {
    Keyboard::shared().setAutomaticAppearanceEnabled(false);
    base::Ref<WheelField> field = WheelField::create();
    root->view()->addSubview(field.ptr());
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_TRUE(shown.empty());
    Keyboard::shared().orderInWithDuration(0.5);
    EXPECT_TRUE(Keyboard::shared().isVisible());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].get(KeyboardAnimationDurationUserInfoKey).asReal(), 0.5);
    Keyboard::shared().orderOutWithDuration(0.5);
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(driver().events("keyboard.orderIn").size(), 1u);
    EXPECT_EQ(driver().events("keyboard.orderOut").size(), 1u);
}

TEST_F(KeyboardTest, ScrollingKeepsRowsOutOfTheInsets) {
    auto rows = base::adoptRef(new Rows);
    base::Ref<TableView> table = TableView::initWithFrame_style(makeRect(0, 0, 320, 400), TableViewStylePlain);
    table->registerClass_forCellReuseIdentifier<TableViewCell>("row");
    table->setDataSource(rows.ptr());
    root->view()->addSubview(table.ptr());
    table->reloadData();
    table->setContentInset(EdgeInsets{10, 0, 216, 0});

    // The last row (840 to 880) can come up above what the bottom inset covers.
    table->scrollToRowAtIndexPath_atScrollPosition_animated(IndexPath{0, 19}, TableViewScrollPositionNone, false);
    EXPECT_EQ(table->contentOffset().y, 880 - 400 + 216);
    // A row under the bottom inset counts as out of sight.
    table->setContentOffset(Point{0, 0});
    table->scrollToRowAtIndexPath_atScrollPosition_animated(IndexPath{0, 4}, TableViewScrollPositionNone, false);
    EXPECT_EQ(table->contentOffset().y, 220 - 400 + 216);
    // Top: just below the top inset, and no further up than it allows.
    table->scrollToRowAtIndexPath_atScrollPosition_animated(IndexPath{0, 2}, TableViewScrollPositionTop, false);
    EXPECT_EQ(table->contentOffset().y, 88 - 10);
    table->scrollToRowAtIndexPath_atScrollPosition_animated(IndexPath{0, 0}, TableViewScrollPositionTop, false);
    EXPECT_EQ(table->contentOffset().y, -10);

    table->setContentOffset(Point{0, 0});
    table->scrollRectToVisible_animated(makeRect(0, 300, 10, 20), false);
    EXPECT_EQ(table->contentOffset().y, 320 - 400 + 216);
    table->scrollRectToVisible_animated(makeRect(0, 100, 10, 20), false);
    EXPECT_EQ(table->contentOffset().y, 100 - 10);
}

}  // namespace
