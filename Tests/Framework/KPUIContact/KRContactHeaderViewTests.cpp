// The card header on its own: which header a card gets, its metrics and
// taglines, the name rows, the phonetic fill while names are typed and the
// copy menu.

#include "KPUIContact/KRContactHeaderView.h"

#include "CardControllerStandIn.h"
#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KRCardPropertyGroup.h"
#include "KPUIContact/KRPropertyNameCell.h"

#include "Base/Locale.h"
#include "Base/StringUtilities.h"
#include "Base/RunLoop.h"
#include "Toolkit/Font.h"
#include "Toolkit/GestureRecognizer.h"
#include "Toolkit/MenuController.h"
#include "Toolkit/Pasteboard.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;

const std::string kGiven(KPContactGivenNameProperty), kFamily(KPContactFamilyNameProperty),
    kPhoneticGiven(KPContactPhoneticGivenNameProperty), kPhoneticFamily(KPContactPhoneticFamilyNameProperty),
    kOrganization(KPContactOrganizationNameProperty);

// What a test's contact is made of. A field left out stays without a value, and `type` 1 makes an
// organisation card. Tests fill this in with designated initializers, which C++ requires in the
// order of declaration: given before family, job before organization.
struct Names {
    std::optional<std::string> given = {}, family = {}, phoneticGiven = {}, nickname = {}, job = {}, department = {},
                               organization = {};
    int type = 0;
};

// Headers are either shared between cards or a card's own. Every header a test gets goes through
// keep(), so that releaseTestObjects() can take it out of its superview: a shared header outlives
// the test, and one still in a view would count as taken.
class KRContactHeaderViewTests : public CardWindowTest {
protected:
    void SetUp() override {
        CardWindowTest::SetUp();
        // Language and locale are pinned because the expected texts depend on them: the order of
        // "Ann Lee" and the Latin readings of Cyrillic names.
        base::Locale::setPreferredLanguages({"en"});
        base::Locale::setCurrentIdentifier("en_US");
        host = CardControllerStandIn::create();
        driver->show(host.get());
    }
    void releaseTestObjects() override {
        // The menu and the pasteboard are shared by the whole process, so what one test showed or
        // copied is cleared before the next.
        tk::MenuController::shared().reset();
        tk::Pasteboard::generalPasteboard().clear();
        // The headers leave their superviews while the host and its view still exist; only then
        // are the references dropped.
        for (RefPtr<KRContactHeaderView>& header : headers)
            if (header) header->removeFromSuperview();
        headers.clear();
        groups.clear();
        host = nullptr;
    }

