// The current card's service pickers, driven as a person drives them: the
// card presents the instant-message picker, which lists the services in
// order and takes a custom service typed into its add row.

#include "KPUIContact/KRInstantMessagePickerController.h"
#include "KPUIContact/KRPickerItemCell.h"
#include "KPUIContact/KRSocialProfileServicePickerController.h"

#include "KRAssistantLocalization.h"

#include "Base/PhoneNumbers.h"
#include "Testing/ToolkitDriver.h"

namespace {

using testing_support::ToolkitTest;
using Rows = std::vector<std::string>;

// Stands in for the card's cell as the picker's delegate and writes down what it hears, in order.
// It never dismisses the picker, so a dismissal seen in these tests does not come from the
// delegate.
class PresentingCell final : public base::Object, public KRPickerControllerDelegate {
public:
    static base::Ref<PresentingCell> create() { return base::adoptRef(new PresentingCell); }
    void picker_didPickItem(KRPickerController*, const std::optional<std::string>& item) override {
        // An absent item is written as "pick (none)", which keeps it distinct from an empty
        // string, written as "pick " with nothing after it.
        reports.push_back(item ? "pick " + *item : "pick (none)");
    }
    void pickerDidCancel(KRPickerController*) override { reports.push_back("cancel"); }
    std::vector<std::string> reports;
};

class KRInstantMessagePickerControllerTests : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        card = tk::ViewController::create();
        cell = PresentingCell::create();
        // The card must be on screen before a test can present a picker from it.
        driver().show(card.get());
        driver().settle();
    }
    void TearDown() override {
        // A test may end with its picker still up, as the custom service test does, so it is taken
        // down without animation and settled before the references are dropped and the base
        // fixture is torn down.
        if (card->presentedViewController()) card->dismissViewControllerAnimated_completion(false, nullptr);
        driver().settle();
        picker = nullptr;
        cell = nullptr;
        card = nullptr;
        ToolkitTest::TearDown();
    }
    // Selection and delegate are set before presenting, so the first rows shown already carry the
    // check mark and an early report has a listener. The fixture keeps its own reference, which
    // lets a test go on using the picker after it has been dismissed.
    void present(base::Ref<KRPickerController> made, std::optional<std::string> selected) {
        picker = made.ptr();
        picker->setSelectedItem(std::move(selected));
        picker->setDelegate(cell.get());
        card->presentViewController_animated_completion(picker.get(), true, nullptr);
        driver().settle();
    }
    tk::TableView* table() { return picker->tableViewController()->tableView(); }
    // The texts of a section's rows as shown, with "*" after a checked row.
    Rows rowsOf(int64_t section) {
        Rows texts;
        for (int64_t r = 0; r < table()->numberOfRowsInSection(section); ++r) {
            // Asks the picker for the cell directly, not the table, so the result does not depend
            // on which rows are on screen.
            auto shown = picker->tableView_cellForRowAtIndexPath(table(), tk::IndexPath{section, r});
            texts.push_back(shown->textLabel()->text() +
                            (shown->accessoryType() == tk::TableViewCellAccessoryCheckmark ? "*" : ""));
        }
        return texts;
    }

    base::RefPtr<tk::ViewController> card;
    base::RefPtr<PresentingCell> cell;
    base::RefPtr<KRPickerController> picker;
};

