/*
 * Implements the data source's delegate interface as a test double: the callbacks pass their own
 * method name to record, which appends it to calls, and each yes-or-no question goes through
 * answer, which records it too and then looks the name up in answers. A test fills answers,
 * headerPadding, hiddenActionTitles and showsSheets first, drives the data source, then reads
 * calls together with told, selections, sheets and the fields for the last picker or pushed row.
 * Nothing here clears those lists, so a count covers the object's whole life. Keys in answers must
 * match the method names letter for letter.
 */
#pragma once
// A delegate of the legacy card's data source that answers what the test sets
// and records, in order, the name of every operation it receives; the value
// actions, shares and video calls also with what they name, and the sheets it
// is handed, shown at once in a view of its own when the test asks for it (so
// that the test can tap them).

#include "KRPersonTableViewDataSource.h"
#include "KRPickerViewController.h"

#include "Toolkit/ActionSheet.h"
#include "Toolkit/View.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace data_source_fixtures {

// One value action, share or video call, with what it names.
struct Told {
    // The arguments after what are optional, so a share names nothing: Told{"share"} leaves the
    // four numbers at -1 and both references null. explicit keeps a bare string from turning into
    // a record by accident.
    explicit Told(std::string what, int64_t index = -1, base::RefPtr<KRPropertyGroup> group = nullptr, int entryType = -1,
                  base::RefPtr<KRUIPerson> person = nullptr, KRPropertyID property = -1,
                  KRMultiValueIdentifier identifier = -1)
        : what(std::move(what)), index(index), group(std::move(group)), entryType(entryType), person(std::move(person)),
          property(property), identifier(identifier) {}
    // Short tags written by the delegate below (call, text, favorite, share or conference), not
    // the method names that go into calls.
    std::string what;
    int64_t index;
    // Held by reference count, so a test may look at the group after the callback has returned.
    base::RefPtr<KRPropertyGroup> group;
    int entryType;
    // Person, property and identifier are filled by the conference record alone.
    base::RefPtr<KRUIPerson> person;
    KRPropertyID property;
    KRMultiValueIdentifier identifier;
};

class RecordingDataSourceDelegate final : public base::Object, public KRPersonTableViewDataSourceDelegate {
public:
    // The constructor is private, so this is the way to get one; adoptRef takes over the reference
    // that new created instead of adding a second, which would keep the object alive for good.
    static base::Ref<RecordingDataSourceDelegate> make() { return base::adoptRef(new RecordingDataSourceDelegate); }

    // Every question is answered NO unless the test set an answer for it.
    std::map<std::string, bool> answers;
    // The answer for personTableViewDataSourceHeaderPadding, kept apart because answers holds only
    // yes or no.
    float headerPadding = 0;
    std::vector<std::string> calls;
    // Actions with these titles are hidden even when actions show.
    std::vector<std::string> hiddenActionTitles;
    // An entry here has a matching name in calls, recorded just before it, but other calls add
    // none, so positions in the two lists do not line up.
    std::vector<Told> told;
    // The sheets handed over, the views they were to come from, and those that went away.
    bool showsSheets = false;
    std::vector<base::Ref<tk::ActionSheet>> sheets;
    // Entry i here and entry i of sheets come from the same callback.
    std::vector<base::RefPtr<tk::View>> sheetSources;
    // A dismissed sheet stays in sheets as well, so sheets.back() is the last one handed over, not
    // necessarily one still showing.
    std::vector<base::Ref<tk::ActionSheet>> dismissed;

    // The titles of the last sheet's buttons.
    std::vector<std::string> lastSheetButtons() const {
        std::vector<std::string> titles;
        // With no sheet yet the result is an empty list, since back() on an empty vector is
        // undefined.
        if (sheets.empty()) return titles;
        for (int64_t i = 0; i < sheets.back()->numberOfButtons(); ++i)
            titles.push_back(sheets.back()->buttonTitleAtIndex(i));
        return titles;
    }

