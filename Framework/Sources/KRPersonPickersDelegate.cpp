/*
 * Applies what a picker or the photo menu chose to the card behind it. A picker's context holds
 * the row it was opened for; the row leads to its property group and index, the group is changed,
 * the row is refreshed, and finally the selection and the context are cleared. The data source
 * supplies the groups, the table and the people, while the helper supplies the places where the
 * photo menu can appear. Either may be null, so the methods look them up when needed and mostly do
 * nothing without them. The photo menu is owned here, one at a time, and is let go through
 * releaseMenu.
 */
#include "KRPersonPickersDelegate.h"

#include "KRCountryPickerViewController.h"
#include "KRInstantMessageServicePickerViewController.h"
#include "KRMultiCell.h"
#include "KRPersonImageView.h"
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRPopoverManager.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewControllerHelper.h"
#include "KRPropertyPickerViewController.h"
#include "KRSocialProfileServicePickerViewController.h"
#include "KRTonePickerViewController.h"
#include "KRVibrationPickerViewController.h"

#include "Base/Assert.h"
#include "Base/Log.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRRecord.h"
#include "Toolkit/Device.h"
#include "Toolkit/PopoverController.h"

#include <algorithm>

// The strong reference taken here ends with the call, so the caller gets a bare pointer. Methods
// that run code which could release the data source hold a RefPtr of their own instead.
KRPersonTableViewDataSource* KRPersonPickersDelegate::dataSource() const { return m_dataSource.get().get(); }

KRPersonViewControllerHelper* KRPersonPickersDelegate::helper() const { return m_helper.get().get(); }

void KRPersonPickersDelegate::setDataSource(KRPersonTableViewDataSource* dataSource) { m_dataSource = dataSource; }

void KRPersonPickersDelegate::setHelper(KRPersonViewControllerHelper* helper) { m_helper = helper; }

KRMultiCellContentView* KRPersonPickersDelegate::_contentViewForPicker(KRPickerViewController* picker) {
    auto* row = picker ? dynamic_cast<KRMultiCellContentView*>(picker->context().get()) : nullptr;
    // Finding the row has a side effect: for a row without a label divider, the data source's
    // selection mark for such cells is cleared. It happens on each lookup, also through
    // _propertyGroupForPicker.
    if (row && !row->wantsLabelDivider())
        if (KRPersonTableViewDataSource* source = dataSource())
            source->setSelectedPropertyForCellWithoutLabelDivider(false);
    // Null when there is no picker or its context is not such a row.
    return row;
}

KRPropertyGroup* KRPersonPickersDelegate::_propertyGroupForPicker(KRPickerViewController* picker) {
    KRMultiCellContentView* row = _contentViewForPicker(picker);
    auto* group = row ? dynamic_cast<KRPropertyGroup*>(row->propertyGroup()) : nullptr;
    KR_ASSERT(!group || row->propertyGroupInfo(), "must have info for property group data provider");
    // A group without its info is treated as no group, because the index is read from that info. A
    // non-null result therefore also means that the row exists and that indexOfRow can work on it.
    return group && row->propertyGroupInfo() ? group : nullptr;
}

int64_t KRPersonPickersDelegate::indexOfRow(KRMultiCellContentView* row) {
    return row && row->propertyGroupInfo() ? KRPropertyGroup::indexFromInfo(*row->propertyGroupInfo())
                                           : kKRPropertyGroupNotFound;
}

// The data source keeps its own copy of the value in the row being inserted. When that very row
// was changed, the copy is taken again from the group, or the two would differ.
void KRPersonPickersDelegate::followInsertionValue(KRPropertyGroup* group, int64_t index) {
    KRPersonTableViewDataSource* source = dataSource();
    if (source && group->property() == source->insertionProperty() && index == group->insertionIndex())
        source->setInsertionValue(group->propertyValueAtIndex(index));
}

// ---- Label picker

