// The phone-number and e-mail cells: their transport buttons, default taps,
// the e-mail star and the phone number's formatting while it is typed.

#include "KPUIContact/KRPropertyEmailAddressCell.h"
#include "KPUIContact/KRPropertyPhoneNumberCell.h"

#include "ValueCellTestSupport.h"

#include "Categories/Font+KRFonts.h"
#include "Categories/Label+TextAttributes.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KRCapabilitiesManager.h"
#include "KRTransportButton.h"

#include "Base/Preferences.h"
#include "Services/DeviceCapabilities.h"
#include "Toolkit/Application.h"
#include "Toolkit/Font.h"
#include "Toolkit/LayoutConstraint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using base::Ref;

class KRPropertyTransportCellsTests : public ValueCellTest {
protected:
    void releaseTestObjects() override {
        ValueCellTest::releaseTestObjects();
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }
    Ref<KRPropertyGroupItem> phoneRow(const Ref<KPMutableContact>& contact, const char* number) {
        return row(contact, "phoneNumbers", objectValue(KPPhoneNumber::phoneNumberWithStringValue(number).ptr()));
    }
    Ref<KRPropertyGroupItem> mailRow(const Ref<KPMutableContact>& contact, const char* address) {
        return row(contact, "emailAddresses", base::Value(std::string(address)));
    }
    static void setCellular(bool cellular) {
        svc::Capabilities::standIn().set("CellularTelephonyCapability", cellular);
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }
};

struct TransportCase {
    bool first, second;  // phone: call, message; e-mail: mail, message
    int64_t button1, button2;
};

TEST_F(KRPropertyTransportCellsTests, PhoneButtonsFollowWhatTheRowAllows) {
    const TransportCase cases[] = {
        {true, true, KRTransportTypePhone, KRTransportTypeMessage},
        {true, false, KRTransportTypePhone, 0},
        {false, true, KRTransportTypeMessage, 0},
        {false, false, 0, 0},
    };
    Ref<KPMutableContact> contact = savedContact();
    for (const TransportCase& c : cases) {
        Ref<KRPropertyGroupItem> item = phoneRow(contact, "4155551234");
        item->setAllowsPhone(c.first);
        item->setAllowsMsgwave(c.second);
        Ref<KRPropertyPhoneNumberCell> cell = cellFor<KRPropertyPhoneNumberCell>(item);
        cell->setAllowsActions(true);
        EXPECT_EQ(cell->transportIcon1()->transportType(), c.button1) << c.first << c.second;
        EXPECT_EQ(cell->transportIcon2()->transportType(), c.button2) << c.first << c.second;
        EXPECT_EQ(cell->transportIcon1()->isHidden(), c.button1 == 0);
        EXPECT_EQ(cell->shouldPerformDefaultAction(), c.first || c.second);
        cell->setEditing_animated(true, false);
        EXPECT_FALSE(cell->shouldPerformDefaultAction());
    }
}

TEST_F(KRPropertyTransportCellsTests, MailButtonsDependOnMessagesAndOnCellularTelephony) {
    const TransportCase cellular[] = {
        {true, true, KRTransportTypeMail, KRTransportTypeMessage},
        {false, true, KRTransportTypeMessage, 0},
        // Mail without messages offers no button at all.
        {true, false, 0, 0},
        {false, false, 0, 0},
    };
    Ref<KPMutableContact> contact = savedContact();
    for (bool hasCellular : {true, false}) {
        setCellular(hasCellular);
        for (TransportCase c : cellular) {
            if (!hasCellular && c.first && c.second) std::swap(c.button1, c.button2);
            Ref<KRPropertyGroupItem> item = mailRow(contact, "ann@example.com");
            item->setAllowsEmail(c.first);
            item->setAllowsMsgwave(c.second);
            Ref<KRPropertyEmailAddressCell> cell = cellFor<KRPropertyEmailAddressCell>(item);
            cell->setAllowsActions(true);
            EXPECT_EQ(cell->transportIcon1()->transportType(), c.button1) << hasCellular << c.first << c.second;
            EXPECT_EQ(cell->transportIcon2()->transportType(), c.button2) << hasCellular << c.first << c.second;
            EXPECT_EQ(cell->shouldPerformDefaultAction(), c.first || c.second);
        }
    }
}

