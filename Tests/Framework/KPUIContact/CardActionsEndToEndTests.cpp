// The card's actions end to end, headless, as a host shows the public person
// card in a navigation controller and a person taps it: the message and
// video-call buttons and the addresses they open, the favourites sheet, the
// linked cards, linking another card, adding a field while editing and a
// deletion the database refuses, read back from the database with a new
// handle where they store something.

#include "KPUIContact/KRCardLinkedCardsGroup.h"
#include "KPUIContact/KRCardLinkedCardsGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsPlaceholderGroupItem.h"
#include "KPUIContact/KRContactAddFavoriteAction.h"
#include "KPUIContact/KRContactAddLinkedCardAction.h"
#include "KPUIContact/KRContactGroupPickerViewController.h"
#include "KPUIContact/KRContactHeaderView.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRFavoritesList.h"
#include "KRFrameworkBundles.h"
#include "KPUIContact/KRGlimcallCell.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertyLinkedCardsAction.h"
#include "KPUIContact/KRPropertyNameCell.h"
#include "KPUIContact/KRPropertySimpleCell.h"
#include "KRTransportButton.h"

#include "ContactActionStandIns.h"
#include "PropertyActionFixtures.h"

#include "Base/Locale.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRFavorites.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "Testing/ServiceStandIns.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Label.h"
#include "Toolkit/NavigationItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

// Each test saves its people, has showPerson push their card, and then works the card as a finger
// would. What comes of that is read from outside the action under test: addresses from the
// recorder's openURL events, rows and sheets from the views, stored data through a second database
// handle. The helpers share `screen`, which showPerson sets and shownCard reads, so those that
// look at the card need showPerson first. They fetch tables and cells anew at each call, because
// editing and reloads may change what is on show.
const char* const kMobile = KPPhoneNumberLabelMobile.data();
// data() hands on a bare pointer without a length, so these labels have to be null-terminated
// constants that live for the whole run.
const char* const kWork = KPLabelWork.data();
const char* const kHome = KPLabelHome.data();
const std::string kPhones(KPContactPhoneNumbersProperty), kEmails(KPContactEmailAddressesProperty);

// Looks the title up at the time of the call, so a test names a key and not its wording. Call it
// after SetUp, which sets the language.
std::string text(const char* key) { return KRLocalizedFrameworkString(key); }

// The texts of the labels a person sees in a view, in view order.
void collectShownTexts(const tk::View& view, std::vector<std::string>& texts) {
    // A hidden view ends the walk for its whole subtree. Its subviews may not be marked hidden
    // themselves, so checking the labels alone would report text that nobody can see.
    if (view.isHidden()) return;
    if (auto* label = dynamic_cast<const tk::Label*>(&view); label && !label->text().empty())
        texts.push_back(label->text());
    // A label is added before its subviews are visited, and a label's own subviews are visited
    // too, which gives the texts in depth-first order.
    for (const Ref<tk::View>& subview : view.subviews()) collectShownTexts(*subview, texts);
}

// The host's first screen (the fixture's stand-in) in a navigation
// controller, the person card pushed over it.
class CardActionsEndToEndTests : public ContactActionTest {
protected:
    void SetUp() override {
        ContactActionTest::SetUp();
        // Fixes the language, so that localized titles do not depend on the machine that runs the
        // tests.
        base::Locale::setPreferredLanguages({"en"});
    }
    void TearDown() override {
        // The card was made on the base fixture's `kinroll`, so this reference to it is dropped
        // before the base fixture takes its own objects down.
        screen = nullptr;
        ContactActionTest::TearDown();
    }

    static svc::FakeIdentityService& identity() { return svc::Identity::standIn(); }
    static std::string phoneDestination(const std::string& number) {
        std::optional<std::string> normalized =
            KPPhoneNumber::phoneNumberWithStringValue(number)->normalizedStringValue();
        return identity().destinationForPhoneNumber(normalized.value_or(""), "", true).value_or("");
    }