    // Builds a contact that is not saved, so it has no record of its own in the database until a
    // test saves it.
    static Ref<KPMutableContact> contactWith(const Names& names) {
        Ref<KPMutableContact> contact = KPMutableContact::contact();
        contact->setGivenName(names.given);
        contact->setFamilyName(names.family);
        contact->setPhoneticGivenName(names.phoneticGiven);
        contact->setNickname(names.nickname);
        contact->setJobTitle(names.job);
        contact->setDepartmentName(names.department);
        contact->setOrganizationName(names.organization);
        contact->setContactType(names.type);
        return contact;
    }
    // Adds a second reference for the cleanup and hands the same header back, so the call can wrap
    // the expression that makes it.
    Ref<KRContactHeaderView> keep(Ref<KRContactHeaderView> header) {
        headers.emplace_back(header.ptr());
        return header;
    }
    // A header of its own, 320 points wide.
    Ref<KRContactHeaderView> ownHeader(RefPtr<KPContact> contact, const KRNameEditingGroups& names = {}) {
        // The null is the client view. The height starts at 0, so a height seen later comes from
        // the header's own sizing or from the test.
        return keep(KRContactHeaderView::initWithContact_withEditingGroups_personHeaderView_frame(
            std::move(contact), names, nullptr, tk::Rect(0, 0, 320, 0)));
    }
    // Name groups of the contact for these properties.
    KRNameEditingGroups nameGroups(KPContact* contact, const std::vector<std::string>& properties) {
        // Makes one group for each property, in the order given, which is also the order of the
        // name rows. The fixture keeps the groups as well, so they last until the cleanup even
        // when the caller's list is a temporary.
        KRNameEditingGroups list;
        for (const std::string& property : properties)
            list.push_back(KRCardPropertyGroup::groupForProperty_contact_withLinkedContacts(property, contact,
                                                                                            {Ref<KPContact>(*contact)}));
        groups.insert(groups.end(), list.begin(), list.end());
        return list;
    }
    // Answers the first editing row that stands for a property and passes over rows of other
    // kinds. Null means the group has no such row.
    static KRPropertyGroupItem* itemOf(KRCardPropertyGroup& group) {
        for (const Ref<KRCardGroupItem>& row : group.editingItems().value_or(KRCardGroupItems()))
            if (auto* item = dynamic_cast<KRPropertyGroupItem*>(row.ptr())) return item;
        return nullptr;
    }
    // A missing row gives "(no row)", so that it cannot be mistaken for a row whose value is
    // empty.
    static std::string valueOf(KRCardPropertyGroup& group) {
        KRPropertyGroupItem* item = itemOf(group);
        return item ? item->displayValue().value_or("") : "(no row)";
    }
    // The editing header with the rows in the host's view, laid out.
    Ref<KRContactHeaderView> editingHeaderIn(RefPtr<KPContact> contact, const KRNameEditingGroups& names) {
        // The order counts. Editing is turned on before the height is asked for, because that
        // height follows the name rows. The header and then its table are laid out last, so that
        // the cells row() looks for exist.
        Ref<KRContactHeaderView> header = ownHeader(std::move(contact), names);
        header->setEditing(true);
        host->view()->addSubview(header.ptr());
        header->setFrame(tk::Rect(0, 64, 320, header->sizeThatFits(tk::Size{320, 1000}).height));
        driver->settle();
        header->layoutIfNeeded();
        header->nameTable()->layoutIfNeeded();
        return header;
    }
    // Null if there is no cell at the index or it is not a name cell.
    KRPropertyNameCell* row(KRContactHeaderView& header, int64_t index) {
        return dynamic_cast<KRPropertyNameCell*>(header.nameTable()->cellForRowAtIndexPath(tk::IndexPath{0, index}));
    }

    RefPtr<CardControllerStandIn> host;
    std::vector<RefPtr<KRContactHeaderView>> headers;
    KRNameEditingGroups groups;
};

// ---- Which header ----------------------------------------------------------------------

TEST_F(KRContactHeaderViewTests, CardsShareTheFreeHeadersAndGetTheirOwnWhenTheSharedOneIsShown) {
    Ref<KPMutableContact> ann = contactWith({.given = "Ann"});
    Ref<KPMutableContact> bo = contactWith({.given = "Bo"});
    // Without editing groups the shared display header is handed out; with them, further down, the
    // shared editing header is.
    Ref<KRContactHeaderView> display = keep(
        KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(ann, std::nullopt, nullptr));
    EXPECT_FALSE(display->isEditing());
    EXPECT_EQ(display->frame(), tk::Rect{});
    // The test still holds a reference to the header, yet Bo's card gets the same one. What makes
    // a header free is that it is in no view, not that nobody refers to it.
    EXPECT_EQ(
        KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(bo, std::nullopt, nullptr).ptr(),
        display.ptr());

    const KRNameEditingGroups names = nameGroups(ann.ptr(), {kGiven, kFamily});
    Ref<KRContactHeaderView> editing =
        keep(KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(ann, names, nullptr));
    EXPECT_NE(editing.ptr(), display.ptr());
    EXPECT_TRUE(editing->isEditing());
    // 176 is the height three 44-point rows need, while these two rows would fit in 132. The frame
    // of a shared editing header is a starting size and does not follow the rows.
    EXPECT_EQ(editing->frame(), tk::Rect(0, 0, 320, 176));
    EXPECT_EQ(editing->editingGroups().size(), 2u);

    // Another card shows the shared headers now.
    host->view()->addSubview(display.ptr());
    // With both shared headers in the host's view neither is free, so the next card must get
    // others.
    host->view()->addSubview(editing.ptr());
    Ref<KRContactHeaderView> second =
        keep(KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(bo, std::nullopt, nullptr));
    EXPECT_NE(second.ptr(), display.ptr());
    EXPECT_EQ(second->contact(), bo.ptr());
    // The groups are still Ann's, which does not matter here: only whether another header is
    // handed out is checked.
    Ref<KRContactHeaderView> secondEditing =
        keep(KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(bo, names, nullptr));
    EXPECT_NE(secondEditing.ptr(), editing.ptr());
    // A client view always gets a header of its own, with the client view at its bottom.
    display->removeFromSuperview();
    Ref<tk::View> client = tk::View::initWithFrame(tk::Rect(0, 0, 100, 30));
    // The shared display header is out of its view and free again, so only the client view can be
    // the reason it is not handed out.
    Ref<KRContactHeaderView> withClient =
        keep(KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(ann, std::nullopt, client));
    EXPECT_NE(withClient.ptr(), display.ptr());
    EXPECT_EQ(client->superview(), withClient.ptr());
}

