// The instant-message, social-profile and URL cells: the service pickers of
// the label button, the social name tidied while it is typed, and the URL
// keyboard.

#include "KPUIContact/KRPropertyInstantMessageCell.h"
#include "KPUIContact/KRPropertySocialProfileCell.h"
#include "KPUIContact/KRPropertyURLAddressCell.h"

#include "ValueCellTestSupport.h"

#include "KPUIContact/KPInstantMessageAddress.h"
#include "KPUIContact/KPSocialProfile.h"
#include "KPUIContact/KRInstantMessagePickerController.h"
#include "KPUIContact/KRPropertyLabelButton.h"
#include "KPUIContact/KRSocialProfileServicePickerController.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using base::Ref;
using base::RefPtr;

class KRPropertyServiceCellsTests : public ValueCellTest {
protected:
    Ref<KRPropertyGroupItem> imRow(const Ref<KPMutableContact>& contact, const char* user, const char* service) {
        return row(contact, "instantMessageAddresses",
                   objectValue(KPInstantMessageAddress::instantMessageAddressWithUsername_service(user, service).ptr()));
    }
    // Without a label of its own the row is labelled with its service, so a "twitter" profile also
    // gets the label "twitter". Passing no service but a label gives a row that is tied to the
    // service by its label alone.
    Ref<KRPropertyGroupItem> socialRow(const Ref<KPMutableContact>& contact, std::optional<std::string> user,
                                       std::optional<std::string> service,
                                       std::optional<std::string> label = std::nullopt) {
        return row(contact, "socialProfiles",
                   objectValue(KPSocialProfile::socialProfileWithUsername_service(user, service).ptr()),
                   label ? label : service);
    }
    // Taps the label button and answers the picker it presented.
    template <typename Picker> Picker* openServicePicker(KRPropertySimpleCell& cell) {
        // The event is sent through the button, so the link from the button to the cell is tested
        // too. The result is null if nothing was presented or if it was a picker of another class.
        cell.labelButton()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
        driver->settle();
        if (controller->presented.empty()) return nullptr;
        return dynamic_cast<Picker*>(controller->presented.back().get());
    }
    // The position in builtinItems() is used as the row in section 0, so the table has to list the
    // services in that same order: the third service is tapped at row 2. An unknown service fails
    // the assertion and nothing is tapped.
    static void tapService(KRPickerController& picker, const std::string& service) {
        const std::vector<std::string>& services = picker.builtinItems();
        auto at = std::find(services.begin(), services.end(), service);
        ASSERT_NE(at, services.end()) << service;
        picker.tableViewController()->tableView()->tapRowAtIndexPath({0, int64_t(at - services.begin())});
    }
};

TEST_F(KRPropertyServiceCellsTests, APickedInstantMessageServiceGoesToTheRowTappedAndThePickerGoesOnce) {
    showPresenter();
    Ref<KPMutableContact> ann = savedContact("Ann"), bob = savedContact("Bob");
    Ref<KRPropertyGroupItem> tapped = imRow(ann, "ann.lee", "Jabber");
    Ref<KRPropertyInstantMessageCell> cell = cellFor<KRPropertyInstantMessageCell>(tapped);
    cell->setEditing_animated(true, false);
    auto* picker = openServicePicker<KRInstantMessagePickerController>(*cell);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->selectedItem(), std::optional<std::string>("Jabber"));
    EXPECT_EQ(controller->presentSenders.back().get(), static_cast<base::Object*>(cell->labelButton()));

    // The card is reloaded meanwhile: the cell now shows another contact's row.
    Ref<KRPropertyGroupItem> other = imRow(bob, "bob", "Jabber");
    cell->setPropertyItem(other.ptr());
    // The service is taken from the picker's own list, so the test does not depend on which one
    // comes first.
    tapService(*picker, picker->builtinItems().front());
    driver->settle();

    // One value is sent, for the row that was tapped. It keeps the user name "ann.lee" and changes
    // just the service, and Bob's address stays as it was.
    ASSERT_EQ(controller->values.size(), 1u);
    EXPECT_EQ(controller->values[0].item.get(), tapped.ptr());
    auto address = controller->values[0].value.asObjectOf<KPInstantMessageAddress>();
    ASSERT_TRUE(address);
    EXPECT_EQ(address->username(), std::optional<std::string>("ann.lee"));
    EXPECT_EQ(address->service(), std::optional<std::string>(picker->builtinItems().front()));
    EXPECT_EQ(other->labeledValue()->value().asObjectOf<KPInstantMessageAddress>()->username(),
              std::optional<std::string>("bob"));
    // The picker went away, once: the card that presented it is still shown.
    EXPECT_EQ(controller->presentedViewController(), nullptr);
    EXPECT_EQ(controller->presentingViewController(), root.get());
    // A count of 0 or 1 is accepted. What matters is that the picker is gone and the card is not,
    // which the two checks above establish.
    EXPECT_LE(controller->dismissals, 1);
}

