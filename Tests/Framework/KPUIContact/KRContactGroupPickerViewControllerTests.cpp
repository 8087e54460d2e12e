// The add-field picker: which fields are left to pick, and what a tap and
// Cancel report (the picker never dismisses itself).

#include "KPUIContact/KRContactGroupPickerViewController.h"

#include "Base/Bundle.h"
#include "Categories/Color+KRGlimcallColors.h"
#include "ContactsDatabase/KRProperties.h"
#include "KRBlurSupport.h"
#include "Toolkit/Layer.h"
#include "KPUIContact/KPContact.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Label.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"

namespace {

using base::Ref;
using base::RefPtr;
using Keys = std::vector<std::string>;
using testing_support::ToolkitTest;

// The order matters: the expected lists are compared element by element, so these nine keys stand
// in the order the picker offers them.
const Keys kNames{"namePrefix", "givenName",          "phoneticGivenName", "middleName", "phoneticMiddleName",
                  "familyName", "phoneticFamilyName", "nameSuffix",        "nickname"};
// The second section of the picker, again in the order it is listed.
const Keys kJob{"jobTitle", "departmentName", "organizationName"};

// The card's side: presents the picker and hears what it reports.
class Card : public tk::ViewController, public KRContactGroupPickerDelegate {
public:
    static Ref<Card> create(Keys picked) { return base::adoptRef(new Card(std::move(picked))); }
    // Answers `picked` as it is at the time of the call, so a test can change the list while the
    // picker is up and see whether the picker asks again.
    Keys alreadyPickedGroups() override { return picked; }
    void contactGroupPickerDidCancel(KRContactGroupPickerViewController*) override { heard.push_back("cancel"); }
    // Both reports are only noted in `heard`, and the card never dismisses anything. If the picker
    // disappears, it did so by itself.
    void contactGroupPickerDidFinish_withGroup(KRContactGroupPickerViewController*, const std::string& group) override {
        heard.push_back(group);
    }
    Keys picked, heard;

private:
    explicit Card(Keys p) : picked(std::move(p)) {}
};

class KRContactGroupPickerViewControllerTests : public ToolkitTest {
protected:
    // The picker is let go before the card that is its delegate, and both before the toolkit is
    // taken down by the base class.
    void TearDown() override {
        picker = nullptr;
        card = nullptr;
        ToolkitTest::TearDown();
    }
    // The card shown, with the picker presented over it in a navigation controller.
    void present(Keys picked) {
        card = Card::create(std::move(picked));
        driver().show(card.get());
        picker = KRContactGroupPickerViewController::init();
        // The delegate has to be set before the picker is presented, because the rows are worked
        // out when the view loads and depend on what the delegate has already picked.
        picker->setGroupPickerDelegate(card.get());
        card->presentViewController_animated_completion(
            tk::NavigationController::initWithRootViewController(picker.get()).ptr(), false, nullptr);
        driver().settle();
    }
    // The texts of all sections run together in one list, so the section borders are lost; where
    // they matter a test checks numberOfSections() as well.
    std::vector<std::string> rowTexts() {
        std::vector<std::string> texts;
        tk::TableView* table = picker->tableView();
        for (int64_t s = 0; s < table->numberOfSections(); ++s)
            for (int64_t r = 0; r < table->numberOfRowsInSection(s); ++r)
                texts.push_back(table->cellForRowAtIndexPath({s, r})->textLabel()->text());
        return texts;
    }
    // Gives the localized name a row should show for a key. A key without a name gives "?", which
    // shows up as a mismatch and not as an empty text.
    static std::string nameOf(const std::string& key) {
        return KRPersonCopyLocalizedPropertyName(KPContact::propertyIDForProperty(key)).value_or("?");
    }

