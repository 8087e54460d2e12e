// The card's content end to end, headless: a stand-in for the card controller
// (answering the card table's data source and delegate, the presenter and the
// cell delegate) shows the phone numbers of a contact of three linked records
// in a display card table and an editing one, as a person would see and edit
// them, and saves them into the database.

#include "CardControllerStandIn.h"
#include "Categories/Label+TextAttributes.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRRecord.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRCardPropertyGroup.h"
#include "KPUIContact/KRContactView.h"
#include "KPUIContact/KRContactViewDataSource.h"
#include "KPUIContact/KRContactViewDelegate.h"
#include "KPUIContact/KRLabelPickerController.h"
#include "KPUIContact/KRPropertyLabelButton.h"
#include "KPUIContact/KRPropertySimpleCell.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using base::Ref;
using base::RefPtr;

std::string stringOf(const base::Value& value) { return value.asString() ? *value.asString() : std::string(); }

const std::string kHome(KPLabelHome), kWork(KPLabelWork), kMobile(KPPhoneNumberLabelMobile);

// The card controller's part in showing property groups: one section per
// group, its display rows in the display table and its editing rows in the
// editing table, each value row in a simple cell styled by its table.
class CardStandIn : public CardControllerStandIn,
                    public KRContactViewDataSource,
                    public KRContactViewDataSource::Opt_numberOfSectionsInTableView,
                    public KRContactViewDelegate,
                    public KRContactViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath {
public:
    static Ref<CardStandIn> create() { return base::adoptRef(new CardStandIn()); }

    std::vector<Ref<KRCardPropertyGroup>> groups;
    RefPtr<KRContactView> displayTable, editingTable;
    int cellsMade = 0;

    void makeTables(RefPtr<KPContact> contact) {
        displayTable = KRContactView::initWithFrame_contact(tk::makeRect(0, 0, 320, 480), contact);
        editingTable = KRContactView::initWithFrame_contact(tk::makeRect(0, 0, 320, 480), contact);
        editingTable->setEditing(true);
        for (KRContactView* table : {displayTable.get(), editingTable.get()}) {
            table->setDataSource(this);
            table->setDelegate(this);
        }
        view()->addSubview(displayTable.get());
    }
    // The editing table takes the display table's place, as Edit does.
    void switchToEditing() {
        displayTable->removeFromSuperview();
        view()->addSubview(editingTable.get());
    }
    void tearDownTables() {
        for (KRContactView* table : {displayTable.get(), editingTable.get()}) {
            table->cacheCellsForReuse();
            table->setDataSource(nullptr);
            table->setDelegate(nullptr);
            table->removeFromSuperview();
        }
        displayTable = editingTable = nullptr;
        groups.clear();
        forget();
    }

    KRCardGroupItems rows(tk::TableView* table, int64_t section) {
        KRCardPropertyGroup& group = *groups.at(size_t(section));
        std::optional<KRCardGroupItems> items = table->isEditing() ? group.editingItems() : group.displayItems();
        return items.value_or(KRCardGroupItems());
    }

    int64_t numberOfSectionsInTableView(tk::TableView*) override { return int64_t(groups.size()); }
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override {
        return int64_t(rows(table, section).size());
    }
    RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* tableView, tk::IndexPath path) override {
        auto* table = static_cast<KRContactView*>(tableView);
        if (tk::TableViewCell* cached = table->cachedCellForIndexPath(path)) return cached;
        Ref<KRCardGroupItem> item = rows(table, path.section).at(size_t(path.row));
        auto* propertyItem = dynamic_cast<KRPropertyGroupItem*>(item.ptr());
        const std::string identifier = propertyItem ? KRContactView::cellIdentifierForClass("KRPropertySimpleCell")
                                                    : KRContactView::cellIdentifierForGroupSpacer();
        Ref<tk::TableViewCell> cell = table->dequeueReusableCellWithIdentifier_forIndexPath(identifier, path);
        ++cellsMade;
        if (auto* valueCell = dynamic_cast<KRPropertySimpleCell*>(cell.ptr())) {
            table->applyCellAppearance(valueCell);
            valueCell->setDelegate(this);
            valueCell->setPresentingDelegate(this);
            valueCell->setPropertyItem(propertyItem);
        }
        return cell;
    }
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView*, tk::TableViewCell* cell, tk::IndexPath) override {
        if (auto* cardCell = dynamic_cast<KRContactCell*>(cell)) cardCell->setHasBeenDisplayed(true);
    }

