#include "KRMemberNameView.h"

#include <cmath>

#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "Categories/Label+TextAttributes.h"
#include "KRDashlineStyleProvider.h"
#include "KRMemberNameViewCache.h"
#include "KRModel.h"
#include "KRStyleProvider.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"
#include "Toolkit/GraphicsContext.h"

namespace {

class KRMemberNameViewTests : public testing_support::DatabaseHandleTest {
protected:
    // A name view of a 320 x 44 row with the plain provider.
    base::Ref<KRMemberNameView> nameView(float width = 320) {
        base::Ref<tk::TableViewCell> cell =
            tk::TableViewCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "cell");
        cell->setFrame(tk::Rect{{0, 0}, {width, 44}});
        base::Ref<KRMemberNameView> view = KRMemberNameView::initWithCell_styleProvider(cell.ptr(), provider.ptr());
        view->setFrame(tk::Rect{{0, 0}, {width, 44}});
        return view;
    }
    base::Ref<KRUIPerson> person(const std::string& first, const std::string& last) {
        return *KRUIPerson::personWithKRPerson(addPerson(kinroll.get(), Saving::Saved, first, last).ptr());
    }
    // Which of the cached attribute sets a run has.
    std::string kindOf(const base::Dictionary& attributes) {
        KRMemberNameViewCache& cache = KRMemberNameViewCache::sharedInstance();
        if (attributes == cache.boldTextAttributesForStyleProvider(*provider)) return "bold";
        if (attributes == cache.regularTextAttributesForStyleProvider(*provider)) return "plain";
        if (attributes == cache.disabledBoldTextAttributesForStyleProvider(*provider)) return "disabled bold";
        if (attributes == cache.disabledRegularTextAttributesForStyleProvider(*provider)) return "disabled plain";
        if (attributes == cache.placeholderTextAttributesForStyleProvider(*provider)) return "placeholder";
        return "?";
    }
    std::vector<std::string> describe(const KRMemberNameRuns& runs) {
        std::vector<std::string> result;
        for (const KRMemberNameRun& run : runs) result.push_back(run.text + ":" + kindOf(run.attributes));
        return result;
    }
    static std::string textOf(const KRMemberNameRuns& runs) {
        std::string text;
        for (const KRMemberNameRun& run : runs) text += run.text;
        return text;
    }

    base::Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
};