    // Compares whole names, so a prefix counts nothing. std::count yields a signed type, and the
    // cast spares the tests a comparison of signed with unsigned.
    size_t count(const std::string& operation) const { return size_t(std::count(calls.begin(), calls.end(), operation)); }

    // What the taps handed over.
    struct Selection {
        int64_t index;
        // Raw pointers, unlike in Told: nothing here keeps the group or the cell alive, so read
        // through them only while something else still owns them.
        KRPropertyGroup* group;
        tk::TableViewCell* cell;
        bool editing;
    };
    std::vector<Selection> selections;
    // Like pickerView and pushedRow, this keeps just the latest value; an earlier picker is
    // overwritten.
    base::RefPtr<KRPickerViewController> picker;
    // Not owned, in contrast to picker, so it is good for as long as the view lives elsewhere.
    tk::View* pickerView = nullptr;
    int64_t pushedRow = -1;

    void personTableViewDataSource_selectedImageForEditing(KRPersonTableViewDataSource*, bool) override {
        record("personTableViewDataSource_selectedImageForEditing");
    }
    bool personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing(
        KRPersonTableViewDataSource*, int64_t index, KRPropertyGroup* group, tk::TableViewCell* cell,
        bool editing) override {
        // Stored before the answer is looked up, so the tap is kept whichever way the test has it
        // answered.
        selections.push_back({index, group, cell, editing});
        return answer("personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing");
    }
    void personTableViewDataSource_selectedCallActionForPropertyAtIndex_inPropertyGroup(KRPersonTableViewDataSource*,
                                                                                        int64_t index,
                                                                                        KRPropertyGroup* group) override {
        record("personTableViewDataSource_selectedCallActionForPropertyAtIndex_inPropertyGroup");
        told.push_back(Told{"call", index, group});
    }
    void personTableViewDataSource_selectedSMSActionForPropertyAtIndex_inPropertyGroup(KRPersonTableViewDataSource*,
                                                                                       int64_t index,
                                                                                       KRPropertyGroup* group) override {
        record("personTableViewDataSource_selectedSMSActionForPropertyAtIndex_inPropertyGroup");
        told.push_back(Told{"text", index, group});
    }
    void personTableViewDataSource_selectedAddToFavoritesActionForPropertyAtIndex_inPropertyGroup_entryType(
        KRPersonTableViewDataSource*, int64_t index, KRPropertyGroup* group, int entryType) override {
        record("personTableViewDataSource_selectedAddToFavoritesActionForPropertyAtIndex_inPropertyGroup_entryType");
        told.push_back(Told{"favorite", index, group, entryType});
    }
    void personTableViewDataSourceSelectedDeletePerson(KRPersonTableViewDataSource*) override {
        record("personTableViewDataSourceSelectedDeletePerson");
    }
    void personTableViewDataSourceSelectedAddToContacts(KRPersonTableViewDataSource*) override {
        record("personTableViewDataSourceSelectedAddToContacts");
    }
    void personTableViewDataSource_addNonScrollableHeaderView_animated(KRPersonTableViewDataSource*, tk::View*,
                                                                       bool) override {
        record("personTableViewDataSource_addNonScrollableHeaderView_animated");
    }
    void personTableViewDataSource_removeNonScrollableHeaderViewAnimated(KRPersonTableViewDataSource*, bool) override {
        record("personTableViewDataSource_removeNonScrollableHeaderViewAnimated");
    }
    void personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(KRPersonTableViewDataSource*,
                                                                                     KRPickerViewController* shown,
                                                                                     tk::View* view,
                                                                                     tk::IndexPath) override {
        // Kept in a RefPtr so the test can go on working with the picker after this returns.
        picker = shown;
        pickerView = view;
        record("personTableViewDataSource_presentPickerViewController_fromView_forIndexPath");
    }
    bool personTableViewDataSourceShouldPresentDatePickerViaDelegate(KRPersonTableViewDataSource*) override {
        return answer("personTableViewDataSourceShouldPresentDatePickerViaDelegate");
    }
    void personTableViewDataSourceWillPresentDatePickerViewController(KRPersonTableViewDataSource*) override {
        record("personTableViewDataSourceWillPresentDatePickerViewController");
    }
    bool isPresentingDatePickerViewControllerForPersonTableViewDataSource(KRPersonTableViewDataSource*) override {
        return answer("isPresentingDatePickerViewControllerForPersonTableViewDataSource");
    }
    void personTableViewDataSource_presentDatePickerViewController_fromView_passthroughViews_forIndexPath(
        KRPersonTableViewDataSource*, KRDatePickerViewController*, tk::View*, const std::vector<base::Ref<tk::View>>&,
        tk::IndexPath) override {
        record("personTableViewDataSource_presentDatePickerViewController_fromView_passthroughViews_forIndexPath");
    }
    void personTableViewDataSource_dismissDatePickerViewController(KRPersonTableViewDataSource*,
                                                                   KRDatePickerViewController*) override {
        record("personTableViewDataSource_dismissDatePickerViewController");
    }
    void personTableViewDataSource_didBeginEditingProperty(KRPersonTableViewDataSource*, KRPropertyID) override {
        record("personTableViewDataSource_didBeginEditingProperty");
    }
    void personTableViewDataSource_didUpdateValueForProperty(KRPersonTableViewDataSource*, KRPropertyID) override {
        record("personTableViewDataSource_didUpdateValueForProperty");
    }
    void personTableViewDataSource_didFinishEditingProperty(KRPersonTableViewDataSource*, KRPropertyID) override {
        record("personTableViewDataSource_didFinishEditingProperty");
    }
    void personTableViewDataSourceDidSwipeToDelete(KRPersonTableViewDataSource*) override {
        record("personTableViewDataSourceDidSwipeToDelete");
    }
    void personTableViewDataSource_presentActionSheet_fromView(KRPersonTableViewDataSource*, tk::ActionSheet* sheet,
                                                               tk::View* view) override {
        record("personTableViewDataSource_presentActionSheet_fromView");
        // The list takes a reference to the object, so the sheet must not be null here; view may
        // be, as a RefPtr can be empty.
        sheets.push_back(*sheet);
        sheetSources.push_back(view);
        // Comes after both lists are filled, so anything the sheet sets off while appearing
        // already finds it in sheets. With showsSheets false the sheet is merely kept, and its
        // buttons can still be read through lastSheetButtons.
        if (showsSheets) sheet->showInView(m_sheetView.ptr());
    }
    void personTableViewDataSource_didDismissActionSheet(KRPersonTableViewDataSource*, tk::ActionSheet* sheet) override {
        record("personTableViewDataSource_didDismissActionSheet");
        dismissed.push_back(*sheet);
    }
    bool personTableViewDataSourceIsLocation(KRPersonTableViewDataSource*) override {
        return answer("personTableViewDataSourceIsLocation");
    }
    void personTableViewDataSource_shareContact(KRPersonTableViewDataSource*, base::Object*) override {
        record("personTableViewDataSource_shareContact");
        told.push_back(Told{"share"});
    }
    void personTableViewDataSource_conference_person_property_identifier(KRPersonTableViewDataSource*, base::Object*,
                                                                         KRUIPerson* person, KRPropertyID property,
                                                                         KRMultiValueIdentifier identifier) override {
        record("personTableViewDataSource_conference_person_property_identifier");
        // A conference has neither index, group nor entry type, so their defaults are spelled out
        // to reach the last three arguments.
        told.push_back(Told{"conference", -1, nullptr, -1, person, property, identifier});
    }
    bool personTableViewDataSource_shouldShowAction(KRPersonTableViewDataSource*, KRPersonTableAction* action) override {
        // The answer comes first and short-circuits: unless answers holds true for this name, no
        // action shows and no title is read. With it set and hiddenActionTitles holding "Share",
        // an action titled "Share" is found, so the result is false, while "Edit" runs to end()
        // and gives true. The call is recorded in both cases.
        return answer("personTableViewDataSource_shouldShowAction") &&
               std::find(hiddenActionTitles.begin(), hiddenActionTitles.end(), action->title()) ==
                   hiddenActionTitles.end();
    }
    void tableView_willBeginEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) override {
        record("tableView_willBeginEditingRowAtIndexPath");
    }
    void tableView_didEndEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) override {
        record("tableView_didEndEditingRowAtIndexPath");
    }
    bool personTableViewDataSourceShouldShowLinkedPeople(KRPersonTableViewDataSource*) override {
        return answer("personTableViewDataSourceShouldShowLinkedPeople");
    }
    bool personTableViewDataSourceShouldShowContactSources(KRPersonTableViewDataSource*) override {
        return answer("personTableViewDataSourceShouldShowContactSources");
    }
    bool presentPeoplePickerNavigationControllerForRelatedNames(tk::TableViewCell*) override {
        return answer("presentPeoplePickerNavigationControllerForRelatedNames");
    }
    void personTableViewDataSource_pushLinkedCardAtRow(KRPersonTableViewDataSource*, int64_t row) override {
        pushedRow = row;
        record("personTableViewDataSource_pushLinkedCardAtRow");
    }
    void presentLinkingPeoplePickerForPersonTableViewDataSource(KRPersonTableViewDataSource*) override {
        record("presentLinkingPeoplePickerForPersonTableViewDataSource");
    }
    void personTableViewDataSourceShouldIgnoreNextLocalChange(KRPersonTableViewDataSource*) override {
        record("personTableViewDataSourceShouldIgnoreNextLocalChange");
    }
    bool personTableViewDataSourceIsInPopover(KRPersonTableViewDataSource*) override {
        return answer("personTableViewDataSourceIsInPopover");
    }
    bool personTableViewDataSourceShouldShowHeader(KRPersonTableViewDataSource*) override {
        return answer("personTableViewDataSourceShouldShowHeader");
    }
    float personTableViewDataSourceHeaderPadding(KRPersonTableViewDataSource*) override {
        record("personTableViewDataSourceHeaderPadding");
        return headerPadding;
    }
    void personTableViewDataSource_willUpdateForEditing(KRPersonTableViewDataSource*, bool) override {
        record("personTableViewDataSource_willUpdateForEditing");
    }
    void personTableViewDataSource_scrollViewDidScroll(KRPersonTableViewDataSource*, tk::ScrollView*) override {
        record("personTableViewDataSource_scrollViewDidScroll");
    }
    void personTableViewDataSourceDidReloadData(KRPersonTableViewDataSource*) override {
        record("personTableViewDataSourceDidReloadData");
    }
    void personTableViewDataSourceHeaderHeightDidChange(KRPersonTableViewDataSource*) override {
        record("personTableViewDataSourceHeaderHeightDidChange");
    }
    // This pair is plain storage: neither accessor adds to calls, so reading or setting the edit
    // delegate does not disturb an expected sequence.
    KRPersonEditDelegate* editDelegate() override { return m_editDelegate; }
    void setEditDelegate(KRPersonEditDelegate* delegate) override { m_editDelegate = delegate; }

private:
    // The view exists from the start, so showsSheets can be switched on at any time before a sheet
    // arrives.
    RecordingDataSourceDelegate() : m_sheetView(tk::View::initWithFrame(tk::Rect(0, 0, 320, 480))) {}
    void record(const std::string& operation) { calls.push_back(operation); }
    bool answer(const std::string& operation) {
        record(operation);
        // Uses find instead of operator[], which would add a false entry for each unanswered
        // question and so change the map the test filled in.
        auto found = answers.find(operation);
        return found != answers.end() && found->second;
    }
    KRPersonEditDelegate* m_editDelegate = nullptr;
    base::Ref<tk::View> m_sheetView;
};

}  // namespace data_source_fixtures
