// The one-field entry screen and its property editing cell: typing enables
// and disables Save, both buttons report to the delegate, the keyboard
// follows the screen when the automatic keyboard is off, the popover height,
// and the cell's keyboard, placeholder and font rules.

#include "KRSimpleTextInputViewController.h"

#include "KRStyleProvider.h"

#include "ContactsDatabase/KRConstants.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Keyboard.h"

namespace {

using testing_support::ToolkitTest;

// Drives the one-field entry screen and its editing cell by simulated typing, taps and navigation.
// EntryDelegate records what Save and Cancel report and decides about the keyboard; CellOwner
// stands in for the screen when a cell is tested by itself and supplies its style provider. The
// fixture makes the screen and its delegate, but a test sets texts and sizes first and then calls
// showEntry(), after which cell() and the first responder are available.
class EntryDelegate
    : public base::Object,
      public KRSimpleTextInputViewControllerDelegate,
      public KRSimpleTextInputViewControllerDelegate::Opt_simpleTextInputViewControllerShouldDismissKeyboard {
public:
    static base::Ref<EntryDelegate> create() { return base::adoptRef(new EntryDelegate); }
    void simpleTextInputViewController_didCompleteWithValue(KRSimpleTextInputViewController*,
                                                            const std::optional<std::string>& value) override {
        // Stored as received, so a cancel (no value) stays distinct from an empty text.
        results.push_back(value);
    }
    bool simpleTextInputViewControllerShouldDismissKeyboard(KRSimpleTextInputViewController*) override {
        // Read at the moment the screen asks, so a test can change the answer between two pops.
        return dismissesKeyboard;
    }
    std::vector<std::optional<std::string>> results;
    bool dismissesKeyboard = true;
};

// A style provider for the cell alone.
class CellOwner : public base::Object,
                  public KRPropertyEditingTableViewCellDelegate,
                  public KRPropertyEditingTableViewCellDelegate::Opt_propertyEditingTableViewCell_valueDidChange {
public:
    static base::Ref<CellOwner> create() { return base::adoptRef(new CellOwner); }
    // Hands out a bare pointer; the reference held in provider keeps the object alive as long as
    // the owner lives.
    KRStyleProviderProtocol* styleProvider() const override { return provider.ptr(); }
    void propertyEditingTableViewCell_valueDidChange(KRPropertyEditingTableViewCell*, const std::string& value) override {
        values.push_back(value);
    }
    base::Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    // One entry for each reported change, in order, so a missing or doubled report is visible.
    std::vector<std::string> values;
};

// Keeps the screen, its delegate and the navigation controller for one test. Nothing is on screen
// after SetUp(), which lets a test prepare the controller before its view is first shown.
class KRSimpleTextInputViewControllerTests : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        entry = KRSimpleTextInputViewController::init();
        delegate = EntryDelegate::create();
        entry->setDelegate(delegate.ptr());
    }
    void TearDown() override {
        // The container goes first and then the screen. The delegate is a Ref, which cannot be
        // null, so it stays until the fixture is destroyed.
        navigation = nullptr;
        entry = nullptr;
        ToolkitTest::TearDown();
    }
    // Shows the screen in a navigation controller, on top of `below` when given.
    void showEntry(tk::ViewController* below = nullptr) {
        // With `below`, the entry screen is second on the stack and can be popped; without it the
        // entry screen is the root, which a navigation controller does not pop.
        navigation = tk::NavigationController::initWithRootViewController(below ? below : entry.get());
        if (below) navigation->pushViewController_animated(entry.get(), false);
        driver().show(navigation.get());
        driver().settle();
    }
    tk::BarButtonItem* saveItem() { return entry->navigationItem()->rightBarButtonItem(); }
    KRPropertyEditingTableViewCell* cell() {
        // Null when the row has no cell or the cell is of another class, so a test asserts it
        // before relying on it.
        return dynamic_cast<KRPropertyEditingTableViewCell*>(
            entry->tableView()->cellForRowAtIndexPath(tk::IndexPath{0, 0}));
    }

    base::RefPtr<KRSimpleTextInputViewController> entry;
    // Needs an initial object because a Ref cannot start empty; SetUp() replaces it before the
    // screen gets its delegate.
    base::Ref<EntryDelegate> delegate = EntryDelegate::create();
    base::RefPtr<tk::NavigationController> navigation;
};

