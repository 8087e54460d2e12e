#pragma once
// The car-display browser in a window over the test's database: people with
// phones, e-mail and postal addresses, a car screen driven by a knob or by
// touch, and a host that answers the list's questions and records them.

#include "KRCapabilitiesManager.h"
#include "KRDashlineContactViewController.h"
#include "KRDashlineContactsBrowserViewController.h"
#include "KRMemberCell.h"
#include "KRMemberNameView.h"
#include "KPUIContact/KRContactView.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertySimpleCell.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ServiceStandIns.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// Refuses the record IDs it is told to; records every question.
class DashlineHost : public base::Object, public KRDashlineContactsListViewControllerDelegate {
public:
    // The constructor is protected, so tests get a host through create, which adopts the first
    // reference, while the derived host can still build on it.
    static base::Ref<DashlineHost> create() { return base::adoptRef(new DashlineHost); }
    bool peoplePickerNavigationController_shouldAllowSelectingPersonWithRecordID(KRDashlineContactsListViewController*,
                                                                                 KRRecordID id) override {
        // Logged before the answer is worked out, so refused people appear in asked too, and a
        // repeated question appears again. With refused = {7}, asking about 7 then 8 leaves asked
        // = {7, 8} and answers false, then true. An empty refused list allows everybody.
        asked.push_back(id);
        return std::find(refused.begin(), refused.end(), id) == refused.end();
    }
    std::vector<KRRecordID> refused, asked;

protected:
    DashlineHost() = default;
};

// The same, also asked whether a tapped value's default action may run.
class DashlineValueHost final
    : public DashlineHost,
      public KRDashlineContactsListViewControllerDelegate::
          Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier {
public:
    // Hides the base class's create, so that calling it on this type yields a host that also
    // answers the value question.
    static base::Ref<DashlineValueHost> create() { return base::adoptRef(new DashlineValueHost); }
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        KRDashlineContactsListViewController* list, KRRecordRef person, KRPropertyID property,
        int32_t identifier) override {
        // The person is logged by record ID, so an entry stays usable after the record is gone.
        // The list pointer is not owned: once the browser has been released, it must not be
        // followed.
        values.push_back({list, KRRecordGetRecordID(person), property, identifier});
        return answer;
    }
    struct Value {
        KRDashlineContactsListViewController* list;
        KRRecordID person;
        KRPropertyID property;
        int32_t identifier;
    };
    std::vector<Value> values;
    // One answer for all values. It is read at the moment of the question, so a test can change it
    // between taps.
    bool answer = true;
};

class DashlineTest : public testing_support::WindowTest<testing_support::DatabaseTest> {
protected:
    using Values = std::vector<std::string>;