TEST_F(KRMemberNameViewTests, NamesAreBoldWhereTheListSorts) {
    struct Case {
        const char* name;
        const char* first;
        const char* last;
        bool takesTouches;
        std::vector<std::string> runs;
    } cases[] = {
        {"roman: only the sort piece", "Ann", "Ames", true, {"Ann:plain", " :plain", "Ames:bold"}},
        {"roman, only a first name", "Ann", "", true, {"Ann:bold"}},
        {"written without spaces: all bold", "太郎", "山田", true, {"山田:bold", "太郎:bold"}},
        {"no name: the placeholder", "", "", true, {"No Name:placeholder"}},
        {"a row that takes no touches",
         "Ann",
         "Ames",
         false,
         {"Ann:disabled plain", " :disabled plain", "Ames:disabled bold"}},
        {"no name, no touches", "", "", false, {"No Name:disabled bold"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::Ref<KRMemberNameView> view = nameView();
        view->setUserInteractionEnabled(c.takesTouches);
        base::Ref<KRUIPerson> shown = person(c.first, c.last);
        view->setPerson(shown.ptr());
        EXPECT_EQ(describe(view->_displayedName()), c.runs);

        // The same name given as its pieces (a search result's row) draws the
        // same, in place of the person the view holds.
        KRMemberNamePieces pieces;
        pieces.pieces = KRCPersonCopyNamePieces(shown->record(), int(KRModel::sortOrdering()), &pieces.sortPieceIndex);
        KRPersonGetCompositeNameFormatAndDelimiterForRecord(shown->record(), &pieces.delimiter);
        view->setPerson(person("Someone", "Else").ptr());
        view->setNamePieces(pieces);
        EXPECT_EQ(describe(view->_displayedName()), c.runs);
        view->setNamePieces(std::nullopt);
        EXPECT_EQ(textOf(view->_displayedName()), "Someone Else");
    }

    // A roman name without a sort piece is plain throughout.
    base::Ref<KRMemberNameView> view = nameView();
    EXPECT_EQ(describe(view->_attributedNameWithNameComponents_delimiter_highlightedIndex_romanName({"Ann", "Ames"}, " ",
                                                                                                    -1, true)),
              (std::vector<std::string>{"Ann:plain", " :plain", "Ames:plain"}));
    EXPECT_TRUE(view->_attributedNameWithNameComponents_delimiter_highlightedIndex_romanName({}, " ", 0, true).empty());
}

// A name too wide for its row gives up one user-perceived character at a
// time before a trailing "…"; a character is never cut in half.
TEST_F(KRMemberNameViewTests, LongNamesAreShortenedByWholeCharacters) {
    base::Ref<KRMemberNameView> view = nameView();
    const base::Dictionary plain = view->_cachedRegularTextAttributes();
    const base::Dictionary bold = view->_cachedBoldTextAttributes();
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character of five code points
    const std::string accented = "Zoe\u0308";                                 // "e" with a combining diaeresis
    struct Case {
        const char* name;
        KRMemberNameRuns runs;
        float width;
    } cases[] = {
        {"fits", {{"Ann", plain}, {" ", plain}, {"Ames", bold}}, 300},
        {"a long name", {{"Bartholomew", plain}, {" ", plain}, {"Featherstonehaugh", bold}}, 150},
        {"emoji", {{family + family + family + family, bold}}, 40},
        {"combining marks", {{accented + accented + accented, bold}}, 40},
        {"one character that does not fit", {{"W", bold}}, 1},
        {"two characters that do not fit", {{"Wo", bold}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KRMemberNameRuns shortened = KRMemberNameView::_shortenedName_toFitWidth(c.runs, c.width);
        const std::string whole = textOf(c.runs);
        const std::string text = textOf(shortened);
        if (KRMemberNameView::_widthOfName(c.runs) <= c.width) {
            EXPECT_EQ(shortened, c.runs);
            continue;
        }
        ASSERT_TRUE(text.ends_with("\u2026")) << text;
        const std::string kept = text.substr(0, text.size() - 3);
        EXPECT_TRUE(whole.starts_with(kept)) << text;
        // What is kept ends on a character boundary of the name.
        std::string rest = whole.substr(kept.size());
        size_t boundary = 0;
        std::string_view scan = whole;
        while (boundary < kept.size()) boundary += base::firstGrapheme(scan.substr(boundary)).size();
        EXPECT_EQ(boundary, kept.size()) << "cut inside a character: " << text;
        // It fits, unless only the ellipsis is left; one more character would not.
        if (!kept.empty()) {
            EXPECT_LE(KRMemberNameView::_widthOfName(shortened), c.width);
            const std::string next = base::firstGrapheme(rest);
            const KRMemberNameRuns longer{{kept + next + "\u2026", bold}};
            EXPECT_GT(KRMemberNameView::_widthOfName(longer), c.width);
        } else {
            EXPECT_EQ(text, "\u2026");
        }
        // The pieces keep their attributes; the ellipsis has those of the first character it replaced.
        EXPECT_EQ(shortened.front().attributes, c.runs.front().attributes);
    }

    // The view shortens what does not fit its text frame.
    view->setFrame(tk::Rect{{0, 0}, {220, 44}});
    view->setPerson(person("Bartholomew", "Featherstonehaugh").ptr());
    const std::string drawn = textOf(view->_displayedName());
    EXPECT_TRUE(drawn.starts_with("Bartholomew F")) << drawn;
    EXPECT_TRUE(drawn.ends_with("\u2026")) << drawn;
    EXPECT_LE(KRMemberNameView::_widthOfName(view->_displayedName()), view->_textFrame().size.width);
}

// A hostile length costs a handful of measurements: the kept characters are
// found by halving, not by giving up one character per measurement.
TEST_F(KRMemberNameViewTests, VeryLongNamesAreShortenedInLogarithmicallyManyMeasurements) {
    base::Ref<KRMemberNameView> view = nameView();
    const base::Dictionary plain = view->_cachedRegularTextAttributes();
    const base::Dictionary bold = view->_cachedBoldTextAttributes();
    for (size_t length : {size_t(2000), size_t(8000)}) {
        SCOPED_TRACE(length);
        std::string given, family;
        for (size_t i = 0; i < length / 2; ++i) given += char('a' + i % 26);
        for (size_t i = 0; i < length / 2; ++i) family += i % 7 ? "e\xCC\x81" : "W";  // accents: 3 bytes a character
        const KRMemberNameRuns name{{given, plain}, {" ", plain}, {family, bold}};
        int measurements = 0;
        const KRMemberNameRuns shortened =
            KRMemberNameView::_shortenedName_toFitWidth(name, 200, [&](const KRMemberNameRuns& runs) {
                ++measurements;
                return KRMemberNameView::_widthOfName(runs);
            });
        EXPECT_LE(measurements, 2 + int(std::ceil(std::log2(double(length)))));
        const std::string text = textOf(shortened);
        ASSERT_TRUE(text.ends_with("\u2026")) << text;
        const std::string kept = text.substr(0, text.size() - 3);
        EXPECT_LE(KRMemberNameView::_widthOfName(shortened), 200);
        const KRMemberNameRuns longer{{given.substr(0, kept.size() + 1) + "\u2026", plain}};
        EXPECT_GT(KRMemberNameView::_widthOfName(longer), 200) << text;
        EXPECT_EQ(shortened.size(), 1u);  // the cut falls in the first run
    }
    // The cut inside a later run keeps the earlier runs whole and the ellipsis in the later one's attributes.
    std::string family;
    for (int i = 0; i < 3000; ++i) family += "e\xCC\x81";
    const KRMemberNameRuns shortened =
        KRMemberNameView::_shortenedName_toFitWidth({{"Ann", plain}, {" ", plain}, {family, bold}}, 200);
    ASSERT_EQ(shortened.size(), 3u);
    EXPECT_EQ(shortened[0].text + shortened[1].text, "Ann ");
    EXPECT_EQ(shortened[2].attributes, bold);
    EXPECT_TRUE(shortened[2].text.ends_with("e\xCC\x81\u2026"));
}

TEST_F(KRMemberNameViewTests, TheMeMarkerTakesItsWidthFromTheName) {
    base::Ref<KRMemberNameView> view = nameView();
    const tk::EdgeInsets insets = provider->memberNameInsets();
    EXPECT_EQ(view->_textFrame(), (tk::Rect{{insets.left, 0}, {320 - 2 * insets.left, 44}}));
    view->setIsMeCard(true);
    const float marker = view->_cachedMemberNameRegularFont()->sizeOfString("me").width;
    EXPECT_GT(marker, 0);
    EXPECT_FLOAT_EQ(view->_textFrame().size.width, 320 - 2 * insets.left - marker - insets.right);
}

// The row background is the list's, except behind a highlighted row that
// takes touches (or any highlighted row on the car display), where the
// cell's selection shows.
TEST_F(KRMemberNameViewTests, TheBackgroundGivesWayToTheSelection) {
    struct Case {
        const char* name;
        bool highlighted;
        bool takesTouches;
        tk::UserInterfaceIdiom idiom;
        bool filled;
    } cases[] = {
        {"plain row", false, true, tk::UserInterfaceIdiomPhone, true},
        {"highlighted", true, true, tk::UserInterfaceIdiomPhone, false},
        {"highlighted, no touches", true, false, tk::UserInterfaceIdiomPhone, true},
        {"highlighted, no touches, car", true, false, tk::UserInterfaceIdiomCar, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tk::Device::current().setUserInterfaceIdiom(c.idiom);
        base::Ref<KRMemberNameView> view = nameView();
        view->setPerson(person("Ann", "Ames").ptr());
        view->setHighlighted(c.highlighted);
        view->setUserInteractionEnabled(c.takesTouches);
        const gfx::Bitmap bitmap = tk::renderViewHierarchy(*view);
        EXPECT_EQ(bitmap.pixel(2, 2).alpha > 0, c.filled);
        // The name is drawn either way.
        bool ink = false;
        for (int x = 15; x < 120 && !ink; ++x)
            for (int y = 10; y < 34 && !ink; ++y) ink = bitmap.pixel(x, y).alpha > 0 && bitmap.pixel(x, y).red < 200;
        EXPECT_TRUE(ink);
    }
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomPhone);
}

// Fonts and attributes are built once for each kind of provider, not for
// each provider object, and again after the text size changes.
TEST_F(KRMemberNameViewTests, TheCacheKeepsOneSetPerKindOfProvider) {
    KRMemberNameViewCache& cache = KRMemberNameViewCache::sharedInstance();
    base::Ref<tk::Font> plainFont = cache.memberNameRegularFontForStyleProvider(*provider);
    {
        base::Ref<KRStyleProvider> another = KRStyleProvider::defaultStyleProvider();
        EXPECT_EQ(cache.memberNameRegularFontForStyleProvider(*another).ptr(), plainFont.ptr());
    }
    // Short-lived providers of another style, often made where a freed one
    // lay, get their own fonts.
    for (int i = 0; i < 20; ++i) {
        float plainSize = 0, carSize = 0;
        {
            base::Ref<KRStyleProvider> plain = KRStyleProvider::defaultStyleProvider();
            plainSize = cache.memberNameBoldFontForStyleProvider(*plain)->pointSize();
        }
        {
            base::Ref<KRStyleProvider> car = KRDashlineStyleProvider::defaultStyleProvider();
            carSize = cache.memberNameBoldFontForStyleProvider(*car)->pointSize();
        }
        EXPECT_EQ(carSize, 34);
        EXPECT_NE(plainSize, carSize);
    }

    // Every attribute set has its own key: the placeholder's is not the bold one, in either order.
    for (bool placeholderFirst : {true, false}) {
        cache.contentSizeCategoryDidChange();
        base::Dictionary placeholder, bold;
        if (placeholderFirst) placeholder = cache.placeholderTextAttributesForStyleProvider(*provider);
        bold = cache.boldTextAttributesForStyleProvider(*provider);
        if (!placeholderFirst) placeholder = cache.placeholderTextAttributesForStyleProvider(*provider);
        EXPECT_NE(placeholder, bold);
        EXPECT_EQ(placeholder.size(), 2u);
        EXPECT_EQ(bold.size(), 2u);
        EXPECT_EQ(bold.get(TextAttributes::kFontAttribute).asObjectOf<tk::Font>().get(),
                  cache.memberNameBoldFontForStyleProvider(*provider).ptr());
        EXPECT_EQ(placeholder.get(TextAttributes::kFontAttribute).asObjectOf<tk::Font>().get(),
                  cache.memberNamePlaceholderFontForStyleProvider(*provider).ptr());
    }

    // A new text size: the next use builds fonts of the new size.
    const float before = cache.memberNameRegularFontForStyleProvider(*provider)->pointSize();
    tk::Application::shared().setPreferredContentSizeCategory(tk::ContentSizeCategoryExtraExtraExtraLarge);
    const float after = cache.memberNameRegularFontForStyleProvider(*provider)->pointSize();
    EXPECT_GT(after, before);
    EXPECT_EQ(cache.regularTextAttributesForStyleProvider(*provider)
                  .get(TextAttributes::kFontAttribute)
                  .asObjectOf<tk::Font>()
                  ->pointSize(),
              after);
}

}  // namespace
