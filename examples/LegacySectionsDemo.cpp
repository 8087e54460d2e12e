// The legacy card's sections of a linked contact: every property of the
// default list read from all of its linked people at once, with each item's
// label, text and the people behind it, and the rows of display and editing
// mode, and the name fields of the header; then the card's table in both
// modes: its sections, their rows and heights, and the action buttons, with a
// picture of the card header (legacy-card-header.png). Links
// the first two people of the database when nobody is linked. Last, an older
// host shows the contact on the public person controller (the legacy card)
// and taps each value of its first screen: what each tap opens is printed.
#include "ExampleDemos.h"
#include "ScreenPicture.h"

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRProperties.h"
#include "KRNamePropertyGroup.h"
#include "KRPersonAdditions.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPropertyGroup.h"
#include "KRStyleProvider.h"
#include "KRPersonViewController.h"
#include "KRPersonViewController_Legacy.h"
#include "KRUIPerson.h"
#include "PersonCardHost.h"

#include "Base/Bundle.h"
#include "Base/TestRecording.h"
#include "Toolkit/Application.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/TableView.h"
#include "Toolkit/Window.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Prefers a person who already has links; only when there is none does it link the first two
// records and save. Null means fewer than two records, or a link or save that failed. A link made
// here stays in the database after the demonstration.
base::RefPtr<KRUIPerson> linkedContact(KRKinrollRef db) {
    std::vector<base::Ref<KRRecord>> records = KRKinrollCopyArrayOfAllPeople(db);
    for (const auto& record : records)
        if (auto person = KRUIPerson::initWithKRPerson(record.ptr()); person && person->hasLinkedPeople()) return person;
    if (records.size() < 2) return nullptr;
    auto first = KRUIPerson::initWithKRPerson(records[0].ptr());
    auto second = KRUIPerson::initWithKRPerson(records[1].ptr());
    if (!first->linkToPerson(*second) || !KRKinrollSave(db)) return nullptr;
    std::printf("  (linked %s and %s)\n", first->name().value_or("?").c_str(), second->name().value_or("?").c_str());
    // The person is made again from the record id, after the link is saved, rather than handing
    // back the object that was made before it.
    return KRUIPerson::initWithKRRecordID_fromKinroll(first->recordID(), db);
}

// Prints which item each row stands for in one mode. The row count and the mapping both depend on
// the mode, so the same flag goes to both calls.
void printRows(const KRPropertyGroup& group, bool editing) {
    std::printf("    %s:", editing ? "editing rows" : "rows");
    for (int64_t row = 0; row < group.rowCountWhenEditing(editing); ++row) {
        // Both are preset, so a row for which the group sets nothing prints as not found and
        // read-only instead of an undefined value.
        int64_t index = kKRPropertyGroupNotFound;
        bool writable = false;
        group.getIndex_andEditableFlag_forRow_whenEditing(&index, &writable, row, editing);
        std::printf(" %lld=item %lld%s", (long long)row, (long long)index, writable ? "" : " (read-only)");
    }
    std::printf("\n");
}