TEST_F(KRPropertyTransportCellsTests, ChangedButtonsRebuildTheDisplayConstraints) {
    Ref<KPMutableContact> contact = savedContact();
    Ref<KRPropertyGroupItem> item = phoneRow(contact, "4155551234");
    Ref<KRPropertyPhoneNumberCell> cell = cellFor<KRPropertyPhoneNumberCell>(item);
    cell->setRightContentMargin(10);
    // No transport: the value ends 15 plus the right margin before the edge.
    const tk::LayoutConstraint* trailing = valueTrailing(*cell);
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing->secondItem(), cell->innerContentView());
    EXPECT_EQ(trailing->constant(), -25);

    // A message-only row: one button at the trailing edge, the value before it.
    item->setAllowsMsgwave(true);
    cell->setAllowsActions(true);
    trailing = valueTrailing(*cell);
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing->secondItem(), cell->transportIcon1());
    EXPECT_EQ(trailing->constant(), -12);
    EXPECT_EQ(cell->transportIcon1()->transportType(), KRTransportTypeMessage);

    // Taking the actions away takes the buttons away.
    cell->setAllowsActions(false);
    EXPECT_EQ(cell->transportIcon1()->transportType(), 0);
    EXPECT_EQ(valueTrailing(*cell)->secondItem(), cell->innerContentView());
}

TEST_F(KRPropertyTransportCellsTests, TheStarShowsForVIPsAndFavouritesInDisplayOnly) {
    Ref<KPMutableContact> contact = savedContact();
    Ref<KRPropertyEmailAddressCell> cell = cellFor<KRPropertyEmailAddressCell>(mailRow(contact, "ann@example.com"));
    EXPECT_TRUE(cell->star()->isHidden());
    cell->setVIP(true);
    EXPECT_FALSE(cell->star()->isHidden());
    cell->setEditing_animated(true, false);
    EXPECT_TRUE(cell->star()->isHidden());
    // Back in display the VIP keeps its star.
    cell->setEditing_animated(false, false);
    EXPECT_FALSE(cell->star()->isHidden());
    // Rendering the VIP again keeps the display constraints built.
    const KRLayoutConstraints built = cell->contentViewConstraints();
    cell->updateWithPropertyItem(cell->propertyItem());
    EXPECT_EQ(cell->contentViewConstraints().front().ptr(), built.front().ptr());
    cell->setVIP(false);
    EXPECT_TRUE(cell->star()->isHidden());
    EXPECT_NE(cell->contentViewConstraints().front().ptr(), built.front().ptr());
}

// A pooled cell is configured again by every table that shows it: its display
// set is kept while what it is made of stays (equal fonts, the star), and built
// again, from the new metrics, when that changes.
TEST_F(KRPropertyTransportCellsTests, ADisplaySetIsKeptUntilItsFontsOrStarChange) {
    base::Preferences::anyApplication()->setBool("KRUserFontSizesEnabled", true);
    auto attributes = [](const char* style) {
        base::Dictionary made;
        made.set(TextAttributes::kFontAttribute, objectValue(KRFonts::kr_preferredFontForTextStyle(style)));
        return made;
    };
    // What a new table hands the cell: equal attributes made anew.
    auto configure = [&](KRPropertySimpleCell& cell) {
        cell.setLabelTextAttributes(attributes(tk::FontTextStyleSubheadline));
        cell.setValueTextAttributes(attributes(tk::FontTextStyleBody));
    };
    auto installed = [](KRPropertySimpleCell& cell) {
        cell.updateConstraintsIfNeeded();
        EXPECT_EQ(cell.innerContentView()->constraints().front().ptr(), cell.contentViewConstraints().front().ptr());
        return cell.contentViewConstraints().front();
    };
    auto makesRoomForTheStar = [](KRPropertySimpleCell& cell) {
        const KRLayoutConstraints& set = cell.contentViewConstraints();
        return std::any_of(set.begin(), set.end(), [&](const Ref<tk::LayoutConstraint>& c) {
            return c->firstItem() == cell.labelLabel() && c->relation() == tk::LayoutRelationLessThanOrEqual &&
                   c->constant() < 0;
        });
    };

    Ref<KPMutableContact> contact = savedContact();
    Ref<KRPropertyPhoneNumberCell> cell = cellFor<KRPropertyPhoneNumberCell>(phoneRow(contact, "4155551234"));
    configure(*cell);
    const Ref<tk::LayoutConstraint> built = installed(*cell);

    configure(*cell);
    cell->setPropertyItem(phoneRow(contact, "4155554321").ptr());
    EXPECT_EQ(installed(*cell).ptr(), built.ptr());
    EXPECT_FALSE(makesRoomForTheStar(*cell));

    // The star came: the label makes room for it; gone again, it no longer does.
    cell->star()->setHidden(false);
    cell->setNeedsUpdateConstraints();
    const Ref<tk::LayoutConstraint> starred = installed(*cell);
    EXPECT_NE(starred.ptr(), built.ptr());
    EXPECT_TRUE(makesRoomForTheStar(*cell));
    cell->_updateView();  // not a favourite: the star goes
    EXPECT_NE(installed(*cell).ptr(), starred.ptr());
    EXPECT_FALSE(makesRoomForTheStar(*cell));

    // Another text size: the table hands over fonts of the new size and the
    // label's top follows the new padding and leading.
    const Ref<tk::LayoutConstraint> before = installed(*cell);
    const float topBefore = before->constant();
    tk::Application::shared().setPreferredContentSizeCategory(tk::ContentSizeCategoryAccessibilityMedium);
    configure(*cell);
    const Ref<tk::LayoutConstraint> after = installed(*cell);
    EXPECT_NE(after.ptr(), before.ptr());
    ASSERT_EQ(after->firstItem(), cell->labelLabel());
    EXPECT_EQ(after->firstAttribute(), tk::LayoutAttributeTop);
    EXPECT_EQ(after->constant(), std::round(KRPropertyCell::labelsPadding() - cell->labelLabel()->font()->leading()));
    EXPECT_NE(after->constant(), topBefore);
}

