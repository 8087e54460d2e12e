// The current card's country picker: which countries it lists, how it
// sections and orders them in different locales, and what its buttons and
// rows do when it is presented the way the postal-address editor shows it.

#include "KRCountryPickerController.h"

#include "KPUIContact/KPPostalAddress.h"
#include "KRFrameworkBundles.h"

#include "Base/Bundle.h"
#include "Base/Countries.h"
#include "Base/Locale.h"
#include "Base/StringUtilities.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using testing_support::ToolkitTest;

// Writes down each call it gets as a line of text. Comparing the whole list then checks which
// calls came, in what order, and that none came twice.
class PickerListener final : public base::Object, public KRCountryPickerControllerDelegate {
public:
    static base::Ref<PickerListener> create() { return base::adoptRef(new PickerListener); }
    void countryPicker_didPickCountryCode(KRCountryPickerController*, const std::string& code) override {
        reports.push_back("pick " + code);
    }
    void countryPickerDidCancel(KRCountryPickerController*) override { reports.push_back("cancel"); }
    std::vector<std::string> reports;
};

class KRCountryPickerControllerTests : public ToolkitTest {
protected:
    // The picker's reference goes before that of the listener it reports to.
    void releaseTestObjects() override {
        picker = nullptr;
        home = nullptr;
        listener = nullptr;
    }

    // A picker whose view has loaded (it loads its countries then).
    base::Ref<KRCountryPickerController> loadedPicker() {
        base::Ref<KRCountryPickerController> made = KRCountryPickerController::initWithFormfileName_bundle({}, nullptr);
        // Asking for the view is what makes it load; the result isn't needed.
        made->view();
        return made;
    }

    // The home controller has to be on screen before it can present anything, and the listener is
    // attached before the picker appears so that no report is missed. Settling lets the
    // presentation finish before a test looks at it.
    void present() {
        home = tk::ViewController::create();
        driver().show(home.get());
        picker = KRCountryPickerController::initWithFormfileName_bundle({}, nullptr);
        listener = PickerListener::create();
        picker->setDelegate(listener.get());
        home->presentViewController_animated_completion(picker.get(), false, nullptr);
        driver().settle();
    }

    // Looks a country up by its lower-case code. The pointer is borrowed from the sections passed
    // in and is good only as long as they hold the country. With no match the result is null and
    // sectionOut keeps its old value, so callers check the result before they use the section.
    static const KRCountry* find(const std::vector<std::vector<base::Ref<KRCountry>>>& sections, const std::string& code,
                                 size_t* sectionOut = nullptr) {
        for (size_t s = 0; s < sections.size(); ++s)
            for (const base::Ref<KRCountry>& country : sections[s])
                if (country->countryCode() == code) {
                    if (sectionOut) *sectionOut = s;
                    return country.ptr();
                }
        return nullptr;
    }

    base::RefPtr<tk::ViewController> home;
    base::RefPtr<KRCountryPickerController> picker;
    base::RefPtr<PickerListener> listener;
};

TEST_F(KRCountryPickerControllerTests, ListsExactlyTheCountriesWithAnAddressFormatInIsoOrder) {
    base::Ref<KRCountryPickerController> made = loadedPicker();
    std::vector<std::string> expected;
    // The expected list is worked out here from the platform's codes and the address formats,
    // without asking the picker. The codes are lowered first because formats are looked up by, and
    // countries carry, lower-case codes.
    for (const std::string& iso : base::Countries::isoCountryCodes()) {
        std::string code = base::lowercased(iso);
        if (KPPostalAddress::localizedAddressFormatDictionaryForCountryCode(code)) expected.push_back(code);
    }
    // ICU knows countries the database library has no format for: they stay out.
    ASSERT_LT(expected.size(), base::Countries::isoCountryCodes().size());
    std::vector<std::string> listed;
    for (const base::Ref<KRCountry>& country : made->countries()) listed.push_back(country->countryCode());
    // Comparing whole lists catches a missing, extra, repeated or misplaced country alike.
    EXPECT_EQ(listed, expected);

    // The sections have to hold as many countries as the flat list, so none is dropped or put in
    // twice while sorting into sections.
    size_t inSections = 0;
    for (const auto& section : made->sections()) inSections += section.size();
    EXPECT_EQ(inSections, listed.size());
    ASSERT_TRUE(made->collation());
    // There is one section for each title of the collation, empty ones included, so a section
    // number can be used directly as an index into the titles.
    EXPECT_EQ(made->sections().size(), made->collation()->sectionTitles().size());
}

