// The reduced card of the car display, opened from the list: its look on a
// knob display and under touch, its rows' buttons and what they and a row
// tap do, and the host's say over a value's default action.

#include "DashlineFixtures.h"
#include "PictureFixtures.h"

#include "KRDashlineContactNameView.h"
#include "KRDashlineContactPropertyCell.h"
#include "KRDashlineKnobTransportButton.h"

#include "Base/Preferences.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"

namespace {

const std::string kPhones(KPContactPhoneNumbersProperty);

using KRDashlineContactViewControllerTests = DashlineTest;

// rfind from position 0 can match only at the start, so it works as a prefix test. The digits may
// stand anywhere after that: "0199" is found in the number whether or not the URL keeps the hyphen
// of 555-0199.
bool isTelURL(const std::string& url, const std::string& digits) {
    return url.rfind("tel:", 0) == 0 && url.find(digits) != std::string::npos;
}

TEST_F(KRDashlineContactViewControllerTests, OnAKnobDisplayRowsCarryTitledButtonsAndTheTableTakesTheFocus) {
    connectKnobScreen();
    // The e-mail address is there so that its group's absence from the card shows the card
    // choosing its properties, not a person who has none.
    addPersonWith("Phone", {"555-0100", "555-0199"}, {"ann@example.com"});
    showBrowser();
    KRDashlineContactViewController* card = tapRow("Phone");
    ASSERT_TRUE(card);

    // The bar shows the name as its right item, no title.
    EXPECT_EQ(card->title(), "");
    tk::BarButtonItem* right = card->navigationItem()->rightBarButtonItem();
    // A missing bar item, an item without a custom view and a view of another class all end as
    // null here, so the one assertion below covers the three cases.
    auto* name = right ? dynamic_cast<KRDashlineContactNameView*>(right->customView()) : nullptr;
    ASSERT_TRUE(name);
    EXPECT_EQ(name->nameLabel()->text(), "Ann Phone");
    EXPECT_FALSE(name->photoImageView());
    // The lower bound catches a name view that was never sized, and the upper one keeps it within
    // 60 percent of the table's width.
    EXPECT_GT(name->frame().size.width, 0);
    EXPECT_LE(name->frame().size.width, card->contactView()->frame().size.width * 0.6f);

    KRContactView* table = card->contactView();
    EXPECT_TRUE(table->isFirstResponder());
    EXPECT_FALSE(table->allowsSelection());
    EXPECT_EQ(table->contentMargins().left, 24);
    EXPECT_FALSE(table->tableHeaderView());
    EXPECT_FALSE(table->isCellsLayoutCachingEnabled());
    // Only the properties the car uses.
    EXPECT_LT(card->indexOfGroup(card->cardGroupForProperty(std::string(KPContactEmailAddressesProperty))), 0);

    std::vector<KRPropertySimpleCell*> rows = cardCells(*card, kPhones);
    ASSERT_EQ(rows.size(), 2u);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* row = dynamic_cast<KRDashlineContactPropertyCell*>(rows[i]);
        ASSERT_TRUE(row) << i;
        EXPECT_TRUE(row->usesKnob()) << i;
        EXPECT_TRUE(row->showSeparator()) << i;
        // The star object still exists on the row, but it has no parent and so is not drawn.
        EXPECT_FALSE(row->star()->superview()) << i;
        EXPECT_EQ(row->leftContentMargin(), 24) << i;
        auto* call = dynamic_cast<KRDashlineKnobTransportButton*>(row->transportIcon1());
        auto* second = dynamic_cast<KRDashlineKnobTransportButton*>(row->transportIcon2());
        ASSERT_TRUE(call && second) << i;
        EXPECT_EQ(call->transportType(), KRTransportTypePhone) << i;
        EXPECT_EQ(call->currentTitle(), "call") << i;
        EXPECT_FALSE(call->isHidden()) << i;
        EXPECT_EQ(call->superview(), row->innerContentView()) << i;
        // No message button beside the call button on the car.
        EXPECT_EQ(second->transportType(), 0) << i;
        EXPECT_TRUE(second->isHidden()) << i;
        // A knob button shows its action as a title and carries no image, the reverse of the touch
        // row in the next test.
        EXPECT_FALSE(call->currentImage()) << i;
        // The one-button knob layout: the call button 214 wide, 24 from the trailing edge.
        row->layoutIfNeeded();
        // With an inner width W the button ends at W - 24 and so starts at W - 24 - 214 = W - 238.
        // The label begins at the left margin of 24, with no button before it.
        EXPECT_EQ(call->frame().size.width, 214) << i;
        EXPECT_EQ(call->frame().maxX(), row->innerContentView()->bounds().size.width - 24) << i;
        EXPECT_EQ(row->labelLabel()->frame().origin.x, 24) << i;
        // Rows are the card's height and 40 more, at least the table's row height.
        EXPECT_GE(card->tableView_heightForRowAtIndexPath(table, *table->indexPathForCell(row)), 88) << i;
    }
    EXPECT_FALSE(card->tableView_canPerformAction_forRowAtIndexPath_withSender(
        table, "copy", *table->indexPathForCell(rows[0]), nullptr));

