/*
 * Stands in for the object that a card's data source reports to, keeping what it is told in lists
 * a test reads afterwards. Value actions, share and conference requests append a Told to one list
 * in the order they arrive. Sheets go to separate lists, so the order between a sheet and a value
 * action is not kept. A test sets the capabilities and the scripted answers first, drives the
 * card, then inspects the lists. Callbacks outside these groups do nothing or return a fixed
 * answer.
 */
#pragma once
// A device that can do everything the card's actions need, and a legacy
// card table delegate that records what the card asks and tells it:
// the sheets it is handed (shown at once in a view of its own, so a test can
// tap them), the value actions with the item index and group they name, and
// the share and video-call requests. Questions answer as scripted.

#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewDataSourceDelegate.h"

#include "Base/Ref.h"
#include "Services/DeviceCapabilities.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/View.h"

#include <string>
#include <vector>

namespace table_delegate_fixtures {

// A device that calls, texts and makes video calls.
inline void setUpCallingDevice() {
    // Taken by reference, so the flags are set on the object standIn() hands out and not on a
    // copy. Nothing here clears them again, so a test that needs a lesser device must set its own
    // values.
    auto& device = svc::Capabilities::standIn();
    for (auto key : {svc::capability::kAnyTelephony, svc::capability::kCellularTelephony, svc::capability::kSMS,
                     svc::capability::kVideoCalls})
        device.set(key, true);
}

// One record shape serves the different callbacks; a field that a callback has no value for stays
// at -1 or null. Group and person are held by reference-counted pointers, so a test can still
// compare them after the callback has returned.
struct Told {
    // Arguments are positional, so a caller that wants a later field must fill the ones before it.
    // Told{"call", 2, group} leaves entryType, property and identifier at -1 and person null.
    explicit Told(std::string what, int64_t index = -1, base::RefPtr<KRPropertyGroup> group = nullptr, int entryType = -1,
                  base::RefPtr<KRUIPerson> person = nullptr, KRPropertyID property = -1,
                  KRMultiValueIdentifier identifier = -1)
        : what(std::move(what)), index(index), group(std::move(group)), entryType(entryType), person(std::move(person)),
          property(property), identifier(identifier) {}
    // The tag tests match on: selected, call, text, favorite, share or conference.
    std::string what;
    // The constructor initializes this and the fields below from its own arguments, so a changed
    // default has to be changed there to take effect.
    int64_t index = -1;
    base::RefPtr<KRPropertyGroup> group;
    int entryType = -1;
    base::RefPtr<KRUIPerson> person;
    KRPropertyID property = -1;
    KRMultiValueIdentifier identifier = -1;
};

class TableDelegateRecorder : public base::Object, public KRPersonTableViewDataSourceDelegate {
public:
    // The constructor is private, so recorders are made here, on the heap and owned through a Ref.
    static base::Ref<TableDelegateRecorder> make() { return base::adoptRef(new TableDelegateRecorder); }

    // Script.
    bool isLocation = false;
    // Actions with these titles are hidden.
    std::vector<std::string> hiddenActionTitles;

    // Only grows; a test that wants the effect of a single tap should clear it or note its size
    // beforehand.
    std::vector<Told> told;
    // Entries stay after dismissal, and the Ref keeps the sheet alive, so its buttons can still be
    // read then.
    std::vector<base::Ref<tk::ActionSheet>> sheets;
    // Runs parallel to sheets: entry i is the view that sheets[i] was asked to appear from. It may
    // be null, hence RefPtr where the sheets use Ref.
    std::vector<base::RefPtr<tk::View>> sheetSources;
    std::vector<base::Ref<tk::ActionSheet>> dismissed;

    // The titles of the last sheet's buttons.
    std::vector<std::string> lastSheetButtons() const {
        std::vector<std::string> titles;
        // No sheet so far gives an empty list, and back() must not be called on an empty vector.
        if (sheets.empty()) return titles;
        // Titles keep button order, so a position in the result is also the button's index on the
        // sheet: the third title belongs to button 2.
        for (int64_t i = 0; i < sheets.back()->numberOfButtons(); ++i)
            titles.push_back(sheets.back()->buttonTitleAtIndex(i));
        return titles;
    }