bool KRPersonPickersDelegate::labelPickerViewController_shouldDismissAfterSelectingLabel(
    KRLabelPickerViewController* picker, const std::optional<std::string>& label) {
    // Clearing the selection or the context may drop the last outside reference, so this object,
    // the data source, the row and the group are held until the end.
    base::Ref keep(*this);
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    base::RefPtr<KRMultiCellContentView> row = _contentViewForPicker(picker);
    base::RefPtr<KRPropertyGroup> group = _propertyGroupForPicker(picker);
    if (source && group && label) {
        const int64_t index = indexOfRow(row.get());
        group->setPropertyLabel_atIndex(label, index);
        // The same copying as in followInsertionValue, but for the label. It is read back from the
        // group, so the data source holds what the group now reports.
        if (group->property() == source->insertionProperty() && index == group->insertionIndex())
            source->setInsertionLabel(group->propertyLabelAtIndex(index));
        if (picker->didCreateNewLabel()) {
            auto& labels = source->additionalLabels();
            // The list of added labels is created with the first one.
            if (!labels) labels.emplace();
            labels->push_back(*label);
        }
        row->reloadLabelFromModel();
    }
    if (source) source->unselectAllCellParts();
    // Comes last, as the lookups above find the row through the context. It also runs when no
    // label was chosen, so the picker stops referring to the row either way.
    picker->setContext(nullptr);
    return true;
}

void KRPersonPickersDelegate::labelPickerViewController_didDeleteLabel(KRLabelPickerViewController*,
                                                                       const std::string& label) {
    KRPersonTableViewDataSource* source = dataSource();
    // Without a list no label was added through this data source, so there is nothing to take out.
    if (!source || !source->additionalLabels()) return;
    auto& labels = *source->additionalLabels();
    // Takes out each entry equal to the label, so duplicates go as well.
    labels.erase(std::remove(labels.begin(), labels.end(), label), labels.end());
}

// ---- Other pickers

bool KRPersonPickersDelegate::pickerViewControllerShouldDismissKeyboard(KRPickerViewController*) {
    KRPersonTableViewDataSource* source = dataSource();
    // The keyboard stays while the data source is pinning; without a data source it may go.
    return !(source && source->isPinning());
}

bool KRPersonPickersDelegate::pickerViewController_shouldDismissAfterSelectingItem(KRPickerViewController* picker,
                                                                                   const base::Value& item) {
    base::Ref keep(*this);
    if (!picker) return true;
    base::Ref keepPicker(*picker);
    // A null item means that nothing was chosen, and no value is written. A none item is a choice
    // in itself, but only the tone and vibration pickers act on it, which is why they are tested
    // before it is discarded.
    if (!item.isNull()) {
        const bool none = item.isNone();
        if (dynamic_cast<KRTonePickerViewController*>(picker) || dynamic_cast<KRVibrationPickerViewController*>(picker))
            _dismissRingtonePicker_afterSelectingItem(picker, item);
        else if (none)
            ;
        else if (dynamic_cast<KRCountryPickerViewController*>(picker))
            _dismissCountryPicker_afterSelectingItem(picker, item);
        else if (dynamic_cast<KRInstantMessageServicePickerViewController*>(picker) ||
                 dynamic_cast<KRSocialProfileServicePickerViewController*>(picker))
            _dismissProfilesPicker_afterSelectingItem(picker, item);
        else if (dynamic_cast<KRPropertyPickerViewController*>(picker))
            _dismissPropertyPicker_afterSelectingItem(picker, item);
        else KR_LOG_WARNING("ignored unknown picker " + picker->description());
    }
    if (KRPersonTableViewDataSource* source = dataSource()) source->unselectAllCellParts();
    picker->setContext(nullptr);
    return true;
}

void KRPersonPickersDelegate::_dismissRingtonePicker_afterSelectingItem(KRPickerViewController* picker,
                                                                        const base::Value& item) {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    base::RefPtr<KRMultiCellContentView> row = _contentViewForPicker(picker);
    base::RefPtr<KRPropertyGroup> group = _propertyGroupForPicker(picker);
    if (!source || !group) return;
    KR_ASSERT(group->property() == kKRPersonSoundProperty,
              "had tone or vibration picker dismissed with content view for property " +
                  std::string(KRPersonNameForProperty(group->property())));
    // The methods below write sound data, so a group for another property is turned away before
    // anything is changed.
    if (group->property() != kKRPersonSoundProperty) return;
    source->setIgnoreVibrationsDidChangeNotification(false);
    const int64_t index = indexOfRow(row.get());
    // The row's group may no longer have a row in the table. The data source is then asked for its
    // present group with the same property and context, and the index is used with that one.
    if (!source->_indexPathForPropertyGroup_index_editableFlag(group.get(), index, true))
        if (KRPropertyGroup* shown = source->propertyGroupForProperty_context(kKRPersonSoundProperty, group->context()))
            group = shown;
    if (source->isEditing()) {
        // Kept in the group until the card is saved.
        group->setPropertyValue_atIndex(item, index);
        // The path is looked up again because the group may have been exchanged above; without a
        // path there is no row to reload.
        if (tk::TableView* table = source->tableView())
            if (auto path = source->_indexPathForPropertyGroup_index_editableFlag(group.get(), index, true))
                table->reloadRowsAtIndexPaths_withRowAnimation({*path}, tk::TableViewRowAnimationNone);
    } else {
        // Outside editing no later save will follow, so the choice is written to the records and
        // saved at once.
        saveAlert_atIndex_ofGroup(item, index, group.get());
        source->_updateTableForVibrationChanges();
    }
    // The delegate hears of the change in both modes.
    if (auto delegate = source->delegate())
        delegate->personTableViewDataSource_didUpdateValueForProperty(source.get(), kKRPersonSoundProperty);
}

