// One legacy card action: its creation check, the titles its button shows,
// where a tap goes (value choice, the sender alone or every argument), a
// target that went away, and the buttons it makes and takes.

#include "KRPersonTableAction.h"

#include "TableActionFixtures.h"

#include "KRStyleProvider.h"
#include "KRUIPerson.h"

#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRRecord.h"
#include "Testing/ToolkitDriver.h"

#include <gtest/gtest.h>

namespace {

using namespace table_action_fixtures;

// Runs a table action against a Host from the shared fixtures and delegates that do or do not
// offer the optional calls. The tests build an action with one of its initialisers, then tap its
// button, send the button's event or call the perform method directly. Results are read from two
// places: the host's log, which holds the operation, sender and arguments received, and the
// delegate's asked and prepared lists. Host and delegate are made anew for a test and released in
// releaseTestObjects().
class RecordingDelegate : public base::Object,
                          public KRPersonTableActionDelegate,
                          public KRPersonTableActionDelegate::Opt_presentDifferentiationSheetForAction,
                          public KRPersonTableActionDelegate::Opt_action_willShowButton_forValueAtIndex_inPropertyGroup {
public:
    KRStyleProviderProtocol* styleProvider() const override { return provider.get(); }
    void presentDifferentiationSheetForAction(KRPersonTableAction* action) override { asked.push_back(action); }
    void action_willShowButton_forValueAtIndex_inPropertyGroup(KRPersonTableAction*, tk::Button* button, int64_t index,
                                                               KRPropertyGroup*) override {
        prepared.emplace_back(button, index);
    }
    // Null unless a test fills it, so an action asking this delegate for a style provider gets
    // none by default.
    base::RefPtr<KRStyleProviderProtocol> provider;
    // Raw pointers, kept only to compare identity. They do not keep an action alive, so the list
    // has to be cleared before an action from an earlier case is replaced by a new one.
    std::vector<KRPersonTableAction*> asked;
    // Button and value index as handed over; the action and the property group are not recorded.
    std::vector<std::pair<tk::Button*, int64_t>> prepared;
};

// A delegate with nothing optional.
class PlainDelegate : public base::Object, public KRPersonTableActionDelegate {
public:
    // Actions given this delegate must still be able to make a button, although it has no provider
    // to offer.
    KRStyleProviderProtocol* styleProvider() const override { return nullptr; }
};

class KRPersonTableActionTests : public testing_support::ToolkitTest {
protected:
    void SetUp() override {
        testing_support::ToolkitTest::SetUp();
        host = base::makeRef<Host>();
        delegate = base::makeRef<RecordingDelegate>();
    }
    void releaseTestObjects() override {
        host = nullptr;
        delegate = nullptr;
    }
    // The test's own reference, and the only one once an action has been made for it; setting it
    // to null therefore destroys the host.
    base::RefPtr<Host> host;
    base::RefPtr<RecordingDelegate> delegate;
};

// Creation has to stop at an assertion whose text names the target. The expected message is put
// together at run time because it contains the object's own description; a null target fails the
// same check and is written as (null).
TEST_F(KRPersonTableActionTests, TargetMustAnswerTheSelector) {
    class Stranger : public base::Object {};
    base::Ref<Stranger> stranger = base::makeRef<Stranger>();
    EXPECT_ASSERTION(KRPersonTableAction::initWithTitle_style_target_selector("Share", 0, stranger.ptr(), share()),
                     "Target " + stranger->description() + " must respond to the specified selector: share.");
    EXPECT_ASSERTION(KRPersonTableAction::initWithTitle_style_target_selector("Share", 0, nullptr, share()),
                     "Target (null) must respond to the specified selector: share.");
}

// The initialisers take different subsets of the arguments. This fixes the values of those left
// out: style 0, property -1, no short title or detail text, the value sheet allowed, and grouping
// and ordering 0.
TEST_F(KRPersonTableActionTests, InitialisersFillWhatTheyAreNotGiven) {
    auto plain = KRPersonTableAction::initWithTitle_style_target_selector("Delete", 1, host.get(), share());
    auto titled = KRPersonTableAction::initWithTitle_shortTitle_target_selector_property(
        "Send Message", std::string("Text"), host.get(), share(), kKRPersonPhoneProperty);
    auto detailed = KRPersonTableAction::initWithTitle_detailText_style_target_selector("Share", std::string("vCard"), 0,
                                                                                        host.get(), share());
    EXPECT_EQ(plain->style(), 1);
    // -1 stands for no property, which makes this an action on the whole card.
    EXPECT_EQ(plain->property(), -1);
    EXPECT_FALSE(plain->shortTitle());
    EXPECT_EQ(titled->style(), 0);
    EXPECT_EQ(titled->property(), kKRPersonPhoneProperty);
    EXPECT_FALSE(titled->detailText());
    EXPECT_EQ(detailed->detailText(), std::optional<std::string>("vCard"));
    EXPECT_EQ(detailed->property(), -1);
    for (auto* action : {plain.ptr(), titled.ptr(), detailed.ptr()}) {
        EXPECT_TRUE(action->allowDifferentiationSheet());
        EXPECT_EQ(action->grouping(), 0);
        EXPECT_EQ(action->ordering(), 0);
    }
    // The qualified call skips the action's override and yields the plain object description,
    // which the override must extend with a dash and the title.
    EXPECT_EQ(titled->description(), titled->base::Object::description() + " - Send Message");
}

// The short title needs both the flag and a non-empty text. An empty string counts like a missing
// one, so the button falls back to the full title instead of going blank.
TEST_F(KRPersonTableActionTests, ButtonShowsTheShortTitleOnlyWhenAskedAndNotEmpty) {
    const struct {
        std::optional<std::string> shortTitle;
        bool displays;
        const char* shown;
    } cases[] = {
        {std::string("Text"), true, "Text"},
        {std::string("Text"), false, "Send Message"},
        {std::string(""), true, "Send Message"},
        {std::nullopt, true, "Send Message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        auto action = KRPersonTableAction::initWithTitle_shortTitle_target_selector_property("Send Message", c.shortTitle,
                                                                                             host.get(), share(), -1);
        // Here the button exists before the flag is set, so the setter itself has to update the
        // title already on show.
        tk::Button* button = action->button();
        action->setDisplaysShortTitle(c.displays);
        EXPECT_EQ(button->titleForState(tk::ControlStateNormal), c.shown);
        // A button made afterwards shows the same.
        auto later = KRPersonTableAction::initWithTitle_shortTitle_target_selector_property("Send Message", c.shortTitle,
                                                                                            host.get(), share(), -1);
        later->setDisplaysShortTitle(c.displays);
        EXPECT_EQ(later->button()->titleForState(tk::ControlStateNormal), c.shown);
    }
}

// Where a tap on the button goes, by property, permission to ask and delegate.
TEST_F(KRPersonTableActionTests, TapAsksForAValueOrRunsAtOnce) {
    // A value is asked for only when three things hold together: a property other than -1,
    // allowSheet, and a delegate with the optional sheet method. The first row has all three; the
    // others lack at least one and run the operation at once. The fourArguments column picks
    // call() over share() as the selector.
    const struct {
        const char* name;
        KRPropertyID property;
        bool allowSheet;
        bool delegateAsks;
        bool fourArguments;
        bool asked;
    } cases[] = {
        {"property, may ask, delegate asks", kKRPersonPhoneProperty, true, true, false, true},
        {"card-level action", -1, true, true, false, false},
        {"asking not allowed", kKRPersonPhoneProperty, false, true, true, false},
        {"delegate cannot ask", kKRPersonPhoneProperty, true, false, true, false},
        {"card-level, every argument", -1, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Host and delegate serve all the cases, so what the previous one recorded must go before
        // the exact counts below can hold.
        host->log->clear();
        delegate->asked.clear();
        base::Ref<PlainDelegate> plain = base::makeRef<PlainDelegate>();
        auto action = KRPersonTableAction::initWithTitle_shortTitle_target_selector_property(
            "Call", std::nullopt, host.get(), c.fourArguments ? call() : share(), c.property);
        action->setAllowDifferentiationSheet(c.allowSheet);
        if (c.delegateAsks) action->setDelegate(delegate.get());
        else action->setDelegate(plain.ptr());
        // The tap is delivered through the window, so the button needs a place in it and a frame
        // with some area. It is taken out afterwards because the next case puts its button at the
        // same spot.
        window().addSubview(action->button());
        action->button()->setFrame(tk::Rect(10, 10, 100, 44));
        driver().tap(*action->button());
        action->button()->removeFromSuperview();

        if (c.asked) {
            // Asking replaces running: the delegate gets this action once and the host hears
            // nothing yet.
            EXPECT_EQ(delegate->asked, std::vector<KRPersonTableAction*>{action.ptr()});
            EXPECT_TRUE(host->log->empty());
            continue;
        }
        EXPECT_TRUE(delegate->asked.empty());
        ASSERT_EQ(host->log->size(), 1u);
        const Sent& sent = host->log->front();
        // When a tap runs the operation directly, the action itself is the sender, not its button.
        EXPECT_EQ(sent.sender, action.ptr());
        if (c.fourArguments) {
            EXPECT_EQ(sent.operation, "call");
            // No value was chosen, so person is null and the identifier is -1, while the property
            // is still the action's own: the phone property in the "asking not allowed" row, -1 in
            // the card-level one.
            EXPECT_EQ(sent.person, nullptr);
            EXPECT_EQ(sent.property, c.property);
            EXPECT_EQ(sent.identifier, -1);
        } else {
            EXPECT_EQ(sent.operation, "share");
        }
    }
}

TEST_F(KRPersonTableActionTests, RunningForAValuePassesEveryArgumentOnlyToFourArgumentOperations) {
    base::Ref<KRRecord> record = KRPersonCreate();
    base::RefPtr<KRUIPerson> person = KRUIPerson::initWithKRPerson(record.ptr());
    ASSERT_TRUE(person);
    // A separate object from the target and the action, so that the sender checks show the
    // argument being passed through.
    base::Ref<Host> sender = base::makeRef<Host>();
    auto values = KRPersonTableAction::initWithTitle_style_target_selector("Call", 0, host.get(), call());
    auto plain = KRPersonTableAction::initWithTitle_style_target_selector("Share", 0, host.get(), share());
    // Both actions get identical arguments. The selector decides how many arrive: call() receives
    // the person, property and identifier 7, share() just the sender.
    values->performWithSender_person_property_identifier(sender.ptr(), person.get(), kKRPersonPhoneProperty, 7);
    plain->performWithSender_person_property_identifier(sender.ptr(), person.get(), kKRPersonPhoneProperty, 7);
    ASSERT_EQ(host->log->size(), 2u);
    EXPECT_EQ((*host->log)[0].operation, "call");
    EXPECT_EQ((*host->log)[0].sender, sender.ptr());
    EXPECT_EQ((*host->log)[0].person, person.get());
    EXPECT_EQ((*host->log)[0].property, kKRPersonPhoneProperty);
    EXPECT_EQ((*host->log)[0].identifier, 7);
    EXPECT_EQ((*host->log)[1].operation, "share");
    EXPECT_EQ((*host->log)[1].sender, sender.ptr());
    EXPECT_EQ((*host->log)[1].person, nullptr);
}

// The host's target is not kept: once it has gone, a tap does nothing.
TEST_F(KRPersonTableActionTests, TapAfterTheTargetWentAwayDoesNothing) {
    // Held apart from the host because it is read after the host has been destroyed.
    auto log = host->log;
    auto action = KRPersonTableAction::initWithTitle_style_target_selector("Share", 0, host.get(), share());
    // Still one reference after the action was made, so the action does not retain its target.
    EXPECT_EQ(host->retainCount(), 1);
    window().addSubview(action->button());
    action->button()->setFrame(tk::Rect(0, 0, 100, 44));
    driver().tap(*action->button());
    EXPECT_EQ(log->size(), 1u);

    host = nullptr;
    // The action's reference must turn null by itself when the target dies; a plain pointer would
    // be left dangling for the next tap.
    EXPECT_FALSE(action->target());
    driver().tap(*action->button());
    // The direct route has to tolerate the missing target as well, not just the button. The count
    // stays at the 1 left by the first tap.
    action->performWithSender_person_property_identifier(action.ptr(), nullptr, -1, -1);
    EXPECT_EQ(log->size(), 1u);
    action->button()->removeFromSuperview();
}

// The same call is made with no delegate set, after a delegate without the optional method, and
// with the recording one. Only the last may leave an entry, with the button and index 2 unchanged.
TEST_F(KRPersonTableActionTests, ValueButtonsGoToTheDelegateWhenItWantsThem) {
    auto action = KRPersonTableAction::initWithTitle_style_target_selector("Call", 0, host.get(), call());
    base::Ref<tk::Button> valueButton = tk::Button::buttonWithType(tk::ButtonTypeCustom);
    action->prepareButton_forValueAtIndex_inPropertyGroup(valueButton.ptr(), 2, nullptr);
    action->setDelegate(base::makeRef<PlainDelegate>().ptr());
    action->prepareButton_forValueAtIndex_inPropertyGroup(valueButton.ptr(), 2, nullptr);
    action->setDelegate(delegate.get());
    action->prepareButton_forValueAtIndex_inPropertyGroup(valueButton.ptr(), 2, nullptr);
    EXPECT_EQ(delegate->prepared, (std::vector<std::pair<tk::Button*, int64_t>>{{valueButton.ptr(), 2}}));
}

TEST_F(KRPersonTableActionTests, OutsideButtonIsTakenOnceAndRunsTheAction) {
    auto action = KRPersonTableAction::initWithTitle_style_target_selector("Locate", 0, host.get(), share());
    base::Ref<tk::Button> first = tk::Button::buttonWithType(tk::ButtonTypeCustom);
    base::Ref<tk::Button> second = tk::Button::buttonWithType(tk::ButtonTypeCustom);
    // The first button handed in is kept and wired to the action; a later one is ignored and gets
    // no target.
    action->setLQZActionButton(first.ptr());
    action->setLQZActionButton(second.ptr());
    EXPECT_EQ(action->button(), first.ptr());
    // An outside button is returned by button() but not by existingButton(), which does report a
    // button the action made itself.
    EXPECT_FALSE(action->existingButton());
    EXPECT_TRUE(second->allTargets().empty());
    first->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    EXPECT_EQ(host->log->size(), 1u);

    // Gone, the action no longer answers the button.
    action = KRPersonTableAction::initWithTitle_style_target_selector("Other", 0, host.get(), share());
    // The assignment dropped the last reference to the first action while its button lives on, so
    // the action must have removed itself from the button's targets.
    EXPECT_TRUE(first->allTargets().empty());
}

// No delegate is set, so there is no provider and the background comes from the toolkit's own
// delete image.
TEST_F(KRPersonTableActionTests, DeleteStyleButtonUsesTheProvidersImagesOrTheToolkits) {
    auto action = KRPersonTableAction::initWithTitle_style_target_selector("Delete Contact", 1, host.get(), share());
    tk::Button* button = action->button();
    EXPECT_EQ(button->buttonType(), tk::ButtonTypeCustom);
    EXPECT_EQ(button->titleForState(tk::ControlStateNormal), "Delete Contact");
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 20);
    base::RefPtr<tk::Image> normal = button->backgroundImageForState(tk::ControlStateNormal);
    base::RefPtr<tk::Image> toolkit = tk::Image::toolkitImageNamed(tk::ToolkitImageDeleteButtonDark);
    ASSERT_TRUE(normal && toolkit);
    EXPECT_TRUE(normal->isStretchable());
    // The left cap ends just before the middle column: an image 29 wide gives floor(28 / 2) = 14.
    // The top cap is 0, so the height is not protected from stretching.
    EXPECT_EQ(normal->capInsets().left, std::floor((toolkit->size().width - 1) / 2));
    EXPECT_EQ(normal->capInsets().top, 0);
    EXPECT_TRUE(button->backgroundImageForState(tk::ControlStateHighlighted));
    EXPECT_EQ(action->existingButton(), button);
}

}  // namespace