    bool personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing(
        KRPersonTableViewDataSource*, int64_t index, KRPropertyGroup* group, tk::TableViewCell*, bool) override {
        // The cell and the editing flag are dropped, so a test cannot tell from the record whether
        // the tap came while editing.
        told.push_back(Told{"selected", index, group});
        return true;
    }
    void personTableViewDataSource_selectedCallActionForPropertyAtIndex_inPropertyGroup(KRPersonTableViewDataSource*,
                                                                                        int64_t index,
                                                                                        KRPropertyGroup* group) override {
        told.push_back(Told{"call", index, group});
    }
    void personTableViewDataSource_selectedSMSActionForPropertyAtIndex_inPropertyGroup(KRPersonTableViewDataSource*,
                                                                                       int64_t index,
                                                                                       KRPropertyGroup* group) override {
        told.push_back(Told{"text", index, group});
    }
    void personTableViewDataSource_selectedAddToFavoritesActionForPropertyAtIndex_inPropertyGroup_entryType(
        KRPersonTableViewDataSource*, int64_t index, KRPropertyGroup* group, int entryType) override {
        told.push_back(Told{"favorite", index, group, entryType});
    }
    void personTableViewDataSource_presentActionSheet_fromView(KRPersonTableViewDataSource*, tk::ActionSheet* sheet,
                                                               tk::View* view) override {
        // Recorded before it is shown, so anything that runs during showing already finds the
        // sheet in the list. The sheet is dereferenced and must not be null.
        sheets.push_back(*sheet);
        sheetSources.push_back(view);
        // Shown in the recorder's own view; the view passed in is only noted, so it need not be
        // set up to host a sheet.
        sheet->showInView(m_view.ptr());
    }
    void personTableViewDataSource_didDismissActionSheet(KRPersonTableViewDataSource*, tk::ActionSheet* sheet) override {
        dismissed.push_back(*sheet);
    }
    bool personTableViewDataSourceIsLocation(KRPersonTableViewDataSource*) override { return isLocation; }
    void personTableViewDataSource_shareContact(KRPersonTableViewDataSource*, base::Object*) override {
        told.push_back(Told{"share"});
    }
    void personTableViewDataSource_conference_person_property_identifier(KRPersonTableViewDataSource*, base::Object*,
                                                                         KRUIPerson* person, KRPropertyID property,
                                                                         KRMultiValueIdentifier identifier) override {
        // The fillers -1, nullptr, -1 skip index, group and entryType, so that person, property
        // and identifier land in their own fields.
        told.push_back(Told{"conference", -1, nullptr, -1, person, property, identifier});
    }
    bool personTableViewDataSource_shouldShowAction(KRPersonTableViewDataSource*, KRPersonTableAction* action) override {
        // Titles must match exactly, and one entry hides all actions bearing that title. With an
        // empty list the loop never runs and every action is shown.
        for (const auto& title : hiddenActionTitles)
            if (action->title() == title) return false;
        return true;
    }

    // The rest is not part of what these tests look at.
    void personTableViewDataSource_selectedImageForEditing(KRPersonTableViewDataSource*, bool) override {}
    void personTableViewDataSourceSelectedDeletePerson(KRPersonTableViewDataSource*) override {}
    void personTableViewDataSourceSelectedAddToContacts(KRPersonTableViewDataSource*) override {}
    void personTableViewDataSource_addNonScrollableHeaderView_animated(KRPersonTableViewDataSource*, tk::View*,
                                                                       bool) override {}
    void personTableViewDataSource_removeNonScrollableHeaderViewAnimated(KRPersonTableViewDataSource*, bool) override {}
    void personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(KRPersonTableViewDataSource*,
                                                                                     KRPickerViewController*, tk::View*,
                                                                                     tk::IndexPath) override {}
    bool personTableViewDataSourceShouldPresentDatePickerViaDelegate(KRPersonTableViewDataSource*) override {
        return false;
    }
    void personTableViewDataSourceWillPresentDatePickerViewController(KRPersonTableViewDataSource*) override {}
    bool isPresentingDatePickerViewControllerForPersonTableViewDataSource(KRPersonTableViewDataSource*) override {
        return false;
    }
    void personTableViewDataSource_presentDatePickerViewController_fromView_passthroughViews_forIndexPath(
        KRPersonTableViewDataSource*, KRDatePickerViewController*, tk::View*, const std::vector<base::Ref<tk::View>>&,
        tk::IndexPath) override {}
    void personTableViewDataSource_dismissDatePickerViewController(KRPersonTableViewDataSource*,
                                                                   KRDatePickerViewController*) override {}
    void personTableViewDataSource_didBeginEditingProperty(KRPersonTableViewDataSource*, KRPropertyID) override {}
    void personTableViewDataSource_didUpdateValueForProperty(KRPersonTableViewDataSource*, KRPropertyID) override {}
    void personTableViewDataSource_didFinishEditingProperty(KRPersonTableViewDataSource*, KRPropertyID) override {}
    void personTableViewDataSourceDidSwipeToDelete(KRPersonTableViewDataSource*) override {}
    void tableView_willBeginEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) override {}
    void tableView_didEndEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) override {}
    bool personTableViewDataSourceShouldShowLinkedPeople(KRPersonTableViewDataSource*) override { return false; }
    bool personTableViewDataSourceShouldShowContactSources(KRPersonTableViewDataSource*) override { return false; }
    bool presentPeoplePickerNavigationControllerForRelatedNames(tk::TableViewCell*) override { return false; }
    void personTableViewDataSource_pushLinkedCardAtRow(KRPersonTableViewDataSource*, int64_t) override {}
    void presentLinkingPeoplePickerForPersonTableViewDataSource(KRPersonTableViewDataSource*) override {}
    void personTableViewDataSourceShouldIgnoreNextLocalChange(KRPersonTableViewDataSource*) override {}
    bool personTableViewDataSourceIsInPopover(KRPersonTableViewDataSource*) override { return false; }
    bool personTableViewDataSourceShouldShowHeader(KRPersonTableViewDataSource*) override { return true; }
    float personTableViewDataSourceHeaderPadding(KRPersonTableViewDataSource*) override { return 0; }
    void personTableViewDataSource_willUpdateForEditing(KRPersonTableViewDataSource*, bool) override {}
    void personTableViewDataSource_scrollViewDidScroll(KRPersonTableViewDataSource*, tk::ScrollView*) override {}
    void personTableViewDataSourceDidReloadData(KRPersonTableViewDataSource*) override {}
    void personTableViewDataSourceHeaderHeightDidChange(KRPersonTableViewDataSource*) override {}
    // Stays null even after setEditDelegate, which discards its argument.
    KRPersonEditDelegate* editDelegate() override { return nullptr; }
    void setEditDelegate(KRPersonEditDelegate*) override {}

private:
    TableDelegateRecorder() : m_view(tk::View::initWithFrame(tk::Rect(0, 0, 320, 480))) {}
    // Shared by all sheets this recorder shows, and kept alive as long as the recorder is.
    base::Ref<tk::View> m_view;
};

}  // namespace table_delegate_fixtures
