/*
 * Stands in for the delegate of a KRPersonTableViewDataSource, so that a test can steer what the
 * data source is told and afterwards check what it reported. The test sets the public answer
 * fields, and the matching question methods return them as they stand at the moment of the call.
 * Reports about the header, and a request to delete the person, append a short text to one shared
 * list in order of arrival; an added header view is kept as well. The remaining overrides have
 * empty bodies or fixed answers, so calls to them leave no trace.
 */
#pragma once
// A legacy card table delegate for the tests of the card's header and footer:
// it answers the header questions as the test sets them and writes down what
// it hears about the header ("height changed", "add header", "remove header").
// Everything else is answered NO and ignored.

#include "KRPersonTableViewDataSourceDelegate.h"

#include "Base/Object.h"

#include <string>
#include <vector>

namespace card_table_testing {

// Nothing in here resets the fields between steps: a test that uses one recorder for a second step
// clears the list itself or compares against the whole history.
class CardTableDelegateRecorder final : public base::Object, public KRPersonTableViewDataSourceDelegate {
public:
    static base::Ref<CardTableDelegateRecorder> create() { return base::adoptRef(new CardTableDelegateRecorder); }

    // With these defaults the header is shown, without padding and without linked people. The
    // three values are read at each question, so a change made in mid-test has an effect only once
    // the data source asks again.
    bool showsHeader = true;
    float headerPadding = 0;
    bool showsLinkedPeople = false;
    // Grows by one entry per recorded message and is never shortened here. Adding and then
    // removing a header gives {"add header", "remove header"}, and an exact comparison also sees
    // any "height changed" that falls between the two.
    std::vector<std::string> heard;
    // The last header handed over to be shown above the table.
    base::RefPtr<tk::View> nonScrollableHeader;

    // The animated flag is dropped, so an animated and an unanimated call leave the same entry.
    // The view replaces the one from an earlier call.
    void personTableViewDataSource_addNonScrollableHeaderView_animated(KRPersonTableViewDataSource*, tk::View* header,
                                                                       bool) override {
        heard.push_back("add header");
        nonScrollableHeader = header;
    }
    // nonScrollableHeader keeps its value here, so testing it for null does not tell whether the
    // header was removed; look for this entry in the list instead.
    void personTableViewDataSource_removeNonScrollableHeaderViewAnimated(KRPersonTableViewDataSource*, bool) override {
        heard.push_back("remove header");
    }
    // The entry carries no height. Two changes in a row give two equal entries, so a test can
    // count them but has to get the new height elsewhere.
    void personTableViewDataSourceHeaderHeightDidChange(KRPersonTableViewDataSource*) override {
        heard.push_back("height changed");
    }
    bool personTableViewDataSourceShouldShowHeader(KRPersonTableViewDataSource*) override { return showsHeader; }
    float personTableViewDataSourceHeaderPadding(KRPersonTableViewDataSource*) override { return headerPadding; }
    bool personTableViewDataSourceShouldShowLinkedPeople(KRPersonTableViewDataSource*) override {
        return showsLinkedPeople;
    }
    // The one entry that is not about the header. A swipe to delete, reported through
    // personTableViewDataSourceDidSwipeToDelete, adds nothing, so "delete" stands for this call
    // alone.
    void personTableViewDataSourceSelectedDeletePerson(KRPersonTableViewDataSource*) override {
        heard.push_back("delete");
    }

    void personTableViewDataSource_selectedImageForEditing(KRPersonTableViewDataSource*, bool) override {}
    bool personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing(
        KRPersonTableViewDataSource*, int64_t, KRPropertyGroup*, tk::TableViewCell*, bool) override {
        return false;
    }
    void personTableViewDataSource_selectedCallActionForPropertyAtIndex_inPropertyGroup(KRPersonTableViewDataSource*,
                                                                                        int64_t,
                                                                                        KRPropertyGroup*) override {}
    void personTableViewDataSource_selectedSMSActionForPropertyAtIndex_inPropertyGroup(KRPersonTableViewDataSource*,
                                                                                       int64_t,
                                                                                       KRPropertyGroup*) override {}
    void personTableViewDataSource_selectedAddToFavoritesActionForPropertyAtIndex_inPropertyGroup_entryType(
        KRPersonTableViewDataSource*, int64_t, KRPropertyGroup*, int) override {}
    void personTableViewDataSourceSelectedAddToContacts(KRPersonTableViewDataSource*) override {}
    void personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(KRPersonTableViewDataSource*,
                                                                                     KRPickerViewController*, tk::View*,
                                                                                     tk::IndexPath) override {}
    // This answer and the one to the next question agree with the empty present and dismiss
    // methods below: the recorder never shows a date picker, so it never claims to be showing one.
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
    void personTableViewDataSource_presentActionSheet_fromView(KRPersonTableViewDataSource*, tk::ActionSheet*,
                                                               tk::View*) override {}
    void personTableViewDataSource_didDismissActionSheet(KRPersonTableViewDataSource*, tk::ActionSheet*) override {}
    bool personTableViewDataSourceIsLocation(KRPersonTableViewDataSource*) override { return false; }
    void personTableViewDataSource_shareContact(KRPersonTableViewDataSource*, base::Object*) override {}
    void personTableViewDataSource_conference_person_property_identifier(KRPersonTableViewDataSource*, base::Object*,
                                                                         KRUIPerson*, KRPropertyID,
                                                                         KRMultiValueIdentifier) override {}
    // The only fixed yes/no answer that is true: the recorder vetoes no action, whichever one it
    // is asked about.
    bool personTableViewDataSource_shouldShowAction(KRPersonTableViewDataSource*, KRPersonTableAction*) override {
        return true;
    }
    void tableView_willBeginEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) override {}
    void tableView_didEndEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) override {}
    bool personTableViewDataSourceShouldShowContactSources(KRPersonTableViewDataSource*) override { return false; }
    bool presentPeoplePickerNavigationControllerForRelatedNames(tk::TableViewCell*) override { return false; }
    void personTableViewDataSource_pushLinkedCardAtRow(KRPersonTableViewDataSource*, int64_t) override {}
    void presentLinkingPeoplePickerForPersonTableViewDataSource(KRPersonTableViewDataSource*) override {}
    void personTableViewDataSourceShouldIgnoreNextLocalChange(KRPersonTableViewDataSource*) override {}
    bool personTableViewDataSourceIsInPopover(KRPersonTableViewDataSource*) override { return false; }
    void personTableViewDataSource_willUpdateForEditing(KRPersonTableViewDataSource*, bool) override {}
    void personTableViewDataSource_scrollViewDidScroll(KRPersonTableViewDataSource*, tk::ScrollView*) override {}
    void personTableViewDataSourceDidReloadData(KRPersonTableViewDataSource*) override {}
    // Stays null even after setEditDelegate, which discards its argument.
    KRPersonEditDelegate* editDelegate() override { return nullptr; }
    void setEditDelegate(KRPersonEditDelegate*) override {}

private:
    CardTableDelegateRecorder() = default;
};

}  // namespace card_table_testing