TEST_F(KRContactHeaderViewTests, PreCachingBuildsTheSharedHeadersAndNameRowsBeforeTheFirstCard) {
    // The call itself only schedules the work. Part of it waits for a timer, so the run loop has
    // to be turned and its clock moved on before the rows are there.
    KRContactHeaderView::preCacheContent();
    base::RunLoop::main().runUntilIdle();
    // Turning the loop without moving the clock builds no name rows yet.
    EXPECT_EQ(KRCachingTableView::pooledViewCount("KRPropertyNameCell", true), 0u);
    base::RunLoop::main().advanceBy(0.2);
    base::RunLoop::main().runUntilIdle();
    // Four rows are ready in the pool once 0.2 seconds have passed.
    EXPECT_EQ(KRCachingTableView::pooledViewCount("KRPropertyNameCell", true), 4u);

    // The first card's headers are the ones built ahead, constraints and all.
    Ref<KPMutableContact> ann = contactWith({.given = "Ann"});
    Ref<KRContactHeaderView> display = keep(
        KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(ann, std::nullopt, nullptr));
    EXPECT_FALSE(display->headerConstraints().empty());
    EXPECT_EQ(display->contact(), ann.ptr());
    const KRNameEditingGroups names = nameGroups(ann.ptr(), {kGiven, kFamily});
    Ref<KRContactHeaderView> editing =
        keep(KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(ann, names, nullptr));
    EXPECT_FALSE(editing->headerConstraints().empty());
    EXPECT_TRUE(editing->isEditing());
    EXPECT_EQ(editing->frame(), tk::Rect(0, 0, 320, 176));
    // The table has the two rows of Ann's groups, however many cells were built ahead.
    EXPECT_EQ(editing->nameTable()->numberOfRowsInSection(0), 2);
    // The label takes its text on a later turn of the run loop, so the loop must run before the
    // text is read.
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(editing->nameLabel()->text(), "Ann");
}

TEST_F(KRContactHeaderViewTests, AContactOfAnotherRecordReloadsOnceOnTheNextTurn) {
    Ref<KPMutableContact> ann = contactWith({.given = "Ann", .family = "Lee"});
    // Saving gives Ann a record ID, which is what lets the header see that another object stands
    // for the same person.
    ASSERT_TRUE(ann->saveContactInKinroll(kinroll.get()));
    Ref<KRContactHeaderView> header = ownHeader(ann);
    EXPECT_EQ(header->nameLabel()->text(), "Ann Lee");

    // The same record again, as another object: the first contact stays.
    RefPtr<KPContact> again =
        KPContact::contactWithRecord(KRKinrollGetPersonWithRecordID(kinroll.get(), ann->recordID()));
    header->updateWithNewContact(again);
    EXPECT_EQ(header->contact(), ann.ptr());
    EXPECT_FALSE(header->needsReload());

    // Two contacts of the database's none yet are two contacts.
    Ref<KPMutableContact> bo = contactWith({.given = "Bo"});
    Ref<KPMutableContact> cy = contactWith({.given = "Cy"});
    // Two updates in one turn leave a single reload pending. The contact changes at once but the
    // label does not: it goes from "Ann Lee" to "Cy" when the loop turns, and "Bo" is never seen
    // in it.
    header->updateWithNewContact(bo);
    header->updateWithNewContact(cy);
    EXPECT_EQ(header->contact(), cy.ptr());
    EXPECT_TRUE(header->needsReload());
    EXPECT_EQ(header->nameLabel()->text(), "Ann Lee");
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(header->needsReload());
    EXPECT_EQ(header->nameLabel()->text(), "Cy");
}

// ---- Metrics -----------------------------------------------------------------------------

