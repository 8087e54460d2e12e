#pragma once
// A stand-in for the card controller in tests of the card's cells and table:
// a view controller that presents and dismisses what the cells ask, the way
// the card controller does (it dismisses what it presents by dismissing from
// itself), and as the cells' delegate applies labels and values to the row
// items and shows them again. Every message is recorded. CardWindowTest is
// the fixture of such tests: a database handle and a window harness; tests
// let go of what they hold in releaseTestObjects.

#include "KPUIContact/KRCardPropertyGroup.h"
#include "KPUIContact/KRContactView.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRPresenterDelegate.h"
#include "KPUIContact/KRPropertyCell.h"
#include "KPUIContact/KRPropertyCellDelegate.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertySimpleCell.h"

#include "Base/RunLoop.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/ViewController.h"
#include "Toolkit/Window.h"

#include <memory>

#include <optional>
#include <string>
#include <vector>

class CardControllerStandIn : public tk::ViewController, public KRPresenterDelegate, public KRPropertyCellDelegate {
public:
    static base::Ref<CardControllerStandIn> create() { return base::adoptRef(new CardControllerStandIn()); }

    struct Message {
        base::RefPtr<KRPropertyGroupItem> item;
        std::optional<std::string> label;
        base::Value value;
        int64_t transportType = 0;
    };
    std::vector<Message> labels, values;
    struct Transport {
        base::RefPtr<KRCardGroupItem> item;
        int64_t transportType = 0;
    };
    std::vector<Transport> transports;
    std::vector<base::RefPtr<tk::ViewController>> presented;
    std::vector<base::RefPtr<base::Object>> presentSenders;
    int dismissals = 0;
    int layoutChanges = 0;

    void sender_presentViewController(base::Object* sender, tk::ViewController* controller) override {
        presentSenders.emplace_back(sender);
        presented.emplace_back(controller);
        presentViewController_animated_completion(controller, true, nullptr);
    }
    void sender_presentActionSheet(base::Object*, tk::ActionSheet*) override {}
    void sender_dismissViewController(base::Object*, tk::ViewController*) override {
        ++dismissals;
        dismissViewControllerAnimated_completion(true, nullptr);
    }
    bool isPresentingModalViewController() override { return presentedViewController() != nullptr; }

    void propertyCell_didUpdateItem_withNewLabel(KRPropertyCell* cell, KRPropertyGroupItem* item,
                                                 const std::optional<std::string>& label) override {
        labels.push_back({item, label, {}, 0});
        item->updateLabeledValueWithLabel(label);
        cell->updateWithPropertyItem(item);
    }
    void propertyCell_didUpdateItem_withNewValue(KRPropertyCell* cell, KRPropertyGroupItem* item,
                                                 const base::Value& value) override {
        values.push_back({item, std::nullopt, value, 0});
        item->updateLabeledValueWithValue(value);
        cell->updateWithPropertyItem(item);
    }
    void propertyCell_performActionForItem_withTransportType(KRContactCell*, KRCardGroupItem* item,
                                                             int64_t type) override {
        transports.push_back({item, type});
    }
    void propertyCellDidChangeLayout(KRPropertyCell*) override { ++layoutChanges; }

    // Drops what it recorded (the items and controllers it holds).
    void forget() {
        labels.clear();
        values.clear();
        transports.clear();
        presented.clear();
        presentSenders.clear();
    }

protected:
    CardControllerStandIn() = default;
};

// Enters a given name into an editing card's name row, as the card header does.
inline void enterGivenNameOnCard(KRContactViewController& card, const std::string& name) {
    for (const base::Ref<KRCardPropertyGroup>& group : card.nameEditingGroups()) {
        if (group->property() != KPContactGivenNameProperty) continue;
        auto rows = group->editingItems();
        ASSERT_TRUE(rows && !rows->empty());
        auto* item = dynamic_cast<KRPropertyGroupItem*>(rows->front().ptr());
        ASSERT_TRUE(item);
        item->updateLabeledValueWithValue(base::Value(name));
        return;
    }
    FAIL() << "no given-name row";
}

class CardWindowTest : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    // The texts of a property's rows in the card's current table.
    static std::vector<std::string> shownValues(KRContactViewController& card, const std::string& property) {
        std::vector<std::string> texts;
        int64_t section = card.indexOfGroup(card.cardGroupForProperty(property));
        if (section < 0) return texts;
        for (int64_t row = 0; row < card.contactView()->numberOfRowsInSection(section); ++row)
            if (auto* item = dynamic_cast<KRPropertyGroupItem*>(card._itemAtIndexPath(tk::IndexPath{section, row})))
                texts.push_back(item->displayValue().value_or(""));
        return texts;
    }
    // Types into the text field of a property's first row while editing, as a person would.
    void typeIntoFirstRow(KRContactViewController& card, const std::string& property, const std::string& text) {
        int64_t section = card.indexOfGroup(card.cardGroupForProperty(property));
        ASSERT_GE(section, 0);
        KRContactView* table = card.contactView();
        table->scrollToRowAtIndexPath_atScrollPosition_animated(tk::IndexPath{section, 0}, tk::TableViewScrollPositionTop,
                                                                false);
        table->layoutIfNeeded();
        auto* cell = dynamic_cast<KRPropertySimpleCell*>(table->cellForRowAtIndexPath(tk::IndexPath{section, 0}));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(cell->textField()->becomeFirstResponder());
        while (!cell->textField()->text().empty()) driver->pressBackspace();
        driver->type(text);
        driver->settle();
    }
};
