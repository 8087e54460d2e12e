// A card content provider on the legacy card: the plug-in of the one
// displayed person or the host's own, its tabs (hidden while editing), its
// header outside editing, a tab tap switching between the card table and the
// provider's view with the tabs kept in place, and the provider's style and
// background.

#include "KRPersonViewControllerHelper.h"

#include "KRCapabilitiesManager.h"
#include "KRCardContentPluginManager.h"
#include "KRCardContentProvider.h"
#include "KRGlimcallStyleProvider.h"
#include "KRMapsStyleProvider.h"
#include "KRPersonContainerView.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewController_Legacy.h"
#include "KRStyleProvider.h"

#include "Base/ClassRegistry.h"
#include "Base/DynamicLoader.h"
#include "Base/PropertyList.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

// The layout checks below are worked out from these two numbers. With the table scrolled by 30,
// the tabs are expected at 80 - 30 = 50, and the padding over the first section is 30 + 10 = 40
// with tabs showing and 10 without.
constexpr float kProviderHeaderHeight = 80, kTabsHeight = 30;

// Tab 0 shows the card table, tab 1 a tall view of the provider's own.
class TabsProvider : public KRCardContentProvider {
public:
    // The person is ignored and the same object comes back, so one provider can serve whichever
    // person the card shows.
    RefPtr<KRCardContentProvider> initWithPerson(KRRecordRef) override { return RefPtr<KRCardContentProvider>(this); }
    // Each call builds a new header and overwrites the remembered one. Tests therefore read the
    // header field at the moment they compare, not ahead of time.
    RefPtr<tk::View> newCustomHeaderView() override {
        header = tk::View::initWithFrame(tk::makeRect(0, 0, 320, kProviderHeaderHeight)).ptr();
        return header;
    }
    // A null result for any index but 1 stands for the card table, and the tests then expect no
    // overlay. Each call for tab 1 replaces the content field, so a needless second build shows up
    // as a changed pointer.
    RefPtr<tk::View> newContentViewForItemAtIndex(int64_t index) override {
        if (index != 1) return nullptr;
        content = tk::View::initWithFrame(tk::makeRect(0, 0, 320, 900)).ptr();
        return content;
    }
    // The control is not remembered here; tests reach it through the container, which also tells
    // them where it currently sits.
    Ref<tk::SegmentedControl> newContentSwitchingControl() override {
        Ref<tk::SegmentedControl> tabs = tk::SegmentedControl::initWithItems({"Card", "Map"});
        tabs->setFrame(tk::makeRect(0, 0, 320, kTabsHeight));
        return tabs;
    }
    int64_t defaultContentIndex() override { return 0; }
    RefPtr<tk::Image> contentSwitchingControlPocketShadow() override { return nullptr; }

    // The last header and content view made.
    RefPtr<tk::View> header, content;
};

// Says it shows no tabs.
class TablessProvider final : public TabsProvider, public KRCardContentProvider::Opt_showsContentSwitchingControl {
public:
    // This answer hides the tabs but does not stop them being made: the editing test still expects
    // a control to exist for this provider.
    bool showsContentSwitchingControl() override { return false; }
};

// The maps look, with a background of its own.
class MapsProvider final : public TabsProvider,
                           public KRCardContentProvider::Opt_style,
                           public KRCardContentProvider::Opt_backgroundColor {
public:
    // Style 2 is expected to select KRMapsStyleProvider.
    int64_t style() override { return 2; }
    // The same colour object is returned each time, so the test can compare the table's background
    // by pointer.
    RefPtr<tk::Color> backgroundColor() override { return color; }
    Ref<tk::Color> color = tk::Color::colorWithRed_green_blue_alpha(0.2f, 0.4f, 0.6f, 1);
};

// Whose style is one that itself refuses providers.
class VideoCallLookProvider final : public TabsProvider, public KRCardContentProvider::Opt_style {
public:
    // Style 1 is expected to select KRGlimcallStyleProvider.
    int64_t style() override { return 1; }
};

// A plug-in names its class by string in its Info.plist, so these strings must match the ones
// passed to installMapsPlugin. The other providers are handed over as objects and need no
// registration.
const base::RegisterClass<TabsProvider> registerTabs("KRHelperContentTestTabsProvider");
const base::RegisterClass<VideoCallLookProvider> registerVideoLook("KRHelperContentTestVideoCallLookProvider");