// The caller must have checked that the data source and the group exist. Returns true only when
// the save succeeded.
bool KRPersonPickersDelegate::saveAlert_atIndex_ofGroup(const base::Value& item, int64_t index, KRPropertyGroup* group) {
    KRPersonTableViewDataSource* source = dataSource();
    const KRMultiValueIdentifier slot = group->alertIdentifierAtIndex(index);
    KR_ASSERT(slot != 0, "failed to find a valid soundIdentifier for alert at index " + std::to_string(index) +
                             " in propertyGroup with context " + std::to_string(group->context()));
    // The slot names the alert to set in the records, and 0 is no valid slot, so nothing is
    // written or saved for it.
    if (slot == 0) return false;
    // An item that is not a string, such as none, gives a null tone here, and nullopt is then
    // passed on instead of a text.
    const std::string* tone = item.asString();
    // The choice goes to each person the data source holds, so linked cards agree on it.
    for (const base::Ref<KRUIPerson>& person : source->people())
        KRPersonSetSoundIdentifierForMultiValueIdentifier(person->record(), slot,
                                                          tone ? std::optional<std::string_view>(*tone) : std::nullopt);
    auto delegate = source->delegate();
    // Must precede the save: the change that the save causes is our own and need not be handled as
    // news from outside.
    if (delegate) delegate->personTableViewDataSourceShouldIgnoreNextLocalChange(source);
    base::RefPtr<KRError> error;
    if (KRKinrollSave(source->kinroll(), &error)) return true;
    KR_LOG_ERROR("could not save the chosen alert: " + (error ? error->errorDescription() : std::string()));
    using Cancel = KRPersonTableViewDataSourceDelegate::Opt_personTableViewDataSourceCancelIgnoringNextLocalChange;
    // After a failed save the request to ignore a change is withdrawn, or it could swallow the
    // next real one. The method is optional, so the delegate is asked whether it has it.
    if (auto* cancel = delegate ? dynamic_cast<Cancel*>(delegate) : nullptr)
        cancel->personTableViewDataSourceCancelIgnoringNextLocalChange(source);
    return false;
}

void KRPersonPickersDelegate::_dismissCountryPicker_afterSelectingItem(KRPickerViewController* picker,
                                                                       const base::Value& item) {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    base::RefPtr<KRMultiCellContentView> row = _contentViewForPicker(picker);
    base::RefPtr<KRPropertyGroup> group = _propertyGroupForPicker(picker);
    const std::string* code = item.asString();
    if (!source || !group || !code) return;
    const int64_t index = indexOfRow(row.get());
    // Choosing the country already set ends here, which spares the reload and leaves any pinning
    // in place.
    if (group->countryCodeAtIndex(index) == std::optional<std::string>(*code)) return;
    group->setCountryCode_atIndex(*code, index);
    followInsertionValue(group.get(), index);

    tk::TableView* table = source->tableView();
    // The path is found through the row's cell, which may be missing or out of the table. The
    // group has been changed by then, so only the refresh is left out.
    const std::optional<tk::IndexPath> path = table && row->cell() ? table->indexPathForCell(row->cell()) : std::nullopt;
    if (!path) return;
    bool cancelledPinning = false;
    if (source->pinningMultiCellIndexPath() == path) {
        // Pinning of this row ends before its cell is reloaded, and the fact is remembered for the
        // last step.
        source->cancelPinning();
        cancelledPinning = true;
    }
    // The reload runs as an update block that is closed by the data source's own method, so the
    // table does not scroll.
    table->beginUpdates();
    table->reloadRowsAtIndexPaths_withRowAnimation({*path}, source->tableViewRowAnimationForUpdateAction_isFirstRow(
                                                                KRPersonTableViewDataSource::kReloadRowsAction, false));
    source->_endTableViewUpdatesWithoutScroll();
    // The reload may have put another cell at this path, so the last active row is taken from the
    // cell that is there now.
    if (cancelledPinning)
        if (auto* cell = dynamic_cast<KRMultiCell*>(table->cellForRowAtIndexPath(*path)))
            source->setLastActiveMultiCellContentView(cell->multiCellContentView());
}