TEST_F(KRInstantMessagePickerControllerTests, ListsTheServicesInOrderAndReportsACustomServiceTypedInline) {
    // The country is set before the picker is made, because it affects the order: with "cn", QQ
    // heads the list, ahead of Skype.
    base::PhoneNumbers::setDefaultCountryCode("cn");
    present(KRInstantMessagePickerController::initWithFormfileName_bundle(std::nullopt, nullptr), "Skype");
    ASSERT_EQ(table()->numberOfSections(), 2);
    EXPECT_EQ(rowsOf(0),
              (Rows{"QQ", "Skype*", "MSN", "GoogleTalk", "Facebook", "AIM", "Yahoo", "ICQ", "Jabber", "GaduGadu"}));
    EXPECT_EQ(rowsOf(1), (Rows{"Add Custom Service"}));

    table()->tapRowAtIndexPath(tk::IndexPath{1, 0});
    auto* addCell = dynamic_cast<KRPickerItemCell*>(table()->cellForRowAtIndexPath(tk::IndexPath{1, 0}));
    ASSERT_TRUE(addCell);
    // Tapping the add row starts editing in place: the cell's own text field takes the keyboard,
    // and typing alone reports nothing until Return is pressed.
    EXPECT_EQ(driver().firstResponder(), addCell->textField());
    driver().type("Signal");
    EXPECT_TRUE(cell->reports.empty());
    EXPECT_TRUE(driver().pressReturn());
    EXPECT_EQ(cell->reports, (Rows{"pick Signal"}));
    // Settling first gives a delayed dismissal time to happen, so finding the picker still
    // presented afterwards means something.
    driver().settle();
    // Return only reports: the cell dismisses.
    EXPECT_EQ(card->presentedViewController(), picker.get());
}

TEST_F(KRInstantMessagePickerControllerTests, AListedServiceTapReportsAndDismisses) {
    present(KRInstantMessagePickerController::initWithFormfileName_bundle(std::nullopt, nullptr), std::nullopt);
    EXPECT_EQ(rowsOf(0).front(), "Skype");
    // This test sets no country, so Skype comes first and QQ sits at row 8 rather than row 0. The
    // report arrives during the tap itself, while the dismissal is checked after settling.
    table()->tapRowAtIndexPath(tk::IndexPath{0, 8});
    EXPECT_EQ(cell->reports, (Rows{"pick QQ"}));
    driver().settle();
    EXPECT_FALSE(card->presentedViewController());
}

TEST_F(KRInstantMessagePickerControllerTests, RowTextsAreTheDatabasesServiceNamesOrTheAssistantsWhenItsLocalisationIsOn) {
    auto asked = std::make_shared<std::vector<std::string>>();
    // The localizer shares ownership of the list, so the list stays valid for as long as the
    // callback is installed, even past the end of this test. The « » marks show which texts went
    // through it.
    KRUISetAssistantLocalizer([asked](const base::Bundle&, std::string_view key, std::string_view table) {
        asked->push_back(std::string(table) + ":" + std::string(key));
        return std::optional<std::string>("«" + std::string(key) + "»");
    });
    base::Ref<KRInstantMessagePickerController> im =
        KRInstantMessagePickerController::initWithFormfileName_bundle(std::nullopt, nullptr);
    base::Ref<KRSocialProfileServicePickerController> social =
        KRSocialProfileServicePickerController::initWithFormfileName_bundle(std::nullopt, nullptr);
    EXPECT_EQ(im->titleForPickerItem("Skype"), "Skype");
    EXPECT_EQ(social->titleForPickerItem("twitter"), "twitter");
    EXPECT_EQ(social->builtinItems().front(), "twitter");
    EXPECT_TRUE(social->allowsCustomItems());
    EXPECT_EQ(social->titleForAddCustomItem(), "Add Custom Service");
    // Installing a localizer changes nothing by itself: with the switch off, titles are the plain
    // service names and the callback is never asked.
    EXPECT_TRUE(asked->empty());

    // The same two pickers now answer differently, so titles are looked up at each call. The key
    // is the item plus a suffix that differs by picker: "Skype" becomes "Skype IM_SERVICE_NAME",
    // and "twitter" becomes "twitter SERVICE_NAME". Each title costs exactly one lookup, in the
    // table "Localized".
    KRUISetUseAuviLocalization(true);
    EXPECT_EQ(im->titleForPickerItem("Skype"), "«Skype IM_SERVICE_NAME»");
    EXPECT_EQ(social->titleForPickerItem("twitter"), "«twitter SERVICE_NAME»");
    EXPECT_EQ(*asked, (Rows{"Localized:Skype IM_SERVICE_NAME", "Localized:twitter SERVICE_NAME"}));
}

}  // namespace