TEST_F(KRSimpleTextInputViewControllerTests, TypingEnablesSaveAndDeletingEverythingDisablesItAgain) {
    entry->setPlaceholder(std::string("Label"));
    showEntry();
    ASSERT_TRUE(cell());
    // No tap was made: showing the screen alone gives the field the focus, and the typing below
    // depends on it.
    EXPECT_EQ(driver().firstResponder(), cell()->textField()) << "the keyboard is up when the screen shows";
    EXPECT_EQ(cell()->textField()->placeholder(), "Label");
    EXPECT_FALSE(saveItem()->isEnabled());
    EXPECT_EQ(entry->navigationItem()->leftBarButtonItem()->systemItem(), tk::BarButtonSystemItemCancel);
    EXPECT_EQ(saveItem()->systemItem(), tk::BarButtonSystemItemSave);
    EXPECT_TRUE(entry->hidesBottomBarWhenPushed());

    EXPECT_EQ(driver().type("Gym"), 3u);
    EXPECT_EQ(entry->stringValue(), "Gym");
    EXPECT_TRUE(saveItem()->isEnabled());
    // Three characters were typed, so three presses empty the field. The value is then an empty
    // string, and Save treats it like the untouched field.
    for (int i = 0; i < 3; ++i) driver().pressBackspace();
    EXPECT_EQ(entry->stringValue(), "");
    EXPECT_FALSE(saveItem()->isEnabled());
    EXPECT_FALSE(saveItem()->sendAction()) << "an empty text cannot be saved";

    driver().type("Gym bag");
    EXPECT_TRUE(saveItem()->sendAction());
    // Both buttons still work one after the other because the delegate here does not take the
    // screen away.
    EXPECT_TRUE(entry->navigationItem()->leftBarButtonItem()->sendAction());
    // Two results, not three: the attempt to save the empty text left no entry.
    ASSERT_EQ(delegate->results.size(), 2u);
    EXPECT_EQ(delegate->results[0], std::optional<std::string>("Gym bag"));
    EXPECT_EQ(delegate->results[1], std::nullopt) << "Cancel reports nothing";
    EXPECT_EQ(navigation->topViewController(), entry.get()) << "the delegate, not the screen, takes it away";
}

TEST_F(KRSimpleTextInputViewControllerTests, TheRowIsOneEditingRowThatCannotBeSelectedAndStartsWithTheValue) {
    // Set before the view is shown, so the cell has to pick the value up when it is made, and Save
    // must be enabled without any typing.
    entry->setStringValue("Summer house");
    showEntry();
    tk::TableView* table = entry->tableView();
    EXPECT_EQ(table->style(), tk::TableViewStyleGrouped);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    // The row uses the height for editing true, whereas the popover rule tested below uses the one
    // for false.
    EXPECT_EQ(table->rectForRowAtIndexPath(tk::IndexPath{0, 0}).size.height,
              KRStyleProvider::defaultStyleProvider()->personViewRowHeightWhenEditing(true));
    EXPECT_EQ(cell()->value(), "Summer house");
    EXPECT_EQ(cell()->reuseIdentifier(), "KRPropertyEditingTableViewCell");
    EXPECT_TRUE(saveItem()->isEnabled());
    driver().tap(*cell());
    // The tap reaches the cell but leaves no selected row in the table.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_TRUE(table->backgroundColor()->isEqual(tk::Color::clearColor().ptr()))
        << "no provider: the table is see-through";
}

TEST_F(KRSimpleTextInputViewControllerTests, WithoutTheAutomaticKeyboardTheScreenOrdersItInAndOut) {
    // Must precede showEntry(): the screen's own order to bring the keyboard in comes while it
    // appears.
    tk::Keyboard::shared().setAutomaticAppearanceEnabled(false);
    auto below = tk::ViewController::create();
    showEntry(below.ptr());
    EXPECT_EQ(driver().events("keyboard.orderIn").size(), 1u);

    delegate->dismissesKeyboard = false;
    // Popping without animation while the delegate says no; the expected list of orderOut events
    // is still empty afterwards.
    navigation->popViewControllerAnimated(false);
    driver().settle();
    EXPECT_TRUE(driver().events("keyboard.orderOut").empty()) << "the delegate keeps the keyboard up";

    delegate->dismissesKeyboard = true;
    // The same controller is pushed again, so it must handle appearing and disappearing more than
    // once.
    navigation->pushViewController_animated(entry.get(), false);
    driver().settle();
    navigation->popViewControllerAnimated(true);
    driver().settle();
    auto outs = driver().events("keyboard.orderOut");
    // One event over the whole test, so it belongs to the second pop. That pop was animated, and
    // the event carries the keyboard's animation duration.
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].info.get("duration").asReal(), tk::Keyboard::kAnimationDuration);
}

TEST_F(KRSimpleTextInputViewControllerTests, ThePopoverHeightIsTheControllerBelowsOrOneEditingRowPlusTen) {
    float row = KRStyleProvider::defaultStyleProvider()->personViewRowHeightWhenEditing(false);
    // The controller is in no navigation stack yet, so nothing lies below it and the height comes
    // from the row.
    EXPECT_EQ(entry->kr_heightToFitForViewInPopoverView(), row + 10);

    auto below = tk::ViewController::create();
    below->setContentSizeForViewInPopover(tk::Size{320, 400});
    // The height of 0 is a marker: after showing, 280 must survive as the width while 0 gives way
    // to the 400 of the controller below.
    entry->setContentSizeForViewInPopover(tk::Size{280, 0});
    showEntry(below.ptr());
    EXPECT_EQ(entry->kr_heightToFitForViewInPopoverView(), 400);
    EXPECT_EQ(entry->contentSizeForViewInPopover(), (tk::Size{280, 400}));
}