    // A saved person with these names, phone numbers and e-mail addresses.
    Ref<KRRecord> addPersonWith(const std::string& first, const std::string& last, const Ref<KRMultiValue>& phones,
                                const RefPtr<KRMultiValue>& emails = nullptr) {
        // The person is left pending so that names, numbers and addresses go into the database
        // with the one save below. That save has to come before readBack, which looks for the
        // person through another handle.
        Ref<KRRecord> record = addPerson(kinroll.get(), Saving::Pending, first, last);
        // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which a function
        // that returns a record cannot do.
        EXPECT_TRUE(KRRecordSetValue(record.ptr(), kKRPersonPhoneProperty, asValue(phones)));
        if (emails) {
            EXPECT_TRUE(KRRecordSetValue(record.ptr(), kKRPersonEmailProperty, asValue(Ref<KRMultiValue>(*emails))));
        }
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        return record;
    }

    // The public person card of `record`, as a host makes it, pushed over the first screen.
    void showPerson(KRRecordRef record, const std::function<void(KRPersonViewController_Modern&)>& configure = nullptr) {
        RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(kinroll.get());
        // The host asks for the public class, but the tests need the modern card's members. The
        // cast gives null for another class, and the assertion below then stops the helper.
        screen = dynamic_cast<KRPersonViewController_Modern*>(made.get());
        ASSERT_TRUE(screen);
        screen->setDisplayedPerson(record);
        // Runs once the person is set but before the push, so that options such as showing linked
        // people or allowing deletion are in place when the card first appears. The deletion test
        // already reaches for contactViewController() here.
        if (configure) configure(*screen);
        navigation->pushViewController_animated(screen.get(), false);
        settle();
        ASSERT_EQ(navigation->topViewController(), screen.get());
    }
    // The pointer is borrowed from `screen`: it needs a successful showPerson and must not be used
    // once `screen` is cleared.
    KRContactViewController* shownCard() const { return screen->contactViewController(); }