// Works on its own copy, so the caller's text keeps its line breaks. "12 Elm St\nUnit 4" comes
// back as "12 Elm St Unit 4", the same length.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// Each section of the card's table in a mode: what it shows, then each row
// with its height and what it is.
void printTable(KRPersonTableViewDataSource& card, tk::TableView& table, bool editing) {
    // The mode has to be set first. The row count, the row height and the item lookup below take
    // no editing argument and go by the card's own state, while the other calls are given the
    // flag; the two must agree. The card stays in this mode after the return.
    card.setEditing(editing);
    int64_t first, last, addField, linking, primary, top, bottom, cardActions, cardCount, total;
    card.indexOfFirstPropertyGroupSection_lastPropertyGroupSection_addFieldSection_linkingUISection_primaryPropertyActionsSection_topGroupingActionSection_bottomGroupingActionSection_cardActionsSection_cardActionsSectionCount_totalSectionCount_whenEditing(
        &first, &last, &addField, &linking, &primary, &top, &bottom, &cardActions, &cardCount, &total, editing);
    std::printf("  The table %s: %lld sections\n", editing ? "while editing" : "in display", (long long)total);
    for (int64_t section = 0; section < total; ++section) {
        base::RefPtr<KRPropertyGroup> group;
        std::optional<KRPersonTableViewDataSource::ActionList> actions;
        card.propertyGroup_orActions_forSection_whenEditing(&group, &actions, section, editing);
        // The special sections are tested before the group, and the first match names the section.
        // Card actions are a range: with cardActions 5 and cardCount 2, sections 5 and 6 match and
        // 7 does not. A section that matches nothing and has no group falls through to "property
        // actions".
        std::string what = section == top                                                ? "top actions"
                           : section == primary                                          ? "primary property's actions"
                           : section == bottom                                           ? "action buttons"
                           : section == linking                                          ? "linked cards"
                           : section == addField                                         ? "add field"
                           : section >= cardActions && section < cardActions + cardCount ? "card actions"
                           : group ? KRPersonCopyLocalizedPropertyName(group->property()).value_or("?")
                                   : "property actions";
        std::printf("    section %lld  %s\n", (long long)section, what.c_str());
        for (int64_t row = 0; row < card.tableView_numberOfRowsInSection(&table, section); ++row) {
            const tk::IndexPath path{section, row};
            const float height = card.tableView_heightForRowAtIndexPath(&table, path);
            base::RefPtr<KRPropertyGroup> rowGroup;
            std::optional<KRPersonTableViewDataSource::ActionList> rowActions;
            // Fills in either a group or a list of actions for the row. The returned index is used
            // below only for the actions; the item of a group row is looked up separately, because
            // it can also be a marker.
            const int64_t index = card.rowIndexInPropertyGroup_orActions_forRow_inSection_whenEditing(
                &rowGroup, &rowActions, row, section, editing);
            std::string shown;
            if (rowGroup) {
                int64_t item = kKRPropertyGroupNotFound;
                card._getPropertyGroup_index_editableFlag_atIndexPath(nullptr, &item, nullptr, path);
                // The two markers are tested before the index is used, so neither one reaches
                // stringValueAtIndex.
                shown = item == kKRPropertyGroupNewItemIndex ? "(add new)"
                        : item == kKRPropertyGroupNotFound   ? "(empty)"
                                                             : oneLine(rowGroup->stringValueAtIndex(item).value_or(""));
            } else if (rowActions) {
                // The index counts within this list of actions, not within the section's rows.
                shown = (*rowActions)[size_t(index)]->title();
            }
            std::printf("      row %lld  %5.1f  %s\n", (long long)row, double(height), shown.c_str());
        }
    }
    // The buttons are listed for display mode only, which is why the lookup below can pass a plain
    // false.
    if (editing) return;
    std::optional<KRPersonTableViewDataSource::ActionList> buttons;
    // Without a bottom section there is nothing to look up; buttons then stays empty and the line
    // ends in "none shown".
    if (bottom != kKRPersonTableNotFound)
        card.propertyGroup_orActions_forSection_whenEditing(nullptr, &buttons, bottom, false);
    std::printf("  Action buttons:");
    if (!buttons || buttons->empty()) std::printf(" none shown");
    else
        for (const auto& action : *buttons) std::printf(" [%s]", action->title().c_str());
    std::printf("\n");
}

// The host's answer to a tapped value: always its default action.
class TapsRunTheirAction : public base::Object,
                           public KRPersonViewControllerDelegate,
                           public KRPersonViewControllerDelegate::
                               Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier {
public:
    // A host takes up an optional delegate method by inheriting its Opt_ class beside the delegate
    // class. The answer disregards the person, property and identifier, so each tapped value is
    // treated alike.
    bool personViewController_shouldPerformDefaultActionForPerson_property_identifier(KRPersonViewController*,
                                                                                      KRRecordRef, KRPropertyID,
                                                                                      KRMultiValueIdentifier) override {
        return true;
    }
};