TEST_F(KRSimpleTextInputViewControllerTests, TheCellTakesItsKeyboardAndPlaceholderFromTheProperty) {
    auto owner = CellOwner::create();
    // Expected field settings for a property. The first case has no property and gives the neutral
    // values; phone and email change the keyboard, and nickname changes the capitalization alone.
    struct Case {
        KRPropertyID property;
        tk::KeyboardType keyboard;
        int capitalization;
        std::string placeholder;
    } cases[] = {
        {kKRPropertyEditingNoProperty, 0, 0, ""},
        {kKRPersonPhoneProperty, 5, 0, "Phone"},
        {kKRPersonEmailProperty, 7, 0, "Email"},
        {kKRPersonNicknameProperty, 0, 1, "Nickname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        auto cell =
            KRPropertyEditingTableViewCell::initWithReuseIdentifier_property_delegate("row", c.property, owner.ptr());
        EXPECT_EQ(cell->property(), c.property);
        EXPECT_EQ(cell->textField()->inputTraits().keyboardType, c.keyboard);
        EXPECT_EQ(cell->textField()->inputTraits().autocapitalizationType, c.capitalization);
        EXPECT_EQ(cell->textField()->placeholder(), c.placeholder);
        // A missing placeholder and an empty one compare as equal here, so this check does not
        // tell them apart.
        EXPECT_EQ(cell->placeholder().value_or(""), c.placeholder);
    }

    auto cell = KRPropertyEditingTableViewCell::initWithReuseIdentifier_property_delegate(
        "row", kKRPropertyEditingNoProperty, owner.ptr());
    EXPECT_EQ(cell->selectionStyle(), tk::TableViewCellSelectionStyleNone);
    EXPECT_TRUE(cell->textField()->adjustsFontSizeToFitWidth());
    EXPECT_TRUE(cell->textField()->textColor()->isEqual(owner->provider->editorViewColor().get()));
    EXPECT_EQ(cell->styleProvider(), owner->provider.ptr());
    // The count is read while the cell is alive; the one reference is the local `owner`. The owner
    // must therefore outlive the cell's use of it.
    EXPECT_EQ(owner->retainCount(), 1) << "the cell does not keep its delegate";

    cell->setPlaceholder(std::string("Company"));
    EXPECT_EQ(cell->textField()->placeholder(), "Company");
    // Changes the field behind the cell's back. The cell still remembers "Company", so setting
    // that again does nothing and the foreign text stays, which makes the skipped update visible.
    cell->textField()->setPlaceholder("Changed elsewhere");
    cell->setPlaceholder(std::string("Company"));
    EXPECT_EQ(cell->textField()->placeholder(), "Changed elsewhere") << "the same placeholder is not applied again";
}

TEST_F(KRSimpleTextInputViewControllerTests, TheCellReportsEveryChangeAndSwitchesFontsAndLaysOutItsField) {
    auto owner = CellOwner::create();
    auto cell = KRPropertyEditingTableViewCell::initWithReuseIdentifier_property_delegate(
        "row", kKRPersonNicknameProperty, owner.ptr());
    cell->setFrame(tk::Rect(0, 0, 320, 44));
    // The cell needs a window before its field can become first responder.
    window().addSubview(cell.ptr());
    ASSERT_TRUE(cell->canBecomeFirstResponder());
    ASSERT_TRUE(cell->becomeFirstResponder());
    // The cell answers for its field: the text field holds the focus, and giving it up through the
    // cell releases the field as well.
    EXPECT_TRUE(cell->isFirstResponder());
    driver().type("Al");
    driver().pressBackspace();
    // Three reports for two characters and one deletion, each with the whole text and not the
    // difference.
    EXPECT_EQ(owner->values, (std::vector<std::string>{"A", "Al", "A"}));
    EXPECT_TRUE(cell->resignFirstResponder());
    EXPECT_FALSE(cell->textField()->isFirstResponder());

    EXPECT_FALSE(cell->usesLargeFont());
    cell->setUsesLargeFont(true);
    EXPECT_TRUE(cell->usesLargeFont());
    EXPECT_TRUE(cell->textField()->font()->isEqual(owner->provider->editorViewLargeFont().get()));
    // Forces the layout now, so the frame compared below is the current one.
    cell->layoutIfNeeded();
    float inset = owner->provider->personEditorFieldVerticalInset();
    float indent = cell->indentationWidth();
    tk::Rect content = cell->contentView()->bounds();
    // The field is inset on all four sides. With an indent of 10 and an inset of 2, for example, a
    // content area of 300 by 44 gives a field at (10, 2) of 280 by 40.
    EXPECT_EQ(cell->textField()->frame(),
              tk::Rect(indent, inset, content.size.width - 2 * indent, content.size.height - 2 * inset));
    // The window belongs to the test base, so the cell is taken out before its owner goes out of
    // scope.
    cell->removeFromSuperview();
}

// The style provider is reached through the delegate, so the short initializer, which passes none,
// stops on the assertion while the cell is being made.
TEST_F(KRSimpleTextInputViewControllerTests, ACellWithoutADelegateIsAProgrammingError) {
    EXPECT_ASSERTION(KRPropertyEditingTableViewCell::initWithReuseIdentifier("row"),
                     "Delegate is required in order to access styleProvider");
}

}  // namespace