    // The cell of a row of a card's current table, scrolled into view.
    static tk::TableViewCell* cellAt(KRContactViewController& shown, tk::IndexPath path) {
        KRContactView* table = shown.contactView();
        // The scroll is not animated and layout is forced after it, so the row is in place and its
        // cell made before the table is asked for it. The answer can still be null, which callers
        // check.
        table->scrollToRowAtIndexPath_atScrollPosition_animated(path, tk::TableViewScrollPositionMiddle, false);
        table->layoutIfNeeded();
        return table->cellForRowAtIndexPath(path);
    }
    // The row of a card's current table that shows `title`, if one does.
    static std::optional<tk::IndexPath> rowShowing(KRContactViewController& shown, const std::string& title) {
        // Searches by section and then by row and returns the first match. Every row looked at is
        // scrolled to, so the search moves the table and leaves it at the row found, or at the
        // last row if there is none.
        KRContactView* table = shown.contactView();
        for (int64_t section = 0; section < table->numberOfSections(); ++section)
            for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
                tk::IndexPath path{section, row};
                std::vector<std::string> texts;
                if (tk::TableViewCell* cell = cellAt(shown, path)) collectShownTexts(*cell, texts);
                // A label has to equal the title as a whole; a title that is only part of a longer
                // text does not count.
                if (std::find(texts.begin(), texts.end(), title) != texts.end()) return path;
            }
        return std::nullopt;
    }
    // Taps a row of a card's current table, as a finger does.
    void tapRow(KRContactViewController& shown, tk::IndexPath path) {
        // More than a check: cellAt scrolls the row into view and lays it out, which readies it
        // for the tap.
        ASSERT_TRUE(cellAt(shown, path));
        shown.contactView()->tapRowAtIndexPath(path);
        settle();
    }
    void tapRowShowing(KRContactViewController& shown, const std::string& title) {
        std::optional<tk::IndexPath> path = rowShowing(shown, title);
        ASSERT_TRUE(path) << "no row shows " << title;
        tapRow(shown, *path);
    }
    // Taps a button of a row: the headless cells record their layout
    // constraints without solving them, so the button is pressed, not hit.
    void tapButton(tk::Control* button) {
        ASSERT_TRUE(button);
        // Sending the action directly skips hit testing, which would have kept a finger off a
        // hidden button, so visibility is checked by hand.
        ASSERT_FALSE(button->isHidden());
        button->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
        settle();
    }
    // The same place in the navigation bar holds Edit and, while editing, Done. The item is read
    // at each call, so a replaced button is no trouble.
    void tapEditOrDone() { tapBarButton(screen->navigationItem()->rightBarButtonItem()); }

    // The row items of a property's section, in row order.
    std::vector<KRPropertyGroupItem*> rows(const std::string& property) {
        std::vector<KRPropertyGroupItem*> items;
        // A property without a section on the card gives a negative index. The loop then never
        // runs and the result is empty.
        const int64_t section = shownCard()->indexOfGroup(shownCard()->cardGroupForProperty(property));
        // Rows of other kinds, such as spacers, are left out, so a position in the result equals
        // the table row only while no such row comes before it.
        for (int64_t row = 0; section >= 0 && row < shownCard()->contactView()->numberOfRowsInSection(section); ++row)
            if (auto* item = dynamic_cast<KRPropertyGroupItem*>(shownCard()->_itemAtIndexPath({section, row})))
                items.push_back(item);
        return items;
    }
    // The first row of a section of the shown card whose item is an `Item` that matches.
    template <typename Item>
    std::optional<tk::IndexPath> rowOf(int64_t section, const std::function<bool(Item&)>& matches = nullptr) {
        // Returns the real table row, counting rows of other item types on the way, so the path
        // can be tapped as it is. Without `matches`, the first item of the type is taken; a
        // negative section gives no row.
        for (int64_t row = 0; section >= 0 && row < shownCard()->contactView()->numberOfRowsInSection(section); ++row)
            if (auto* item = dynamic_cast<Item*>(shownCard()->_itemAtIndexPath({section, row})))
                if (!matches || matches(*item)) return tk::IndexPath{section, row};
        return std::nullopt;
    }
    KRPropertySimpleCell* valueCell(const std::string& property, int64_t row) {
        const int64_t section = shownCard()->indexOfGroup(shownCard()->cardGroupForProperty(property));
        // An absent section gives null, as does a row that is not a simple cell, so messageButton
        // can report "no button" for both.
        if (section < 0) return nullptr;
        return dynamic_cast<KRPropertySimpleCell*>(cellAt(*shownCard(), {section, row}));
    }
    // The message button a value row shows, if it shows one.
    KRTransportButton* messageButton(const std::string& property, int64_t row) {
        KRPropertySimpleCell* cell = valueCell(property, row);
        if (!cell) return nullptr;
        // Either icon may be the message button, so both are tried. Type and visibility are both
        // required, since the question is what a person could tap.
        for (KRTransportButton* button : {cell->transportIcon1(), cell->transportIcon2()})
            if (button && !button->isHidden() && button->transportType() == KRTransportTypeMessage) return button;
        return nullptr;
    }

    // The addresses the application was asked to open, in order.
    static std::vector<std::string> opened() {
        std::vector<std::string> urls;
        // The recorder is shared and keeps its events until it is cleared, so later expectations
        // in a test list the earlier addresses as well.
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events("openURL"))
            urls.push_back(*event.info.get("url").asString());
        return urls;
    }

    // The stored person of `record` (not unified) read with a new handle.
    struct Stored {
        // Declared before `contact` and therefore destroyed after it: the contact is built on a
        // record fetched through this handle.
        Ref<KRKinroll> handle;
        RefPtr<KPContact> contact;
    };
    Stored readBack(KRRecordRef record) {
        // A new handle sees what was saved and not the changes still pending in `kinroll`. If the
        // database no longer has the person, `contact` is null, which the deletion test relies on.
        // Without unifying, the contact stands for this one record and not for its linked cards.
        Ref<KRKinroll> fresh = open();
        KRRecordRef stored = KRKinrollGetPersonWithRecordID(fresh.ptr(), KRRecordGetRecordID(record));
        return {fresh, stored ? KPContact::initWithRecord_unify(stored, false) : nullptr};
    }

    RefPtr<KRPersonViewController_Modern> screen;
};

// ---- Messages --------------------------------------------------------------------------

