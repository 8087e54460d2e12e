// Rotation and application events through the driver, the constraint format
// parser, the tab bar controller and the restoration registry.

#include "Testing/ToolkitDriver.h"

#include "Base/Format.h"
#include "Base/NotificationCenter.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/LayoutConstraint.h"
#include "Toolkit/TabBarController.h"

namespace {

using testing_support::ToolkitTest;
using namespace tk;

// Several controllers can write to one log, so the log shows the order of calls between
// controllers as well as within one. The name given at creation tells their lines apart.
class LoggingController : public ViewController {
public:
    // The controller keeps the log pointer without copying the vector. The constructor is private,
    // so an instance starts out held by a Ref.
    static base::Ref<LoggingController> create(std::string name, std::vector<std::string>* log) {
        return base::adoptRef(new LoggingController(std::move(name), log));
    }
    // The mask is read again on every call, so a test can change what the controller supports
    // between two rotations.
    unsigned supportedInterfaceOrientations() const override { return mask; }
    // The orientation is written as its number and the duration follows it: turning to landscape
    // left over 0.3 seconds gives "willRotate 3 0.3". The later rotation calls log the orientation
    // alone.
    void willRotateToInterfaceOrientation_duration(InterfaceOrientation o, double d) override {
        add(base::format("willRotate %@ %@", o, d));
    }
    void willAnimateRotationToInterfaceOrientation_duration(InterfaceOrientation o, double) override {
        add(base::format("willAnimate %@", o));
    }
    // The argument is the orientation that was left, not the one now shown: after turning from
    // portrait (1) to landscape left (3) the line reads "didRotate 1".
    void didRotateFromInterfaceOrientation(InterfaceOrientation from) override {
        add(base::format("didRotate %@", from));
    }
    void viewWillAppear(bool) override { add("willAppear"); }
    void viewDidAppear(bool) override { add("didAppear"); }
    void viewWillDisappear(bool) override { add("willDisappear"); }
    void viewDidDisappear(bool) override { add("didDisappear"); }
    unsigned mask = InterfaceOrientationMaskAllButUpsideDown;

private:
    LoggingController(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void add(const std::string& s) { m_log->push_back(m_name + " " + s); }
    std::string m_name;
    // Borrowed, not owned. The vector has to outlive every call that can still reach this
    // controller, including those made while the window is torn down.
    std::vector<std::string>* m_log;
};

// The log outlives the test body: the window's controllers still log their
// disappearance when the fixture tears the window down.
class RotationEventsTest : public ToolkitTest {
protected:
    std::vector<std::string> log;
};

// The calls come in two parts. rotateTo delivers the "will" calls before it returns, and the "did"
// calls wait until the loop has advanced by the rotation's duration. In each phase the root is
// told before its child.
TEST_F(RotationEventsTest, RotationAsksTheRootAndSendsTheRotationCallsInOrder) {
    auto root = LoggingController::create("root", &log);
    auto child = LoggingController::create("child", &log);
    root->addChildViewController(child.ptr());
    root->view()->addSubview(child->view());
    driver().show(root.ptr());
    std::vector<std::string> notices;
    auto& center = base::NotificationCenter::defaultCenter();
    // The callbacks write to notices by reference. The tokens are declared after it, so they are
    // destroyed before it.
    auto will = center.addObserver(
        ApplicationWillChangeStatusBarOrientationNotification, nullptr, [&](const base::Notification& n) {
            // A notification without the orientation key would be recorded as "will 0", which the
            // expected list does not contain, so a missing value fails the test too.
            notices.push_back(
                base::format("will %@", n.userInfo.get(ApplicationStatusBarOrientationUserInfoKey).intOr(0)));
        });
    // Same key as the notice above but with the other meaning: "will" carries the orientation to
    // come and "did" the one left behind, hence "will 3" and then "did 1".
    auto did = center.addObserver(
        ApplicationDidChangeStatusBarOrientationNotification, nullptr, [&](const base::Notification& n) {
            notices.push_back(
                base::format("did %@", n.userInfo.get(ApplicationStatusBarOrientationUserInfoKey).intOr(0)));
        });
    // The window's own notices frame its controllers' calls.
    auto windowWill = center.addObserver(WindowWillRotateNotification, &window(),
                                         [&](const base::Notification&) { log.push_back("window willRotate"); });
    // Both window observers listen to this window alone and write to the controllers' log rather
    // than to notices, so their place among the controllers' calls is checked as well.
    auto windowDid = center.addObserver(WindowDidRotateNotification, &window(),
                                        [&](const base::Notification&) { log.push_back("window didRotate"); });
    // Showing the root has already logged appearance calls. They are dropped here so that the
    // comparisons below see the rotation alone.
    log.clear();

    // The root's default mask leaves this orientation out. The refusal comes before anything is
    // sent: neither the window nor a controller logs a line.
    EXPECT_FALSE(driver().rotateTo(InterfaceOrientationPortraitUpsideDown)) << "not supported on a phone";
    EXPECT_TRUE(log.empty());

    ASSERT_TRUE(driver().rotateTo(InterfaceOrientationLandscapeLeft, 0.3));
    // The status bar already has its new orientation here, while the "did" calls are still to
    // come.
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientationLandscapeLeft);
    EXPECT_EQ(log, (std::vector<std::string>{"window willRotate", "root willRotate 3 0.3", "child willRotate 3 0.3",
                                             "root willAnimate 3", "child willAnimate 3"}));
    log.clear();
    // Advancing by exactly the duration passed to rotateTo is enough to finish the rotation. The
    // window's notice comes last, after root and child.
    loop().advanceBy(0.3);
    EXPECT_EQ(log, (std::vector<std::string>{"root didRotate 1", "child didRotate 1", "window didRotate"}));
    EXPECT_EQ(notices, (std::vector<std::string>{"will 3", "did 1"}));
    EXPECT_TRUE(InterfaceOrientationIsLandscape(root->interfaceOrientation()));
    EXPECT_EQ(Keyboard::shared().frame().size.height, 162) << "the landscape keyboard";