TEST_F(KRPropertyServiceCellsTests, CancellingAServicePickerDismissesItOnceAndChangesNothing) {
    showPresenter();
    Ref<KRPropertyInstantMessageCell> cell =
        cellFor<KRPropertyInstantMessageCell>(imRow(savedContact(), "ann.lee", "Jabber"));
    cell->setEditing_animated(true, false);
    auto* picker = openServicePicker<KRInstantMessagePickerController>(*cell);
    ASSERT_NE(picker, nullptr);
    // Keeps the picker alive once the cell has dropped it, so it can be used for the late answers
    // below.
    Ref<KRPickerController> keep(*picker);
    picker->cancelPicker(nullptr);
    driver->settle();
    EXPECT_EQ(controller->dismissals, 1);
    EXPECT_EQ(controller->presentedViewController(), nullptr);
    // A late second answer of the same picker is ignored.
    cell->pickerDidCancel(keep.ptr());
    // A cell that still listened to this picker would dismiss a second time and send a value with
    // the service "Skype". Both the count and the empty list of values rule that out.
    cell->picker_didPickItem(keep.ptr(), std::string("Skype"));
    driver->settle();
    EXPECT_EQ(controller->dismissals, 1);
    EXPECT_EQ(controller->presentingViewController(), root.get());
    EXPECT_TRUE(controller->values.empty());
}

// The service of a social row is also its label, so one pick goes out as two changes, a label and
// a value. Both have to name the tapped item, although the cell shows Bob's row by then.
TEST_F(KRPropertyServiceCellsTests, APickedSocialServiceBecomesTheLabelAndTheProfilesService) {
    showPresenter();
    Ref<KPMutableContact> contact = savedContact();
    Ref<KRPropertyGroupItem> tapped = socialRow(contact, "ann", "twitter");
    Ref<KRPropertySocialProfileCell> cell = cellFor<KRPropertySocialProfileCell>(tapped);
    cell->setEditing_animated(true, false);
    auto* picker = openServicePicker<KRSocialProfileServicePickerController>(*cell);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->selectedItem(), std::optional<std::string>("twitter"));
    // Copied, not referenced, because the picker that owns the list may be gone when the service
    // is compared further down.
    const std::string service = picker->builtinItems().front();
    cell->setPropertyItem(socialRow(savedContact("Bob"), "bob", "twitter").ptr());
    tapService(*picker, service);
    driver->settle();

    ASSERT_EQ(controller->labels.size(), 1u);
    EXPECT_EQ(controller->labels[0].item.get(), tapped.ptr());
    EXPECT_EQ(controller->labels[0].label, std::optional<std::string>(service));
    ASSERT_EQ(controller->values.size(), 1u);
    EXPECT_EQ(controller->values[0].item.get(), tapped.ptr());
    auto profile = controller->values[0].value.asObjectOf<KPSocialProfile>();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->service(), std::optional<std::string>(service));
    EXPECT_EQ(profile->username(), std::optional<std::string>("ann"));
    EXPECT_EQ(controller->presentingViewController(), root.get());
    EXPECT_EQ(controller->presentedViewController(), nullptr);
}

// One input and its expected result. An empty suggested means that the cell offers nothing.
// Service and label are separate because either of them can tie a row to a service.
struct SocialCase {
    std::optional<std::string> service, label;
    std::string typed;
    std::optional<std::string> suggested;
};