protected:
    CardStandIn() = default;
};

class CardEndToEndTests : public CardWindowTest {
protected:
    void SetUp() override {
        CardWindowTest::SetUp();
        card = CardStandIn::create();
    }
    void releaseTestObjects() override {
        card->tearDownTables();
        card = nullptr;
        people.clear();
        editable.clear();
        contact = nullptr;
    }

    // Three saved and linked people: Ann's mobile, Ann's home number again
    // (differently written) with a work number, and the work number again.
    void makeLinkedPeople() {
        const std::vector<std::vector<std::pair<const char*, const char*>>> phones = {
            {{"4155551234", kMobile.c_str()}},
            {{"(415) 555-1234", kHome.c_str()}, {"4155550000", kWork.c_str()}},
            {{"415-555-0000", kWork.c_str()}},
        };
        for (const auto& numbers : phones) {
            Ref<KRRecord> person = addPerson(kinroll.get(), Saving::Pending, "Ann", "Lee");
            Ref<KRMultiValue> values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
            for (const auto& [number, label] : numbers)
                KRMultiValueAddValueAndLabel(values.ptr(), base::Value(std::string(number)), label, nullptr);
            ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(values)));
            people.push_back(person);
        }
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        ASSERT_TRUE(KRPersonLinkPerson(people[0].ptr(), people[1].ptr()));
        ASSERT_TRUE(KRPersonLinkPerson(people[0].ptr(), people[2].ptr()));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    }

    // The card's contact, its editable linked contacts and the phone group over
    // them.
    void showCard() {
        contact = KPContact::contactWithRecord(people[0].ptr());
        ASSERT_TRUE(contact);
        for (const Ref<KPContact>& linked : contact->linkedContacts()) editable.push_back(linked->mutableCopy());
        ASSERT_EQ(editable.size(), 3u);
        KPContacts contacts(editable.begin(), editable.end());
        card->groups.push_back(
            KRCardPropertyGroup::groupForProperty_contact_withLinkedContacts("phoneNumbers", contact, contacts));
        driver->show(card.get());
        card->makeTables(contact);
        card->displayTable->layoutIfNeeded();
    }

    static std::vector<KRPropertySimpleCell*> valueCells(KRContactView& table) {
        std::vector<KRPropertySimpleCell*> cells;
        for (int64_t row = 0; row < table.numberOfRowsInSection(0); ++row)
            if (auto* cell = dynamic_cast<KRPropertySimpleCell*>(table.cellForRowAtIndexPath({0, row})))
                cells.push_back(cell);
        return cells;
    }

    // The stored phone numbers of a person: (value, label, identifier).
    std::vector<std::tuple<std::string, std::string, int32_t>> storedPhones(KRRecordRef person) {
        Ref<KRKinroll> reader = open();
        KRRecordRef stored = KRKinrollGetPersonWithRecordID(reader.ptr(), KRRecordGetRecordID(person));
        std::vector<std::tuple<std::string, std::string, int32_t>> out;
        if (!stored) return out;
        RefPtr<KRMultiValue> values = KRRecordCopyValue(stored, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
        for (KRIndex i = 0; values && i < KRMultiValueGetCount(values.get()); ++i)
            out.emplace_back(stringOf(KRMultiValueCopyValueAtIndex(values.get(), i)),
                             KRMultiValueCopyLabelAtIndex(values.get(), i).value_or(""),
                             KRMultiValueGetIdentifierAtIndex(values.get(), i));
        return out;
    }

    RefPtr<CardStandIn> card;
    std::vector<Ref<KRRecord>> people;
    RefPtr<KPContact> contact;
    std::vector<Ref<KPMutableContact>> editable;
};

