// The add-field action presents the group picker for the card, and the
// picker's answer goes to the card as group-picker delegate, never through
// the action.

#include "KPUIContact/KRContactAddNewFieldAction.h"

#include "Base/Bundle.h"
#include "ContactActionStandIns.h"
#include "KPUIContact/KRContactGroupPickerViewController.h"
#include "Toolkit/NavigationBar.h"

namespace {

using base::Ref;
using base::RefPtr;

// Stands in for the card as group-picker delegate. It logs answers in its own heard list, apart
// from the log of the card itself, so a test can tell which of the two was told.
class FieldPickerDelegate : public base::Object, public KRContactGroupPickerDelegate {
public:
    static Ref<FieldPickerDelegate> create() { return base::adoptRef(new FieldPickerDelegate); }
    std::vector<std::string> alreadyPickedGroups() override { return {"givenName", "familyName"}; }
    void contactGroupPickerDidCancel(KRContactGroupPickerViewController*) override { heard.push_back("cancel"); }
    void contactGroupPickerDidFinish_withGroup(KRContactGroupPickerViewController*, const std::string& group) override {
        heard.push_back(group);
    }
    std::vector<std::string> heard;
};

class KRContactAddNewFieldActionTests : public ContactActionTest {
protected:
    // Performs the action for a card with `fields` as group-picker delegate;
    // answers the presented navigation controller.
    tk::NavigationController* present(FieldPickerDelegate& fields) {
        // The test holds the action through this local alone, and that reference ends when
        // present() returns. Picking a group afterwards must therefore work without the test
        // keeping the action alive.
        Ref<KRContactAddNewFieldAction> action = KRContactAddNewFieldAction::initWithContact(shown(*person("Ann")));
        action->setDelegate(card.get());
        action->setGroupPickerDelegate(&fields);
        action->performActionWithSender(card->view());
        driver->settle();
        return dynamic_cast<tk::NavigationController*>(card->presented.get());
    }
};

TEST_F(KRContactAddNewFieldActionTests, PresentsThePickerWhichAnswersTheCardDirectly) {
    Ref<FieldPickerDelegate> fields = FieldPickerDelegate::create();
    tk::NavigationController* navigation = present(*fields);
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->navigationBar()->barStyle(), tk::BarStyleDefault);
    auto* picker = dynamic_cast<KRContactGroupPickerViewController*>(navigation->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->groupPickerDelegate(), fields.ptr());
    EXPECT_EQ(picker->pickableGroups().at(0).at(0), "namePrefix");

    // Calls the table's delegate method directly. Row 0 of section 0 corresponds to
    // pickableGroups().at(0).at(0), checked above as namePrefix, so that is the string the
    // delegate should hear.
    picker->tableView_didSelectRowAtIndexPath(picker->tableView(), tk::IndexPath::indexPathForRow_inSection(0, 0));
    driver->settle();
    EXPECT_EQ(fields->heard, std::vector<std::string>{"namePrefix"});
    // No "finished" joins the list, so the choice did not travel through the action.
    EXPECT_EQ(card->heard, std::vector<std::string>{"present NavigationController"});
    EXPECT_EQ(card->presentedViewController(), navigation) << "the card dismisses the picker itself";
}

TEST_F(KRContactAddNewFieldActionTests, TheVideoCallApplicationGetsTheBlackBar) {
    // Must precede present(), which creates and performs the action: the bar style depends on the
    // main bundle's identifier at that time. The test above leaves the identifier alone and gets
    // the default bar.
    base::Bundle::setMainBundle(mainBundleRoot(), "com.orvane.glimcall", {});
    Ref<FieldPickerDelegate> fields = FieldPickerDelegate::create();
    tk::NavigationController* navigation = present(*fields);
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->navigationBar()->barStyle(), tk::BarStyleBlack);
}

}  // namespace
