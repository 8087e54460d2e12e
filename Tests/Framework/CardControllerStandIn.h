#pragma once
// A stand-in for the card controller in tests of the card's cells and table:
// a view controller that presents and dismisses what the cells ask, the way
// the card controller does (it dismisses what it presents by dismissing from
// itself), and as the cells' delegate applies labels and values to the row
// items and shows them again. Every message is recorded.

#include "KRPresenterDelegate.h"
#include "KRPropertyCell.h"
#include "KRPropertyCellDelegate.h"
#include "KRPropertyGroupItem.h"

#include "Toolkit/ViewController.h"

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
    std::vector<Message> labels, values, transports;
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
    void propertyCell_performActionForItem_withTransportType(KRPropertyCell*, KRPropertyGroupItem* item,
                                                             int64_t type) override {
        transports.push_back({item, std::nullopt, {}, type});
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