    // The knob's press on the second row's button calls that number.
    driver->tap(*rows[1]->transportIcon1());
    // The count is asserted before the first element is read. Both numbers share the digits
    // 555-01, so only the ending 0199 tells that the second row's button acted and not the first
    // one's.
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_TRUE(isTelURL(opened()[0], "0199")) << opened()[0];

    // Leaving the card gives the focus up.
    base::Ref<KRContactView> keep(*table);
    // The extra reference keeps the table alive after its card is popped, so its focus can still
    // be asked. The pop is animated, hence the wait before the check.
    browser->popViewControllerAnimated(true);
    driver->settle();
    EXPECT_FALSE(keep->isFirstResponder());
}

TEST_F(KRDashlineContactViewControllerTests, UnderTouchRowsCarryGlyphButtonsAndTheHostDecidesARowTap) {
    connectTouchScreen();
    addPersonWith("Phone", {"555-0100"});
    // This host answers the question about a value's default action and records each call in
    // values, so one test can try both answers on the same row.
    base::Ref<DashlineValueHost> host = DashlineValueHost::create();
    showBrowser(host.ptr());
    KRDashlineContactViewController* card = tapRow("Phone");
    ASSERT_TRUE(card);

    KRContactView* table = card->contactView();
    EXPECT_TRUE(table->allowsSelection());
    EXPECT_EQ(table->contentMargins().left, 202);
    std::vector<KRPropertySimpleCell*> rows = cardCells(*card, kPhones);
    ASSERT_EQ(rows.size(), 1u);
    auto* row = dynamic_cast<KRDashlineContactPropertyCell*>(rows[0]);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->usesKnob());
    // The failed cast shows that the touch row holds a button of another class than the knob one,
    // and the image below is what that button shows instead of a title.
    EXPECT_FALSE(dynamic_cast<KRDashlineKnobTransportButton*>(row->transportIcon1()));
    EXPECT_EQ(row->transportIcon1()->transportType(), KRTransportTypePhone);
    EXPECT_TRUE(row->transportIcon1()->currentImage());
    // Touch layout: the buttons lead, 44 wide, the label after them.
    row->layoutIfNeeded();
    EXPECT_EQ(row->transportIcon1()->frame().size.width, 44);
    // The leading 24, one button place of 44 and a gap of 46 put this button at 114. Its own 44
    // and another gap of 46 then put the label at 204.
    EXPECT_EQ(row->transportIcon1()->frame().origin.x, 24 + 44 + 46);
    EXPECT_EQ(row->labelLabel()->frame().origin.x, 24 + 44 + 46 + 44 + 46);

    // The host is asked with the list as picker, the person, the property and the value's identifier.
    host->answer = false;
    // With the answer false the tap must still ask the host once, yet open nothing. The later tap
    // on the same row with the answer true then brings the opened count from 0 to 1.
    driver->tap(*row);
    driver->settle();
    ASSERT_EQ(host->values.size(), 1u);
    EXPECT_EQ(host->values[0].list, list());
    EXPECT_EQ(host->values[0].person, recordOf("Phone"));
    // The host is given the record property constant, although the card's rows are looked up by
    // the contact property string in kPhones.
    EXPECT_EQ(host->values[0].property, kKRPersonPhoneProperty);
    EXPECT_EQ(host->values[0].identifier, row->propertyItem()->labeledValue()->multiValueIdentifier());
    EXPECT_TRUE(opened().empty());

    host->answer = true;
    driver->tap(*row);
    driver->settle();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_TRUE(isTelURL(opened()[0], "0100")) << opened()[0];
}

