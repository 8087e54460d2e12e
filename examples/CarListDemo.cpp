// The contact list of the car display and its reduced card. The car list
// opens the process's default database, which the host keeps inside the
// demonstration folder: the host fills it once with the demonstration's
// people. It prints the list's rows, marking those the car cannot use (no
// phone number, no address), then opens the first person who can be chosen
// and prints the rows of her card with their buttons.
#include "ExampleDemos.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertySimpleCell.h"
#include "KRDashlineContactViewController.h"
#include "KRDashlineContactsBrowserViewController.h"
#include "KRMemberCell.h"
#include "KRMemberNameView.h"
#include "KRTransportButton.h"
#include "Toolkit/Window.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// The demonstration's people into the default database, unless it has people already.
bool fillDefaultDatabase(KRKinrollRef from, KRKinrollRef into) {
    // One person is enough to leave the database alone, so running the demo again does not add
    // everybody twice.
    if (!KRKinrollCopyArrayOfAllPeople(into).empty()) return true;
    for (const base::Ref<KRRecord>& person : KRKinrollCopyArrayOfAllPeople(from)) {
        // Each person gets a new record with copied values, so the record of the source database
        // is never added to the other one. Only the properties named below are carried over.
        base::Ref<KRRecord> copy = KRPersonCreate();
        // An absent value is not set at all, so the copy lacks the same properties as the source.
        for (KRPropertyID property :
             {kKRPersonFirstNameProperty, kKRPersonLastNameProperty, kKRPersonOrganizationProperty})
            if (base::Value value = KRRecordCopyValue(person.ptr(), property); !value.isAbsent())
                KRRecordSetValue(copy.ptr(), property, value);
        // These properties hold lists. Each list is copied before it is set, so the two records do
        // not share one object.
        for (KRPropertyID property : {kKRPersonPhoneProperty, kKRPersonEmailProperty, kKRPersonAddressProperty})
            if (base::RefPtr<KRMultiValue> values = KRRecordCopyValue(person.ptr(), property).asObjectOf<KRMultiValue>())
                KRRecordSetValue(copy.ptr(), property,
                                 base::Value(base::RefPtr<base::Object>(KRMultiValueCreateCopy(values.get()).ptr())));
        if (!KRKinrollAddRecord(into, copy.ptr())) return false;
    }
    // One save for all the people. If an add fails above, the function returns before it.
    return KRKinrollSave(into);
}

void runFor(double seconds) {
    base::RunLoop& loop = base::RunLoop::main();
    loop.schedule(seconds, [&loop] { loop.stop(); });
    loop.run();
}

// Gives an empty string for a missing or hidden button, for type 0 and for a type outside the
// table, so the caller can test for empty and never reads past kNames.
std::string buttonText(KRTransportButton* button) {
    if (!button || button->isHidden() || button->transportType() == 0) return "";
    static const char* const kNames[] = {"", "call", "message", "video call", "mail", "map"};
    const int64_t type = button->transportType();
    return type > 0 && type < 6 ? kNames[type] : "";
}

}  // namespace

namespace demos {

// Fills the database, shows the list, then opens one card. The result is true only if at least one
// row of a card was printed, so a list without anybody to choose gives false.
bool showCarList(const std::string& databaseDirectory) {
    {
        base::RefPtr<KRKinroll> from = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
        // Null options open the default database, the one the car list reads, so it has to be
        // filled and saved before the browser is made. Both databases are released at the end of
        // this scope.
        base::RefPtr<KRKinroll> into = KRKinrollCreateWithOptions(nullptr);
        if (!from || !into || !fillDefaultDatabase(from.get(), into.get())) return false;
    }
    base::RunLoop& loop = base::RunLoop::main();
    base::Ref<tk::Window> window = tk::Window::create();
    base::Ref<KRDashlineContactsBrowserViewController> browser = KRDashlineContactsBrowserViewController::init();
    window->setRootViewController(browser.ptr());
    window->makeKeyAndVisible();
    // Lets the queued work finish and then lays out the window, so that the table has its sections
    // and rows before they are counted.
    loop.runUntilIdle();
    window->layoutIfNeeded();

    KRDashlineContactsListViewController* list = browser->listViewController();
    tk::TableView* table = list->tableView();
    std::printf("Car list:\n");
    std::optional<tk::IndexPath> first;
    for (int64_t section = 0; section < table->numberOfSections(); ++section) {
        for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
            // The cells are requested from the data source one by one, so rows outside the visible
            // part are printed as well.
            base::RefPtr<tk::TableViewCell> shown =
                list->dataSource()->tableView_cellForRowAtIndexPath(table, tk::IndexPath{section, row});
            auto* cell = dynamic_cast<KRMemberCell*>(shown.get());
            if (!cell || !cell->person()) continue;
            // A row counts as choosable when its name view accepts touches; a cell without a name
            // view does not.
            const bool choosable = cell->contactNameView() && cell->contactNameView()->isUserInteractionEnabled();
            if (choosable && !first) first = tk::IndexPath{section, row};
            std::printf("  %s%s\n", KRRecordCopyCompositeName(cell->person()->record()).value_or("").c_str(),
                        choosable ? "" : "  (nothing the car can use)");
        }
    }
    bool shown = false;
    if (first) {
        // Calls the selection handler directly in place of a tap. The card is on top only after
        // the loop has run, hence the wait before it is looked up.
        list->dataSource()->tableView_didSelectRowAtIndexPath(table, *first);
        runFor(1.0);  // the push
        if (auto* card = dynamic_cast<KRDashlineContactViewController*>(browser->topViewController())) {
            window->layoutIfNeeded();
            std::printf("Car card of %s:\n", KRRecordCopyCompositeName(card->contact()->record()).value_or("").c_str());
            KRContactView* rows = card->contactView();
            for (int64_t section = 0; section < rows->numberOfSections(); ++section)
                for (int64_t row = 0; row < rows->numberOfRowsInSection(section); ++row) {
                    auto* cell = dynamic_cast<KRPropertySimpleCell*>(rows->cellForRowAtIndexPath({section, row}));
                    // Rows that are not simple property cells, or have no item, are passed over
                    // and do not count as shown.
                    if (!cell || !cell->propertyItem()) continue;
                    const std::string button = buttonText(cell->transportIcon1());
                    // The text with the brackets is a temporary that lives until the end of the
                    // whole call, so its pointer is still valid when printf reads it.
                    std::printf("  %s: %s%s\n", cell->labelLabel()->text().c_str(), cell->valueLabel()->text().c_str(),
                                button.empty() ? "" : ("  [" + button + "]").c_str());
                    shown = true;
                }
        }
    }
    // Takes the browser out of the window and lets the remaining work run while both still exist.
    window->setRootViewController(nullptr);
    loop.runUntilIdle();
    return shown;
}

}  // namespace demos