    // The mask now holds portrait alone while the interface is in landscape. Narrowing it does not
    // turn the interface back by itself, but the next request for landscape right is refused.
    root->mask = InterfaceOrientationMaskPortrait;
    EXPECT_FALSE(driver().rotateTo(InterfaceOrientationLandscapeRight));
    EXPECT_FALSE(driver().rotateTo(InterfaceOrientationLandscapeLeft)) << "already there";
}

TEST_F(RotationEventsTest, ApplicationEventsPostTheSystemsNotificationsAndMoveTheState) {
    std::vector<std::string> posted;
    std::vector<base::ObserverToken> tokens;
    // Each callback copies name, since the loop variable changes with every pass, and shares
    // posted, so all ten notifications land in one list in the order they are posted.
    for (const char* name : {ApplicationWillResignActiveNotification, ApplicationDidEnterBackgroundNotification,
                             ApplicationWillEnterForegroundNotification, ApplicationDidBecomeActiveNotification,
                             ApplicationWillSuspendNotification, ApplicationDidResumeNotification,
                             ApplicationWillTerminateNotification, ContentSizeCategoryDidChangeNotification,
                             CurrentLocaleDidChangeNotification, AccessibilitySettingsDidChangeNotification})
        tokens.push_back(base::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [&posted, name](const base::Notification&) { posted.push_back(name); }));