    RefPtr<Card> card;
    RefPtr<KRContactGroupPickerViewController> picker;
};

TEST_F(KRContactGroupPickerViewControllerTests, OnlyTheFieldsNotYetOnTheCardAreLeftToPick) {
    Keys all = kNames;
    all.insert(all.end(), kJob.begin(), kJob.end());
    Keys allButNickname = all;
    std::erase(allButNickname, "nickname");
    struct Case {
        const char* what;
        Keys picked;
        // One list for each section. A section with nothing left is dropped and not kept empty:
        // with all but the nickname picked, the result is one section of one key and no job
        // section.
        std::vector<Keys> pickable;
    } cases[] = {
        {"nothing picked", {}, {kNames, kJob}},
        {"every name field", kNames, {kJob}},
        {"every field", all, {}},
        {"all but the nickname", allButNickname, {{"nickname"}}},
        {"keys that are not pickable", {"phoneNumbers", "note", "birthday"}, {kNames, kJob}},
        {"two job fields",
         {"jobTitle", "organizationName", "givenName"},
         {{"namePrefix", "phoneticGivenName", "middleName", "phoneticMiddleName", "familyName", "phoneticFamilyName",
           "nameSuffix", "nickname"},
          {"departmentName"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KRContactGroupPickerViewController::pickableGroupsWithPickedGroups(c.picked), c.pickable);
        // The yes-or-no answer must agree with the lists: it is false only for "every field",
        // where no section is left.
        EXPECT_EQ(KRContactGroupPickerViewController::propertiesLeftToPickWithPickedGroups(c.picked),
                  !c.pickable.empty());
    }
}

TEST_F(KRContactGroupPickerViewControllerTests, ListsTheJobFieldsAndReportsTheTappedOneWithoutDismissing) {
    present(kNames);
    // All nine name fields are picked, so their section is gone and the job fields become section
    // 0.
    ASSERT_EQ(picker->tableView()->numberOfSections(), 1);
    EXPECT_EQ(rowTexts(), (Keys{nameOf("jobTitle"), nameOf("departmentName"), nameOf("organizationName")}));
    EXPECT_EQ(picker->title(), "Add Field");

    // What is listed is fixed when the view loads.
    card->picked.push_back("departmentName");
    // The reload would leave two rows if the picker asked the card again, since "departmentName"
    // has just been added to the picked fields. Three rows show that the list was kept.
    picker->tableView()->reloadData();
    EXPECT_EQ(rowTexts().size(), 3u);

    // Row 1 of the only section is the department. The card hears its key, "departmentName", and
    // not the localized text in the row.
    picker->tableView()->tapRowAtIndexPath({0, 1});
    driver().settle();
    EXPECT_EQ(card->heard, (Keys{"departmentName"}));
    EXPECT_TRUE(card->presentedViewController()) << "the card dismisses the picker";
}

TEST_F(KRContactGroupPickerViewControllerTests, CancelOnlyReports) {
    present({});
    // With nothing picked every field is offered: 9 name rows and 3 job rows make 12.
    EXPECT_EQ(rowTexts().size(), kNames.size() + kJob.size());
    tk::BarButtonItem* cancel = picker->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(cancel);
    // The button's action is sent straight to its target, so the target must be set; no touch is
    // involved.
    cancel->action().perform(*cancel->target(), cancel);
    driver().settle();
    EXPECT_EQ(card->heard, (Keys{"cancel"}));
    EXPECT_TRUE(card->presentedViewController());
}

TEST_F(KRContactGroupPickerViewControllerTests, InTheVideoCallApplicationRowsAreWhiteOnClearAndSelectOverTheBlur) {
    // The bundle identifier and the blur radius are put in place before present(), because the
    // picker is built and loads its view there.
    base::Bundle::setMainBundle(mainBundleRoot(), "com.orvane.glimcall", {});
    KRUISetBackdropBlurRadiusSource([](int) { return 12.0f; });
    present(kNames);
    tk::TableView* table = picker->tableView();
    EXPECT_TRUE(tk::colorsEqual(table->backgroundColor(), tk::Color::clearColor().ptr()));
    EXPECT_TRUE(tk::colorsEqual(table->separatorColor(), KRGlimcallColors::glimcallLightSeparatorColor().get()));
    for (tk::TableViewCell* cell : table->visibleCells()) {
        SCOPED_TRACE(cell->textLabel()->text());
        EXPECT_TRUE(tk::colorsEqual(cell->textLabel()->textColor(), tk::Color::whiteColor().ptr()));
        ASSERT_TRUE(cell->selectedBackgroundView());
        // The selection blends with the backdrop behind the table. That works only if the cell's
        // layer is not flattened into a group of its own first, hence the two group flags checked
        // next.
        EXPECT_EQ(cell->selectedBackgroundView()->layer()->blendMode(), tk::BlendModeBackdropOverlay);
        EXPECT_FALSE(cell->layer()->allowsGroupOpacity());
        EXPECT_FALSE(cell->layer()->allowsGroupBlending());
    }
    // The loop above would also pass with no cells at all, so the number of cells checked is
    // pinned to the three job rows.
    EXPECT_EQ(table->visibleCells().size(), kJob.size());
}

}  // namespace