// Under touch the address row has no button and keeps the card's own layout;
// its rows are tall enough for their lines at the car's text size.
TEST_F(KRDashlineContactViewControllerTests, UnderTouchTheAddressRowHasNoButtonAndItsLinesFit) {
    connectTouchScreen();
    addPersonWith("Street", {"555-0100"}, {}, {"1 Main Street"});
    showBrowser();
    // The capture starts before the card is opened, so it also holds messages logged while the
    // rows are built and first laid out.
    testing_support::LogCapture log;
    KRDashlineContactViewController* card = tapRow("Street");
    ASSERT_TRUE(card);
    std::vector<KRPropertySimpleCell*> rows = cardCells(*card, std::string(KPContactPostalAddressesProperty));
    ASSERT_EQ(rows.size(), 1u);
    // On a knob display the same kind of row offers a map button. Under touch its first button has
    // type 0 and is hidden.
    EXPECT_FALSE(dynamic_cast<KRDashlineKnobTransportButton*>(rows[0]->transportIcon1()));
    EXPECT_EQ(rows[0]->transportIcon1()->transportType(), 0);
    EXPECT_TRUE(rows[0]->transportIcon1()->isHidden());
    // Layout is forced before the messages are read, because a constraint conflict shows up as a
    // log line and not as a failed call.
    rows[0]->layoutIfNeeded();
    for (const std::string& message : log.messages())
        EXPECT_EQ(message.find("Unable to satisfy constraints"), std::string::npos) << message;
}

TEST_F(KRDashlineContactViewControllerTests, AHostWithoutTheValueQuestionLetsTheRowTapCall) {
    connectTouchScreen();
    addPersonWith("Phone", {"555-0100"});
    base::Ref<DashlineHost> host = DashlineHost::create();
    showBrowser(host.ptr());
    KRDashlineContactViewController* card = tapRow("Phone");
    ASSERT_TRUE(card);
    std::vector<KRPropertySimpleCell*> rows = cardCells(*card, kPhones);
    ASSERT_EQ(rows.size(), 1u);
    // This host is never asked about the value, so the tap goes straight to the call, as if the
    // answer had been true.
    driver->tap(*rows[0]);
    driver->settle();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_TRUE(isTelURL(opened()[0], "0100")) << opened()[0];
}

TEST_F(KRDashlineContactViewControllerTests, TheHostDefaultMakesATouchScreenCountAsKnobDriven) {
    // The default is set before the screen connects and the card opens. The screen itself is a
    // touch one, so the margin of 24 instead of 202, the lack of selection and the titled button
    // can come only from this setting.
    base::Preferences::hostDefaults()->setBool("DashlineForceHardwareInterface", true);
    connectTouchScreen();
    addPersonWith("Phone", {"555-0100"});
    showBrowser();
    KRDashlineContactViewController* card = tapRow("Phone");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->contactView()->contentMargins().left, 24);
    EXPECT_FALSE(card->contactView()->allowsSelection());
    std::vector<KRPropertySimpleCell*> rows = cardCells(*card, kPhones);
    ASSERT_EQ(rows.size(), 1u);
    auto* call = dynamic_cast<KRDashlineKnobTransportButton*>(rows[0]->transportIcon1());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->currentTitle(), "call");
}