void KRPersonPickersDelegate::_dismissProfilesPicker_afterSelectingItem(KRPickerViewController* picker,
                                                                        const base::Value& item) {
    base::RefPtr<KRMultiCellContentView> row = _contentViewForPicker(picker);
    base::RefPtr<KRPropertyGroup> group = _propertyGroupForPicker(picker);
    const std::string* service = item.asString();
    // A group is found only through a row, so the row needs no check of its own below.
    if (!group || !service) return;
    const int64_t index = indexOfRow(row.get());
    group->setService_atIndex(*service, index);
    followInsertionValue(group.get(), index);
    // The service is part of what the row shows, so the row is read again from the group.
    row->reloadIfNeeded_reloadFromModel(true, true);
}

void KRPersonPickersDelegate::_dismissPropertyPicker_afterSelectingItem(KRPickerViewController* picker,
                                                                        const base::Value& item) {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    // This picker's item is a property number, not a text, and it is applied to the card as a
    // whole, so no row is looked up.
    const std::optional<int64_t> property = item.asInteger();
    if (!source || !property) return;
    source->updateByAddingFieldForProperty_whenEditing(KRPropertyID(*property), true);
    // The picker's default value may carry a service for the new field. It is used only when the
    // property added is the social profile.
    const std::string* service = picker->defaultValue().asString();
    if (service && *property == kKRPersonSocialProfileProperty) {
        if (KRPropertyGroup* group = source->propertyGroupForProperty_context(kKRPersonSocialProfileProperty, 0))
            group->setService_atIndex(*service, -2);
        // The field was added before its service was set, so the last active row is reloaded to
        // show it.
        if (tk::TableView* table = source->tableView(); table && source->lastActiveMultiCellIndexPath())
            table->reloadRowsAtIndexPaths_withRowAnimation({*source->lastActiveMultiCellIndexPath()},
                                                           tk::TableViewRowAnimationNone);
    }
    // The selected row is let go whatever kind of property was added.
    if (tk::TableView* table = source->tableView())
        if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath_animated(*selected, true);
}

// ---- The photo menu

namespace {

bool isTablet() { return tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet; }

// The menu lets go of its delegates before it is let go.
void releaseMenu(base::RefPtr<KRImagePickerController>& menu) {
    // The member is passed by reference and is null afterwards, so a second call finds nothing to
    // do.
    if (!menu) return;
    menu->setImageDataDelegate(nullptr);
    menu->setContentControllerDelegate(nullptr);
    menu = nullptr;
}

}  // namespace

// Others may still hold the menu, so its delegates are cleared here rather than left to its own
// end.
KRPersonPickersDelegate::~KRPersonPickersDelegate() { releaseMenu(m_imagePicker); }

// While linked people are shown, the photo concerns all of the data source's people; otherwise
// only the displayed person, and nobody when there is none.
std::vector<base::Ref<KRUIPerson>> KRPersonPickersDelegate::selectedPeople() {
    KRPersonTableViewDataSource* source = dataSource();
    if (source && source->linkingDelegate()->shouldShowLinkedPeople()) return source->people();
    KRPersonViewControllerHelper* card = helper();
    if (card && card->displayedPerson()) return {base::Ref<KRUIPerson>(*card->displayedPerson())};
    return {};
}

KRPersonImageView* KRPersonPickersDelegate::personImageView() {
    KRPersonTableViewDataSource* source = dataSource();
    return source ? source->personImageView() : nullptr;
}

void KRPersonPickersDelegate::removeImagePickerControllerFromUI() {
    // The local reference keeps the menu alive should orderOut lead to m_imagePicker being
    // cleared.
    if (base::RefPtr<KRImagePickerController> menu = m_imagePicker) menu->orderOut(this);
}