TEST_F(KRCountryPickerControllerTests, SectionsAndOrderFollowTheLocalesCollation) {
    struct Case {
        const char* locale;
        const char* code;
        const char* name;
        const char* sectionTitle;
    };
    // Germany moves from G to D to A as its name changes with the locale, and Österreich files
    // under O, so the accent on its first letter doesn't give it a section of its own.
    const Case cases[] = {
        {"en_US", "de", "Germany", "G"},    {"en_US", "jp", "Japan", "J"},     {"de_DE", "de", "Deutschland", "D"},
        {"de_DE", "at", "Österreich", "O"}, {"fr_FR", "de", "Allemagne", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.code);
        // Has to come before the picker is made: names, collation and sections are settled when
        // its view loads.
        base::Locale::setCurrentIdentifier(c.locale);
        base::Ref<KRCountryPickerController> made = loadedPicker();
        size_t section = 0;
        const KRCountry* country = find(made->sections(), c.code, &section);
        ASSERT_TRUE(country);
        EXPECT_EQ(country->countryName(), c.name);
        // No phonetic names in these locales: each sorts by its name.
        EXPECT_EQ(country->phoneticCountryName(), c.name);
        EXPECT_EQ(made->collation()->sectionTitles().at(section), c.sectionTitle);
        for (const auto& rows : made->sections()) {
            // Starts at the second row and compares it with the one before, so sections with no
            // row or one row pass without a comparison. The order must be strict: two rows that
            // compare as equal would fail.
            for (size_t i = 1; i < rows.size(); ++i)
                EXPECT_LT(made->collation()->compare(rows[i - 1]->phoneticCountryName(), rows[i]->phoneticCountryName()),
                          0)
                    << rows[i - 1]->countryName() << " / " << rows[i]->countryName();
            // The section's number is found from its address within the list, which works because
            // rows is a reference into sections() and not a copy. Each country must stand in the
            // section the collation gives for its phonetic name.
            for (const auto& row : rows)
                EXPECT_EQ(made->collation()->sectionForString(row->phoneticCountryName()),
                          size_t(&rows - &made->sections()[0]));
        }
    }
}

// The Japanese localisation of the database library's names: a phonetic name
// for Japan, and for Germany a phonetic entry that only gives its key back.
TEST_F(KRCountryPickerControllerTests, PhoneticNamesDecideTheSectionAndFallBackToTheName) {
    // Finding one known file of the database bundle gives the folder to copy. The formats must
    // come along, since a country without one isn't listed and the replacement bundle would
    // otherwise give an empty picker.
    std::optional<std::filesystem::path> formats =
        base::Bundle::databaseBundle()->pathForResource_ofType("AddressFormats", "txt");
    ASSERT_TRUE(formats);
    const std::filesystem::path root = tempDir().path() / "DatabaseBundle";
    std::filesystem::copy(formats->parent_path(), root, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root / "ja.lproj");
    // The stream is a temporary, so the file is closed and its text written out by the end of this
    // statement, before the bundle is used. Germany has no entry for its plain name and a phonetic
    // entry equal to its own key, which is what a lookup gives when it finds nothing.
    std::ofstream(root / "ja.lproj" / "Localized.strings") << "\"Japan\" = \"日本\";\n"
                                                              "\"jp PHONETIC_COUNTRY\" = \"にほん\";\n"
                                                              "\"de PHONETIC_COUNTRY\" = \"de PHONETIC_COUNTRY\";\n";
    // Bundle, language and locale all have to be in place before the picker loads, because it
    // takes its names from them at that moment.
    base::Bundle::setDatabaseBundlePath(root);
    base::Bundle::setPreferredLocalizations({"ja"});
    base::Locale::setCurrentIdentifier("ja_JP");

    base::Ref<KRCountryPickerController> made = loadedPicker();
    const base::IndexedCollation& collation = *made->collation();
    size_t japanSection = 0, germanySection = 0;
    const KRCountry* japan = find(made->sections(), "jp", &japanSection);
    const KRCountry* germany = find(made->sections(), "de", &germanySection);
    ASSERT_TRUE(japan && germany);
    EXPECT_EQ(japan->countryName(), "日本");
    EXPECT_EQ(japan->phoneticCountryName(), "にほん");
    // The two spellings of Japan fall into different sections, as the next check confirms; without
    // that difference this test couldn't tell sorting by sound from sorting by the written name.
    EXPECT_EQ(japanSection, collation.sectionForString("にほん"));
    EXPECT_NE(japanSection, collation.sectionForString("日本"));
    // No name of its own in the table: the platform's Japanese name, which it also sorts by.
    EXPECT_EQ(germany->countryName(), base::Countries::displayName("de", "ja_JP"));
    // A phonetic entry that merely repeats its key counts as none, so the shown name is used for
    // sorting and the key doesn't end up as a name.
    EXPECT_EQ(germany->phoneticCountryName(), germany->countryName());
    EXPECT_EQ(germanySection, collation.sectionForString(germany->countryName()));
}