TEST_F(KRContactHeaderViewTests, TheNameSitsByTheTaglineItHas) {
    struct Case {
        const char* tagline;
        float baseline;
    };
    // The more lines the tagline has, the higher the name sits: 32 points with none, 23 with one,
    // 11 with two.
    const Case cases[] = {{"", 32}, {"Engineer", 23}, {"Engineer\nAcme", 11}};
    Ref<KRContactHeaderView> header = ownHeader(contactWith({.given = "Ann"}));
    for (const Case& c : cases) {
        header->taglineLabel()->setText(c.tagline);
        EXPECT_EQ(header->baselineDistance(), c.baseline) << c.tagline;
        // The constant is worked out in the constraints pass, so the pass is forced after each
        // change of text; otherwise the constraint would still hold the value of the case before.
        header->setNeedsUpdateConstraints();
        header->updateConstraintsIfNeeded();
        // The distance is measured to the name's baseline, below a 10-point margin, while the
        // constraint places the label's top. The cap height is taken off to get from one to the
        // other: for "Engineer" that is 33 minus the cap height.
        const float expectedTop = 10 + c.baseline - header->nameLabel()->font()->capHeight();
        // Without this flag the test would pass when no constraint for the top of the name exists
        // at all.
        bool found = false;
        for (const Ref<tk::LayoutConstraint>& constraint : header->headerConstraints())
            if (constraint->firstItem() == header->nameLabel() &&
                constraint->firstAttribute() == tk::LayoutAttributeTop) {
                found = true;
                EXPECT_FLOAT_EQ(constraint->constant(), expectedTop) << c.tagline;
            }
        EXPECT_TRUE(found) << c.tagline;
    }
}

TEST_F(KRContactHeaderViewTests, EditingHeightFollowsTheNameRows) {
    struct Case {
        std::vector<std::string> properties;
        float height;
    };
    // The height is that of the rows or 60 for the photo, whichever is larger, plus 44. One row of
    // 44 stays under the photo, so 60 + 44 = 104; two rows make 88 and win, giving 132.
    const Case cases[] = {
        {{kGiven}, 104},                          // 44 rows: not above 60
        {{kGiven, kFamily}, 132},                 // 88 + 44
        {{kGiven, kFamily, kOrganization}, 176},  // 132 + 44
    };
    Ref<KPMutableContact> ann = contactWith({.given = "Ann"});
    for (const Case& c : cases) {
        Ref<KRContactHeaderView> header = ownHeader(ann, nameGroups(ann.ptr(), c.properties));
        header->setEditing(true);
        EXPECT_EQ(header->sizeThatFits(tk::Size{320, 1000}), (tk::Size{320, c.height})) << c.properties.size();
        // A client view does not count while editing.
        Ref<KRContactHeaderView> withClient =
            keep(KRContactHeaderView::initWithContact_withEditingGroups_personHeaderView_frame(
                ann, nameGroups(ann.ptr(), c.properties), tk::View::initWithFrame(tk::Rect(0, 0, 10, 40)), tk::Rect{}));
        // The client view is 40 points tall, so counting it would show as a height 40 too large.
        withClient->setEditing(true);
        EXPECT_EQ(withClient->sizeThatFits(tk::Size{320, 1000}).height, c.height);
    }
}

TEST_F(KRContactHeaderViewTests, DisplayHeightIsThePhotoOrTheLabelsAndTheClientView) {
    // A client that always wants 30 points, whatever width it is offered. It starts with an empty
    // frame, so the 30 can only come from asking it.
    struct Client : tk::View {
        Client() : tk::View(tk::Rect{}) {}
        tk::Size sizeThatFits(const tk::Size& size) const override { return tk::Size{size.width, 30}; }
    };
    Ref<KRContactHeaderView> shortName = ownHeader(contactWith({.given = "Ann"}));
    // 60 for the photo, 10 above, 26 below.
    EXPECT_EQ(shortName->sizeThatFits(tk::Size{320, 1000}), (tk::Size{320, 96}));
    Ref<KRContactHeaderView> withClient =
        keep(KRContactHeaderView::initWithContact_withEditingGroups_personHeaderView_frame(
            contactWith({.given = "Ann"}), {}, base::adoptRef(new Client), tk::Rect{}));
    // The 96 points of the plain header plus the client's 30.
    EXPECT_EQ(withClient->sizeThatFits(tk::Size{320, 1000}).height, 126);

    // Lines of tagline beyond the photo's height make the header taller, line by line.
    Ref<KRContactHeaderView> lines = ownHeader(contactWith({.given = "Ann"}));
    // Four lines already reach past the photo. Below that height another line would change
    // nothing, and the comparison with five lines would have no meaning.
    lines->setMessage("one\ntwo\nthree\nfour");
    const float four = lines->sizeThatFits(tk::Size{320, 1000}).height;
    lines->setMessage("one\ntwo\nthree\nfour\nfive");
    const float five = lines->sizeThatFits(tk::Size{320, 1000}).height;
    EXPECT_GT(four, 96);
    // One more line must add one line height; the tolerance of a point leaves room for rounding.
    EXPECT_NEAR(five - four, lines->taglineLabel()->font()->lineHeight(), 1);
    // Narrower, a long name wraps onto its second line and the header grows.
    Ref<KRContactHeaderView> longName =
        ownHeader(contactWith({.given = "Bartholomew Alexander", .family = "Montgomery-Smythe"}));
    // Three lines of message fill the space beside the photo, so that a second line of the name
    // shows in the height and is not swallowed by the photo's 60 points.
    longName->setMessage("one\ntwo\nthree");
    EXPECT_GT(longName->sizeThatFits(tk::Size{200, 1000}).height, longName->sizeThatFits(tk::Size{600, 1000}).height);
}

