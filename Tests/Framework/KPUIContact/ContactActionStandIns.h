#pragma once
// The card's side of the contact actions in tests: a view controller in a
// navigation controller that presents what an action asks (modally,
// animated), shows its sheets in its view, pushes on its navigation stack and
// records every message it hears. ContactActionTest is the fixture: a database
// handle, a key window showing the stand-in, and the driver; the people
// pickers' list loads run when the test settles.

#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRContactAction.h"
#include "KRCapabilitiesManager.h"
#include "KPUIContact/KRContactActionDelegate.h"
#include "KRMemberCell.h"
#include "KRMemberNameView.h"
#include "KRMembersViewController.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRUIPerson.h"

#include "Base/Locale.h"
#include "Base/RunLoop.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/ViewController.h"
#include "Toolkit/Window.h"

#include <memory>
#include <string>
#include <vector>

class ActionDelegateStandIn : public tk::ViewController, public KRContactActionDelegate {
public:
    static base::Ref<ActionDelegateStandIn> create() { return base::adoptRef(new ActionDelegateStandIn()); }

    // "present <class>", "push <class>", "sheet", "finished" or "canceled", in order.
    std::vector<std::string> heard;
    base::RefPtr<tk::ViewController> presented, pushed;
    base::RefPtr<tk::ActionSheet> sheet;
    std::vector<base::RefPtr<base::Object>> senders;

    void action_presentViewController_sender(KRContactAction*, tk::ViewController* controller,
                                             base::Object* sender) override {
        heard.push_back("present " + controller->className());
        senders.emplace_back(sender);
        presented = controller;
        presentViewController_animated_completion(controller, true, nullptr);
    }
    void action_pushViewController_sender(KRContactAction*, tk::ViewController* controller,
                                          base::Object* sender) override {
        heard.push_back("push " + controller->className());
        senders.emplace_back(sender);
        pushed = controller;
        navigationController()->pushViewController_animated(controller, true);
    }
    void action_presentActionSheet_sender(KRContactAction*, tk::ActionSheet* actionSheet, base::Object* sender) override {
        heard.push_back("sheet");
        senders.emplace_back(sender);
        sheet = actionSheet;
        actionSheet->showInView(view());
    }
    void actionDidFinish(KRContactAction*) override { heard.push_back("finished"); }
    void actionWasCanceled(KRContactAction*) override { heard.push_back("canceled"); }

    // The index of the sheet's button with this title; -1 when there is none.
    int64_t sheetButton(const std::string& title) const {
        for (int64_t i = 0; sheet && i < sheet->numberOfButtons(); ++i)
            if (sheet->buttonTitleAtIndex(i) == title) return i;
        return -1;
    }

private:
    ActionDelegateStandIn() = default;
};

