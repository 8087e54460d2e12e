// Editing a contact on the legacy card the way its user does, by taps and
// keys only: an older host shows a contact of its own on the public person
// controller, taps Edit, taps the empty number row and types a number, tabs
// to the next row, clears the second number, adds a line to the note and
// taps Done. The record saved is then read through a second database handle
// and printed, and removed again, so the database is left as it was.
#include "ExampleDemos.h"
#include "PersonCardHost.h"

#include "Base/Bundle.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRRecord.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewController.h"
#include "KRPersonViewController_Legacy.h"
#include "Toolkit/NavigationBar.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/TableView.h"
#include "Toolkit/TableViewCell.h"
#include "Toolkit/TextField.h"
#include "Toolkit/Window.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The user's finger and keyboard on the window.
struct User {
    tk::Window& window;

    // A tap at the centre of the view.
    bool tap(tk::View* view) {
        if (!view || view->window() != &window) return false;
        window.layoutIfNeeded();
        const tk::Rect bounds = view->bounds();
        window.sendTapAt(view->convertPoint_toView(tk::Point{tk::midX(bounds), tk::midY(bounds)}, nullptr));
        demos::turnRunLoop(0.05);
        return true;
    }
    tk::KeyInput* keys() { return dynamic_cast<tk::KeyInput*>(window.firstResponder()); }
    bool type(const std::string& text) {
        tk::KeyInput* input = keys();
        return input && input->insertText(text) > 0;
    }
    // Backspace until the field is empty.
    bool clear() {
        auto* field = dynamic_cast<tk::TextField*>(window.firstResponder());
        if (!field) return false;
        while (!field->text().empty()) field->deleteBackward();
        return true;
    }
    bool tab() {
        auto* field = dynamic_cast<tk::TextField*>(window.firstResponder());
        return field && field->tabKeyPressed(true);
    }
};

// The first view under `view`, depth first, that `test` takes.
tk::View* find(tk::View* view, const std::function<bool(tk::View&)>& test) {
    if (!view) return nullptr;
    if (test(*view)) return view;
    for (const base::Ref<tk::View>& sub : view->subviews())
        if (tk::View* found = find(sub.ptr(), test)) return found;
    return nullptr;
}

// A button of the navigation bar, as the bar shows it once laid out.
tk::View* buttonTitled(tk::NavigationController& navigation, const std::string& title) {
    tk::NavigationBar* bar = navigation.navigationBar();
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    return find(bar, [&](tk::View& view) {
        for (const std::string& text : view.displayedTexts())
            if (text == title && view.className() == "BarButtonItemView") return true;
        return false;
    });
}

// The cell of a row of the card's section of `property`, the table scrolled to it.
tk::TableViewCell* cellOfRow(KRPersonTableViewDataSource& source, KRPropertyID property, int64_t row) {
    tk::TableView* table = source.tableView();
    const KRPropertyGroupList* groups = source.propertyGroupsForEditing(source.isEditing());
    if (!table || !groups) return nullptr;
    const int64_t section = source.sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
        property, 0, *groups, source.isEditing());
    if (section == kKRPersonTableNotFound) return nullptr;
    if (row < 0) row += table->numberOfRowsInSection(section);
    const tk::IndexPath path{section, row};
    if (row < 0 || row >= table->numberOfRowsInSection(section)) return nullptr;
    table->scrollToRowAtIndexPath_atScrollPosition_animated(path, tk::TableViewScrollPositionMiddle, false);
    table->layoutIfNeeded();
    return table->cellForRowAtIndexPath(path);
}

tk::View* textFieldOf(tk::View* cell) {
    return find(cell, [](tk::View& view) { return dynamic_cast<tk::TextField*>(&view) != nullptr; });
}

base::Value phones(const std::vector<std::pair<std::string, std::string_view>>& entries) {
    base::Ref<KRMultiValue> values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    for (const auto& [number, label] : entries)
        KRMultiValueAddValueAndLabel(values.ptr(), base::Value(number), label, nullptr);
    return base::Value(base::RefPtr<base::Object>(values.ptr()));
}