TEST_F(KRDashlineContactViewControllerTests, TheNameViewMakesRoomForThePhotoAtTheRight) {
    // Both people are added as pending and one save below writes them together with the photo. The
    // contacts are made from the records only after that save.
    base::Ref<KRRecord> plain = addPerson(kinroll.get(), Saving::Pending, "Ann", "Plain");
    base::Ref<KRRecord> pictured = addPerson(kinroll.get(), Saving::Pending, "Ann", "Pictured");
    ASSERT_TRUE(picture_fixtures::storePhoto(pictured.ptr(), 120, {0, 0, 120, 120}));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));

    base::Ref<KRDashlineContactNameView> without =
        KRDashlineContactNameView::initWithName(KPContact::contactWithRecord(plain.ptr()).get());
    base::Ref<KRDashlineContactNameView> with =
        KRDashlineContactNameView::initWithName(KPContact::contactWithRecord(pictured.ptr()).get());
    ASSERT_FALSE(without->photoImageView());
    ASSERT_TRUE(with->photoImageView());
    const float nameWidth = with->nameLabel()->sizeThatFits({0, 0}).width;
    // The photo adds its side of 44 and a gap of 16 to the name's own width. Without a photo
    // neither is added, so the view is as wide as its label.
    EXPECT_EQ(with->sizeThatFits({0, 0}).width, nameWidth + 44 + 16);
    EXPECT_EQ(with->sizeThatFits({0, 0}).height, 44);
    EXPECT_EQ(without->sizeThatFits({0, 0}).width, without->nameLabel()->sizeThatFits({0, 0}).width);
    // A radius of 22 is half the 44 side, which makes the photo a circle. The clipping is needed
    // too, since the radius alone does not cut the image.
    EXPECT_EQ(with->photoImageView()->layer()->cornerRadius(), 22);
    EXPECT_TRUE(with->photoImageView()->clipsToBounds());

    // In a width of 300 the photo starts at 300 - 44 = 256, and the name gets 300 - 44 - 16 = 240.
    // Without a photo the name takes all 300.
    with->setFrame(tk::Rect{{0, 0}, {300, 44}});
    with->layoutSubviews();
    EXPECT_EQ(with->photoImageView()->frame(), (tk::Rect{{256, 0}, {44, 44}}));
    EXPECT_EQ(with->nameLabel()->frame().size.width, 240);
    EXPECT_EQ(with->nameLabel()->frame().origin.y, 6);
    without->setFrame(tk::Rect{{0, 0}, {300, 44}});
    // The view stands in no window here, so layout is called directly to have the frames ready for
    // the check.
    without->layoutSubviews();
    EXPECT_EQ(without->nameLabel()->frame().size.width, 300);
}

// Knob buttons name their action; types without a title clear it, others keep it.
using KRDashlineKnobTransportButtonTests = testing_support::KRTest;

TEST_F(KRDashlineKnobTransportButtonTests, TitlesFollowTheTransportType) {
    base::Ref<KRDashlineKnobTransportButton> button = KRDashlineKnobTransportButton::transportButton();
    EXPECT_EQ(button->buttonType(), 123);
    EXPECT_EQ(button->alignmentRectInsets().top, 15);
    EXPECT_EQ(button->alignmentRectInsets().left, 0);
    // One button goes through all the steps, so their order matters. Type 42 must follow the map
    // step to show that the old title stays, and the steps after the empty titles show that a
    // cleared title comes back.
    struct Step {
        int64_t type;
        const char* title;
    } steps[] = {
        {KRTransportTypePhone, "call"},
        {KRTransportTypeMessage, "text"},
        {KRTransportTypeMap, "map"},
        {42, "map"},  // an unknown type keeps the title
        {KRTransportTypeMail, ""},
        {KRTransportTypeMessage, "text"},
        {KRTransportTypeVideoCall, ""},
        {KRTransportTypePhone, "call"},
        {0, ""},
    };
    for (const Step& step : steps) {
        button->setTransportType(step.type);
        EXPECT_EQ(button->currentTitle(), step.title) << step.type;
        // The image is checked after each step, so a type with an empty title does not fall back
        // to a glyph either.
        EXPECT_FALSE(button->currentImage()) << step.type;
    }
}

}  // namespace