TEST_F(KRContactHeaderViewTests, TheHeaderSizesItselfOncePerSuperviewAndAgainAfterAReload) {
    Ref<KRContactHeaderView> header = ownHeader(contactWith({.given = "Ann"}));
    host->view()->addSubview(header.ptr());
    // The header remembers which superview it sized itself for, and that memory decides what the
    // next addition does.
    EXPECT_EQ(header->sizedToFitForSuperview(), host->view());
    EXPECT_EQ(header->frame().size.height, 96);
    // A height of 50 is one the header would not choose. If it is still there after the header is
    // added again, no second sizing took place; 96 would mean one did.
    header->setFrame(tk::Rect(0, 0, 320, 50));
    header->removeFromSuperview();
    host->view()->addSubview(header.ptr());
    EXPECT_EQ(header->frame().size.height, 50);
    // Reloading forgets the superview, since new contents may need another height. The next
    // addition to the same view therefore sizes the header again.
    header->reloadData();
    EXPECT_EQ(header->sizedToFitForSuperview(), nullptr);
    header->removeFromSuperview();
    host->view()->addSubview(header.ptr());
    EXPECT_EQ(header->frame().size.height, 96);
}

// ---- Texts and fonts -----------------------------------------------------------------------

TEST_F(KRContactHeaderViewTests, TaglinesAndNames) {
    // Each case gives the contact, the two optional texts and what must come out. An alternate
    // name takes the place of the other tagline lines, so "Engineer" is missing there; with no
    // name to stand beside, it becomes the header itself. An organisation card puts the person's
    // name in the tagline and leaves the job out.
    struct Case {
        const char* what;
        Names names;
        std::optional<std::string> alternateName, message;
        std::string header, tagline;
        const char* taglineStyle;
    };
    // The tagline is set in the body style only when the message is all there is; with any other
    // line, or with no text, it is in the subheadline style.
    const std::string body = tk::FontTextStyleBody, subheadline = tk::FontTextStyleSubheadline;
    const Case cases[] = {
        {"every line",
         {.given = "Ann",
          .family = "Lee",
          .phoneticGiven = "An",
          .nickname = "Annie",
          .job = "Engineer",
          .department = "Research",
          .organization = "Acme"},
         {},
         {},
         "Ann Lee",
         "An\n“Annie”\nEngineer – Research\nAcme",
         tk::FontTextStyleSubheadline},
        {"department without a job",
         {.given = "Ann", .nickname = "Annie", .department = "Research"},
         {},
         {},
         "Ann",
         "“Annie”\nResearch",
         tk::FontTextStyleSubheadline},
        {"the message alone", {.given = "Ann"}, {}, "Back soon", "Ann", "Back soon", tk::FontTextStyleBody},
        {"the message last",
         {.given = "Ann", .job = "Engineer"},
         {},
         "Back soon",
         "Ann",
         "Engineer\nBack soon",
         tk::FontTextStyleSubheadline},
        {"organisation card",
         {.given = "Ann", .family = "Lee", .organization = "Acme", .type = 1},
         {},
         {},
         "Acme",
         "Ann Lee",
         tk::FontTextStyleSubheadline},
        {"organisation card without its name",
         {.given = "Ann", .job = "Engineer", .type = 1},
         {},
         "Back soon",
         "Ann",
         "Back soon",
         tk::FontTextStyleBody},
        {"display and alternate name",
         {.given = "Ann", .job = "Engineer"},
         "Annie L.",
         {},
         "Ann",
         "Annie L.",
         tk::FontTextStyleSubheadline},
        {"alternate name without a name", {}, "Annie L.", {}, "Annie L.", "", tk::FontTextStyleSubheadline},
        {"no name at all", {}, {}, {}, "", "", tk::FontTextStyleSubheadline},
        // What the user typed is never read as a format.
        {"a nickname that looks like a format",
         {.given = "Ann", .nickname = "%@ and %1$@ %d"},
         {},
         {},
         "Ann",
         "“%@ and %1$@ %d”",
         tk::FontTextStyleSubheadline},
    };
    for (const Case& c : cases) {
        Ref<KRContactHeaderView> header = ownHeader(contactWith(c.names));
        // The alternate name and the message are set first and the reload comes last, so the
        // labels are checked with both in place.
        header->setAlternateName(c.alternateName);
        header->setMessage(c.message);
        header->reloadData();
        EXPECT_EQ(header->nameLabel()->text(), c.header) << c.what;
        EXPECT_EQ(header->taglineLabel()->text(), c.tagline) << c.what;
        EXPECT_EQ(header->taglineLabel()->font()->pointSize(),
                  tk::Font::preferredFontForTextStyle(c.taglineStyle)->pointSize())
            << c.what;
    }
    // Guards the size check in the loop: if both styles had the same point size, it could not tell
    // which one was used.
    EXPECT_NE(tk::Font::preferredFontForTextStyle(body)->pointSize(),
              tk::Font::preferredFontForTextStyle(subheadline)->pointSize());
}