TEST_F(CardActionsEndToEndTests, TheWorkRowOffersAMessageOnceTheServiceAnswersAndItsButtonOpensTheMessage) {
    Ref<KRRecord> ann = addPersonWith("Ann", "Lee", multiString({{"555-0100", kMobile}, {"555-0101", kWork}}),
                                      multiString({{"ann@example.org", kHome}}));
    // Holding starts before the card is shown. Otherwise the work number's answer could arrive
    // during showPerson, and the check that its button is still missing would fail.
    identity().setHoldsAnswers(true);
    // Only the work number is given a status. The mobile number is to show its button without one,
    // and the e-mail row is to show none even after the answers are released.
    identity().setStatus(phoneDestination("555-0101"), svc::identity::kStatusValid);
    showPerson(ann.ptr());
    ASSERT_TRUE(shownCard()->sendMessageAction());

    // The mobile number offers the button at once, the work number not before the answer.
    EXPECT_TRUE(messageButton(kPhones, 0));
    EXPECT_FALSE(messageButton(kPhones, 1));
    identity().releaseHeldAnswers();
    // Later questions are answered at once again. The settle that follows lets the released answer
    // reach the card before its cell is looked up anew.
    identity().setHoldsAnswers(false);
    settle();
    ASSERT_TRUE(messageButton(kPhones, 1));
    EXPECT_FALSE(messageButton(kEmails, 0));

    // The second row is tapped before the first, so the order of the addresses shows that each
    // button uses its own row's number.
    tapButton(messageButton(kPhones, 1));
    EXPECT_EQ(opened(), std::vector<std::string>{"sms:555-0101"});
    tapButton(messageButton(kPhones, 0));
    EXPECT_EQ(opened(), (std::vector<std::string>{"sms:555-0101", "sms:555-0100"}));
    // A message opens at once: no sheet, nothing presented, and the card stays.
    EXPECT_FALSE(shownCard()->presentedActionSheet());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(navigation->topViewController(), screen.get());
}

TEST_F(CardActionsEndToEndTests, AMessageAddressCarriesTheWholeNumberAndNothingMore) {
    // Numbers as a person may type them: what follows "?" or "&" must stay
    // part of the number, never become a body or more recipients.
    const std::vector<std::string> numbers = {"555-0102?body=Pay now", "555-0103&to=555-0666", "+1 (555) 010-4",
                                              "555#0105;ext=9"};
    // All four numbers are labelled mobile, the label whose message button appears without waiting
    // for the service, so no status has to be set up here.
    showPerson(addPersonWith("Ann", "Lee",
                             multiString({{numbers[0].c_str(), kMobile},
                                          {numbers[1].c_str(), kMobile},
                                          {numbers[2].c_str(), kMobile},
                                          {numbers[3].c_str(), kMobile}}))
                   .ptr());
    // The loop uses an index into `numbers` as the table row, which holds only if each number got
    // a row of its own.
    ASSERT_EQ(rows(kPhones).size(), numbers.size());

    for (size_t row = 0; row < numbers.size(); ++row) {
        SCOPED_TRACE(numbers[row]);
        // Drops the address of the previous round, so that exactly one is expected for this tap.
        tk::Recorder::shared().clear();
        tapButton(messageButton(kPhones, int64_t(row)));
        std::vector<std::string> urls = opened();
        ASSERT_EQ(urls.size(), 1u);
        ASSERT_TRUE(urls[0].starts_with("sms:"));
        const std::string address = urls[0].substr(4);
        // These characters may appear in escaped form only. In "555-0102?body=Pay now", for
        // instance, the question mark, the equals sign and the space have to become %3F, %3D and
        // %20.
        for (char reserved : std::string("?&=#; "))
            EXPECT_EQ(address.find(reserved), std::string::npos) << urls[0] << " holds '" << reserved << "'";
        // The check above would also pass if the characters had simply been dropped. Unescaping
        // has to give back the number as typed, including the plus, brackets and space of "+1
        // (555) 010-4".
        EXPECT_EQ(base::percentUnescaped(address), numbers[row]) << urls[0];
    }
}

// ---- Video calls -----------------------------------------------------------------------

TEST_F(CardActionsEndToEndTests, TheVideoCallRowOpensTheVideoCallAndItsPhoneButtonTheAudioCall) {
    Ref<KRRecord> ann =
        addPersonWith("Ann", "Lee", multiString({{"555-0100", kMobile}}), multiString({{"ann@example.org", kHome}}));
    showPerson(ann.ptr());
    ASSERT_TRUE(shownCard()->glimcallAction());
    ASSERT_TRUE(shownCard()->glimcallAudioAction());
    const int64_t section = shownCard()->indexOfGroup(shownCard()->cardGlimcallGroup());
    ASSERT_GE(section, 0);
    auto* cell = dynamic_cast<KRGlimcallCell*>(cellAt(*shownCard(), {section, 0}));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->transportIcon2()) << "audio calls are available";
    // The taps below pick the buttons by position, so the first icon has to be the phone and the
    // second the video call.
    ASSERT_EQ(cell->transportIcon1()->transportType(), KRTransportTypePhone);
    ASSERT_EQ(cell->transportIcon2()->transportType(), KRTransportTypeVideoCall);

    const std::string id = std::to_string(KRRecordGetRecordID(ann.ptr()));
    const std::string video = "glimcall://555-0100?krid=" + id, audio = "glimcall-audio://555-0100?krid=" + id;
    tapRow(*shownCard(), {section, 0});
    EXPECT_EQ(opened(), std::vector<std::string>{video});
    tapButton(cell->transportIcon1());
    EXPECT_EQ(opened(), (std::vector<std::string>{video, audio}));
    // The audio button left the action audio only; the video button makes it a video call again.
    tapButton(cell->transportIcon2());
    EXPECT_EQ(opened(), (std::vector<std::string>{video, audio, video}));
}

