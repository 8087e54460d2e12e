// Finding and loading a person's card content provider: the labels that name
// a bundle, the plug-in folder, and what is logged when a plug-in is missing,
// does not load or has no usable principal class.

#include "KRCardContentPluginManager.h"

#include "Base/ClassRegistry.h"
#include "Base/DynamicLoader.h"
#include "Base/PropertyList.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "Testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The provider a test plug-in names as its principal class.
class TestMapsProvider final : public KRCardContentProvider, public KRCardContentProvider::Opt_style {
public:
    // Keeps the record pointer as given, without taking ownership, so that a test can check which
    // person reached the provider. It returns this same object, as an initialiser does.
    base::RefPtr<KRCardContentProvider> initWithPerson(KRRecordRef p) override {
        person = p;
        return base::RefPtr<KRCardContentProvider>(this);
    }
    base::RefPtr<tk::View> newCustomHeaderView() override { return nullptr; }
    base::RefPtr<tk::View> newContentViewForItemAtIndex(int64_t) override { return nullptr; }
    base::Ref<tk::SegmentedControl> newContentSwitchingControl() override {
        return tk::SegmentedControl::initWithItems({"Card", "Map"});
    }
    // This value and the style of 2 below are not zero, so a test reading them back can tell them
    // from a default.
    int64_t defaultContentIndex() override { return 1; }
    base::RefPtr<tk::Image> contentSwitchingControlPocketShadow() override { return nullptr; }
    int64_t style() override { return 2; }
    KRRecordRef person = nullptr;
};

// A registered class that is no provider.
class NotAProvider final : public base::Object {};

// The registered name is the string a test plug-in writes as its principal class, which is how the
// loaded bundle leads back to this type. Registration happens during static initialisation, before
// a test runs.
const base::RegisterClass<TestMapsProvider> registerMaps("KRCardContentPluginTestMapsProvider");
const base::RegisterClass<NotAProvider> registerOther("KRCardContentPluginTestNotAProvider");

// Gives each test a plug-in folder under its temporary directory and points the folder setting at
// it. The helpers build bundles there, make people with chosen labels and read back what was
// logged.
class KRCardContentPluginManagerTest : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        plugins = tempDir().path() / "KinrollPlugins";
        std::filesystem::create_directories(plugins);
        // The setting is read through a static interface, so it has to be in place before a
        // manager is made.
        KRCardContentPluginsDirectory::set(plugins.string());
    }

    // A plug-in bundle folder with an information dictionary; its library loads when `loadable`.
    std::filesystem::path makePlugin(const std::string& name, std::optional<std::string> principal,
                                     bool loadable = true) {
        // The suffix belongs to the folder name: "Maps" becomes Maps.cardContentProvider, while
        // the library inside is addressed by the bare name.
        std::filesystem::path bundle = plugins / (name + ".cardContentProvider");
        std::filesystem::create_directories(bundle);
        base::Dictionary info;
        // Without a principal the key is left out altogether, which differs from naming a class
        // that does not exist.
        if (principal) info.set("PrincipalClass", base::Value(*principal));
        EXPECT_TRUE(base::PropertyList::writeFile(bundle / "Info.plist", base::Value(info)));
        // No library file is written. The fake loader is told whether this path loads, and the
        // error text given here is what a failed load reports in the log.
        base::DynamicLoader::shared().setLoadable((bundle / name).string(), loadable, "image not found");
        return bundle;
    }

    // Every entry has the same value, "x", since the label is what chooses a plug-in. The order of
    // the labels is kept, as the first usable one decides.
    static base::Ref<KRRecord> personWithLabels(const std::vector<std::string>& labels) {
        base::Ref<KRRecord> person = KRPersonCreate();
        base::Ref<KRMultiValue> values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        for (const auto& label : labels) KRMultiValueAddValueAndLabel(values.ptr(), base::Value("x"), label, nullptr);
        KRRecordSetValue(person.ptr(), kKRPersonContentExtensionsProperty, base::Value(values));
        return person;
    }

    // Picks the messages logged at level 3, in order, so that a test can compare the whole list
    // and notice an extra message as well as a missing one.
    std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& line : logs().lines())
            if (line.level == 3) out.push_back(line.message);
        return out;
    }

    std::filesystem::path plugins;
};

TEST_F(KRCardContentPluginManagerTest, TheFolderIsTheSettingOrTheSystemsPluginFolder) {
    EXPECT_EQ(KRCardContentPluginManager::init()->pluginsDirectory(), plugins.string());
    // Clearing the setting, as opposed to setting an empty path, brings back the system folder. A
    // new manager is made after the change.
    KRCardContentPluginsDirectory::set(std::nullopt);
    EXPECT_EQ(KRCardContentPluginManager::init()->pluginsDirectory(), "/opt/kinroll/platform/Library/KinrollPlugins");
}