TEST_F(KRCountryPickerControllerTests, TableShowsNamesHeadersOfNonEmptySectionsAndTheCollationsIndex) {
    base::Locale::setCurrentIdentifier("en_US");
    present();
    tk::TableView* table = picker->tableViewController()->tableView();
    const base::IndexedCollation& collation = *picker->collation();
    EXPECT_EQ(picker->tableViewController()->title(), "Country");
    // The table keeps the collation's empty sections too, which is why the headers below have to
    // be blank for sections without rows.
    EXPECT_EQ(table->numberOfSections(), int64_t(collation.sectionTitles().size()));
    EXPECT_EQ(table->sectionIndexTitles(), collation.sectionIndexTitles());
    for (int64_t s = 0; s < table->numberOfSections(); ++s) {
        // Asks the picker itself for the header, as the table would. A section with no rows gets
        // an empty title, so no bare letter stands in the list.
        std::string title = picker->tableView_titleForHeaderInSection(table, s);
        EXPECT_EQ(title, table->numberOfRowsInSection(s) ? collation.sectionTitles()[size_t(s)] : "") << s;
    }
    // Cells exist only for rows that have been laid out, so this comes before the first one is
    // fetched.
    table->layoutIfNeeded();
    tk::TableViewCell* first = table->cellForRowAtIndexPath(tk::IndexPath{0, 0});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reuseIdentifier(), kKRCountryNameCellReuseIdentifier);
    EXPECT_EQ(first->textLabel()->text(), picker->sections()[0][0]->countryName());
    EXPECT_TRUE(first->textLabel()->adjustsFontSizeToFitWidth());
    size_t germanySection = 0;
    ASSERT_TRUE(find(picker->sections(), "de", &germanySection));
    // The position of "G" among the index titles is not taken to be its section number: the tap
    // gets the position and must answer with the section that Germany is in.
    auto g = std::find(collation.sectionIndexTitles().begin(), collation.sectionIndexTitles().end(), "G");
    ASSERT_NE(g, collation.sectionIndexTitles().end());
    EXPECT_EQ(table->tapSectionIndexTitleAtIndex(g - collation.sectionIndexTitles().begin()), int64_t(germanySection));
}

TEST_F(KRCountryPickerControllerTests, CancelIsOnTheRightAndNeitherItNorARowTapDismissesThePicker) {
    present();
    tk::NavigationItem* item = picker->tableViewController()->navigationItem();
    EXPECT_EQ(picker->topViewController(), picker->tableViewController());
    EXPECT_FALSE(item->leftBarButtonItem());
    ASSERT_TRUE(item->rightBarButtonItem());
    EXPECT_EQ(item->rightBarButtonItem()->systemItem(), tk::BarButtonSystemItemCancel);

    // The picker just tells its delegate. Taking it off the screen is left to whoever opened it,
    // so it is still presented after the report.
    item->rightBarButtonItem()->sendAction();
    driver().settle();
    EXPECT_EQ(listener->reports, std::vector<std::string>{"cancel"});
    EXPECT_EQ(home->presentedViewController(), picker.get());

    // The selection is kept for the opener and never marked.
    picker->setSelectedCountryCode("de");
    tk::TableView* table = picker->tableViewController()->tableView();
    size_t section = 0;
    const KRCountry* germany = find(picker->sections(), "de", &section);
    ASSERT_TRUE(germany);
    // Turns the country into a row number by looking for the same object, since the table is
    // addressed by section and row.
    auto row = std::find_if(picker->sections()[section].begin(), picker->sections()[section].end(),
                            [&](const auto& c) { return c.ptr() == germany; }) -
               picker->sections()[section].begin();
    const tk::IndexPath path{int64_t(section), int64_t(row)};
    // A row out of view has no cell, so the table is scrolled there and laid out before the cell
    // is asked for.
    table->scrollToRowAtIndexPath_atScrollPosition_animated(path, tk::TableViewScrollPositionMiddle, false);
    table->layoutIfNeeded();
    ASSERT_TRUE(table->cellForRowAtIndexPath(path));
    // Germany is the selected code at this point, so a picker that marked its selection would show
    // a checkmark here.
    EXPECT_EQ(table->cellForRowAtIndexPath(path)->accessoryType(), tk::TableViewCellAccessoryNone);
    table->tapRowAtIndexPath(path);
    driver().settle();
    // The list still holds the earlier cancel, so this also shows that the tap gave exactly one
    // further report.
    EXPECT_EQ(listener->reports, (std::vector<std::string>{"cancel", "pick de"}));
    // The row doesn't stay highlighted after the tap, which matters because the picker stays on
    // the screen.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_EQ(home->presentedViewController(), picker.get());
}

}  // namespace
