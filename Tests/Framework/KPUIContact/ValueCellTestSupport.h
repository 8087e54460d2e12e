#pragma once
// Shared fixture of the value-cell tests: saved contacts, rows of each kind
// and cells wired to the card-controller stand-in, which presents and
// dismisses what the cells ask.

#include "CardControllerStandIn.h"

#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Base/Value.h"
#include "Toolkit/Geometry.h"
#include "Toolkit/LayoutConstraint.h"

#include <string>

class ValueCellTest : public CardWindowTest {
protected:
    void SetUp() override {
        CardWindowTest::SetUp();
        controller = CardControllerStandIn::create();
    }
    void releaseTestObjects() override {
        controller->forget();
        controller = nullptr;
        root = nullptr;
    }

    // A saved contact in the default source (no policy: every built-in label).
    base::Ref<KPMutableContact> savedContact(const std::string& name = "Ann") {
        base::Ref<KPMutableContact> contact = KPMutableContact::contact();
        contact->setGivenName(name);
        EXPECT_TRUE(contact->saveContactInKinroll(kinroll.get()));
        return contact;
    }
    static base::Ref<KRPropertyGroupItem> row(const base::Ref<KPMutableContact>& contact, const std::string& property,
                                              base::Value value, std::optional<std::string> label = std::nullopt) {
        base::Ref<KPLabeledValue> labeled = KPLabeledValue::labeledValueWithLabel_value(
            label ? std::move(label) : std::optional<std::string>(KPLabelHome), std::move(value));
        return KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(labeled.ptr(), property,
                                                                                       contact.ptr());
    }
    static base::Value objectValue(base::RefPtr<base::Object> object) { return base::Value(std::move(object)); }

    template <typename Cell>
    base::Ref<Cell> cellFor(const base::Ref<KRPropertyGroupItem>& item, const std::string& identifier = "cell") {
        base::Ref<Cell> cell = Cell::initWithStyle_reuseIdentifier(0, identifier);
        cell->setFrame(tk::makeRect(0, 0, 320, 44));
        cell->setDelegate(controller.get());
        cell->setPresentingDelegate(controller.get());
        cell->setPropertyItem(item.ptr());
        return cell;
    }
    // A root screen that presents the stand-in, which then presents the pickers.
    void showPresenter() {
        root = tk::ViewController::create();
        driver->show(root.get());
        root->presentViewController_animated_completion(controller.get(), false, nullptr);
        driver->settle();
        ASSERT_EQ(controller->presentingViewController(), root.get());
    }

    // The display constraint that ends the value text.
    static const tk::LayoutConstraint* valueTrailing(KRPropertySimpleCell& cell) {
        for (const base::Ref<tk::LayoutConstraint>& c : cell.contentViewConstraints())
            if (c->firstItem() == cell.valueLabel() && c->firstAttribute() == tk::LayoutAttributeTrailing &&
                c->relation() == tk::LayoutRelationEqual)
                return c.ptr();
        return nullptr;
    }

    base::RefPtr<CardControllerStandIn> controller;
    base::RefPtr<tk::ViewController> root;
};
