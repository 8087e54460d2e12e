// The legacy card's address row: the editing grid of each country's layout
// (rows, fields per row, widths and dividers, measured and laid out alike),
// the street block growing and shrinking in place between resize notices,
// fields keeping their line info's key, layouts without a street block, and
// keeping or rebuilding the grid when the row is bound to another item.

#include "MultiCellRowFixtures.h"

#include "KRAddressFormatting.h"
#include "KRMultiCellContentView_Address.h"

#include "Base/Format.h"
#include "Base/StringUtilities.h"
#include "Testing/TestEnvironment.h"

namespace {

using base::Value;
using person_cell_testing::text;

// An address group whose items all take the given layout, as a country's
// edit format would give it.
class LaidOutAddresses final : public KRPropertyGroup {
public:
    static base::Ref<LaidOutAddresses> make(base::Array lines) {
        return base::adoptRef(new LaidOutAddresses(std::move(lines)));
    }
    std::optional<base::Array> lineInfosAtIndex(int64_t) override { return m_lines; }

private:
    explicit LaidOutAddresses(base::Array lines)
        : KRPropertyGroup(kKRPersonAddressProperty, 0), m_lines(std::move(lines)) {}
    base::Array m_lines;
};

class AddressRowTest : public MultiCellRowTest {
protected:
    using Address = KRMultiCellContentView_Address;