TEST_F(CardEndToEndTests, ShowsMergedRowsKeepsTheirCellsAndPoolsThemPerMode) {
    makeLinkedPeople();
    showCard();
    KRContactView& display = *card->displayTable;

    // Two merged rows: the home number written twice and the shared work number.
    std::vector<KRPropertySimpleCell*> cells = valueCells(display);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->valueLabel()->text(), "(415) 555-1234");
    EXPECT_EQ(cells[1]->valueLabel()->text(), "(415) 555-0000");
    EXPECT_EQ(cells[0]->propertyItem()->contacts().size(), 2u);
    EXPECT_EQ(cells[1]->propertyItem()->contacts().size(), 2u);
    // Styled by their table before they were first shown.
    EXPECT_EQ(cells[0]->leftContentMargin(), display.contentMargins().left);
    EXPECT_EQ(cells[0]->labelTextAttributes(), display.labelTextAttributes());
    EXPECT_EQ(cells[0]->valueTextAttributes(), display.valueTextAttributes());
    EXPECT_TRUE(tk::colorsEqual(
        cells[0]->actionsColor(),
        display.actionTextAttributes().get(TextAttributes::kForegroundColorAttribute).asObjectOf<tk::Color>().get()));
    for (KRPropertySimpleCell* cell : cells) EXPECT_TRUE(cell->hasBeenDisplayed());

    // The same row answers the same, already laid-out cell until a reload.
    const int made = card->cellsMade;
    RefPtr<tk::TableViewCell> again = card->tableView_cellForRowAtIndexPath(&display, {0, 0});
    EXPECT_EQ(again.get(), static_cast<tk::TableViewCell*>(cells[0]));
    EXPECT_EQ(card->cellsMade, made);
    // A reload asks for every row again; the cells the table took down serve
    // them again, prepared for reuse, and none is built anew.
    std::map<tk::TableViewCell*, int> reuses;
    for (KRPropertySimpleCell* cell : cells) reuses[cell] = cell->reuseCount();
    display.reloadData();
    display.layoutIfNeeded();
    EXPECT_GT(card->cellsMade, made);
    std::vector<KRPropertySimpleCell*> reloaded = valueCells(display);
    ASSERT_EQ(reloaded.size(), cells.size());
    for (KRPropertySimpleCell* cell : reloaded) {
        ASSERT_TRUE(reuses.count(cell));
        EXPECT_EQ(cell->reuseCount(), reuses[cell] + 1);
    }
    EXPECT_EQ(reloaded[0]->valueLabel()->text(), "(415) 555-1234");
    EXPECT_EQ(reloaded[1]->valueLabel()->text(), "(415) 555-0000");

    // Given back, the cells wait in the display pool only; the editing table
    // makes cells of its own, and the display table takes the pooled ones again.
    std::set<tk::TableViewCell*> displayCells;
    for (KRPropertySimpleCell* cell : valueCells(display)) displayCells.insert(cell);
    std::set<tk::View*> given;
    for (const Ref<tk::View>& view : display.cellsToBeReusedOnDealloc()) given.insert(view.ptr());
    const size_t recorded = given.size();
    EXPECT_TRUE(
        std::all_of(displayCells.begin(), displayCells.end(), [&](tk::TableViewCell* c) { return given.count(c); }));
    display.cacheCellsForReuse();
    EXPECT_EQ(KRCachingTableView::pooledViewCount("KRPropertySimpleCell", false), recorded);
    EXPECT_EQ(KRCachingTableView::pooledViewCount("KRPropertySimpleCell", true), 0u);

    card->switchToEditing();
    card->editingTable->layoutIfNeeded();
    std::vector<KRPropertySimpleCell*> editingCells = valueCells(*card->editingTable);
    ASSERT_EQ(editingCells.size(), 2u);
    for (KRPropertySimpleCell* cell : editingCells) {
        EXPECT_FALSE(displayCells.count(cell));
        EXPECT_TRUE(cell->isEditing());
    }
    EXPECT_EQ(KRCachingTableView::pooledViewCount("KRPropertySimpleCell", false), recorded);

    RefPtr<tk::TableViewCell> pooled = display.dequeueReusableCellWithIdentifier("KRPropertySimpleCell");
    ASSERT_TRUE(pooled);
    EXPECT_TRUE(given.count(pooled.get()));
    EXPECT_GT(pooled->reuseCount(), 0);
}