// The second step of closing: removeImagePickerControllerFromUI takes the menu off the screen, and
// this lets go of it.
void KRPersonPickersDelegate::finishTearingDownImagePickerController() { releaseMenu(m_imagePicker); }

void KRPersonPickersDelegate::showImageMenuForHelper(KRPersonViewControllerHelper* card) {
    base::Ref<KRPersonPickersDelegate> keep(*this);
    setHelper(card);
    // An earlier menu goes first, so that two are never held at once and the old one no longer
    // reports here.
    releaseMenu(m_imagePicker);
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    if (!source) return;
    base::Ref<KRImagePickerController> menu =
        KRImagePickerController::initWithContentControllerDelegate_kinroll(source->pickersDelegate(), source->kinroll());
    menu->setImageDataDelegate(source->imageDataDelegate());
    // Stored before anything is shown, so that callbacks and a later teardown find this menu.
    m_imagePicker = menu.ptr();
    auto* sheet = dynamic_cast<tk::ActionSheet*>(menu->contentView());
    // The helper learns of the dialog before the branches below. It gets null when the content
    // view is not an action sheet, which clears an earlier dialog.
    if (card) card->setActiveDialog(base::RefPtr<tk::View>(sheet));

    if (!menu->hasMultipleActions()) {
        // The one action left is the photo library, for the writable people;
        // without any there is nothing to do.
        if (!menu->writablePeople().empty()) menu->chooseExisting();
        else finishTearingDownImagePickerController();
        return;
    }
    if (!sheet) return;
    // On a tablet whose card is not in a popover, the sheet points at the photo. Inside a popover,
    // or on another device, it is shown in the view the helper names. Without a helper no sheet is
    // shown.
    if (isTablet() && card && !card->hasPopoverController()) {
        KRPopoverManager::actionSheet_showFromView_animated_direction_autorotate(sheet, personImageView(), true,
                                                                                 tk::PopoverArrowDirectionUp, true);
    } else if (isTablet() && card) {
        sheet->setActionSheetStyle(1);
        sheet->showInView(card->viewForActionSheet());
    } else if (card) {
        sheet->showInView(card->viewForActionSheet());
    }
}

// A sheet presented by the menu itself becomes the active dialog too, and is placed by the same
// rule: at the photo on a tablet without a popover, otherwise in the helper's view.
void KRPersonPickersDelegate::imagePicker_presentActionSheet(KRImagePickerController*, tk::ActionSheet* sheet) {
    KRPersonViewControllerHelper* card = helper();
    if (!sheet || !card) return;
    card->setActiveDialog(base::RefPtr<tk::View>(sheet));
    if (isTablet() && !card->hasPopoverController())
        KRPopoverManager::actionSheet_showFromView_animated_direction_autorotate(sheet, personImageView(), true,
                                                                                 tk::PopoverArrowDirectionUp, true);
    else sheet->showInView(card->viewForActionSheet());
}

void KRPersonPickersDelegate::imagePicker_didDismissActionSheet(KRImagePickerController* picker, tk::ActionSheet* sheet) {
    if (KRPersonViewControllerHelper* card = helper()) card->client_didDismissActionSheet(picker, sheet);
}

tk::View* KRPersonPickersDelegate::imagePickerControllerViewForApplyImageAnimation(KRImagePickerController*) {
    KRPersonViewControllerHelper* card = helper();
    // A view is named only for a card in a popover; in other cases null tells the caller that
    // there is none.
    if (!card || !card->hasPopoverController()) return nullptr;
    tk::ViewController* controller = card->viewControllerToPresentModal();
    return controller ? controller->view() : nullptr;
}

tk::ViewController* KRPersonPickersDelegate::imagePickerControllerViewControllerToPresentModal(KRImagePickerController*) {
    KRPersonViewControllerHelper* card = helper();
    return card ? card->viewControllerToPresentModal() : nullptr;
}

// The switch itself is kept by the helper. Without one, updates count as enabled and setting the
// switch has no effect.
bool KRPersonPickersDelegate::popoverSizeUpdatesDisabled() const {
    KRPersonViewControllerHelper* card = helper();
    return card && card->disablePopoverUpdates();
}

void KRPersonPickersDelegate::setPopoverSizeUpdatesDisabled(bool disabled) {
    if (KRPersonViewControllerHelper* card = helper()) card->setDisablePopoverUpdates(disabled);
}
