/*
 * Checks the name block of a person card: which text lands in the headline and the tag line, how
 * the lines are stacked and measured, how messages give way to a host's view, and what copying
 * yields. Most tests start with showPerson, which saves a record, wraps it in a property group,
 * hands the group to the view and reloads it, after which the labels are read. The primary value
 * comes from a delegate object held by the fixture, not from the record, so another phone has to
 * be set there before the person is shown. The general pasteboard is shared, so it is emptied
 * before and after a test.
 */
#include "KRPersonNameDisplayView.h"

#include "KRStyleProvider.h"

#include "Testing/DatabaseTest.h"
#include "ContactsDatabase/KRConstants.h"
#include "Toolkit/Font.h"
#include "Toolkit/Pasteboard.h"

#include <cmath>
#include <map>

namespace {

using base::Ref;
using base::RefPtr;

// The card's primary value, as the data source would answer it.
class PrimaryValues final : public base::Object, public KRPrimaryValueDelegate {
public:
    std::optional<std::string> namePropertyGroup_primaryValueForProperty(KRNamePropertyGroup*,
                                                                         KRPropertyID property) override {
        // The asking group is ignored, so one map answers for whichever group asks. A property
        // without an entry gives nullopt, not an empty string.
        auto found = values.find(property);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::map<KRPropertyID, std::string> values;
};

using Names = std::map<KRPropertyID, std::string>;

class KRPersonNameDisplayViewTest : public testing_support::DatabaseHandleTest {
protected:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        primary->values[kKRPersonPhoneProperty] = "555 0100";
        view->setStyleProvider(KRStyleProvider::defaultStyleProvider());
        tk::Pasteboard::generalPasteboard().clear();
    }
    void TearDown() override {
        // A fresh view takes the old one's place and the group is dropped before the base
        // tear-down, so that neither still refers to the shown person by then.
        view = KRPersonNameDisplayView::initWithFrame(tk::makeRect(0, 0, 200, 100));
        group = nullptr;
        tk::Pasteboard::generalPasteboard().clear();
        DatabaseHandleTest::TearDown();
    }
    // Shows a saved person with these values, the phone as primary property.
    void showPerson(const Names& names, int kind = 0) {
        Ref<KRRecord> record = addPerson(kinroll.get(), Saving::Pending, "");
        for (const auto& [property, value] : names)
            EXPECT_TRUE(KRRecordSetValue(record.ptr(), property, base::Value(value)));
        // Kind 0 writes nothing and leaves the record with the kind it was created with; the
        // organisation case passes 1.
        if (kind) {
            EXPECT_TRUE(KRRecordSetValue(record.ptr(), kKRPersonKindProperty, base::Value(kind)));
        }
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        group = KRNamePropertyGroup::init();
        // Order matters here: the group needs its delegate and its person before it reloads, and
        // the view needs the group and the primary property before its own reload fills the
        // labels.
        group->setDelegate(primary.ptr());
        group->setPeople({*KRUIPerson::personWithKRPerson(record.ptr())});
        group->reloadFromModel();
        view->setNamePropertyGroup(group);
        view->setPrimaryProperty(kKRPersonPhoneProperty);
        view->reloadNameDataAnimated(false);
    }