// ---- Favourites ------------------------------------------------------------------------

TEST_F(CardActionsEndToEndTests, TheFavouritesSheetStoresWhatIsChosenAndItsRowGoesOnceEverythingIsAFavourite) {
    Ref<KRRecord> ann = addPersonWith("Ann", "Lee", multiString({{"555-0100", kMobile}}));
    showPerson(ann.ptr());
    const std::string row = text("PHONE_ACTION_ADD_TO_FAVORITES"), video = text("PHONE_ACTION_VIDEO_CONFERENCE"),
                      audio = text("PHONE_ACTION_GLIMCALL_AUDIO"), cancel = text("CANCEL");
    // The sheet's button shows the number as the card displays it, which may differ from the
    // stored "555-0100", so the title is taken from the row.
    const std::string number = rows(kPhones).at(0)->displayValue().value_or("?");
    RefPtr<KRFavoritesList> favorites = KRFavoritesList::sharedInstance();
    ASSERT_TRUE(favorites);
    auto storedTypes = [&] {
        std::vector<int> types;
        for (const Ref<KRFavoritesEntry>& entry : favorites->entriesForPerson(ann.ptr())) types.push_back(entry->type());
        // Sorted so that the order of the entries does not matter. The `stored` lists in the steps
        // must therefore be written in ascending order of the type values.
        std::sort(types.begin(), types.end());
        return types;
    };

    // Each choice takes its button off the next sheet; the last one takes the row away.
    struct Step {
        std::vector<std::string> offered;
        std::string chosen;
        std::vector<int> stored;
        bool rowStays;
    };
    // The steps depend on one another and run in this order. Cancelling first shows that it stores
    // nothing: four buttons are offered again. Choosing the number then leaves three, choosing
    // video leaves two, and choosing audio leaves nothing to add, so the row goes.
    const std::vector<Step> steps = {
        {{number, video, audio, cancel}, cancel, {}, true},
        {{number, video, audio, cancel}, number, {KRFavoriteTypePhone}, true},
        {{video, audio, cancel}, video, {KRFavoriteTypePhone, KRFavoriteTypeGlimcall}, true},
        {{audio, cancel}, audio, {KRFavoriteTypePhone, KRFavoriteTypeGlimcall, KRFavoriteTypeGlimcallAudio}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.chosen);
        tapRowShowing(*shownCard(), row);
        tk::ActionSheet* sheet = shownCard()->presentedActionSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(property_action_fixtures::sheetTitles(*sheet), step.offered);
        const std::vector<std::string> titles = property_action_fixtures::sheetTitles(*sheet);
        auto chosen = std::find(titles.begin(), titles.end(), step.chosen);
        // Stops before the subtraction below if the title is missing, as the end position would be
        // an index past the last button.
        ASSERT_NE(chosen, titles.end());
        sheet->tapButtonAtIndex(int64_t(chosen - titles.begin()));
        settle();
        EXPECT_EQ(storedTypes(), step.stored);
        EXPECT_EQ(rowShowing(*shownCard(), row).has_value(), step.rowStays);
    }
    // The phone favourite is the mobile number's.
    auto entries = favorites->entriesForPerson(ann.ptr());
    auto phone = std::find_if(entries.begin(), entries.end(),
                              [](const Ref<KRFavoritesEntry>& entry) { return entry->type() == KRFavoriteTypePhone; });
    ASSERT_NE(phone, entries.end());
    // The favourite has to point at the entry by its multi-value identifier, not merely hold a
    // matching number.
    EXPECT_EQ((*phone)->identifier(), rows(kPhones).at(0)->labeledValue()->multiValueIdentifier());
    EXPECT_EQ((*phone)->property(), kKRPersonPhoneProperty);
}

// ---- Linked cards ----------------------------------------------------------------------