// A style that refuses card content providers.
class RefusingStyle final : public KRStyleProvider {
public:
    static Ref<RefusingStyle> make() { return base::adoptRef(new RefusingStyle); }
    bool shouldUseCardContentProviderWhenAvailable() override { return false; }
};

class KRPersonViewControllerHelperContentTests : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    // Tests that loop over cases also call this by hand at the end of each round, so that the next
    // show() starts without the previous card or a leftover default capabilities manager.
    void releaseTestObjects() override {
        navigation = nullptr;
        card = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // The card of a saved person on screen.
    void show(KRRecordRef person, RefPtr<KRStyleProviderProtocol> style = nullptr) {
        // The style goes in before the person, so a refusing style is already in place when the
        // person's plug-in is looked for. A null style leaves the card with the one it has by
        // itself.
        card = KRPersonViewController_Legacy::initWithKinroll(kinroll.get());
        if (style) card->setStyleProvider(style);
        card->setAllowsEditing(true);
        card->setDisplayedPerson(person);
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
    }
    // Builds the person completely before one save. Each label becomes one entry of the content
    // extensions property, with "x" as a filler value; with no labels the property is not set at
    // all.
    Ref<KRRecord> saved(const std::string& first, const std::vector<std::string>& extensionLabels = {}) {
        Ref<KRRecord> person = addPerson(kinroll.get(), Saving::Pending, first);
        if (!extensionLabels.empty()) {
            Ref<KRMultiValue> values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
            for (const std::string& label : extensionLabels)
                KRMultiValueAddValueAndLabel(values.ptr(), base::Value("x"), label, nullptr);
            KRRecordSetValue(person.ptr(), kKRPersonContentExtensionsProperty, base::Value(values));
        }
        // An ASSERT macro would not compile here, since it returns without a value and this
        // function returns a person. A failed save is recorded and the test goes on.
        EXPECT_TRUE(KRKinrollSave(kinroll.get(), nullptr));
        runUntilIdle();
        return person;
    }
    // The maps plug-in in a plug-in folder of the test's own, its principal class the named one.
    void installMapsPlugin(const std::string& principalClass) {
        // Call this before show(), so that the folder is known by the time the card looks for the
        // person's plug-in.
        const std::filesystem::path plugins = tempDir().path() / "KinrollPlugins";
        const std::filesystem::path bundle = plugins / "Maps.cardContentProvider";
        std::filesystem::create_directories(bundle);
        base::Dictionary info;
        info.set("PrincipalClass", base::Value(principalClass));
        // A failure here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(base::PropertyList::writeFile(bundle / "Info.plist", base::Value(info)));
        // No binary is written into the bundle. The loader is told to treat this path as loadable,
        // and the class itself comes from the registrations above.
        base::DynamicLoader::shared().setLoadable((bundle / "Maps").string(), true, "");
        KRCardContentPluginsDirectory::set(plugins.string());
    }

    // Usable only between show() and releaseTestObjects(), since it dereferences the card.
    KRPersonViewControllerHelper& helper() { return *card->helper(); }
    KRPersonContainerView& container() { return *helper().personContainerView(); }
    tk::SegmentedControl* tabs() { return container().contentSwitchingTabs(); }
    // Existing and not being hidden is not enough: the control must also sit in the scroll view
    // now in use, which catches tabs left behind in the table while an overlay covers it.
    bool tabsShown() {
        return tabs() && !container().hidesContentSwitchingTabs() &&
               tabs()->superview() == container().currentScrollView();
    }
    // Measured in the container's coordinates, so positions can be compared before and after the
    // tabs move between scroll views. The tabs must exist.
    float tabsYOnScreen() { return tabs()->convertPoint_toView(tk::Point(0, 0), &container()).y; }

    RefPtr<KRPersonViewController_Legacy> card;
    RefPtr<tk::NavigationController> navigation;
};