    // Declared before the group and the view, so it is destroyed after them and still exists while
    // they refer to it.
    Ref<PrimaryValues> primary = base::makeRef<PrimaryValues>();
    RefPtr<KRNamePropertyGroup> group;
    Ref<KRPersonNameDisplayView> view = KRPersonNameDisplayView::initWithFrame(tk::makeRect(0, 0, 200, 100));
};

// The tag line is compared as one string with line breaks, so a case fixes the order of its lines
// as well as their text. With a first name, a nickname and Acme, Anna heads and the nickname, Acme
// and the phone follow; with kind 1 Acme heads, Anna moves down and Acme is not repeated.
TEST_F(KRPersonNameDisplayViewTest, HeadlineAndTagLine) {
    struct Case {
        const char* what;
        Names names;
        int kind;
        std::optional<std::string> clientHeadline;
        std::string headline;
        std::string tagLine;
    };
    const Case cases[] = {
        {"no name: the primary value heads and is not repeated", {}, 0, std::nullopt, "555 0100", ""},
        {"a name: the primary value closes the tag line",
         {{kKRPersonFirstNameProperty, "Anna"}, {kKRPersonLastNameProperty, "Berg"}},
         0,
         std::nullopt,
         "Anna Berg",
         "555 0100"},
        {"a host's headline repeats the primary value", {}, 0, "Boss", "Boss", "555 0100"},
        {"a person's organisation comes last before the primary value",
         {{kKRPersonFirstNameProperty, "Anna"},
          {kKRPersonNicknameProperty, "Ann"},
          {kKRPersonOrganizationProperty, "Acme"}},
         0,
         std::nullopt,
         "Anna",
         "\u201cAnn\u201d\nAcme\n555 0100"},
        {"an organisation shows the personal name and no organisation line",
         {{kKRPersonFirstNameProperty, "Anna"}, {kKRPersonOrganizationProperty, "Acme"}},
         1,
         std::nullopt,
         "Acme",
         "Anna\n555 0100"},
        {"a department joins the job title's line",
         {{kKRPersonFirstNameProperty, "Anna"},
          {kKRPersonJobTitleProperty, "Chef"},
          {kKRPersonDepartmentProperty, "Kitchen"}},
         0,
         std::nullopt,
         "Anna",
         "Chef \u2013 Kitchen\n555 0100"},
        {"a department alone is a line of its own",
         {{kKRPersonFirstNameProperty, "Anna"}, {kKRPersonDepartmentProperty, "Kitchen"}},
         0,
         std::nullopt,
         "Anna",
         "Kitchen\n555 0100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One view serves all the cases, so the headline is set for each, nullopt included;
        // otherwise "Boss" would still head the cases after it. It is set first so that the reload
        // in showPerson sees it.
        view->setHeadline(c.clientHeadline);
        showPerson(c.names, c.kind);
        EXPECT_EQ(view->headlineLabel()->text(), c.headline);
        EXPECT_EQ(view->tagLineLabel()->text(), c.tagLine);
    }
}

TEST_F(KRPersonNameDisplayViewTest, APrimaryPhoneIsFormattedForTheGivenCountry) {
    // Both the number and the country are set before the reload that formats them. No name is
    // given, so the formatted number is found in the headline.
    primary->values[kKRPersonPhoneProperty] = "4155552671";
    view->setPrimaryPropertyFormattingCountryCode("us");
    showPerson({});
    EXPECT_EQ(view->headlineLabel()->text(), "(415) 555-2671");
}

TEST_F(KRPersonNameDisplayViewTest, LinesAreStackedAndPlacedInATallerBlock) {
    showPerson({{kKRPersonFirstNameProperty, "Anna"}, {kKRPersonJobTitleProperty, "Chef"}});
    view->setMessage("Message");
    const float fitting = view->sizeThatFits(tk::Size(200, 0)).height;
    const float headline = view->headlineLabel()->font()->lineHeight();
    // Guards the sums below: a headline, two tag lines and a message have to need more than two
    // headline heights.
    ASSERT_GT(fitting, 2 * headline);
    // The display width is taken as it is, however narrow or wide.
    EXPECT_EQ(view->sizeThatFits(tk::Size(5000, 0)).width, 5000);

    struct Case {
        const char* what;
        float minimumHeight;
        float height;
        bool alignOnBottom;
        float headlineY;
    };
    const tk::Font& tagFont = *view->tagLineLabel()->font();
    const tk::Font& headFont = *view->headlineLabel()->font();
    // In the first case the 21 spare points are halved to 10.5 and rounded up to 11. In the second
    // all 20 go above the lines, less the tag font's descender. In the third there is no spare
    // height, and the headline starts above zero by half the gap between ascender and cap height,
    // rounded up.
    const Case cases[] = {
        {"centred in the spare height", fitting + 21, fitting + 21, false, std::ceil(10.5f)},
        {"on the bottom", fitting + 20, fitting + 20, true, std::ceil(20 - tagFont.descender())},
        {"above the top when the lines outgrow the minimum", fitting - 10, fitting, false,
         0 - std::ceil((headFont.ascender() - headFont.capHeight()) * 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->setMinimumHeight(c.minimumHeight);
        view->setAlignOnBottom(c.alignOnBottom);
        view->setFrame(tk::makeRect(0, 0, 200, c.height));
        // The minimum can raise the answer but not lower it: with fitting - 10 the view still asks
        // for the fitting height.
        EXPECT_EQ(view->sizeThatFits(tk::Size(200, 0)).height, std::max(fitting, c.minimumHeight));
        view->layoutSubviews();
        const float y = view->headlineLabel()->frame().origin.y;
        EXPECT_FLOAT_EQ(y, c.headlineY);
        // Each line starts where the one above ends, so the headline's position settles the
        // others.
        EXPECT_FLOAT_EQ(view->tagLineLabel()->frame().origin.y, y + view->headlineLabel()->frame().size.height);
        EXPECT_FLOAT_EQ(view->messageLabel()->frame().origin.y,
                        view->tagLineLabel()->frame().origin.y + view->tagLineLabel()->frame().size.height);
    }
}

TEST_F(KRPersonNameDisplayViewTest, MessagesAndAHostViewInTheirPlace) {
    showPerson({{kKRPersonFirstNameProperty, "Anna"}});
    view->setMessage("First");
    // Clearing the message takes its label out of the view; the next message has to bring it back.
    view->setMessage(std::nullopt);
    EXPECT_FALSE(view->messageLabel()->superview());
    view->setMessage("Second");
    EXPECT_EQ(view->messageLabel()->superview(), view.ptr());
    EXPECT_EQ(view->messageLabel()->text(), "Second");
    view->setMessageDetail("Detail");

    Ref<tk::View> host = tk::View::initWithFrame(tk::makeRect(0, 0, 10, 30));
    // The host's view displaces both labels at once. Their texts are not set again afterwards, yet
    // both labels return when it is removed.
    view->setCustomMessageView(host);
    EXPECT_EQ(host->superview(), view.ptr());
    EXPECT_FALSE(view->messageLabel()->superview());
    EXPECT_FALSE(view->messageDetailLabel()->superview());
    view->setCustomMessageView(nullptr);
    EXPECT_FALSE(host->superview());
    EXPECT_EQ(view->messageLabel()->superview(), view.ptr());
    EXPECT_EQ(view->messageDetailLabel()->superview(), view.ptr());
}

TEST_F(KRPersonNameDisplayViewTest, CopyJoinsTheLinesThatHaveText) {
    showPerson({{kKRPersonFirstNameProperty, "Anna"}});
    view->setMessageDetail("Detail");
    EXPECT_TRUE(view->canPerformAction_withSender("copy", nullptr));
    EXPECT_FALSE(view->canPerformAction_withSender("paste", nullptr));
    view->copy(nullptr);
    // No message was set, and it leaves no blank line between the phone and the detail.
    EXPECT_EQ(tk::Pasteboard::generalPasteboard().string(), "Anna\n555 0100\nDetail");

    // The menu colours the lines for the selection and puts them back.
    KRStyleProviderProtocol& style = *view->styleProvider();
    view->krMenuControllerWillShow(tk::MenuController::shared());
    EXPECT_TRUE(view->headlineLabel()->textColor()->isEqual(style.personHeaderPasteboardColor().get()));
    view->krMenuControllerWillHide();
    EXPECT_TRUE(view->headlineLabel()->textColor()->isEqual(style.cardHeadlineTextColor().get()));
    EXPECT_TRUE(view->tagLineLabel()->textColor()->isEqual(style.cardTaglineTextColor().get()));
}

}  // namespace