// The full label constant must match. The bare bundle name, another label, a path and an empty
// label each give no name.
TEST_F(KRCardContentPluginManagerTest, OnlyTheMapsLabelNamesABundle) {
    struct Case {
        std::string label;
        std::optional<std::string> name;
    } cases[] = {
        {std::string(kKRPersonMapsCardContentProviderLabel), "Maps"},
        {"Maps", std::nullopt},
        {"_$!<Home>!$_", std::nullopt},
        {"../Maps", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(KRCardContentPluginManager::bundleNameForLabel(c.label), c.name);
    }
}

TEST_F(KRCardContentPluginManagerTest, ThePersonsFirstLabelGivingANameChoosesThePlugin) {
    makePlugin("Maps", "KRCardContentPluginTestMapsProvider");
    auto manager = KRCardContentPluginManager::init();
    std::string maps(kKRPersonMapsCardContentProviderLabel);

    // Two ways of having nothing to look up: a person with no content extensions at all, and one
    // whose single label names no bundle. Neither counts as an error.
    EXPECT_FALSE(manager->contentProviderClassForPerson(KRPersonCreate().ptr())) << "no content extensions";
    EXPECT_FALSE(manager->contentProviderClassForPerson(personWithLabels({"_$!<Other>!$_"}).ptr()));
    EXPECT_TRUE(errors().empty()) << "unknown labels are skipped silently";

    // The unknown label stands first, so finding the provider shows that the search goes on past
    // it to the maps label.
    auto person = personWithLabels({"_$!<Other>!$_", maps});
    KRCardContentProviderClass found = manager->contentProviderClassForPerson(person.ptr());
    EXPECT_EQ(found.name(), "KRCardContentPluginTestMapsProvider");
    base::RefPtr<KRCardContentProvider> provider = found.initWithPerson(person.ptr());
    ASSERT_TRUE(provider);
    // The cast is valid because the class found was just checked to be the one registered for
    // TestMapsProvider.
    EXPECT_EQ(static_cast<TestMapsProvider*>(provider.get())->person, person.ptr());
    EXPECT_EQ(provider->defaultContentIndex(), 1);
    // The style is an optional part of the provider interface, so it is asked for through
    // implements, which gives null where a provider lacks it.
    auto* style = base::implements<KRCardContentProvider::Opt_style>(provider.get());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->style(), 2);
    EXPECT_TRUE(errors().empty());
}

// The rows go through the stages of a lookup: no bundle, a library that does not load, then three
// forms of a principal class that cannot be used. The last three share one message.
TEST_F(KRCardContentPluginManagerTest, AFailedPluginIsLoggedOncePerLookupAndGivesNoProvider) {
    std::string maps(kKRPersonMapsCardContentProviderLabel);
    // Bundles and loaded libraries are kept by path: each case has a folder of its own.
    const std::string path = "<folder>/Maps.cardContentProvider";
    struct Case {
        const char* name;
        bool installed, loadable;
        std::optional<std::string> principal;
        std::string message;
    } cases[] = {
        {"missing", false, true, std::nullopt, "Unable to load content plugin at path " + path},
        {"unloadable", true, false, "KRCardContentPluginTestMapsProvider",
         "Unable to load content plugin bundle " + path + ": image not found"},
        {"no principal class", true, true, std::nullopt, "Invalid principal class for plugin " + path},
        {"unknown principal class", true, true, "NoSuchProviderClass", "Invalid principal class for plugin " + path},
        {"not a provider", true, true, "KRCardContentPluginTestNotAProvider",
         "Invalid principal class for plugin " + path},
    };
    // The member plugins is changed for each case because makePlugin builds in it, so the starting
    // folder is kept apart.
    std::filesystem::path root = plugins;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plugins = root / c.name;
        std::filesystem::create_directories(plugins);
        KRCardContentPluginsDirectory::set(plugins.string());
        // In the first case the plug-in folder exists but is empty, so the missing bundle is the
        // sole reason for the failure.
        if (c.installed) makePlugin("Maps", c.principal, c.loadable);
        std::string message = c.message;
        // The placeholder is 8 characters long. For the case "missing" the expected path becomes
        // the root folder followed by /missing/Maps.cardContentProvider.
        message.replace(message.find("<folder>"), 8, plugins.string());
        // The log is emptied for each case, so the comparison below sees the messages of this
        // lookup alone.
        logs().clear();
        // A later maps label is not tried once the first one failed.
        auto person = personWithLabels({maps, maps});
        EXPECT_FALSE(KRCardContentPluginManager::init()->contentProviderClassForPerson(person.ptr()));
        EXPECT_EQ(errors(), std::vector<std::string>{message});
    }
}

TEST_F(KRCardContentPluginManagerTest, ABundleNameNeverLeavesThePluginFolder) {
    // A plug-in outside the folder that a path built of the name would reach.
    std::filesystem::path outside = tempDir().path() / "Evil.cardContentProvider";
    // The outside bundle is complete, with a usable principal class and a loadable library. If a
    // name did reach it, a provider would come back, so a refusal cannot be mistaken for a broken
    // plug-in.
    std::filesystem::create_directories(outside);
    base::Dictionary info{{"PrincipalClass", base::Value("KRCardContentPluginTestMapsProvider")}};
    ASSERT_TRUE(base::PropertyList::writeFile(outside / "Info.plist", base::Value(info)));
    base::DynamicLoader::shared().setLoadable((outside / "Evil").string(), true);
    // A path that repeats the whole name "../Evil" inside the bundle is spelt differently, so that
    // spelling is made loadable too.
    base::DynamicLoader::shared().setLoadable((outside / "../Evil").string(), true);

    auto manager = KRCardContentPluginManager::init();
    // The names cover stepping up, the folder itself, an empty name, a subfolder and an absolute
    // path. "sub/Maps" would stay inside the folder and is refused all the same.
    for (std::string name : {"../Evil", "..", ".", "", "sub/Maps", "/tmp/Maps"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(manager->contentProviderForBundleName(name));
    }
    EXPECT_FALSE(manager->contentProviderForBundleName(std::nullopt));
    EXPECT_FALSE(manager->contentProviderClassForPerson(personWithLabels({"../Evil", "../../Evil"}).ptr()));
    // These names are turned down silently, unlike a missing Maps bundle, which is logged. The
    // empty request list shows that the refusal comes before the loader is asked.
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(base::DynamicLoader::shared().loadRequests().empty()) << "nothing was loaded";
}

}  // namespace