    // Each row gives an action, the exact notifications it posts in order, and the state
    // afterwards. The rows run on one driver and build on each other, so their order matters:
    // suspend and resume start from the background, and the repeated content size posts nothing
    // because the row before has already set it.
    struct Case {
        const char* what;
        std::function<void(testing_support::ToolkitDriver&)> act;
        std::vector<std::string> notifications;
        ApplicationState state;
    } cases[] = {
        {"background",
         [](auto& d) { d.enterBackground(); },
         {ApplicationWillResignActiveNotification, ApplicationDidEnterBackgroundNotification},
         ApplicationStateBackground},
        {"suspend", [](auto& d) { d.suspend(); }, {ApplicationWillSuspendNotification}, ApplicationStateBackground},
        {"resume", [](auto& d) { d.resume(); }, {ApplicationDidResumeNotification}, ApplicationStateBackground},
        {"foreground",
         [](auto& d) { d.enterForeground(); },
         {ApplicationWillEnterForegroundNotification, ApplicationDidBecomeActiveNotification},
         ApplicationStateActive},
        {"content size",
         [](auto& d) { d.changeContentSizeCategory(ContentSizeCategoryExtraLarge); },
         {ContentSizeCategoryDidChangeNotification},
         ApplicationStateActive},
        {"same content size",
         [](auto& d) { d.changeContentSizeCategory(ContentSizeCategoryExtraLarge); },
         {},
         ApplicationStateActive},
        {"locale", [](auto& d) { d.changeLocale(); }, {CurrentLocaleDidChangeNotification}, ApplicationStateActive},
        {"accessibility",
         [](auto& d) { d.changeAccessibilitySettings(); },
         {AccessibilitySettingsDidChangeNotification},
         ApplicationStateActive},
        {"terminate", [](auto& d) { d.terminate(); }, {ApplicationWillTerminateNotification}, ApplicationStateActive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a row would also be compared with the notifications of the rows before it.
        posted.clear();
        c.act(driver());
        EXPECT_EQ(posted, c.notifications);
        EXPECT_EQ(Application::shared().applicationState(), c.state);
    }
    EXPECT_EQ(Application::shared().preferredContentSizeCategory(), ContentSizeCategoryExtraLarge);
}

class ContainersTest : public ToolkitTest {
protected:
    std::vector<std::string> log;
};

TEST_F(ContainersTest, TheVisualFormatParserRecordsWhatTheFormatSays) {
    auto superview = View::create();
    auto a = View::create(), b = View::create();
    // The bar in the format stands for the views' common superview, so both views need theirs
    // before the format is parsed.
    superview->addSubview(a.ptr());
    superview->addSubview(b.ptr());
    // The names m and w are looked up in the metrics, giving a leading space of 12 and a width of
    // 136 at priority 750. The plain dash between a and b gives the standard space of 8, and b
    // meeting the closing bar directly gives 0.
    auto constraints = LayoutConstraint::constraintsWithVisualFormat_options_metrics_views(
        "H:|-(m)-[a(==w@750)]-[b(>=44)]|", LayoutFormatAlignAllCenterY, {{"m", 12}, {"w", 136}},
        {{"a", a.ptr()}, {"b", b.ptr()}});

    // The rows follow the parser's order: a view's width comes before the constraint tying its
    // leading edge to what precedes it, the closing edge follows the last view, and the alignment
    // option comes at the end. Without an explicit priority a constraint gets 1000.
    struct Expected {
        View* first;
        LayoutAttribute attribute;
        LayoutRelation relation;
        View* second;
        LayoutAttribute secondAttribute;
        float constant;
        float priority;
    } expected[] = {
        {a.ptr(), LayoutAttributeWidth, LayoutRelationEqual, nullptr, LayoutAttributeNotAnAttribute, 136, 750},
        {a.ptr(), LayoutAttributeLeading, LayoutRelationEqual, superview.ptr(), LayoutAttributeLeading, 12, 1000},
        {b.ptr(), LayoutAttributeWidth, LayoutRelationGreaterThanOrEqual, nullptr, LayoutAttributeNotAnAttribute, 44,
         1000},
        {b.ptr(), LayoutAttributeLeading, LayoutRelationEqual, a.ptr(), LayoutAttributeTrailing, 8, 1000},
        {superview.ptr(), LayoutAttributeTrailing, LayoutRelationEqual, b.ptr(), LayoutAttributeTrailing, 0, 1000},
        {a.ptr(), LayoutAttributeCenterY, LayoutRelationEqual, b.ptr(), LayoutAttributeCenterY, 0, 1000},
    };
    // Asserted rather than expected, because the loop indexes expected by the size of constraints
    // and would run past its end if there were more of them.
    ASSERT_EQ(constraints.size(), std::size(expected));
    for (size_t i = 0; i < constraints.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& c = *constraints[i];
        const auto& e = expected[i];
        EXPECT_EQ(c.firstItem(), e.first);
        EXPECT_EQ(c.firstAttribute(), e.attribute);
        EXPECT_EQ(c.relation(), e.relation);
        EXPECT_EQ(c.secondItem(), e.second);
        EXPECT_EQ(c.secondAttribute(), e.secondAttribute);
        EXPECT_EQ(c.constant(), e.constant);
        EXPECT_EQ(c.priority(), e.priority);
    }

    superview->addConstraints(constraints);
    EXPECT_EQ(superview->constraints().size(), constraints.size());
    superview->removeConstraints(constraints);
    EXPECT_TRUE(superview->constraints().empty());

    EXPECT_ASSERTION(
        LayoutConstraint::constraintsWithVisualFormat_options_metrics_views("H:|[c]|", 0, {}, {{"a", a.ptr()}}),
        "Unable to parse constraint format: unknown view c");
    // The name x is known this time, but the view was never added to another, so the opening bar
    // has nothing to refer to.
    auto loose = View::create();
    EXPECT_ASSERTION(
        LayoutConstraint::constraintsWithVisualFormat_options_metrics_views("V:|[x]", 0, {}, {{"x", loose.ptr()}}),
        "Unable to parse constraint format: a view has no superview");
}

TEST_F(ContainersTest, TheTabBarShowsItsSelectedControllerAndMovesAppearanceOnASwitch) {
    auto tabs = TabBarController::create();
    auto first = LoggingController::create("first", &log);
    auto second = LoggingController::create("second", &log);
    // Setting the controllers makes the tab bar controller their parent at once, before anything
    // is shown. The first one starts out selected.
    tabs->setViewControllers({first, second});
    EXPECT_EQ(first->tabBarController(), tabs.ptr());
    EXPECT_EQ(first->parentViewController(), tabs.ptr());
    driver().show(tabs.ptr());
    EXPECT_EQ(log, (std::vector<std::string>{"first willAppear", "first didAppear"}));
    EXPECT_TRUE(first->view()->isDescendantOfView(tabs->view())) << "the selected controller's view is shown";
    // A controller that has not been selected yet has no view. It gets one at the switch below.
    EXPECT_FALSE(second->isViewLoaded());

    log.clear();
    // Both "will" calls come before both "did" calls, with the outgoing controller first in each
    // pair. All four arrive before setSelectedIndex returns, so the loop need not advance.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(tabs->selectedViewController(), second.ptr());
    EXPECT_EQ(log, (std::vector<std::string>{"first willDisappear", "second willAppear", "first didDisappear",
                                             "second didAppear"}));
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(second->view()->superview(), tabs->view());

    log.clear();
    tabs->setSelectedIndex(5);
    tabs->setSelectedIndex(1);
    EXPECT_TRUE(log.empty()) << "out of range or the same tab changes nothing";
}

TEST_F(ContainersTest, TheRestorationRegistryAnswersWhatTheRestorationClassMakes) {
    std::vector<std::string> seenPath;
    // The factory writes to a local of this test by reference, so the registration must not
    // outlast the test. It is removed further down.
    ViewController::registerRestorationClass(
        "KRPersonViewController",
        [&](const std::vector<std::string>& path, StateRestorationCoder& coder) -> base::RefPtr<ViewController> {
            // Recorded before the early return, so the path can be checked even when the factory
            // answers null.
            seenPath = path;
            // A key that was never encoded decodes as false, so the empty coder of the first
            // attempt ends here.
            if (!coder.decodeBoolForKey("kKRDisplayedPersonShowLinkedPeople")) return nullptr;
            auto made = ViewController::create();
            made->setTitle(coder.decodeStringForKey("FirstName").value_or(""));
            return made.ptr();
        });
    auto coder = StateRestorationCoder::create();
    const std::vector<std::string> path{"Navigation", "Person"};
    EXPECT_FALSE(
        ViewController::viewControllerWithRestorationIdentifierPath_coder("KRPersonViewController", path, *coder))
        << "a nil answer";
    EXPECT_EQ(seenPath, path);

    coder->encodeBool_forKey(true, "kKRDisplayedPersonShowLinkedPeople");
    coder->encodeString_forKey("Ada", "FirstName");
    base::RefPtr<ViewController> restored =
        ViewController::viewControllerWithRestorationIdentifierPath_coder("KRPersonViewController", path, *coder);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->title(), "Ada");
    EXPECT_EQ(coder->decodeIntegerForKey("FirstName"), 0) << "a key of another type decodes as empty";