void printRecord(KRRecordRef person) {
    std::printf("  Saved: %s (record %d)\n", KRRecordCopyCompositeName(person).value_or("(no name)").c_str(),
                int(KRRecordGetRecordID(person)));
    base::RefPtr<KRMultiValue> numbers = KRRecordCopyValue(person, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    for (KRIndex i = 0; numbers && i < KRMultiValueGetCount(numbers.get()); ++i)
        std::printf("    %-8s %-18s (identifier %d)\n",
                    KRKinrollCopyLocalizedLabel(KRMultiValueCopyLabelAtIndex(numbers.get(), i)).value_or("").c_str(),
                    KRMultiValueCopyValueAtIndex(numbers.get(), i).stringOr("").c_str(),
                    int(KRMultiValueGetIdentifierAtIndex(numbers.get(), i)));
    std::string note = KRRecordCopyValue(person, kKRPersonNoteProperty).stringOr("");
    for (size_t at = note.find('\n'); at != std::string::npos; at = note.find('\n', at)) note.replace(at, 1, " / ");
    std::printf("    note     %s\n", note.c_str());
}

}  // namespace

namespace demos {

bool editOnLegacyCard(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    // A contact of the demonstration's own.
    base::Ref<KRRecord> noor = KRPersonCreate();
    if (!KRRecordSetValue(noor.ptr(), kKRPersonFirstNameProperty, base::Value("Noor")) ||
        !KRRecordSetValue(noor.ptr(), kKRPersonLastNameProperty, base::Value("Haddad")) ||
        !KRRecordSetValue(noor.ptr(), kKRPersonPhoneProperty,
                          phones({{"(555) 010-0100", kKRHomeLabel}, {"(555) 010-0101", kKRWorkLabel}})) ||
        !KRRecordSetValue(noor.ptr(), kKRPersonNoteProperty, base::Value("Met at the book fair")) ||
        !KRKinrollAddRecord(db.get(), noor.ptr()) || !KRKinrollSave(db.get()))
        return false;
    const KRRecordID id = KRRecordGetRecordID(noor.ptr());

    // An older host: the public controller is the legacy card.
    const uint32_t linkedVersion = base::linkedSDKVersion();
    base::setLinkedSDKVersion(6);
    bool edited = false;
    {
        base::RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(db.get());
        auto* card = dynamic_cast<KRPersonViewController_Legacy*>(made.get());
        base::Ref<tk::Window> window = tk::Window::create();
        if (card) {
            card->setAllowsEditing(true);
            card->setDisplayedPerson(noor.ptr());
            auto navigation = tk::NavigationController::initWithRootViewController(card);
            window->setRootViewController(navigation.ptr());
            window->makeKeyAndVisible();
            turnRunLoop(0.1);
            KRPersonTableViewDataSource& source = *card->dataSource();
            std::printf("Edited on the legacy card of an older host:\n");
            User user{*window};
            const bool tappedEdit = user.tap(buttonTitled(*navigation, "Edit"));
            turnRunLoop(0.4);  // into editing
            std::printf("  Edit: %s\n", tappedEdit && card->isEditing() ? "editing" : "not editing");
            // The empty row below the numbers, then the next row with Tab.
            const bool typed = user.tap(textFieldOf(cellOfRow(source, kKRPersonPhoneProperty, -1))) &&
                               user.type("5550100142") && user.tab();
            std::printf("  Typed a number into the empty row: %s; rows of numbers now %lld\n", typed ? "yes" : "no",
                        (long long)source.tableView()->numberOfRowsInSection(
                            source.sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
                                kKRPersonPhoneProperty, 0, *source.propertyGroupsForEditing(true), true)));
            // The second number emptied; its row goes when the note is tapped.
            const bool cleared = user.tap(textFieldOf(cellOfRow(source, kKRPersonPhoneProperty, 1))) && user.clear();
            const bool noted =
                user.tap(cellOfRow(source, kKRPersonNoteProperty, 0)) && user.type("\nCalls back after six");
            std::printf("  Cleared the second number: %s; added to the note: %s\n", cleared ? "yes" : "no",
                        noted ? "yes" : "no");
            const bool tappedDone = user.tap(buttonTitled(*navigation, "Done"));
            turnRunLoop(0.4);  // out of editing
            edited = typed && cleared && noted && tappedDone && !card->isEditing();
            std::printf("  Done: %s\n", edited ? "saved" : "not saved");
            window->setRootViewController(nullptr);
            turnRunLoop(0);
        }
    }
    base::setLinkedSDKVersion(linkedVersion);

    // What another handle reads.
    bool shown = false;
    if (base::RefPtr<KRKinroll> second = KRKinrollCreateWithDatabaseDirectory(databaseDirectory)) {
        if (KRRecordRef saved = KRKinrollGetPersonWithRecordID(second.get(), id)) {
            printRecord(saved);
            shown = true;
        }
    }
    // Left as it was for the demonstrations that follow.
    const bool removed = KRKinrollRemoveRecord(db.get(), noor.ptr()) && KRKinrollSave(db.get());
    return edited && shown && removed;
}

}  // namespace demos