TEST_F(KRContactHeaderViewTests, BackgroundAndAttributesReachTheParts) {
    Ref<KRContactHeaderView> header = ownHeader(contactWith({.given = "Ann"}));
    Ref<tk::Color> red = tk::Color::colorWithRed_green_blue_alpha(1, 0, 0, 1);
    header->setBackgroundColor(red);
    EXPECT_EQ(header->nameLabel()->backgroundColor(), red.ptr());
    EXPECT_EQ(header->taglineLabel()->backgroundColor(), red.ptr());
    EXPECT_EQ(header->nameTable()->backgroundColor(), red.ptr());
    // Without a colour the parts get a transparent one, not null, so the label still has a colour
    // whose alpha can be read.
    header->setBackgroundColor(nullptr);
    ASSERT_TRUE(header->nameLabel()->backgroundColor());
    EXPECT_EQ(header->nameLabel()->backgroundColor()->alpha(), 0);

    // The present attributes are taken and only the colour is replaced, so the font and the rest
    // go back in as they were.
    base::Dictionary attributes = header->nameTextAttributes();
    attributes.set(TextAttributes::kForegroundColorAttribute, base::Value(RefPtr<base::Object>(red.ptr())));
    header->setNameTextAttributes(attributes);
    EXPECT_TRUE(header->nameLabel()->textColor()->isEqual(red.ptr()));
    // The name's attributes are its own: the same colour must not turn up in the tagline.
    EXPECT_FALSE(header->taglineLabel()->textColor()->isEqual(red.ptr()));

    // The highlight of a long press follows the tint.
    Ref<tk::Color> green = tk::Color::colorWithRed_green_blue_alpha(0, 1, 0, 1);
    header->setTintColor(green);
    EXPECT_TRUE(header->nameLabel()->highlightedTextColor()->isEqual(green.ptr()));
    EXPECT_TRUE(header->taglineLabel()->highlightedTextColor()->isEqual(green.ptr()));
}

// ---- Name rows and the phonetic fill ---------------------------------------------------------