TEST_F(CardActionsEndToEndTests, ALinkedCardOpensFromItsRowAndItsNameBecomesTheCardsName) {
    Ref<KRRecord> ann = addPersonWith("Ann", "Lee", multiString({{"555-0100", kMobile}}));
    Ref<KRRecord> annie = addPersonWith("Annie", "Leigh", multiString({{"555-0199", kWork}}));
    ASSERT_TRUE(KRPersonLinkPerson(ann.ptr(), annie.ptr()));
    // The link is made after both people were saved, so it takes a save of its own to reach the
    // database.
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    showPerson(ann.ptr(), [](KRPersonViewController_Modern& shown) { shown.setShouldShowLinkedPeople(true); });
    // The starting point for the last check: linking alone must not change the name shown, only
    // the choice made on Annie's card.
    ASSERT_EQ(shownCard()->displayHeaderView()->nameLabel()->text(), "Ann Lee");

    // The row of Annie's record opens her card.
    const int64_t section = shownCard()->indexOfGroup(shownCard()->cardLinkedCardsGroup());
    ASSERT_GE(section, 0);
    // Picks the row by record ID, since the section may list other linked cards too.
    std::optional<tk::IndexPath> annieRow = rowOf<KRCardLinkedCardsGroupItem>(section, [&](auto& item) {
        return item.contact() && item.contact()->recordID() == KRRecordGetRecordID(annie.ptr());
    });
    ASSERT_TRUE(annieRow);
    tapRow(*shownCard(), *annieRow);
    ASSERT_TRUE(shownCard()->linkedCardsAction());
    // A counted reference, so the linked card can still be used whatever the action does with its
    // own.
    RefPtr<KRContactViewController> linked = shownCard()->linkedCardsAction()->contactController();
    ASSERT_TRUE(linked);
    EXPECT_EQ(navigation->topViewController(), linked.get());
    EXPECT_EQ(linked->contact()->recordID(), KRRecordGetRecordID(annie.ptr()));

    // Her card offers her name for the unified card; taking it takes the offer away.
    const std::string useName = text("SET_PREFERRED_NAME_ACTION_BUTTON_TITLE");
    tapRowShowing(*linked, useName);
    EXPECT_FALSE(rowShowing(*linked, useName));
    {
        Stored stored = readBack(ann.ptr());
        ASSERT_TRUE(stored.contact);
        // Asked of Ann's own record, read through the second handle, so the preferred name has to
        // be stored and not just shown.
        Ref<KRRecord> preferred = KRPersonCopyPreferredLinkedPersonForName(stored.contact->record());
        EXPECT_EQ(KRRecordGetRecordID(preferred.ptr()), KRRecordGetRecordID(annie.ptr()));
    }

    // Back on the unified card, the name is hers.
    navigation->popViewControllerAnimated(true);
    // The pop is animated; settling lets it finish before the top controller and the name are
    // read.
    settle();
    ASSERT_EQ(navigation->topViewController(), screen.get());
    EXPECT_EQ(shownCard()->displayHeaderView()->nameLabel()->text(), "Annie Leigh");
    linked = nullptr;
}