struct TypingCase {
    const char* country;
    const char* digits;
    const char* shown;
};

TEST_F(KRPropertyTransportCellsTests, TypedDigitsAreFormattedForTheDefaultCountry) {
    const TypingCase cases[] = {
        {"us", "4155552671", "(415) 555-2671"},
        {"gb", "02079460958", "020 7946 0958"},
        {"us", "+442079460958", "+44 20 7946 0958"},
        // The letters of a vanity number or an extension, pauses, waits and
        // star codes stay as typed after the digits formatted before them.
        {"us", "800FLOWERS", "800FLOWERS"},
        {"us", "1800FLOWERS", "1800FLOWERS"},
        {"us", "4155552671,,123", "(415) 555-2671,,123"},
        {"us", "4155552671;9", "(415) 555-2671;9"},
        {"us", "4155552671x12", "(415) 555-2671x12"},
        {"us", "*67 4155552671", "*67 4155552671"},
    };
    for (const TypingCase& c : cases) {
        KRPhoneFormatting::setKrDefaultCountryCode(c.country);
        Ref<KRPropertyPhoneNumberCell> cell = cellFor<KRPropertyPhoneNumberCell>(phoneRow(savedContact(), ""));
        window->addSubview(cell.ptr());
        cell->setEditing_animated(true, false);
        tk::TextField* field = cell->textField();
        EXPECT_TRUE(field->inputTraits().singleValue);
        ASSERT_TRUE(field->becomeFirstResponder());
        driver->type(c.digits);
        EXPECT_EQ(field->text(), c.shown) << c.country << " " << c.digits;
        // The insertion point stays after the last character.
        EXPECT_EQ(field->selectedRange().location, std::string(c.shown).size());
        // The row took the formatted text.
        ASSERT_FALSE(controller->values.empty());
        auto number = controller->values.back().value.asObjectOf<KPPhoneNumber>();
        ASSERT_TRUE(number);
        EXPECT_EQ(number->stringValue().value_or(""), c.shown);
        window->endEditing(true);
        controller->forget();
    }
    KRPhoneFormatting::setKrDefaultCountryCode("us");
}

TEST_F(KRPropertyTransportCellsTests, ADigitTypedInTheMiddleKeepsTheInsertionPointAfterIt) {
    KRPhoneFormatting::setKrDefaultCountryCode("us");
    Ref<KRPropertyPhoneNumberCell> cell = cellFor<KRPropertyPhoneNumberCell>(phoneRow(savedContact(), ""));
    // "415552671" with a 5 missing after the area code: typed at index 3.
    tk::TextSuggestions typed = cell->suggestionsForString_inputIndex("4155552671", 4);
    ASSERT_EQ(typed.suggestions.size(), 1u);
    EXPECT_EQ(typed.suggestions[0], "(415) 555-2671");
    // After "(415) 5": the digit typed keeps the insertion point behind it.
    EXPECT_EQ(typed.insertionPoint, 7u);
    // Only a deleted formatting character: the form already offered is not offered again.
    EXPECT_TRUE(cell->suggestionsForString_inputIndex("(415) 5552671", 13).suggestions.empty());
    // Text without digits has nothing to offer.
    tk::TextSuggestions none = cell->suggestionsForString_inputIndex("abc", 3);
    EXPECT_TRUE(none.suggestions.empty());
    EXPECT_EQ(none.insertionPoint, 0u);
}

}  // namespace