// An older host (built for version code 6) shows the contact on the public
// person controller, which is then the legacy card, and taps each value of
// its first screen: what each tap opens is printed.
void showLegacyCardTaps(KRKinrollRef db, KRUIPerson& contact) {
    // Has to come before the controller is made, since the linked version decides which class
    // initWithKinroll returns.
    base::setLinkedSDKVersion(6);
    // Names the URL schemes that count as openable: calls, text messages, mail and web pages. This
    // is state of the shared application, set before the first tap.
    tk::Application::shared().setOpenableURLSchemes({"tel", "sms", "mailto", "http", "https"});
    base::RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(db);
    // A dynamic_cast of null gives null, so a controller that was not made and one of another
    // class both end in the message below. The card is a bare pointer into the object that `made`
    // keeps alive.
    auto* card = dynamic_cast<KRPersonViewController_Legacy*>(made.get());
    if (!card) {
        std::printf("  (the older host got no legacy card)\n");
        return;
    }
    // This local holds the delegate until the function returns, so it outlasts every tap.
    auto host = base::makeRef<TapsRunTheirAction>();
    card->setPersonViewDelegate(host.ptr());
    card->setDisplayedPerson(contact.record());
    auto window = tk::Window::create();
    auto navigation = tk::NavigationController::initWithRootViewController(card);
    window->setRootViewController(navigation.ptr());
    window->makeKeyAndVisible();
    demos::turnRunLoop(0.1);
    // The loop turn and this layout come before visibleCells is read, so that the rows of the
    // first screen are in place.
    window->layoutIfNeeded();
    KRPersonTableViewDataSource* source = card->dataSource();
    tk::TableView* table = source->tableView();
    std::printf("  On the legacy card of an older host, taps open:\n");
    // The headless toolkit keeps what it opened only while its recorder is on.
    base::TestRecording::set(true);
    // The list of cells is taken once, before the first tap, and only covers rows on screen.
    // Without a table it is empty and only the heading is printed.
    for (tk::TableViewCell* cell : table ? table->visibleCells() : std::vector<tk::TableViewCell*>{}) {
        std::optional<tk::IndexPath> path = table->indexPathForCell(cell);
        // A cell that no longer stands for a row has no path and is passed over.
        if (!path) continue;
        base::RefPtr<KRPropertyGroup> group;
        int64_t index = kKRPropertyGroupNotFound;
        source->_getPropertyGroup_index_editableFlag_atIndexPath(&group, &index, nullptr, *path);
        // Only rows that show an item of a property are tapped. Rows without a group, and indexes
        // that are negative or not found, are left out here, before the index is used to read the
        // text.
        if (!group || index < 0 || index == kKRPropertyGroupNotFound) continue;
        // Cleared before each tap, so the events read below belong to this row alone. The order is
        // clear, tap, let the loop run, then read; reading sooner would miss an action that waits
        // for the deselection.
        tk::Recorder::shared().clear();
        // Calls the selection method on the data source directly, without sending a touch through
        // the window.
        source->tableView_didSelectRowAtIndexPath(table, *path);
        demos::turnRunLoop(0.5);  // the row's deselection, then the action
        std::string opened;
        // One tap may record more than one opening. Two events with the urls "tel:1" and "sms:1"
        // print as "tel:1, sms:1"; no event at all prints "(nothing opened)".
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events("openURL"))
            opened += (opened.empty() ? "" : ", ") + event.info.get("url").stringOr("");
        std::printf("    %-14s %-32s -> %s\n", KRPersonCopyLocalizedPropertyName(group->property()).value_or("?").c_str(),
                    oneLine(group->stringValueAtIndex(index).value_or("")).c_str(),
                    opened.empty() ? "(nothing opened)" : opened.c_str());
    }
    tk::Recorder::shared().clear();
    // nullopt withdraws the explicit setting made above instead of forcing recording off.
    base::TestRecording::set(std::nullopt);
    // The card leaves the window while the card, its navigation controller and the host are still
    // held by this function, and the loop turns once more before they are released.
    window->setRootViewController(nullptr);
    demos::turnRunLoop(0);
}

}  // namespace