TEST_F(CardEndToEndTests, EditingPicksALabelTypesAValueAndSavesBothWithTheirIdentifiers) {
    makeLinkedPeople();
    const auto home = storedPhones(people[1].ptr());
    const auto work = storedPhones(people[2].ptr());
    ASSERT_EQ(home.size(), 2u);
    ASSERT_EQ(work.size(), 1u);
    showCard();
    card->switchToEditing();
    card->editingTable->layoutIfNeeded();
    std::vector<KRPropertySimpleCell*> cells = valueCells(*card->editingTable);
    ASSERT_EQ(cells.size(), 2u);

    // The home number's label, through the label picker, tapped where a finger would.
    EXPECT_EQ(driver->tap(*cells[0]->labelButton()), cells[0]->labelButton());
    driver->settle();
    ASSERT_EQ(card->presented.size(), 1u);
    auto* picker = dynamic_cast<KRLabelPickerController*>(card->presented[0].get());
    ASSERT_NE(picker, nullptr);
    const std::vector<std::string>& labels = picker->builtinItems();
    auto workRow = std::find(labels.begin(), labels.end(), kWork);
    ASSERT_NE(workRow, labels.end());
    picker->tableViewController()->tableView()->tapRowAtIndexPath({0, int64_t(workRow - labels.begin())});
    driver->settle();
    EXPECT_EQ(card->presentedViewController(), nullptr);
    EXPECT_EQ(cells[0]->labelButton()->titleForState(tk::ControlStateNormal),
              cells[0]->propertyItem()->displayLabel().value_or("?"));
    EXPECT_EQ(cells[0]->propertyItem()->labeledValue()->label(), kWork);

    // The work number, typed anew into its field once a tap put the focus there.
    tk::TextField* field = cells[1]->textField();
    driver->tap(*field);
    ASSERT_EQ(driver->firstResponder(), field);
    while (!field->text().empty()) driver->pressBackspace();
    EXPECT_EQ(driver->type("4155559999"), 10u);
    ASSERT_FALSE(card->values.empty());
    EXPECT_EQ(card->values.back().item.get(), cells[1]->propertyItem());
    window->endEditing(true);

    // The group writes into the editable contacts, and they into the database.
    card->groups[0]->saveChanges();
    for (const Ref<KPMutableContact>& linked : editable) ASSERT_TRUE(linked->saveContactInKinroll(kinroll.get()));

    const auto savedFirst = storedPhones(people[0].ptr());
    const auto savedHome = storedPhones(people[1].ptr());
    const auto savedWork = storedPhones(people[2].ptr());
    ASSERT_EQ(savedFirst.size(), 1u);
    ASSERT_EQ(savedHome.size(), 2u);
    ASSERT_EQ(savedWork.size(), 1u);
    // The picked label reached both records of the merged row; each entry kept
    // its identifier.
    EXPECT_EQ(std::get<1>(savedFirst[0]), kWork);
    EXPECT_EQ(std::get<1>(savedHome[0]), kWork);
    EXPECT_EQ(std::get<2>(savedHome[0]), std::get<2>(home[0]));
    // The typed number replaced the work number in both records that held it, in
    // place.
    RefPtr<KPPhoneNumber> typed = KPPhoneNumber::phoneNumberWithStringValue("4155559999");
    for (const auto& [saved, before] : {std::pair{savedHome[1], home[1]}, std::pair{savedWork[0], work[0]}}) {
        EXPECT_EQ(KPPhoneNumber::phoneNumberWithStringValue(std::get<0>(saved))->normalizedStringValue(),
                  typed->normalizedStringValue());
        EXPECT_EQ(std::get<1>(saved), kWork);
        EXPECT_EQ(std::get<2>(saved), std::get<2>(before));
    }
}

}  // namespace
