// The postal-address editor, driven by a script: a new address for the first
// person of the database, its country picked twice in the country picker,
// rows typed in each time; then the address saved and read back.
#include "ExampleDemos.h"
#include "ScreenPicture.h"

#include "ContactsDatabase/KRKinroll.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KRCountryPickerController.h"
#include "KPUIContact/KRPostalAddressEditorView.h"
#include "KPUIContact/KRPresenterDelegate.h"
#include "Toolkit/TextField.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Shows nothing: it only loads what it is asked to present and notes it.
class ScriptPresenter final : public base::Object, public KRPresenterDelegate {
public:
    // Asking for the view makes the controller load it, so the picker can be used although it is
    // never put into a window.
    void sender_presentViewController(base::Object*, tk::ViewController* controller) override {
        controller->view();
        std::printf("  (the country picker opens)\n");
    }
    void sender_presentActionSheet(base::Object*, tk::ActionSheet*) override {}
    void sender_dismissViewController(base::Object*, tk::ViewController*) override {
        std::printf("  (the country picker closes)\n");
    }
    // The editor is told that nothing is being presented, also while the country picker counts as
    // open.
    bool isPresentingModalViewController() override { return false; }
};

// Touches the country row and taps the country in the picker.
bool pickCountry(KRPostalAddressEditorView& editor, const std::string& code) {
    // Builds every cell by calling the editor directly, since no window is there to ask for them.
    // The text fields are looked up only after that.
    editor.tableView()->reloadData();
    for (int64_t row = 0; row < editor.tableView()->numberOfRowsInSection(0); ++row)
        editor.tableView_cellForRowAtIndexPath(editor.tableView(), tk::IndexPath{0, row});
    auto country = editor.textFields().find("Country");
    if (country == editor.textFields().end()) return false;
    // Stands for the touch on the country row. The editor answers by opening its picker, which is
    // expected in countryPicker() right afterwards.
    editor.textFieldShouldBeginEditing(country->second.ptr());
    // The reference keeps the picker alive through the tap below, even if the editor drops its own
    // when a country is chosen.
    base::RefPtr<KRCountryPickerController> picker = editor.countryPicker();
    if (!picker) return false;
    // Searches all sections for an exact match of the code, so the case matters: "de" and not
    // "DE". It returns right after the tap and does not touch the sections again.
    for (size_t s = 0; s < picker->sections().size(); ++s)
        for (size_t r = 0; r < picker->sections()[s].size(); ++r)
            if (picker->sections()[s][r]->countryCode() == code) {
                std::printf("  tap \"%s\"\n", picker->sections()[s][r]->countryName().c_str());
                picker->tableView_didSelectRowAtIndexPath(picker->tableViewController()->tableView(),
                                                          tk::IndexPath{int64_t(s), int64_t(r)});
                return true;
            }
    return false;
}

// Shows each row (building its cells), types into the fields the script
// names and prints the rows.
void typeRows(KRPostalAddressEditorView& editor, const std::vector<std::pair<std::string, std::string>>& typing) {
    // The cells are built anew because a different country can bring other rows and fields than
    // those seen before.
    tk::TableView* table = editor.tableView();
    for (int64_t row = 0; row < table->numberOfRowsInSection(0); ++row)
        editor.tableView_cellForRowAtIndexPath(table, tk::IndexPath{0, row});
    for (const auto& [key, text] : typing) {
        auto field = editor.textFields().find(key);
        // A key the current layout has no field for is skipped, so the script may name more fields
        // than a country uses.
        if (field == editor.textFields().end()) continue;
        // Typed over what the row holds.
        field->second->setText("");
        field->second->insertText(text);
    }
    // Prints the rows in the order of the layout, one line per row. Keys sharing a row are joined,
    // as in "ZIP [hint]: 10115 | City [hint]: Berlin"; a key without a field prints with an empty
    // hint and text.
    for (const std::vector<std::string>& keys : editor.cellsLayout()) {
        std::string line;
        for (const std::string& key : keys) {
            auto field = editor.textFields().find(key);
            const std::string text = field == editor.textFields().end() ? "" : field->second->text();
            const std::string hint = field == editor.textFields().end() ? "" : field->second->placeholder();
            line += (line.empty() ? "" : " | ") + key + " [" + hint + "]: " + text;
        }
        std::printf("    %s\n", line.c_str());
    }
}

}  // namespace

namespace demos {

// Fills in the address twice, for two countries, and saves only what the editor holds at the end.
// Returns false as soon as a step fails, also when the database has no people.
bool showAddressEditor(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    auto people = KRKinrollCopyArrayOfAllPeople(db.get());
    if (people.empty()) return false;
    base::Ref<KPMutableContact> person = KPMutableContact::initWithRecord(people.front().ptr());

    std::printf("Address editor\n");
    base::Ref<ScriptPresenter> presenter = base::adoptRef(new ScriptPresenter);
    base::Ref<KRPostalAddressEditorView> editor = KRPostalAddressEditorView::initWithFrame(tk::Rect{{0, 0}, {320, 400}});
    editor->setDelegate(presenter.ptr());

    std::printf("  pick Germany\n");
    // The country comes before the typing, because it decides which rows there are to type into.
    if (!pickCountry(*editor, "de")) return false;
    typeRows(*editor, {{"Street1", "Hauptstrasse 5"}, {"ZIP", "10115"}, {"City", "Berlin"}});
    std::printf("  pick Japan\n");
    if (!pickCountry(*editor, "jp")) return false;
    // Street1 is not typed again, so the printed rows show what the editor does with the first
    // country's street after the change.
    typeRows(*editor, {{"Street2", "Room 301"}, {"State", "Tokyo"}, {"City", "Chiyoda"}, {"ZIP", "100-0001"}});
    writeViewPicture(*editor, "address-editor");

    // A person without addresses starts from an empty list. The new address is appended, so those
    // already there are kept and the new one is the last.
    KPLabeledValues addresses = person->postalAddresses().value_or(KPLabeledValues());
    // The list gets a copy of the address, so it does not share the object the editor works on.
    addresses.push_back(KPLabeledValue::labeledValueWithLabel_value(
        std::string(KPLabelWork), base::Value(base::RefPtr<base::Object>(editor->address()->copy()))));
    person->setPostalAddresses(addresses);
    if (!person->saveContactInKinroll(db.get())) return false;

    // Reads the address back through a second database object, so that what is printed comes from
    // the store and not from the contact edited above.
    base::RefPtr<KRKinroll> fresh = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!fresh) return false;
    base::RefPtr<KPContact> stored =
        KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.get(), person->recordID()), false);
    if (!stored || !stored->postalAddresses()) return false;
    // Takes the last address, which relies on the order of the list surviving the save. A value of
    // another type gives null and ends the demo.
    base::RefPtr<KPPostalAddress> saved = stored->postalAddresses()->back()->value().asObjectOf<KPPostalAddress>();
    if (!saved) return false;
    std::printf("  stored (country code %s):\n", saved->ISOCountryCode().value_or("-").c_str());
    std::string formatted = saved->formattedAddress();
    // Splits the text at its line breaks. For "a\nb" start is 0, then 2, then 4, which is past the
    // size of 3 and ends the loop. Because of the <=, an empty text still prints one empty line.
    for (size_t start = 0; start <= formatted.size();) {
        size_t end = formatted.find('\n', start);
        if (end == std::string::npos) end = formatted.size();
        std::printf("    %s\n", formatted.substr(start, end - start).c_str());
        start = end + 1;
    }
    return true;
}

}  // namespace demos