    void SetUp() override {
        // The base set-up comes first because the window used below comes from it.
        WindowTest::SetUp();
        // The size of a car's display (the main screen's is put back before the next test).
        tk::Screen::mainScreen().setBounds(tk::Rect{{0, 0}, {800, 480}});
        // Must follow setBounds, since the window copies its size from the screen's new bounds of
        // 800 x 480.
        window->setFrame(tk::Screen::mainScreen().bounds());
        svc::Capabilities::standIn().set(svc::capability::kCellularTelephony, true);
        kinroll = open();
    }
    // The browser goes before the records and the handle it was shown with. The ids map holds
    // plain numbers and needs no release. Clearing the default capabilities manager keeps one that
    // a test installed from reaching the next test.
    void releaseTestObjects() override {
        browser = nullptr;
        people.clear();
        kinroll = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // Connects a device with exactly one screen: the limit belongs to the device, the kind of
    // interaction to the screen.
    static void connectScreen(int interaction, bool limited = false) {
        svc::CarDisplay::standIn().connectDevice(limited, {svc::CarScreen{svc::kCarScreenIdiom, interaction, 2}});
    }
    static void connectKnobScreen(bool limited = false) { connectScreen(svc::kCarInteractionKnob, limited); }
    static void connectTouchScreen(bool limited = false) { connectScreen(svc::kCarInteractionTouch, limited); }

    // A saved person "Ann <last>" with these values.
    KRRecordID addPersonWith(const std::string& last, const Values& phones, const Values& emails = {},
                             const Values& streets = {}) {
        // Pending leaves the new person unsaved, so that the name and all the values below are
        // written by the single save at the end.
        base::Ref<KRRecord> person = addPerson(kinroll.get(), Saving::Pending, "Ann", last);
        auto setStrings = [&](KRPropertyID property, const Values& values) {
            // An empty list leaves the property unset instead of storing a multi-value with no
            // entries.
            if (values.empty()) return;
            base::Ref<KRMultiValue> list = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
            for (const std::string& value : values)
                KRMultiValueAddValueAndLabel(list.ptr(), base::Value(value), kKRHomeLabel, nullptr);
            EXPECT_TRUE(KRRecordSetValue(person.ptr(), property, asValue(list)));
        };
        setStrings(kKRPersonPhoneProperty, phones);
        setStrings(kKRPersonEmailProperty, emails);
        if (!streets.empty()) {
            base::Ref<KRMultiValue> list = KRMultiValueCreateMutable(kKRMultiDictionaryPropertyType);
            for (const std::string& street : streets) {
                // Each street becomes a separate address entry. The city is the same for all, so
                // tests tell addresses apart by street alone.
                base::Dictionary address;
                address.set(std::string(kKRPersonAddressStreetKey), base::Value(street));
                address.set(std::string(kKRPersonAddressCityKey), base::Value("Springfield"));
                KRMultiValueAddValueAndLabel(list.ptr(), base::Value(address), kKRHomeLabel, nullptr);
            }
            EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonAddressProperty, asValue(list)));
        }
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        // Keeps the record alive for the rest of the test, since the local reference ends with
        // this method.
        people.push_back(person);
        // Last names must differ within a test: saving a second "Ann Lee" replaces the first one's
        // ID here, although people holds both records, and rowOf would then find only the second.
        ids[last] = KRRecordGetRecordID(person.ptr());
        return ids[last];
    }

    // The browser in the window, its list asking `host`.
    void showBrowser(KRDashlineContactsListViewControllerDelegate* host = nullptr) {
        // The browser has to exist before list() can be called, and the host is set before the
        // browser is shown, so that questions asked during the first display reach it too. Without
        // a host the list keeps the delegate it has.
        browser = KRDashlineContactsBrowserViewController::init();
        if (host) list()->setPeoplePickerDelegate(host);
        driver->show(browser.get());
        driver->settle();
    }
    KRDashlineContactsListViewController* list() const { return browser->listViewController(); }

    // The list's row of "Ann <last>", laid out; none when it shows none.
    KRMemberCell* rowOf(const std::string& last) {
        tk::TableView* table = list()->tableView();
        // Layout has to run before cells are asked for. The search then goes through all sections
        // in order, skips cells of other classes or without a person, and returns the first match.
        window->layoutIfNeeded();
        for (int64_t section = 0; section < table->numberOfSections(); ++section)
            for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row)
                if (auto* cell = dynamic_cast<KRMemberCell*>(table->cellForRowAtIndexPath({section, row})))
                    if (cell->person() && cell->person()->recordID() == recordOf(last)) return cell;
        return nullptr;
    }
    // Whether the row draws its name as selectable.
    bool drawnSelectable(const std::string& last) {
        KRMemberCell* cell = rowOf(last);
        EXPECT_TRUE(cell && cell->contactNameView()) << last;
        // Selectability is read from the name view's user interaction flag. A missing row or name
        // view records a failure and also returns false, so the caller does not crash.
        return cell && cell->contactNameView() && cell->contactNameView()->isUserInteractionEnabled();
    }
    KRRecordID recordOf(const std::string& last) const {
        // Uses find because operator[] would add an entry for an unknown name, and is not
        // available in a const method. Names never saved give -1.
        auto found = ids.find(last);
        return found == ids.end() ? -1 : found->second;
    }
    // Taps the row and lets the push finish; the car card shown then, or none.
    KRDashlineContactViewController* tapRow(const std::string& last) {
        KRMemberCell* cell = rowOf(last);
        EXPECT_TRUE(cell) << last;
        if (!cell) return nullptr;
        driver->tap(*cell);
        // The top controller is read only after settling, when the push is over. If the tap pushed
        // nothing, or something other than a car card, the cast gives null, so callers check the
        // result before using it.
        driver->settle();
        return dynamic_cast<KRDashlineContactViewController*>(browser->topViewController());
    }

    // The shown cells of a property's section of the card.
    static std::vector<KRPropertySimpleCell*> cardCells(KRDashlineContactViewController& card,
                                                        const std::string& property) {
        std::vector<KRPropertySimpleCell*> cells;
        const int64_t section = card.indexOfGroup(card.cardGroupForProperty(property));
        KRContactView* table = card.contactView();
        table->layoutIfNeeded();
        // A negative section, meaning the card has no such group, ends the loop before the table
        // is asked about it, and the result is empty.
        for (int64_t row = 0; section >= 0 && row < table->numberOfRowsInSection(section); ++row)
            if (auto* cell = dynamic_cast<KRPropertySimpleCell*>(table->cellForRowAtIndexPath({section, row})))
                cells.push_back(cell);
        return cells;
    }
    // The addresses the application was asked to open, in order.
    static std::vector<std::string> opened() {
        std::vector<std::string> urls;
        // The recorder is shared, so this returns every openURL event it still holds, not just
        // those since the last tap.
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events("openURL"))
            urls.push_back(*event.info.get("url").asString());
        return urls;
    }

    // Members are destroyed from last to first, so the browser also goes before the records and
    // the handle if releaseTestObjects has not run.
    base::RefPtr<KRKinroll> kinroll;
    std::vector<base::Ref<KRRecord>> people;
    std::map<std::string, KRRecordID> ids;
    base::RefPtr<KRDashlineContactsBrowserViewController> browser;
};