    static base::Dictionary address(const char* code, const char* street) {
        base::Dictionary value{{std::string(kKRPersonAddressCityKey), Value("Springfield")},
                               {std::string(kKRPersonAddressCountryCodeKey), Value(code)}};
        if (street) value.set(std::string(kKRPersonAddressStreetKey), Value(street));
        return value;
    }
    KRPropertyGroup& addresses(const std::vector<base::Dictionary>& values) {
        return groupWithValue(kKRPersonAddressProperty, dictionaries(values));
    }
    // A group of one address laid out by `lines` of keys ("State ZIP" is a
    // line of two fields, each of half the width).
    KRPropertyGroup& laidOut(const std::vector<std::string>& lines, const base::Dictionary& value) {
        base::Array infos;
        for (const std::string& line : lines) {
            base::Array parts;
            const std::vector<std::string> keys = base::split(line, " ");
            for (const std::string& key : keys)
                parts.push_back(
                    base::Dictionary{{std::string(kKRAddressPartPropertyKey), Value(key)},
                                     {std::string(kKRAddressPartLocalizedPropertyKey), Value(key)},
                                     {std::string(kKRAddressPartLayoutWeightKey), Value(1.0 / double(keys.size()))}});
            infos.push_back(std::move(parts));
        }
        base::Ref<LaidOutAddresses> made = LaidOutAddresses::make(std::move(infos));
        made->setStyleProvider(provider);
        made->setPeople({person({{kKRPersonAddressProperty, dictionaries({value})}})});
        groups.push_back(made);
        return *made;
    }
    static KRHighlightingTextField* asField(const base::RefPtr<tk::View>& view) {
        return dynamic_cast<KRHighlightingTextField*>(view.get());
    }
    // The grid row by row: each field's key and width, fields of a row
    // joined by ", ", rows by " | ".
    static std::string grid(const Address& shown) {
        std::vector<std::string> rows;
        for (const auto& views : shown.lineSubviews()) {
            std::vector<std::string> fields;
            for (const base::RefPtr<tk::View>& view : views)
                if (KRHighlightingTextField* field = asField(view))
                    fields.push_back(base::format("%@ %@", shown.keyForField(*field).stringOr("?"),
                                                  double(field->frame().size.width)));
            rows.push_back(base::join(fields, ", "));
        }
        return base::join(rows, " | ");
    }
    static std::vector<float> dividerTops(const Address& shown) {
        std::vector<float> tops;
        for (const base::RefPtr<tk::View>& divider : shown.horizontalDividers())
            if (divider) tops.push_back(divider->frame().origin.y);
        std::sort(tops.begin(), tops.end());
        return tops;
    }
    static std::vector<float> rowTops(int64_t rows) {
        std::vector<float> tops;
        for (int64_t i = 1; i < rows; ++i) tops.push_back(44.0f * float(i));
        return tops;
    }
    // The street animations recorded since the recorder was last cleared.
    static std::vector<std::string> streetAnimations() {
        std::vector<std::string> names;
        for (const tk::RecordedEvent& event : testing_support::ToolkitDriver::events("animation")) {
            const std::string name = event.info.get("name").stringOr();
            if (name.starts_with("com.orvane.kinroll.street"))
                names.push_back(base::format("%@ %@", name, event.info.get("duration").asReal().value_or(-1)));
        }
        return names;
    }
};

TEST_F(AddressRowTest, EachCountryEditsInItsOwnGrid) {
    // Base provider: rows 44 high; a 300-point row leaves a 220-point value
    // area with insets 3 left and 5 right, so a whole-width field is 212.
    struct Case {
        const char* country;
        const char* street;
        int64_t rows;
        const char* grid;
    } cases[] = {
        {"us", "1 Main St", 5, "Street 212 | Street 212 | City 212 | State 102, ZIP 102 | Country 212"},
        {"de", "Hauptstr. 1\nHof", 5, "Street 212 | Street 212 | Street 212 | ZIP 69, City 135 | Country 212"},
        {"br", nullptr, 4, "Street 212 | City 135, State 69 | ZIP 212 | Country 212"},
        // The street block last, and in the middle.
        {"jp", "1-2-3 Ginza", 5, "Country 212 | ZIP 212 | State 102, City 102 | Street 212 | Street 212"},
        {"cn", "", 4, "Country 212 | State 102, City 102 | Street 212 | ZIP 212"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        KRPropertyGroup& group = addresses({address(c.country, c.street)});
        const base::Dictionary first = info(0);
        const tk::Size measured = KRMultiCellContentView::sizeThatFits_forPropertyGroup_info_styleProvider_whenEditing(
            tk::Size(300, 10000), &group, &first, provider.get(), true);
        EXPECT_EQ(measured.height, 44.0f * float(c.rows));
        auto& shown = row<Address>(group, first, true);
        EXPECT_EQ(shown.frame().size.height, measured.height);
        EXPECT_EQ(grid(shown), c.grid);
        EXPECT_EQ(int64_t(shown.lineSubviews().size()), c.rows);
        // One divider at every row boundary, none below the last row.
        EXPECT_EQ(dividerTops(shown), rowTops(c.rows));
        EXPECT_EQ(shown.valueViewRect().size.height, measured.height);
        EXPECT_EQ(shown.labelDivider()->frame().size.height, measured.height);
        // Each field sits in its own row; the second of a line follows its
        // divider, one inset to its left.
        for (size_t r = 0; r < shown.lineSubviews().size(); ++r) {
            std::vector<KRHighlightingTextField*> fields;
            for (const base::RefPtr<tk::View>& view : shown.lineSubviews()[r])
                if (KRHighlightingTextField* field = asField(view)) fields.push_back(field);
            ASSERT_FALSE(fields.empty());
            EXPECT_EQ(fields.front()->frame().origin.y, 44.0f * float(r) + 12);
            EXPECT_EQ(fields.front()->frame().origin.x, 83);
            if (fields.size() == 2) {
                EXPECT_EQ(fields[1]->frame().origin.x, 83 + fields[0]->frame().size.width + 8);
            }
        }
        for (const base::RefPtr<tk::View>& divider : shown.verticalDividers()) {
            ASSERT_TRUE(divider);
            EXPECT_EQ(divider->frame().size.width, 1);
            EXPECT_EQ(divider->frame().size.height, 44);
        }
        // The country field opens the picker and shows the arrow.
        auto* country = dynamic_cast<KRHighlightingTextField*>(shown.pickerView());
        ASSERT_TRUE(country);
        EXPECT_EQ(shown.keyForField(*country).stringOr(), kKRPersonAddressCountryKey);
        EXPECT_TRUE(country->rightView());
        EXPECT_FALSE(shown.entryFieldShouldBeginEditing(country));
        // Outside editing the row shows the formatted address over its lines.
        shown.setEditing(false);
        EXPECT_EQ(shown.displayText(), group.displayTextForInfo(first).value_or("?"));
        EXPECT_GT(shown.sizeThatFits(tk::Size(300, 10000)).height, 44);
    }
}

TEST_F(AddressRowTest, TheStreetGrowsAsItsLastRowIsTypedIntoAndShrinksAsAnEmptiedRowIsLeft) {
    KRPropertyGroup& group = addresses({address("us", nullptr)});
    auto& shown = row<Address>(group, info(0), true);
    ASSERT_TRUE(shown.streetRange().found());
    EXPECT_EQ(shown.streetRange().length, 1u);
    // Kept: the row lets go of the field once it has been removed.
    const base::Ref<KRHighlightingTextField> first(*shown.entryFieldForRow(0));
    EXPECT_EQ(shown.keyForField(*first).stringOr(), kKRPersonAddressStreetKey);
    EXPECT_EQ(first->placeholder(), group.placeholderTextForKey_info(kKRPersonAddressStreetKey, info(0)));
    driver->tap(*first);
    ASSERT_TRUE(first->isFirstResponder());
    heard();
    tk::Recorder::shared().clear();

    // A character in the only (empty) street row adds an empty row below it.
    driver->type("1");
    EXPECT_EQ(heard(), (std::vector<std::string>{"value 1 for Street", "will resize", "did resize"}));
    EXPECT_EQ(streetAnimations(), std::vector<std::string>{"com.orvane.kinroll.streetAnimationInsert 0.3"});
    EXPECT_EQ(shown.streetRange().length, 2u);
    EXPECT_EQ(shown.frame().size.height, 44 * 5);
    EXPECT_TRUE(shown.needsReload());
    KRHighlightingTextField* added = shown.entryFieldForRow(1);
    EXPECT_EQ(shown.keyForField(*added).stringOr(), kKRPersonAddressStreetKey);
    EXPECT_EQ(added->text(), "");
    EXPECT_EQ(added->alpha(), 1);
    // More typing in the first row adds nothing.
    driver->type("2");
    EXPECT_EQ(heard(), std::vector<std::string>{"value 12 for Street"});
    shown.layoutIfNeeded();
    EXPECT_EQ(added->frame().origin.y, 44 + 12);
    EXPECT_EQ(shown.entryFieldForRow(2)->frame().origin.y, 88 + 12);  // the city moved down a row
    EXPECT_EQ(dividerTops(shown), rowTops(5));

    // The second row: the street is its non-empty rows joined by a line break.
    driver->tap(*added);
    heard();
    driver->type("B");
    EXPECT_EQ(heard(), (std::vector<std::string>{"value 12\nB for Street", "will resize", "did resize"}));
    EXPECT_EQ(shown.streetRange().length, 3u);

    // Emptying the first row reports the rest; leaving it takes the row away.
    first->becomeFirstResponder();
    heard();
    first->setText("");
    shown.textFieldTextDidChange(first.ptr());
    EXPECT_EQ(heard(), std::vector<std::string>{"value B for Street"});
    tk::Recorder::shared().clear();
    first->resignFirstResponder();
    EXPECT_EQ(heard(), (std::vector<std::string>{"end field for -", "end row", "will resize", "did resize"}));
    EXPECT_EQ(shown.streetRange().length, 2u);
    EXPECT_EQ(shown.entryFieldForRow(0), added);
    EXPECT_EQ(shown.frame().size.height, 44 * 5);
    EXPECT_EQ(first->alpha(), 0);
    EXPECT_EQ(first->delegate(), nullptr);
    EXPECT_EQ(streetAnimations(), std::vector<std::string>{"com.orvane.kinroll.streetAnimationRemove 0.3"});
    // The removed row leaves the view when its animation is over.
    EXPECT_EQ(first->superview(), &shown);
    advanceBy(0.3);
    EXPECT_EQ(first->superview(), nullptr);

    // Leaving the last, empty street row removes nothing.
    KRHighlightingTextField* last = shown.entryFieldForRow(1);
    last->becomeFirstResponder();
    last->resignFirstResponder();
    EXPECT_EQ(heard(), (std::vector<std::string>{"should begin", "did begin", "end field for -", "end row"}));
    EXPECT_EQ(shown.streetRange().length, 2u);
}

TEST_F(AddressRowTest, ARowGoneBeforeItsStreetRemovalEndsIsLeftAlone) {
    KRPropertyGroup& group = addresses({address("us", "1 Main St\nApt 2")});
    auto& shown = row<Address>(group, info(0), true);
    ASSERT_EQ(shown.streetRange().length, 3u);
    base::RefPtr<KRHighlightingTextField> first = shown.entryFieldForRow(0);
    first->setText("");
    shown.removeStreetFieldAtIndex(shown.lineIndexOfStreetField(first.get()), true);
    EXPECT_EQ(shown.streetRange().length, 2u);
    shown.removeFromSuperview();
    rows.clear();
    // The animation ends after its row went: nothing is told, nothing is kept.
    advanceBy(1);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(first->delegate(), nullptr);
}

TEST_F(AddressRowTest, EveryFieldReportsUnderTheKeyItsLineInfoNames) {
    base::Dictionary value = address("us", "1 Main St");
    value.set("Street2", Value("Unit 4"));
    KRPropertyGroup& group = laidOut({"Street", "Street2", "City", "Country"}, value);
    auto& shown = row<Address>(group, info(0), true);
    EXPECT_EQ(grid(shown), "Street 212 | Street 212 | Street2 212 | City 212 | Country 212");
    KRHighlightingTextField* second = shown.entryFieldForRow(2);
    EXPECT_EQ(second->tag(), 0);
    EXPECT_EQ(second->text(), "Unit 4");
    driver->tap(*second);
    heard();
    driver->type("A");
    EXPECT_EQ(heard(), std::vector<std::string>{"value Unit 4A for Street2"});
    // What the card's delegate does with it lands under that key.
    group.setValue_forKey_forIndex(Value("Unit 4A"), "Street2", 0);
    EXPECT_EQ(group.propertyValueAtIndex(0).asDictionary()->get("Street2").stringOr(), "Unit 4A");
}

TEST_F(AddressRowTest, LayoutsWithoutAStreetBlockHaveOneRowALine) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* grid;
    } cases[] = {
        {"no street line", {"City", "State ZIP", "Country"}, "City 212 | State 102, ZIP 102 | Country 212"},
        {"street beside another field", {"Street City", "Country"}, "Street 102, City 102 | Country 212"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRPropertyGroup& group = laidOut(c.lines, address("us", "1 Main St\nApt 2"));
        const base::Dictionary first = info(0);
        const tk::Size measured = KRMultiCellContentView::sizeThatFits_forPropertyGroup_info_styleProvider_whenEditing(
            tk::Size(300, 10000), &group, &first, provider.get(), true);
        const int64_t rows = int64_t(c.lines.size());
        EXPECT_EQ(measured.height, 44.0f * float(rows));
        auto& shown = row<Address>(group, first, true);
        EXPECT_EQ(grid(shown), c.grid);
        EXPECT_FALSE(shown.streetRange().found());
        EXPECT_EQ(shown.entryFieldIndexOfFirstStreetField(), base::kNotFound);
        EXPECT_EQ(dividerTops(shown), rowTops(rows));
        // Typing in the first field reports it under its key and grows nothing.
        KRHighlightingTextField* field = shown.entryFieldForRow(0);
        const std::string key = shown.keyForField(*field).stringOr();
        driver->tap(*field);
        heard();
        driver->type("x");
        EXPECT_EQ(heard(), std::vector<std::string>{"value " + field->text() + " for " + key});
        field->resignFirstResponder();
        EXPECT_EQ(shown.lineSubviews().size(), size_t(rows));
    }
}

TEST_F(AddressRowTest, RebindingKeepsTheGridOnlyForAnItemOfTheSameShape) {
    KRPropertyGroup& group = addresses({address("us", "1 Main St"), address("us", "9 Elm St"),
                                        address("us", "5 Oak St\nFloor 3"), address("de", "A 1")});
    auto& shown = row<Address>(group, info(0), true);
    const base::Ref<KRHighlightingTextField> street(*shown.entryFieldForRow(0));

    shown.setPropertyGroupInfo(info(1));
    EXPECT_FALSE(shown.needsReload());
    shown.reloadIfNeeded_reloadFromModel(true, true);
    EXPECT_EQ(shown.entryFieldForRow(0), street.ptr());
    EXPECT_EQ(street->text(), "9 Elm St");

    // One more street line, or another country's layout: a new grid.
    for (int64_t other : {2, 3}) {
        SCOPED_TRACE(other);
        shown.setPropertyGroupInfo(info(other));
        EXPECT_TRUE(shown.needsReload());
        shown.reloadIfNeeded_reloadFromModel(true, true);
        EXPECT_FALSE(shown.needsReload());
        EXPECT_NE(shown.entryFieldForRow(0), street.ptr());
    }
    shown.layoutIfNeeded();
    EXPECT_EQ(grid(shown), "Street 212 | Street 212 | ZIP 69, City 135 | Country 212");
    EXPECT_EQ(shown.entryFieldForRow(0)->text(), "A 1");
}

}  // namespace