TEST_F(KRContactHeaderViewTests, NameRowsShowTheirItemsAndTakeWhatIsTyped) {
    Ref<KPMutableContact> ann = contactWith({.given = "Ann", .organization = "Acme"});
    // Three groups give rows 0 to 2. The family name has no value, so its row shows the
    // placeholder instead.
    const KRNameEditingGroups names = nameGroups(ann.ptr(), {kGiven, kFamily, kOrganization});
    Ref<KRContactHeaderView> header = editingHeaderIn(ann, names);
    EXPECT_TRUE(header->nameLabel()->isHidden());
    EXPECT_FALSE(header->nameTable()->isHidden());
    EXPECT_FALSE(header->photoView()->isHidden());
    EXPECT_TRUE(header->photoView()->isEditing());
    EXPECT_EQ(header->nameTable()->numberOfRowsInSection(0), 3);
    ASSERT_TRUE(row(*header, 0) && row(*header, 1) && row(*header, 2));
    EXPECT_EQ(row(*header, 0)->textField()->text(), "Ann");
    EXPECT_EQ(row(*header, 1)->textField()->text(), "");
    EXPECT_EQ(row(*header, 1)->textField()->placeholder(), itemOf(*names[1])->placeholderString().value_or("?"));
    EXPECT_EQ(row(*header, 2)->textField()->text(), "Acme");
    EXPECT_EQ(row(*header, 0)->propertyItem(), itemOf(*names[0]));

    // With three rows, index 3 is one past the end and answers null.
    EXPECT_EQ(header->selectEditingGroupAtIndex(3), nullptr);
    KRPropertyNameCell* family = header->selectEditingGroupAtIndex(1);
    ASSERT_EQ(family, row(*header, 1));
    EXPECT_TRUE(family->textField()->isFirstResponder());
    // Selecting the row made its text field first responder, so the keys go there. The item must
    // hold "Lee" without any step to commit it.
    driver->type("Lee");
    EXPECT_EQ(valueOf(*names[1]), "Lee");
    EXPECT_TRUE(itemOf(*names[1])->modified());

    // Leaving editing shows the labels again; only copying is offered, and only then.
    EXPECT_FALSE(header->canPerformAction_withSender("copy:", nullptr));
    // Leaving editing swaps the two again: the table is hidden and the labels come back, which is
    // what gives copy: something to work on.
    header->setEditing(false);
    EXPECT_TRUE(header->nameTable()->isHidden());
    EXPECT_FALSE(header->nameLabel()->isHidden());
    EXPECT_TRUE(header->canPerformAction_withSender("copy:", nullptr));
    EXPECT_FALSE(header->canPerformAction_withSender("paste:", nullptr));
}

// The steps run in order on one header, and each starts from what the one before left behind. They
// cannot be reordered or run alone.
TEST_F(KRContactHeaderViewTests, PhoneticRowsFollowTheNamesTyped) {
    struct Step {
        const char* what;
        std::string property, typed;
        std::string phoneticGiven, phoneticFamily;  // afterwards
    };
    // Under a Latin contact list, Cyrillic names have a reading; Latin names are their own.
    const std::vector<Step> steps = {
        {"a Cyrillic given name fills its phonetic row", kGiven, "Иван", "Ivan", ""},
        {"a family name fills the family row", kFamily, "Петров", "Ivan", "Petrov"},
        {"a name that is its own reading leaves the row", kGiven, "Ann", "Ivan", "Petrov"},
        {"clearing a name without a reading leaves the row", kGiven, "", "Ivan", "Petrov"},
        {"a typed phonetic name", kPhoneticGiven, "Vanya", "Vanya", "Petrov"},
        {"is overwritten by the next name with a reading", kGiven, "Пётр",
         "Pë"
         "tr",
         "Petrov"},
        {"clearing a name that had a reading clears its row", kGiven, "", "", "Petrov"},
    };
    Ref<KPMutableContact> contact = contactWith({});
    // The order fixes the indexes used below: rows 1 and 3 are the phonetic given and phonetic
    // family names.
    const KRNameEditingGroups names = nameGroups(contact.ptr(), {kGiven, kPhoneticGiven, kFamily, kPhoneticFamily});
    Ref<KRContactHeaderView> header = editingHeaderIn(contact, names);
    for (const Step& step : steps) {
        // Finds the group by its property. Every step must name one of the four properties listed
        // above, or the index would lie past the end.
        KRCardPropertyGroup& group = *names[size_t(
            std::find_if(names.begin(), names.end(), [&](const auto& g) { return g->property() == step.property; }) -
            names.begin())];
        KRPropertyGroupItem* item = itemOf(group);
        ASSERT_TRUE(item) << step.what;
        // The value is put into the item directly and not through a text field, so the row a step
        // edits does not change by itself; only the rows the header fills do.
        item->updateLabeledValueWithValue(item->valueForDisplayString(step.typed));
        // What is typed into a row shows in it.
        if (step.property == kPhoneticGiven) row(*header, 1)->textField()->setText(step.typed);
        // Both sides are brought to decomposed form first, because the "ë" in a reading may be one
        // character or a letter with a combining mark, and the two differ byte by byte.
        EXPECT_EQ(base::decomposedNFD(valueOf(*names[1])), base::decomposedNFD(step.phoneticGiven)) << step.what;
        EXPECT_EQ(valueOf(*names[3]), step.phoneticFamily) << step.what;
        // The visible phonetic rows show it too.
        EXPECT_EQ(base::decomposedNFD(row(*header, 1)->textField()->text()), base::decomposedNFD(step.phoneticGiven))
            << step.what;
        EXPECT_EQ(row(*header, 3)->textField()->text(), step.phoneticFamily) << step.what;
    }
}