namespace demos {

// Returns false only when the database cannot be opened or no linked contact can be had. What goes
// wrong later, such as getting no legacy card, is printed and does not change the result.
bool showLegacySections(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    base::RefPtr<KRUIPerson> contact = linkedContact(db.get());
    if (!contact) return false;
    std::printf("  %s, %zu linked people\n", contact->name().value_or("(no name)").c_str(), contact->linkedPeopleCount());

    auto name = KRNamePropertyGroup::init();
    // The group reads its values from these people, so they are set before anything is asked of
    // it.
    name->setPeople(contact->linkedPeople());
    std::printf("  Name: %s\n", name->copyCompositeName().value_or("(none)").c_str());
    for (int64_t row = 0; row < name->namePropertiesCount(); ++row) {
        // Where the people disagree there is no single value to show, so only the placeholder is
        // printed. Other rows print the placeholder as a caption and then the value, or nothing
        // after it when the value is missing.
        if (name->showsMultipleValuePlaceholderAtRow(row))
            std::printf("    row %lld  differs: %s\n", (long long)row, name->placeholderTextForRow(row).c_str());
        else
            std::printf("    row %lld  %-14s %s\n", (long long)row, name->placeholderTextForRow(row).c_str(),
                        name->valueForRow_whenEditing(row, true).value_or("").c_str());
    }

    for (KRPropertyID property : KRPersonAdditions::copyDefaultDisplayedProperties()) {
        auto group = KRPropertyGroup::initWithProperty_context(property, 0);
        // All linked people go into one group, so a single item can stand for entries on several
        // records.
        group->setPeople(contact->linkedPeople());
        std::printf("  %s\n", KRPersonCopyLocalizedPropertyName(property).value_or("?").c_str());
        for (int64_t i = 0; i < group->itemCount(); ++i) {
            // May be null, which is counted as zero below. With two records behind an item and one
            // writable person, the line ends in "(2 people, 1 writable)".
            auto writable = group->writablePeopleAtIndex(i);
            size_t carriers = group->allRecordInfosAtIndex(i).size();
            std::string text = group->stringValueAtIndex(i).value_or("");
            for (char& c : text)
                if (c == '\n') c = ' ';
            std::printf("    item %lld  %-10s %s  (%zu people, %zu writable)\n", (long long)i,
                        group->localizedPropertyLabelAtIndex(i).value_or("").c_str(), text.c_str(), carriers,
                        writable ? writable->size() : 0);
        }
        // The rows are printed even for an empty group, since editing can show a row that stands
        // for no item yet, such as the empty number row in the legacy edit demo.
        if (group->itemCount() == 0) std::printf("    (nothing)\n");
        printRows(*group, false);
        printRows(*group, true);
    }

    auto card = KRPersonTableViewDataSource::init();
    card->setKinroll(db.get());
    card->setStyleProvider(KRStyleProvider::defaultStyleProvider());
    card->setPeople(contact->linkedPeople());
    card->setAllowsEditing(true);
    card->setAllowsActions(true);
    // No table is attached yet, so no refresh is asked for. The property group stores are reset
    // afterwards, once the people, the permissions and the properties are all set.
    card->setDisplayedProperties_andRefreshUI(KRPersonAdditions::copyDefaultDisplayedProperties(), false);
    card->resetPropertyGroupStores();
    // This table has a frame but is in no window; printTable asks the data source for rows and
    // heights itself and only passes the table along.
    auto table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 548), tk::TableViewStyleGrouped);
    card->setTableView(table);
    // Display mode is printed first and leaves the card in that mode, so the header picture below
    // is taken before editing is turned on.
    printTable(*card, *table, false);
    // The card header as it shows above the table: the framed photo and the name block.
    card->prepareView();
    // A card without a header only skips the picture; the demonstration goes on.
    if (KRPersonTableHeaderView* header = card->tableHeaderView()) writeViewPicture(*header, "legacy-card-header");
    printTable(*card, *table, true);
    // Detaches the table once both modes are printed. The taps that follow use a new card with a
    // data source and table of its own.
    card->setTableView(nullptr);
    showLegacyCardTaps(db.get(), *contact);
    return true;
}

}  // namespace demos