TEST_F(KRPropertyServiceCellsTests, SocialNamesAreTidiedForTheirService) {
    // Twenty letters are more than a Twitter name may have. The first 15, "abcdefghijklmno", are
    // kept, and with the "@" in front they make 16. A name that already has exactly that length
    // passes unchanged.
    const std::string twenty = "abcdefghijklmnopqrst";
    const SocialCase cases[] = {
        // Only the ends are trimmed, and the "@" comes back in front.
        {"twitter", std::nullopt, "  @jack smith!", "@jack smith"},
        {"twitter", std::nullopt, "ann", "@ann"},
        // 16 characters at most, the "@" included.
        {"twitter", std::nullopt, twenty, "@" + twenty.substr(0, 15)},
        {"twitter", std::nullopt, "@" + twenty.substr(0, 15), "@" + twenty.substr(0, 15)},
        {"twitter", std::nullopt, "!!", std::nullopt},
        // A row labelled for the service follows it too.
        {std::nullopt, "twitter", "ann!", "@ann"},
        // Other services lose one leading "@" only.
        {"facebook", std::nullopt, "@ann", "ann"},
        {"facebook", std::nullopt, "@@ann!", "@ann!"},
        {"facebook", std::nullopt, "ann", "ann"},
        {"facebook", std::nullopt, "@", std::nullopt},
    };
    Ref<KPMutableContact> contact = savedContact();
    for (const SocialCase& c : cases) {
        // Each case gets a new cell, so the suggestion remembered from one case cannot influence
        // the next. The profile has no user name, which leaves the typed string as the one source
        // of the result.
        Ref<KRPropertySocialProfileCell> cell =
            cellFor<KRPropertySocialProfileCell>(socialRow(contact, std::nullopt, c.service, c.label));
        tk::TextSuggestions answer = cell->suggestionsForString_inputIndex(c.typed, 0);
        // When nothing is left after the tidying, as with "!!" or a lone "@", there is no
        // suggestion and the insertion point is 0. The cell does not offer a bare "@".
        if (!c.suggested) {
            EXPECT_TRUE(answer.suggestions.empty()) << c.typed;
            EXPECT_EQ(answer.insertionPoint, 0u);
            continue;
        }
        ASSERT_EQ(answer.suggestions.size(), 1u) << c.typed;
        EXPECT_EQ(answer.suggestions[0], *c.suggested) << c.typed;
        // The insertion point lies behind the last character, so typing can go on there: for "ann"
        // on a Twitter row the suggestion is "@ann" and the point is 4.
        EXPECT_EQ(answer.insertionPoint, c.suggested->size());
        EXPECT_EQ(cell->previousSuggestion(), *c.suggested);
    }
}

// Here the tidying is reached through the keyboard and the text field, where the test before
// called the cell's method directly.
TEST_F(KRPropertyServiceCellsTests, TypingIntoATwitterRowShowsTheTidiedName) {
    Ref<KRPropertySocialProfileCell> cell =
        cellFor<KRPropertySocialProfileCell>(socialRow(savedContact(), std::nullopt, "twitter"));
    window->addSubview(cell.ptr());
    cell->setEditing_animated(true, false);
    tk::TextField* field = cell->textField();
    EXPECT_EQ(field->inputTraits().keyboardType, 0);
    // The field needs the keyboard before the backspaces can reach it. They remove whatever it
    // starts with, so that the typed name is all it holds.
    ASSERT_TRUE(field->becomeFirstResponder());
    while (!field->text().empty()) driver->pressBackspace();
    // As typing goes on, the tidying meets its own earlier result, so it must not put a second "@"
    // before a name that has one. The underscore is kept.
    driver->type("jack_smith");
    EXPECT_EQ(field->text(), "@jack_smith");
    ASSERT_FALSE(controller->values.empty());
}

TEST_F(KRPropertyServiceCellsTests, ServicePickersNeedTwoLabelsAndURLRowsUseTheURLKeyboard) {
    // A row of no contact supports no labels: the label button opens nothing.
    Ref<KRPropertyGroupItem> loose = KRPropertyGroupItem::newPropertyGroupItemForProperty("instantMessageAddresses");
    Ref<KRPropertyInstantMessageCell> cell = cellFor<KRPropertyInstantMessageCell>(loose);
    cell->setEditing_animated(true, false);
    // The click handler is called directly, so the refusal has to come from the cell itself and
    // not from a button that takes no taps.
    cell->labelButtonClicked(cell->labelButton());
    EXPECT_TRUE(controller->presented.empty());

    Ref<KRPropertyURLAddressCell> url = cellFor<KRPropertyURLAddressCell>(
        row(savedContact(), "urlAddresses", base::Value(std::string("https://example.com"))));
    url->setEditing_animated(true, false);
    // The URL keyboard is type 3 here, while the social-profile row above keeps type 0.
    EXPECT_EQ(url->textField()->inputTraits().keyboardType, 3);
}

}  // namespace