// The same fill as above, but by way of the keyboard: the keys change the text field, the field
// changes the item, and the item's change fills the phonetic row.
TEST_F(KRContactHeaderViewTests, TypingIntoTheGivenNameRowFillsThePhoneticRow) {
    Ref<KPMutableContact> contact = contactWith({.family = "Lee"});
    const KRNameEditingGroups names = nameGroups(contact.ptr(), {kGiven, kPhoneticGiven, kFamily});
    Ref<KRContactHeaderView> header = editingHeaderIn(contact, names);
    ASSERT_TRUE(header->selectEditingGroupAtIndex(0));
    driver->type("Иван");
    EXPECT_EQ(valueOf(*names[1]), "Ivan");
    EXPECT_EQ(row(*header, 1)->textField()->text(), "Ivan");
    while (!row(*header, 0)->textField()->text().empty()) driver->pressBackspace();
    // Backspace takes the name away letter by letter. The last thing in the field before it is
    // empty is a Cyrillic letter, which still has a reading, so the phonetic row is cleared and
    // not left as it was.
    EXPECT_EQ(valueOf(*names[1]), "");
    EXPECT_EQ(row(*header, 1)->textField()->text(), "");
}

// ---- Copy menu -----------------------------------------------------------------------------

TEST_F(KRContactHeaderViewTests, ALongPressOffersToCopyNameAndTagline) {
    Ref<KRContactHeaderView> header = ownHeader(contactWith({.given = "Ann", .job = "Engineer"}));
    // The header has to be in a shown view to become first responder, which the menu needs for its
    // commands to reach the header.
    host->view()->addSubview(header.ptr());
    driver->settle();
    // The press is recognized on the tagline label, although the menu it opens points at the name
    // label.
    tk::LongPressGestureRecognizer* press = nullptr;
    for (const auto& g : header->taglineLabel()->gestureRecognizers())
        if (auto* p = dynamic_cast<tk::LongPressGestureRecognizer*>(g.ptr())) press = p;
    ASSERT_TRUE(press);
    // The menu belongs to the start of the press; no end is simulated before it is checked.
    press->simulateState(tk::GestureRecognizerStateBegan);
    EXPECT_TRUE(header->isFirstResponder());
    tk::MenuController& menu = tk::MenuController::shared();
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.targetView(), header->nameLabel());
    // The menu points at name and tagline together. The height is that of the name's text, at most
    // two lines of it and not the whole label, plus the height of the tagline.
    EXPECT_FLOAT_EQ(
        menu.targetRect().size.height,
        header->nameLabel()->textRectForBounds_limitedToNumberOfLines(header->nameLabel()->bounds(), 2).size.height +
            header->taglineLabel()->frame().size.height);
    EXPECT_TRUE(header->nameLabel()->isHighlighted());
    EXPECT_TRUE(header->taglineLabel()->isHighlighted());
    // No other command may be offered, since the header answers only to copy:.
    EXPECT_EQ(menu.availableCommands(), std::vector<std::string>{"copy"});
    EXPECT_TRUE(menu.performCommand("copy"));
    // Name and tagline are joined by a line break, in the order they stand on the card.
    EXPECT_EQ(tk::Pasteboard::generalPasteboard().string(), "Ann\nEngineer");
    // The highlight marks what would be copied, so it goes away once the command has run.
    EXPECT_FALSE(header->nameLabel()->isHighlighted());
    EXPECT_FALSE(header->taglineLabel()->isHighlighted());
}

}  // namespace