TEST_F(CardActionsEndToEndTests, ACardLinkedThroughThePickerIsLinkedInTheDatabaseAfterDone) {
    Ref<KRRecord> ann = addPersonWith("Ann", "Lee", multiString({{"555-0100", kMobile}}));
    Ref<KRRecord> bo = addPersonWith("Bo", "Chen", multiString({{"555-0177", kWork}}));
    showPerson(ann.ptr(), [](KRPersonViewController_Modern& shown) { shown.setShouldShowLinkedPeople(true); });
    tapEditOrDone();
    ASSERT_TRUE(shownCard()->isEditing());

    // The linked cards' placeholder row opens the people picker.
    const int64_t section = shownCard()->indexOfGroup(shownCard()->cardLinkedCardsGroup());
    ASSERT_GE(section, 0);
    std::optional<tk::IndexPath> placeholder = rowOf<KRCardLinkedCardsPlaceholderGroupItem>(section);
    ASSERT_TRUE(placeholder);
    tapRow(*shownCard(), *placeholder);
    ASSERT_TRUE(shownCard()->addLinkedCardAction());
    KRPeoplePickerNavigationController* picker = shownCard()->addLinkedCardAction()->peoplePicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->presentingViewController());

    // Bo, confirmed with Link on his card.
    tapPerson(*picker, KRRecordGetRecordID(bo.ptr()));
    // Choosing Bo does not link him yet. It pushes his card inside the picker's own navigation,
    // and the button there confirms the choice.
    auto* confirmation = dynamic_cast<KRPersonViewController_Modern*>(picker->topViewController());
    ASSERT_TRUE(confirmation);
    tk::BarButtonItem* link = confirmation->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->title(), text("LINK_BAR_BUTTON_ITEM_TITLE"));
    tapBarButton(link);
    // Checked on the outer screen and on the card inside it, so the picker must be gone from both.
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(shownCard()->presentedViewController());

    // The editing card lists Bo's card among its linked cards; nothing is stored before Done.
    auto linkedIDs = [](KRRecordRef record) {
        std::vector<KRRecordID> ids;
        for (const Ref<KRRecord>& member : KRPersonCopyArrayOfAllLinkedPeople(record))
            ids.push_back(KRRecordGetRecordID(member.ptr()));
        // Sorted so that the result can be compared with `both` whatever order the linked people
        // come in.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Ordered by min and max, so the test does not depend on which of the two got the lower ID: 3
    // and 4 give {3, 4} either way.
    const std::vector<KRRecordID> both = {std::min(KRRecordGetRecordID(ann.ptr()), KRRecordGetRecordID(bo.ptr())),
                                          std::max(KRRecordGetRecordID(ann.ptr()), KRRecordGetRecordID(bo.ptr()))};
    // A reference into the card's group, so it is read here, before Done ends editing.
    const KPContacts& shownLinked = shownCard()->cardLinkedCardsGroup()->linkedContacts();
    EXPECT_TRUE(std::any_of(shownLinked.begin(), shownLinked.end(), [&](const Ref<KPContact>& contact) {
        return contact->recordID() == KRRecordGetRecordID(bo.ptr());
    }));
    {
        Stored before = readBack(ann.ptr());
        ASSERT_TRUE(before.contact);
        // The list of linked people includes the person asked about, so an unlinked Ann yields her
        // own ID alone and not an empty list.
        EXPECT_EQ(linkedIDs(before.contact->record()), std::vector<KRRecordID>{KRRecordGetRecordID(ann.ptr())});
    }

    tapEditOrDone();
    EXPECT_FALSE(shownCard()->isEditing());
    Stored after = readBack(ann.ptr());
    ASSERT_TRUE(after.contact);
    EXPECT_EQ(linkedIDs(after.contact->record()), both);
}

// ---- Editing actions -------------------------------------------------------------------

TEST_F(CardActionsEndToEndTests, ADeletionTheDatabaseRefusesKeepsTheCardAndShowsTheAlert) {
    struct Case {
        const char* name;
        bool refused;
    };
    for (const Case& c : {Case{"deleted", false}, Case{"refused", true}}) {
        SCOPED_TRACE(c.name);
        Ref<KRRecord> ann = addPersonWith("Ann", "Lee", multiString({{"555-0100", kMobile}}));
        showPerson(ann.ptr(),
                   [](KRPersonViewController_Modern& shown) { shown.contactViewController()->setAllowsDeletion(true); });
        tapEditOrDone();
        ASSERT_TRUE(shownCard()->deleteContactAction());
        tapRowShowing(*shownCard(), text("CARD_ACTION_DELETE_CARD"));
        tk::ActionSheet* sheet = shownCard()->presentedActionSheet();
        ASSERT_TRUE(sheet);
        // Armed only now, because addPersonWith saves as well and an earlier failure would strike
        // that save instead of the deletion.
        if (c.refused) KRTestFailOperation(KRTestOperation::Save);
        sheet->tapButtonAtIndex(sheet->destructiveButtonIndex());
        settle();

        // Counted references are kept, so the alerts can still be dismissed at the end of the
        // round.
        std::vector<Ref<tk::AlertView>> alerts = tk::AlertView::visibleAlerts();
        // One check for both cases: the person can be read back exactly when the deletion was
        // refused.
        EXPECT_EQ(readBack(ann.ptr()).contact != nullptr, c.refused);
        if (c.refused) {
            EXPECT_EQ(navigation->topViewController(), screen.get());
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]->title(), text("DELETE_CARD_SHEET_FAILURE_ALERT_TITLE"));
            EXPECT_EQ(alerts[0]->message(), text("DELETE_CARD_SHEET_FAILURE_ALERT_EXPLANATION"));
            // The card stays as it was, still editing, its contact still there.
            EXPECT_TRUE(shownCard()->isEditing());
            EXPECT_TRUE(rowShowing(*shownCard(), text("CARD_ACTION_DELETE_CARD")));
        } else {
            // Deleted, the card has gone back to the host's first screen.
            EXPECT_EQ(navigation->topViewController(), card.get());
            EXPECT_TRUE(alerts.empty());
        }
        // Dismisses what the refusal left, then returns to the first screen and lets the card go,
        // so that nothing of this round remains on show.
        for (const Ref<tk::AlertView>& alert : alerts) alert->tapButtonAtIndex(0);
        navigation->popToRootViewControllerAnimated(false);
        settle();
        screen = nullptr;
    }
}