TEST_F(KRPersonViewControllerHelperContentTests, ThePersonsPluginShowsItsTabsUnlessTheStyleRefusesProviders) {
    installMapsPlugin("KRHelperContentTestTabsProvider");
    const std::string maps(kKRPersonMapsCardContentProviderLabel);
    // The one expected flag covers the provider, the tabs and the custom header together. The
    // first row puts another label ahead of the maps one, so a lookup that reads only the first
    // entry would fail.
    struct Case {
        const char* name;
        std::vector<std::string> labels;
        bool refusing;
        bool tabs;
    } cases[] = {
        {"maps label", {"_$!<Other>!$_", maps}, false, true},
        {"maps label, refusing style", {maps}, true, false},
        {"no content extensions", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(saved("Ann", c.labels).ptr(), c.refusing ? RefPtr<KRStyleProviderProtocol>(RefusingStyle::make()) : nullptr);
        EXPECT_EQ(bool(helper().cardContentProvider()), c.tabs);
        EXPECT_EQ(tabsShown(), c.tabs);
        EXPECT_EQ(card->dataSource()->customPersonTableHeaderView() != nullptr, c.tabs);
        EXPECT_FALSE(container().overlayingContainerView()) << "the default tab shows the card table";
        releaseTestObjects();
    }

    // The host's own provider is refused the same way.
    show(saved("Bob").ptr(), RefusingStyle::make());
    // Bob has no extension labels, so the refusal seen here concerns the host's provider alone.
    helper().setCardContentProvider(base::makeRef<TabsProvider>());
    EXPECT_FALSE(helper().cardContentProvider());
    EXPECT_FALSE(tabs());
}

TEST_F(KRPersonViewControllerHelperContentTests,
       TheNextPersonWithoutAPluginLosesTheTabsEvenWhenTheLastLookRefusedProviders) {
    // The provider's own style refuses providers: it must still go with its person.
    installMapsPlugin("KRHelperContentTestVideoCallLookProvider");
    show(saved("Ann", {std::string(kKRPersonMapsCardContentProviderLabel)}).ptr());
    ASSERT_TRUE(helper().cardContentProvider());
    EXPECT_TRUE(dynamic_cast<KRGlimcallStyleProvider*>(helper().styleProvider()));
    ASSERT_TRUE(tabs());
    // Moving to tab 1 first puts an overlay up, so the change of person has to take down more than
    // the tabs.
    tabs()->tapSegmentAtIndex(1);
    ASSERT_TRUE(container().overlayingContainerView());

    // The same card gets the new person, so whatever Ann's provider set up must be removed rather
    // than simply never made.
    card->setDisplayedPerson(saved("Bob").ptr());
    driver->settle();
    EXPECT_FALSE(helper().cardContentProvider());
    EXPECT_FALSE(tabs());
    EXPECT_FALSE(container().overlayingContainerView());
    EXPECT_FALSE(card->dataSource()->customPersonTableHeaderView());
    EXPECT_EQ(container().currentScrollView(), helper().controllerTableView());
}

TEST_F(KRPersonViewControllerHelperContentTests, TheHostsProviderStaysForTheNextPersonAndStartsAgainAtItsDefaultTab) {
    // The next person names the maps plug-in: the host's choice still holds.
    installMapsPlugin("KRHelperContentTestVideoCallLookProvider");
    show(saved("Ann").ptr());
    Ref<TabsProvider> provider = base::makeRef<TabsProvider>();
    helper().setCardContentProvider(provider);
    ASSERT_TRUE(tabs()->tapSegmentAtIndex(1));
    ASSERT_TRUE(container().overlayingContainerView());

    // Bob's label would lead to a VideoCallLookProvider, so the pointer comparison below tells the
    // host's object from a plug-in's.
    card->setDisplayedPerson(saved("Bob", {std::string(kKRPersonMapsCardContentProviderLabel)}).ptr());
    driver->settle();
    EXPECT_EQ(helper().cardContentProvider(), provider.ptr());
    // The provider object is the same, yet the selection made for Ann is gone: index 1 returns to
    // the default 0 and the overlay goes with it.
    EXPECT_EQ(helper().selectedContentIndex(), 0);
    EXPECT_EQ(tabs()->selectedSegmentIndex(), 0);
    EXPECT_FALSE(container().overlayingContainerView());
    EXPECT_TRUE(tabsShown());
}

TEST_F(KRPersonViewControllerHelperContentTests, TabsAndTheProvidersHeaderShowOutsideEditingOnly) {
    struct Case {
        const char* name;
        Ref<TabsProvider> provider;
        bool tabsOutsideEditing;
    } cases[] = {
        {"silent about the tabs", base::makeRef<TabsProvider>(), true},
        {"shows no tabs", base::makeRef<TablessProvider>(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(saved("Ann").ptr());
        helper().setCardContentProvider(c.provider);
        KRPersonTableViewDataSource& source = *card->dataSource();
        EXPECT_EQ(tabsShown(), c.tabsOutsideEditing);
        EXPECT_EQ(source.customPersonTableHeaderView(), c.provider->header.get());

        card->setEditing_animated(true, false);
        driver->settle();
        EXPECT_FALSE(tabsShown());
        // Holds for both rows, including the provider that shows no tabs.
        ASSERT_TRUE(tabs()) << "hidden, not dropped";
        EXPECT_FALSE(source.customPersonTableHeaderView()) << "the card's own header while editing";

        card->setEditing_animated(false, false);
        driver->settle();
        EXPECT_EQ(tabsShown(), c.tabsOutsideEditing);
        EXPECT_EQ(source.customPersonTableHeaderView(), c.provider->header.get());
        // The first section keeps clear of the tabs under the provider's header.
        EXPECT_EQ(helper().personTableViewDataSourceHeaderPadding(&source),
                  (c.tabsOutsideEditing ? kTabsHeight : 0) + 10);
        releaseTestObjects();
    }
}

TEST_F(KRPersonViewControllerHelperContentTests, ATabTapSwitchesToTheProvidersViewAndBackWithTheTabsKeptInPlace) {
    show(saved("Ann").ptr());
    Ref<TabsProvider> provider = base::makeRef<TabsProvider>();
    helper().setCardContentProvider(provider);
    driver->settle();
    // The same button item is kept for the whole test, so its enabled state is followed through
    // both switches.
    tk::BarButtonItem* edit = card->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isEnabled());
    // The header partly scrolled away: the tabs sit under what is left of it.
    helper().controllerTableView()->setContentOffset(tk::Point(0, 30));
    driver->settle();
    const float before = tabsYOnScreen();
    EXPECT_EQ(before, kProviderHeaderHeight - 30);

    ASSERT_TRUE(tabs()->tapSegmentAtIndex(1));
    driver->settle();
    EXPECT_EQ(helper().selectedContentIndex(), 1);
    KRPersonOverlayingContainerView* overlay = container().overlayingContainerView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->contentView(), provider->content.get());
    EXPECT_TRUE(overlay->alwaysBounceVertical());
    EXPECT_EQ(container().currentScrollView(), overlay);
    EXPECT_EQ(tabs()->superview(), overlay);
    EXPECT_EQ(tabsYOnScreen(), before);
    EXPECT_FALSE(edit->isEnabled()) << "nothing to edit while the provider's view covers the card";
    EXPECT_FALSE(helper().personTableViewDataSourceShouldShowHeader(card->dataSource()));

    // The same tab again changes nothing.
    const RefPtr<tk::View> shown = provider->content;
    // Sends the change event with the selection still at 1, as a repeated tap would.
    tabs()->sendActionsForControlEvents(tk::ControlEventValueChanged);
    EXPECT_EQ(container().overlayingContainerView(), overlay);
    EXPECT_EQ(provider->content, shown);

    ASSERT_TRUE(tabs()->tapSegmentAtIndex(0));
    driver->settle();
    EXPECT_FALSE(container().overlayingContainerView());
    EXPECT_EQ(container().currentScrollView(), helper().controllerTableView());
    EXPECT_EQ(tabs()->superview(), helper().controllerTableView());
    // Still 50 with the tabs back inside the table, so the scroll offset of 30 has to survive the
    // round trip.
    EXPECT_EQ(tabsYOnScreen(), before);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(helper().personTableViewDataSourceShouldShowHeader(card->dataSource()));
}

TEST_F(KRPersonViewControllerHelperContentTests, TheProvidersStyleChoosesTheStyleProviderAndItsColourTheBackground) {
    show(saved("Ann").ptr());
    Ref<MapsProvider> maps = base::makeRef<MapsProvider>();
    helper().setCardContentProvider(maps);
    EXPECT_TRUE(dynamic_cast<KRMapsStyleProvider*>(helper().styleProvider()));
    // Compared by pointer: the data source must share the helper's style provider, not hold an
    // equal one.
    EXPECT_EQ(card->dataSource()->styleProvider(), helper().styleProvider()) << "the table draws with it too";
    tk::TableView* table = helper().controllerTableView();
    EXPECT_EQ(table->backgroundColor(), maps->color.ptr());
    EXPECT_FALSE(table->backgroundView());

    // A provider without a style of its own: the ordinary one.
    helper().setCardContentProvider(base::makeRef<TabsProvider>());
    // Both casts are needed. A null style provider would pass the first check, and only the second
    // would catch it.
    KRStyleProviderProtocol* plain = helper().styleProvider();
    EXPECT_FALSE(dynamic_cast<KRMapsStyleProvider*>(plain));
    EXPECT_TRUE(dynamic_cast<KRStyleProvider*>(plain));
    EXPECT_EQ(card->dataSource()->styleProvider(), plain);
}

}  // namespace