    EXPECT_FALSE(ViewController::viewControllerWithRestorationIdentifierPath_coder("Unknown", path, *coder));
    // The coder still holds the flag that made the factory succeed, so the null answer after this
    // comes from the missing registration and not from the factory declining.
    ViewController::unregisterRestorationClass("KRPersonViewController");
    EXPECT_FALSE(
        ViewController::viewControllerWithRestorationIdentifierPath_coder("KRPersonViewController", path, *coder));

    // Identifier paths run from the root through parents and presenters.
    auto nav = ViewController::create();
    nav->setRestorationIdentifier("Navigation");
    auto person = ViewController::create();
    person->setRestorationIdentifier("Person");
    nav->addChildViewController(person.ptr());
    // A controller without an identifier adds nothing to its path. Starting from this one, the
    // walk up finds Person and then Navigation, and the result lists them from the root down.
    auto unnamed = ViewController::create();
    person->addChildViewController(unnamed.ptr());
    EXPECT_EQ(unnamed->restorationIdentifierPath(), path);
}

}  // namespace

namespace {
// A navigation controller whose bar lets the content run under it.
class UnderBarNavigationController : public NavigationController {
public:
    static base::Ref<UnderBarNavigationController> create() { return base::adoptRef(new UnderBarNavigationController); }
    // The same answer for every controller, so content under this bar starts at 0 instead of 44.
    bool navigationBarShouldInsetContentOfViewController(ViewController*) const override { return false; }
};
}  // namespace

TEST_F(ContainersTest, ContentStartsBelowTheBarOnlyWhereTheControllerSaysTheBarInsetsIt) {
    // The temporary Ref to the content controller ends with this statement. From then on the
    // navigation controller keeps it alive.
    auto inset = NavigationController::initWithRootViewController(ViewController::create().ptr());
    auto under = UnderBarNavigationController::create();
    under->pushViewController_animated(ViewController::create().ptr(), false);
    // The casts give both pointers the one type that the braced list needs, as under points to a
    // derived class.
    for (NavigationController* nav :
         {static_cast<NavigationController*>(inset.ptr()), static_cast<NavigationController*>(under.ptr())}) {
        driver().show(nav);
        // The expected origin follows from the controller's own answer, so one check serves both:
        // 44 where the bar insets the content, 0 where it does not.
        bool insets = nav->navigationBarShouldInsetContentOfViewController(nav->topViewController());
        EXPECT_EQ(nav->topViewController()->view()->frame().origin.y, insets ? 44 : 0);
    }
    // Keeps the loop from passing for the wrong reason: if the plain controller also answered
    // false, both would be held to 0 and the inset case would go untested.
    EXPECT_TRUE(inset->navigationBarShouldInsetContentOfViewController(inset->topViewController()));
}
