#pragma once
// How the legacy card's table (its data source and the data source's helper
// objects) asks and tells its controller. The legacy card helper implements it
// in every card; the data source holds it weakly (setDelegate). An absent
// delegate hears nothing, and every question to it counts as answered NO (or 0).

#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/TableView.h"

#include <cstdint>
#include <vector>

namespace tk {
class ActionSheet;
class ScrollView;
class TableViewCell;
class View;
}  // namespace tk

class KRDatePickerViewController;
class KRPersonEditDelegate;
class KRPersonTableAction;
class KRPersonTableViewDataSource;
class KRPickerViewController;
class KRPropertyGroup;
class KRUIPerson;

class KRPersonTableViewDataSourceDelegate : public base::Protocol {
public:
    // A save announced with personTableViewDataSourceShouldIgnoreNextLocalChange
    // failed: the change it announced will not come.
    struct Opt_personTableViewDataSourceCancelIgnoringNextLocalChange {
        virtual ~Opt_personTableViewDataSourceCancelIgnoringNextLocalChange() = default;
        virtual void personTableViewDataSourceCancelIgnoringNextLocalChange(KRPersonTableViewDataSource* dataSource) = 0;
    };

    // The header photo was tapped.
    virtual void personTableViewDataSource_selectedImageForEditing(KRPersonTableViewDataSource* dataSource,
                                                                   bool editing) = 0;
    // A value was tapped or reported; YES deselects the row with animation.
    virtual bool personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing(
        KRPersonTableViewDataSource* dataSource, int64_t index, KRPropertyGroup* group, tk::TableViewCell* cell,
        bool editing) = 0;
    virtual void personTableViewDataSource_selectedCallActionForPropertyAtIndex_inPropertyGroup(
        KRPersonTableViewDataSource* dataSource, int64_t index, KRPropertyGroup* group) = 0;
    virtual void personTableViewDataSource_selectedSMSActionForPropertyAtIndex_inPropertyGroup(
        KRPersonTableViewDataSource* dataSource, int64_t index, KRPropertyGroup* group) = 0;
    virtual void personTableViewDataSource_selectedAddToFavoritesActionForPropertyAtIndex_inPropertyGroup_entryType(
        KRPersonTableViewDataSource* dataSource, int64_t index, KRPropertyGroup* group, int entryType) = 0;
    virtual void personTableViewDataSourceSelectedDeletePerson(KRPersonTableViewDataSource* dataSource) = 0;
    virtual void personTableViewDataSourceSelectedAddToContacts(KRPersonTableViewDataSource* dataSource) = 0;
    // The header does not scroll with the table: the controller shows it above.
    virtual void personTableViewDataSource_addNonScrollableHeaderView_animated(KRPersonTableViewDataSource* dataSource,
                                                                               tk::View* headerView, bool animated) = 0;
    virtual void personTableViewDataSource_removeNonScrollableHeaderViewAnimated(KRPersonTableViewDataSource* dataSource,
                                                                                 bool animated) = 0;
    virtual void personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(
        KRPersonTableViewDataSource* dataSource, KRPickerViewController* picker, tk::View* view,
        tk::IndexPath indexPath) = 0;
    // YES: the controller presents the date pickers.
    virtual bool personTableViewDataSourceShouldPresentDatePickerViaDelegate(KRPersonTableViewDataSource* dataSource) = 0;
    virtual void personTableViewDataSourceWillPresentDatePickerViewController(
        KRPersonTableViewDataSource* dataSource) = 0;
    // YES: no second date picker.
    virtual bool isPresentingDatePickerViewControllerForPersonTableViewDataSource(
        KRPersonTableViewDataSource* dataSource) = 0;
    virtual void personTableViewDataSource_presentDatePickerViewController_fromView_passthroughViews_forIndexPath(
        KRPersonTableViewDataSource* dataSource, KRDatePickerViewController* picker, tk::View* view,
        const std::vector<base::Ref<tk::View>>& passthroughViews, tk::IndexPath indexPath) = 0;
    virtual void personTableViewDataSource_dismissDatePickerViewController(KRPersonTableViewDataSource* dataSource,
                                                                           KRDatePickerViewController* picker) = 0;
    virtual void personTableViewDataSource_didBeginEditingProperty(KRPersonTableViewDataSource* dataSource,
                                                                   KRPropertyID property) = 0;
    // A value was typed, deleted or chosen.
    virtual void personTableViewDataSource_didUpdateValueForProperty(KRPersonTableViewDataSource* dataSource,
                                                                     KRPropertyID property) = 0;
    virtual void personTableViewDataSource_didFinishEditingProperty(KRPersonTableViewDataSource* dataSource,
                                                                    KRPropertyID property) = 0;
    virtual void personTableViewDataSourceDidSwipeToDelete(KRPersonTableViewDataSource* dataSource) = 0;
    virtual void personTableViewDataSource_presentActionSheet_fromView(KRPersonTableViewDataSource* dataSource,
                                                                       tk::ActionSheet* sheet, tk::View* view) = 0;
    virtual void personTableViewDataSource_didDismissActionSheet(KRPersonTableViewDataSource* dataSource,
                                                                 tk::ActionSheet* sheet) = 0;
    // YES: the card is a location card.
    virtual bool personTableViewDataSourceIsLocation(KRPersonTableViewDataSource* dataSource) = 0;
    virtual void personTableViewDataSource_shareContact(KRPersonTableViewDataSource* dataSource,
                                                        base::Object* sender) = 0;
    virtual void personTableViewDataSource_conference_person_property_identifier(KRPersonTableViewDataSource* dataSource,
                                                                                 base::Object* sender, KRUIPerson* person,
                                                                                 KRPropertyID property,
                                                                                 KRMultiValueIdentifier identifier) = 0;
    // NO hides the action.
    virtual bool personTableViewDataSource_shouldShowAction(KRPersonTableViewDataSource* dataSource,
                                                            KRPersonTableAction* action) = 0;
    // A swipe-to-delete button was shown, and went away.
    virtual void tableView_willBeginEditingRowAtIndexPath(tk::TableView* tableView, tk::IndexPath indexPath) = 0;
    virtual void tableView_didEndEditingRowAtIndexPath(tk::TableView* tableView, tk::IndexPath indexPath) = 0;
    // YES: the header represents all linked people.
    virtual bool personTableViewDataSourceShouldShowLinkedPeople(KRPersonTableViewDataSource* dataSource) = 0;
    // Never asked by the card: the contact-sources message follows the data source's own setting.
    virtual bool personTableViewDataSourceShouldShowContactSources(KRPersonTableViewDataSource* dataSource) = 0;
    // The related-names accessory button; the answer is not used.
    virtual bool presentPeoplePickerNavigationControllerForRelatedNames(tk::TableViewCell* cell) = 0;
    virtual void personTableViewDataSource_pushLinkedCardAtRow(KRPersonTableViewDataSource* dataSource, int64_t row) = 0;
    virtual void presentLinkingPeoplePickerForPersonTableViewDataSource(KRPersonTableViewDataSource* dataSource) = 0;
    // The card itself is about to save: the controller ignores its next local database change.
    virtual void personTableViewDataSourceShouldIgnoreNextLocalChange(KRPersonTableViewDataSource* dataSource) = 0;
    // YES: no keyboard adjustment.
    virtual bool personTableViewDataSourceIsInPopover(KRPersonTableViewDataSource* dataSource) = 0;
    // NO: the header is not put into the table.
    virtual bool personTableViewDataSourceShouldShowHeader(KRPersonTableViewDataSource* dataSource) = 0;
    // Added below the header.
    virtual float personTableViewDataSourceHeaderPadding(KRPersonTableViewDataSource* dataSource) = 0;
    virtual void personTableViewDataSource_willUpdateForEditing(KRPersonTableViewDataSource* dataSource,
                                                                bool editing) = 0;
    virtual void personTableViewDataSource_scrollViewDidScroll(KRPersonTableViewDataSource* dataSource,
                                                               tk::ScrollView* scrollView) = 0;
    virtual void personTableViewDataSourceDidReloadData(KRPersonTableViewDataSource* dataSource) = 0;
    virtual void personTableViewDataSourceHeaderHeightDidChange(KRPersonTableViewDataSource* dataSource) = 0;
    // The controllers' edit delegate, not retained by whoever answers it.
    virtual KRPersonEditDelegate* editDelegate() = 0;
    virtual void setEditDelegate(KRPersonEditDelegate* editDelegate) = 0;
};