class ContactActionTest : public testing_support::WindowTest<testing_support::ContactListTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        kinroll = open();
        base::Locale::setCurrentIdentifier("en_US");
        window->setFrame(tk::Rect(0, 0, 320, 480));
        card = ActionDelegateStandIn::create();
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        tk::Recorder::shared().clear();
    }
    void settleForTearDown() override { driver->settle(); }
    void releaseTestObjects() override {
        card = nullptr;
        navigation = nullptr;
        base::RunLoop::main().runUntilIdle();
        // Cards the actions showed asked the capabilities; the manager goes
        // while the identity service it listens to is still there.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        kinroll = nullptr;
    }

    // A saved person with these phone numbers and e-mail addresses.
    base::Ref<KPMutableContact> person(const std::string& givenName, std::vector<const char*> numbers = {},
                                       std::vector<const char*> addresses = {}) {
        base::Ref<KPMutableContact> contact = KPMutableContact::contact();
        contact->setGivenName(givenName);
        KPLabeledValues phones, mails;
        for (const char* number : numbers)
            phones.push_back(labeled(base::Value(
                base::RefPtr<base::Object>(KPPhoneNumber::phoneNumberWithStringValue(std::string(number)).ptr()))));
        for (const char* address : addresses) mails.push_back(labeled(base::Value(std::string(address))));
        if (!phones.empty()) contact->setPhoneNumbers(phones);
        if (!mails.empty()) contact->setEmailAddresses(mails);
        EXPECT_TRUE(contact->saveContactInKinroll(kinroll.get()));
        return contact;
    }
    static base::Ref<KPLabeledValue> labeled(base::Value value) {
        return KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(-1, std::string(KPLabelHome),
                                                                                std::move(value));
    }
    // The contact as the card shows it: read back from the database, unified.
    base::RefPtr<KPContact> shown(const KPContact& saved) {
        return KPContact::contactWithRecord(KRKinrollGetPersonWithRecordID(kinroll.get(), saved.recordID()));
    }

    // Lets transitions end and the lists load.
    void settle() {
        runLoads();
        driver->settle();
        runLoads();
        driver->settle();
    }

    // The people picker the card was asked to present.
    KRPeoplePickerNavigationController* presentedPicker() const {
        return dynamic_cast<KRPeoplePickerNavigationController*>(card->presented.get());
    }
    // The picker's list rows, in order: where each person is and whether its name may be tapped.
    struct ListRow {
        tk::IndexPath path;
        KRRecordID person = kKRRecordInvalidID;
        bool enabled = false;
    };
    static std::vector<ListRow> listRows(KRPeoplePickerNavigationController& picker) {
        std::vector<ListRow> rows;
        tk::TableView* table = picker.membersViewController()->tableView();
        table->layoutIfNeeded();
        for (int64_t section = 0; section < table->numberOfSections(); ++section)
            for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
                tk::IndexPath path{section, row};
                table->scrollToRowAtIndexPath_atScrollPosition_animated(path, tk::TableViewScrollPositionTop, false);
                table->layoutIfNeeded();
                auto* cell = dynamic_cast<KRMemberCell*>(table->cellForRowAtIndexPath(path));
                if (!cell || !cell->person()) continue;
                rows.push_back({path, cell->person()->recordID(),
                                cell->contactNameView() && cell->contactNameView()->isUserInteractionEnabled()});
            }
        return rows;
    }
    // Taps the list row of a person, as a finger does.
    void tapPerson(KRPeoplePickerNavigationController& picker, KRRecordID person) {
        for (const ListRow& row : listRows(picker))
            if (row.person == person) {
                tk::TableView* table = picker.membersViewController()->tableView();
                table->scrollToRowAtIndexPath_atScrollPosition_animated(row.path, tk::TableViewScrollPositionTop, false);
                table->layoutIfNeeded();
                table->tapRowAtIndexPath(row.path);
                settle();
                return;
            }
        ADD_FAILURE() << "no row for person " << person;
    }
    // Leaves the picker with a value tapped on a card of `person`, or with its Cancel button.
    void leavePicker(KRPeoplePickerNavigationController& picker, bool byValue, KRRecordID person) {
        if (byValue) {
            KRRecordRef record = KRKinrollGetPersonWithRecordID(kinroll.get(), person);
            EXPECT_FALSE(picker.shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
                record, kKRPersonPhoneProperty, 0, nullptr));
        } else {
            picker.membersViewController()->cancel(nullptr);
        }
        settle();
    }
    void tapBarButton(tk::BarButtonItem* item) {
        ASSERT_TRUE(item);
        item->action().perform(*item->target(), item);
        settle();
    }
    // A contact's phone numbers as entered.
    static std::vector<std::string> phoneNumbers(const KPContact& contact) {
        std::vector<std::string> texts;
        for (const base::Ref<KPLabeledValue>& value : contact.phoneNumbers().value_or(KPLabeledValues{}))
            if (auto number = value->value().asObjectOf<KPPhoneNumber>())
                texts.push_back(number->stringValue().value_or(""));
        return texts;
    }

    base::RefPtr<KRKinroll> kinroll;
    base::RefPtr<ActionDelegateStandIn> card;
    base::RefPtr<tk::NavigationController> navigation;
};