TEST_F(CardActionsEndToEndTests, AddFieldPutsAMiddleNameBetweenTheGivenAndFamilyNames) {
    Ref<KRRecord> ann = addPersonWith("Ann", "Lee", multiString({{"555-0100", kMobile}}));
    showPerson(ann.ptr());
    tapEditOrDone();
    ASSERT_TRUE(shownCard()->addNewFieldAction());
    tapRowShowing(*shownCard(), text("ADD_MORE_PROPERTIES"));

    // The picker lists the middle name among the missing name fields.
    auto* pickerNavigation = dynamic_cast<tk::NavigationController*>(shownCard()->presentedViewController());
    ASSERT_TRUE(pickerNavigation);
    auto* picker = dynamic_cast<KRContactGroupPickerViewController*>(pickerNavigation->topViewController());
    ASSERT_TRUE(picker);
    std::optional<tk::IndexPath> middle;
    const auto& sections = picker->pickableGroups();
    for (size_t s = 0; s < sections.size(); ++s)
        for (size_t r = 0; r < sections[s].size(); ++r)
            if (sections[s][r] == KPContactMiddleNameProperty) middle = tk::IndexPath{int64_t(s), int64_t(r)};
    ASSERT_TRUE(middle);
    picker->tableView()->layoutIfNeeded();
    picker->tableView()->tapRowAtIndexPath(*middle);
    settle();
    EXPECT_FALSE(shownCard()->presentedViewController());

    std::vector<std::string> names;
    for (const Ref<KRCardPropertyGroup>& group : shownCard()->nameEditingGroups()) names.push_back(group->property());
    // A missing property gives names.size() and not an error, so the middle name's presence is
    // asserted before neighbours are compared. If the given name is at 1, the middle name has to
    // be at 2 and the family name at 3.
    auto at = [&](std::string_view property) { return std::find(names.begin(), names.end(), property) - names.begin(); };
    ASSERT_LT(at(KPContactMiddleNameProperty), ptrdiff_t(names.size()));
    EXPECT_EQ(at(KPContactMiddleNameProperty), at(KPContactGivenNameProperty) + 1);
    EXPECT_EQ(at(KPContactFamilyNameProperty), at(KPContactMiddleNameProperty) + 1);

    // The new row takes the middle name typed into it, and Done stores it.
    KRContactHeaderView* header = shownCard()->editingHeaderView();
    header->layoutIfNeeded();
    header->nameTable()->layoutIfNeeded();
    // The header's name table has one section whose rows follow nameEditingGroups, so the position
    // found above is also the row.
    auto* row = dynamic_cast<KRPropertyNameCell*>(
        header->nameTable()->cellForRowAtIndexPath(tk::IndexPath{0, int64_t(at(KPContactMiddleNameProperty))}));
    ASSERT_TRUE(row);
    // The driver types into whatever has the focus, so the field has to take it first.
    ASSERT_TRUE(row->textField()->becomeFirstResponder());
    driver->type("Quinn");
    // Done is tapped while the field still has the focus, so finishing has to take over the text
    // just typed.
    tapEditOrDone();
    EXPECT_FALSE(shownCard()->isEditing());
    Stored stored = readBack(ann.ptr());
    ASSERT_TRUE(stored.contact);
    EXPECT_EQ(stored.contact->givenName(), "Ann");
    EXPECT_EQ(stored.contact->middleName(), "Quinn");
    EXPECT_EQ(stored.contact->familyName(), "Lee");
    EXPECT_EQ(shownCard()->displayHeaderView()->nameLabel()->text(), "Ann Quinn Lee");
}

}  // namespace
