/*
 * Reacts to what happens in the rows of an editable contact card: taps, typing, the end of
 * editing, pickers, date fields and tabbing. A row carries its property group and an item index
 * with an editable flag, and the methods use these to find the value to change and its place in
 * the table. Typing writes to the group and may add a fresh row below; when editing ends,
 * tidyRowAfterEditing removes or resets a row left empty. The model and the table must change
 * within the same batch, and the row's info must follow, or later lookups by index miss. Pinning a
 * row keeps it from being tidied while a picker or delete confirmation is up.
 */
#include "KRPersonTableViewMultiCellDelegate.h"

#include "KRCountryPickerViewController.h"
#include "KRInstantMessageServicePickerViewController.h"
#include "KRItemLabelPicker.h"
#include "KRLabelPickerViewController.h"
#include "KRMultiCell.h"
#include "KRMultiCellContentView_Date.h"
#include "KRPersonPickersDelegate.h"
#include "KRPersonTableViewDataSource.h"
#include "KRSocialProfileServicePickerViewController.h"
#include "KRStyleProvider.h"
#include "KRTonePickerViewController.h"
#include "KRVibrationPickerViewController.h"

#include "Base/Assert.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRProperties.h"

#include <algorithm>

namespace {

// Item indexes below zero mark rows without a stored value. A row at -2 shows the new-value state,
// and -3 is given to a row while its deletion is under way, so that it no longer claims the index
// of a remaining item.
constexpr int64_t kNewValueIndex = -2;
constexpr int64_t kBeingDeletedIndex = -3;

// Null for a missing row and for a row whose group is of another kind, so callers need one check
// for both.
KRPropertyGroup* groupOfRow(KRMultiCellContentView* row) {
    return row ? dynamic_cast<KRPropertyGroup*>(row->propertyGroup()) : nullptr;
}

bool isDateProperty(KRPropertyID property) {
    // The multi-value bit is masked off first, so a property with one date and one with many both
    // count as dates.
    return (KRPersonGetTypeOfProperty(property) & ~kKRMultiValueMask) == kKRDateTimePropertyType;
}

// Rows the focus never lands in: dates take the wheel, alerts open their
// pickers, and neither takes typing.
bool isTabTarget(KRPropertyID property) { return !isDateProperty(property) && property != kKRPersonSoundProperty; }

bool isMultiValueProperty(KRPropertyID property) {
    return (KRPersonGetTypeOfProperty(property) & kKRMultiValueMask) != 0;
}

// A key that is not a string becomes an empty string instead of failing.
std::string keyString(const base::Value& key) {
    const std::string* string = key.asString();
    return string ? *string : std::string();
}

// Changes the index in a copy of the info and sets the whole copy back, which keeps the other
// entries, the editable flag among them. The row must have info.
void setIndexOfRow(KRMultiCellContentView* row, int64_t index) {
    base::Dictionary info = *row->propertyGroupInfo();
    info.set(std::string(kKRMultiCellContentViewDataProviderIndexKey), base::Value(index));
    row->setPropertyGroupInfo(std::move(info));
}

}  // namespace

KRPersonTableViewMultiCellDelegate::~KRPersonTableViewMultiCellDelegate() = default;

// Gives a plain pointer that may be null and does not keep the data source alive. Methods here
// that call out and go on using it take a strong reference from m_dataSource instead.
KRPersonTableViewDataSource* KRPersonTableViewMultiCellDelegate::dataSource() const { return m_dataSource.get().get(); }

KRPersonPickersDelegate* KRPersonTableViewMultiCellDelegate::pickersDelegate() const {
    return m_pickersDelegate.get().get();
}

void KRPersonTableViewMultiCellDelegate::setDataSource(KRPersonTableViewDataSource* dataSource) {
    m_dataSource = dataSource;
}

void KRPersonTableViewMultiCellDelegate::setPickersDelegate(KRPersonPickersDelegate* delegate) {
    m_pickersDelegate = delegate;
}

// Nothing for a row outside a cell, such as a name editor in the header, and nothing when there is
// no table.
std::optional<tk::IndexPath> KRPersonTableViewMultiCellDelegate::indexPathForRow(KRMultiCellContentView* row) const {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source || !source->tableView() || !row || !row->cell()) return std::nullopt;
    return source->tableView()->indexPathForCell(row->cell());
}

// Header name editors report through the same callbacks as table rows but have no index path, so
// the callbacks test for them before using table positions.
bool KRPersonTableViewMultiCellDelegate::isHeaderNameEditor(KRMultiCellContentView* row) const {
    KRPersonTableViewDataSource* source = dataSource();
    KRPersonTableHeaderView* header = source ? source->tableHeaderView() : nullptr;
    return header && row && header->editingView() == row;
}

// ---- Touches

void KRPersonTableViewMultiCellDelegate::multiCellContentView_touchesBeganForView(KRMultiCellContentView* row,
                                                                                  tk::View* part) {
    KRPersonTableViewDataSource* source = dataSource();
    KRPropertyGroup* group = groupOfRow(row);
    if (!source || !group || !row->propertyGroupInfo() || !part) return;
    // Only a label that can be selected is highlighted at touch down; other parts wait for the
    // touch to end.
    if (part == row->label() && source->canSelectLabelForPropertyGroup_info(group, *row->propertyGroupInfo()))
        source->selectLabelPartForCell(row->cell());
}

// Chooses the picker from the part touched and the property. The label leads to the alert picker
// for sounds, the service picker for social profiles and the label picker for the rest; the picker
// part serves addresses, instant messages and sounds.
void KRPersonTableViewMultiCellDelegate::multiCellContentView_touchesEndedForView(KRMultiCellContentView* row,
                                                                                  tk::View* part) {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    KRPropertyGroup* group = groupOfRow(row);
    if (!source || !group || !row->propertyGroupInfo()) return;
    // Presenting a picker runs the delegate's code, so the row is held until the method is done
    // with it.
    base::Ref keepRow(*row);
    const KRPropertyID property = group->property();
    const bool onLabel =
        part && part == row->label() && source->canSelectLabelForPropertyGroup_info(group, *row->propertyGroupInfo());
    const bool onPicker = part && part == row->pickerView();
    if (onLabel) {
        if (property == kKRPersonSoundProperty) {
            _multiCellContentView_selectedAlert(row, part);
        } else if (property == kKRPersonSocialProfileProperty) {
            _multiCellContentView_selectedService(row, part);
        } else {
            // Date rows give up the focus before the label picker comes, so that the date wheel
            // and the picker are not both up for the row.
            if (property == kKRPersonDateProperty || property == kKRPersonBirthdayProperty) row->resignFirstResponder();
            _multiCellContentView_selectedLabel(row, part);
        }
    } else if (onPicker) {
        if (property == kKRPersonAddressProperty) _multiCellContentView_selectedCountry(row, part);
        else if (property == kKRPersonInstantMessageProperty) _multiCellContentView_selectedService(row, part);
        else if (property == kKRPersonSoundProperty) _multiCellContentView_selectedAlert(row, part);
    }
    // Done after any touch in such a row, including one that opened no picker.
    if (!row->wantsLabelDivider()) source->setSelectedPropertyForCellWithoutLabelDivider(true);
}

void KRPersonTableViewMultiCellDelegate::multiCellContentView_touchesCancelledForView(KRMultiCellContentView*,
                                                                                      tk::View*) {
    // Undoes the highlight given when the touch began.
    if (KRPersonTableViewDataSource* source = dataSource()) source->unselectAllCellParts();
}

// ---- Editing

bool KRPersonTableViewMultiCellDelegate::multiCellContentView_entryFieldShouldBeginEditing(KRMultiCellContentView*,
                                                                                           tk::View* field) {
    // Refuses new editing while the data source is ending its editing transactions. The flag is
    // raised only when the field is really about to gain focus: a field that is already first
    // responder, or one that is refused, sets it to false.
    KRPersonTableViewDataSource* source = dataSource();
    if (!source) return false;
    const bool ending = source->isEndingEditingTransactions();
    source->setIsSettingFirstResponder(field && !field->isFirstResponder() && !ending);
    return !ending;
}

void KRPersonTableViewMultiCellDelegate::multiCellContentView_entryFieldDidBeginEditing(KRMultiCellContentView* row,
                                                                                        tk::View* field) {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    if (!source || !row) return;
    // Header editors are left out, as they have no cell for the data source to return to as its
    // last active row.
    if (!isHeaderNameEditor(row) && row->cell()) {
        KR_ASSERT(row->propertyGroupInfo(), "must have info for property group data provider");
        source->setLastActiveMultiCellContentView(row);
        if (auto delegate = source->delegate())
            if (KRAbstractPropertyGroup* group = row->propertyGroup())
                delegate->personTableViewDataSource_didBeginEditingProperty(source.get(), group->property());
    }
    if (tk::TableView* table = source->tableView()) {
        const tk::Rect focus = row->focusRectForView(field);
        // An empty rectangle means there is nothing to bring into view.
        if (focus.size.width > 0 && focus.size.height > 0)
            table->scrollRectToVisible_animated(row->convertRect_toView(focus, table), true);
    }
    // Remembered until multiCellContentView_entryFieldDidEndEditing_forKey clears it. The flag
    // below ends the phase opened when the field was asked whether it may begin.
    source->setMultiCellContentViewForWillEndEditing(row);
    source->setIsSettingFirstResponder(false);
}

// Writes a name typed in the header. The key is the number of the name row, and a key that is no
// integer counts as row 0.
void KRPersonTableViewMultiCellDelegate::updateValueOfHeaderNameEditor(KRMultiCellContentView* row,
                                                                       const base::Value& value, const base::Value& key) {
    KRPersonTableViewDataSource* source = dataSource();
    auto* names = dynamic_cast<KRNamePropertyGroup*>(row->propertyGroup());
    KR_ASSERT(names && source->tableHeaderView() && names == source->tableHeaderView()->namePropertyGroup(),
              "expected one name property group");
    if (!names) return;
    const int64_t nameRow = key.asInteger().value_or(0);
    // Asked before the value is set, because afterwards the group may no longer report the
    // placeholder that the row still shows.
    const bool showedPlaceholder = names->showsMultipleValuePlaceholderAtRow(nameRow);
    names->setValue_atRow(value, nameRow);
    if (showedPlaceholder) row->reloadFromModel();
    if (auto delegate = source->delegate())
        delegate->personTableViewDataSource_didUpdateValueForProperty(source, names->propertyForRow(nameRow));
}

// Runs table changes in one batch without ending the editing of the given row. The batch must
// leave the table with as many rows as the model reports. It needs a data source with a table,
// which callers check.
void KRPersonTableViewMultiCellDelegate::performBatchKeepingEditingOf(KRMultiCellContentView* row,
                                                                      const std::function<void(tk::TableView*)>& batch) {
    KRPersonTableViewDataSource* source = dataSource();
    tk::TableView* table = source->tableView();
    table->beginUpdates();
    batch(table);
    // Applying the updates can move or reload cells and make the row's field report an end of
    // editing; that report is to be ignored for just this call.
    row->setShouldIgnoreEndEditing(true);
    source->_endTableViewUpdatesWithoutScroll();
    row->setShouldIgnoreEndEditing(false);
}

// Stores each change as it is typed and watches whether the item has become deletable, which is
// how a new-value row that receives its first text is noticed. In the last row that leads to
// another empty row being inserted below.
void KRPersonTableViewMultiCellDelegate::multiCellContentView_entryField_didUpdateValue_forKey(
    KRMultiCellContentView* row, tk::View*, const base::Value& value, const base::Value& key) {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    if (!source || !row) return;
    base::Ref keepRow(*row);
    // Name rows use integer keys and have no item index, so they take their own path before the
    // group info is needed.
    if (isHeaderNameEditor(row) || dynamic_cast<KRNamePropertyGroup*>(row->propertyGroup())) {
        updateValueOfHeaderNameEditor(row, value, key);
        return;
    }
    base::RefPtr<KRPropertyGroup> group = groupOfRow(row);
    KR_ASSERT(group && row->propertyGroupInfo(), "must have info for property group data provider");
    if (!group || !row->propertyGroupInfo()) return;
    const int64_t index = KRPropertyGroup::indexFromInfo(*row->propertyGroupInfo());
    const bool editable = KRPropertyGroup::editableFlagFromInfo(*row->propertyGroupInfo());
    const KRPropertyID property = group->property();
    // Notes are the exception, since they can be edited while the card is not in editing mode.
    KR_ASSERT(source->isEditing() || property == kKRPersonNoteProperty, "expected table view to be editing");
    KR_ASSERT(editable, "Should not be updating value for readonly row.");
    if (!editable) return;

    // Taken before and after the write; the comparison of the two drives the rest of the method.
    const bool couldDelete = group->canDeleteAtIndex_editableFlag(index, editable);
    group->setValue_forKey_forIndex(value, keyString(key), index);
    // The data source keeps its own copy of the value being inserted, which has to follow the
    // typing.
    if (property == source->insertionProperty() && index == group->insertionIndex())
        source->setInsertionValue(group->propertyValueAtIndex(index));
    const bool canDelete = group->canDeleteAtIndex_editableFlag(index, editable);

    std::optional<tk::IndexPath> indexPath;
    // The place in the table is looked up only when deletability has changed, so ordinary
    // keystrokes skip the search.
    if (couldDelete != canDelete)
        indexPath = source->_indexPathForPropertyGroup_index_editableFlag(group.get(), index, editable);
    tk::TableView* table = source->tableView();
    if (!couldDelete && canDelete && table) {
        KR_ASSERT(indexPath, "expected to find index path for this property group, index, and writable flag");
        // A further row is wanted only below the last one. In a section of three rows, text typed
        // in row 2 inserts row 3, while text in row 1 inserts nothing.
        if (indexPath && indexPath->row == table->numberOfRowsInSection(indexPath->section) - 1 &&
            group->allowsAdding()) {
            const tk::TableViewRowAnimation animation = source->tableViewRowAnimationForUpdateAction_isFirstRow(
                KRPersonTableViewDataSource::kInsertRowsAction, false);
            if (source->usesAddNewValueCellForProperty(property))
                source->setShouldUseAddNewValueCell_forProperty(true, property);
            // Copied so that the batch works with the position from before the change.
            const tk::IndexPath at = *indexPath;
            performBatchKeepingEditingOf(row, [&](tk::TableView* batchTable) {
                // The typed item becomes a regular one here, so the same row now has another
                // index. The index is read again by position and stored in the row; with the old
                // one the next keystroke would be written to the wrong item.
                group->addPreinsertedItem();
                int64_t newIndex = kKRPropertyGroupNotFound;
                bool newEditable = true;
                group->getIndex_andEditableFlag_forRow_whenEditing(&newIndex, &newEditable, at.row, true);
                row->setPropertyGroupInfo(
                    KRPersonTableViewDataSource::rowInfoForIndex_editableFlag(newIndex, newEditable));
                // Cached groups must be dropped before the batch ends, as the table then asks for
                // its new row counts.
                source->invalidateAllPropertyGroups();
                // Asked again because the item just added may have been the last one the group
                // takes; inserting a row then would not match the model.
                if (group->allowsAdding())
                    batchTable->insertRowsAtIndexPaths_withRowAnimation({tk::IndexPath{at.section, at.row + 1}},
                                                                        animation);
            });
        }
    }
    // Applies in both directions: a filled row gains its delete control and an emptied one loses
    // it.
    if (indexPath) source->updateCellEditingStyleAtIndexPath(*indexPath);
    if (auto delegate = source->delegate())
        delegate->personTableViewDataSource_didUpdateValueForProperty(source.get(), property);
}

// Runs when a single field ends, before the row as a whole is dealt with in
// multiCellContentViewDidEndEditing. For header names it lets the group fill in related values,
// and the row is reloaded only if it did.
void KRPersonTableViewMultiCellDelegate::multiCellContentView_entryFieldDidEndEditing_forKey(KRMultiCellContentView* row,
                                                                                             tk::View*,
                                                                                             const base::Value& key) {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source) return;
    source->setMultiCellContentViewForWillEndEditing(nullptr);
    if (row && isHeaderNameEditor(row))
        if (auto* names = dynamic_cast<KRNamePropertyGroup*>(row->propertyGroup()))
            if (names->autofillValuesForRow(key.asInteger().value_or(0))) row->reloadFromModel();
}

// Finishes a row: notes the end, trims an address, tidies the row if it was left empty and tells
// the delegate. A header row only refreshes the displayed name.
void KRPersonTableViewMultiCellDelegate::multiCellContentViewDidEndEditing(KRMultiCellContentView* row) {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    if (!source || !row) return;
    base::Ref keepRow(*row);
    if (isHeaderNameEditor(row)) {
        if (KRPersonTableHeaderView* header = source->tableHeaderView())
            header->displayView()->reloadNameDataAnimated(false);
        return;
    }
    // Another row may have become the active one already, and that record must stay.
    if (source->lastActiveMultiCellContentView() == row) source->setLastActiveMultiCellContentView(nullptr);
    base::RefPtr<KRPropertyGroup> group = groupOfRow(row);
    KR_ASSERT(group && row->propertyGroupInfo(), "Should have info for the data provider if it's a property group.");
    if (!group || !row->propertyGroupInfo()) return;
    const int64_t index = KRPropertyGroup::indexFromInfo(*row->propertyGroupInfo());
    KR_ASSERT(index != kKRPropertyGroupNotFound, "expected an item index for the row that ended editing");
    if (index == kKRPropertyGroupNotFound) return;
    const bool editable = KRPropertyGroup::editableFlagFromInfo(*row->propertyGroupInfo());
    std::optional<tk::IndexPath> indexPath =
        source->_indexPathForPropertyGroup_index_editableFlag(group.get(), index, editable);
    // The lookup by item can fail, so the place of the cell on screen is used instead.
    if (!indexPath) indexPath = indexPathForRow(row);
    // A pinned row lost its focus to a picker or a delete confirmation and will be used again, so
    // it is neither tidied nor reported as finished.
    if (indexPath && source->pinningMultiCellIndexPath() == indexPath) return;

    tk::TableView* table = source->tableView();
    const KRPropertyID property = group->property();
    // A note counts as edited outside editing mode only when no row is swiped; a swipe also takes
    // the table out of the normal state.
    const bool noteOutsideEditing =
        property == kKRPersonNoteProperty && !source->isEditing() && !(table && table->swipedRow());
    KR_ASSERT(source->isEditing() || noteOutsideEditing || (table && table->swipedRow()),
              "expected table view to be editing");
    // The new-value index -2 is no stored item and has no address to trim.
    if (property == kKRPersonAddressProperty && index >= 0) group->trimValueForCountryCodeAtIndex(index);
    KR_ASSERT(indexPath, "expected to find index path for this property group and index");
    if (indexPath && table) tidyRowAfterEditing(row, group.get(), *indexPath);
    if (auto delegate = source->delegate())
        delegate->personTableViewDataSource_didFinishEditingProperty(source.get(), property);
}

// Decides what becomes of a row when its editing ends. A value that can be saved is left alone; an
// empty row is either removed in a batch or put back into the new-value state. The caller makes
// sure that the row has info and that the table exists.
void KRPersonTableViewMultiCellDelegate::tidyRowAfterEditing(KRMultiCellContentView* row, KRPropertyGroup* group,
                                                             tk::IndexPath indexPath) {
    KRPersonTableViewDataSource* source = dataSource();
    tk::TableView* table = source->tableView();
    const int64_t index = KRPropertyGroup::indexFromInfo(*row->propertyGroupInfo());
    const bool editable = KRPropertyGroup::editableFlagFromInfo(*row->propertyGroupInfo());
    const KRPropertyID property = group->property();
    const bool editing = source->isEditing();
    const bool noteOutsideEditing = property == kKRPersonNoteProperty && !editing && !table->swipedRow();
    // Kept from before any change; the batch below compares it with the model's new count to learn
    // whether a row has to be put back.
    const int64_t rowsBefore = table->numberOfRowsInSection(indexPath.section);
    const bool allowsAddingBefore = group->allowsAdding();
    KR_ASSERT(index != kNewValueIndex || allowsAddingBefore,
              "expected preinserted value to exist only when adding allowed");
    if (group->canSaveAtIndex_editableFlag(index, editable)) return;

    const bool isLastRow = indexPath.row == rowsBefore - 1;
    // An empty row above the last one goes. The last row normally stays as the place for a new
    // value, apart from the cases worked out below.
    bool removesRow = !isLastRow;
    if (isLastRow) {
        const bool alwaysShowsNotes = m_styleProvider && m_styleProvider->cardAlwaysShowsNotes();
        // A note emptied outside editing goes unless the style keeps notes visible. Otherwise the
        // last row goes only for a single-value property whose group takes no further value and
        // still has other rows.
        removesRow = noteOutsideEditing
                         ? !alwaysShowsNotes
                         : !isMultiValueProperty(property) && !allowsAddingBefore && group->rowCountWhenEditing(true) > 1;
    }

    if (removesRow) {
        // Read before the removal, which can change the insertion index.
        const bool wasInsertion = index == group->insertionIndex();
        performBatchKeepingEditingOf(row, [&](tk::TableView* batchTable) {
            bool sectionDeleted = false;
            // A note that was the only row takes its whole section along. The row must not be
            // deleted as well, nor the cells of that section updated.
            if (noteOutsideEditing && rowsBefore == 1) {
                batchTable->deleteSections_withRowAnimation({indexPath.section}, tk::TableViewRowAnimationNone);
                sectionDeleted = true;
            } else {
                batchTable->deleteRowsAtIndexPaths_withRowAnimation(
                    {indexPath}, source->tableViewRowAnimationForUpdateAction_isFirstRow(
                                     KRPersonTableViewDataSource::kDeleteRowsAction, indexPath.row == 0));
                // Keeps the disappearing row from being taken for the item that moves into its
                // index.
                setIndexOfRow(row, kBeingDeletedIndex);
            }
            if (group->removeItemAtRow_whenEditing(indexPath.row, editing) && !sectionDeleted)
                source->_updateCellsForDataProvider_afterDeleteAtIndex_isInsertionIndex_inTableView(
                    group, index, wasInsertion, batchTable);
            // Removing a value can make room in a group that was full. If it had 3 rows and still
            // reports 3 after the removal, one of them is a new empty row, so an insertion at row
            // 2 has to balance the deletion.
            if (!allowsAddingBefore && property != kKRPersonNoteProperty) {
                const int64_t rowsNow = group->rowCountWhenEditing(editing);
                if (group->allowsAdding()) {
                    KR_ASSERT(rowsNow == rowsBefore, "wrong row for insert");
                    batchTable->insertRowsAtIndexPaths_withRowAnimation(
                        {tk::IndexPath{indexPath.section, rowsBefore - 1}},
                        source->tableViewRowAnimationForUpdateAction_isFirstRow(
                            KRPersonTableViewDataSource::kInsertRowsAction, false));
                } else if (rowsNow == rowsBefore) {
                    // The group does not take additions but still reports the old count, so the
                    // removed row is replaced at the same place.
                    batchTable->insertRowsAtIndexPaths_withRowAnimation(
                        {indexPath}, source->tableViewRowAnimationForUpdateAction_isFirstRow(
                                         KRPersonTableViewDataSource::kInsertRowsAction, indexPath.row == 0));
                }
            }
            // Done inside the batch, so that the table reads fresh groups when the updates are
            // applied.
            source->invalidateAllPropertyGroups();
        });
        return;
    }

    // The row stays: an emptied single value shows the new-value state again.
    if (!group->allowsAdding() && index != kNewValueIndex) {
        // The info gets the new-value index only if the item was really removed, after the group
        // has rebuilt its preinserted state.
        if (group->removeItemAtRow_whenEditing(indexPath.row, editing)) {
            group->_reloadPreinsertedStuff_insertionStuff(true, false);
            setIndexOfRow(row, kNewValueIndex);
        }
        row->reloadIfNeeded_reloadFromModel(true, true);
        source->updateCellEditingStyleAtIndexPath(indexPath);
        if (property == kKRPersonNoteProperty && !noteOutsideEditing) {
            // The emptied note changes its height, and here the row has to announce that itself,
            // through the same pair of calls a resizing row makes.
            multiCellContentView_willResizeAnimated(row, false);
            multiCellContentView_didResizeAnimated(row, false);
        }
    }
    // The last row can be shown as a separate cell for adding a value. When the group cannot take
    // one, that use is switched off before the cell is swapped.
    if (isLastRow && source->usesAddNewValueCellForProperty(property)) {
        if (!group->allowsAdding()) source->setShouldUseAddNewValueCell_forProperty(false, property);
        source->swapAddNewValueCellForProperty_atIndexPath(property, indexPath);
    }
}

void KRPersonTableViewMultiCellDelegate::multiCellContentView_willResizeAnimated(KRMultiCellContentView* row, bool) {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source || !source->tableView() || !row) return;
    // Opens an update block that multiCellContentView_didResizeAnimated closes for the same
    // property; the two calls must come in pairs.
    if (row->property() == kKRPersonAddressProperty) source->tableView()->beginUpdates();
}

void KRPersonTableViewMultiCellDelegate::multiCellContentView_didResizeAnimated(KRMultiCellContentView* row, bool) {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source || !source->tableView() || !row) return;
    if (row->property() == kKRPersonAddressProperty) {
        // Closing the block can disturb the focused field, so the row ignores an end of editing
        // meanwhile, as in performBatchKeepingEditingOf.
        row->setShouldIgnoreEndEditing(true);
        source->_endTableViewUpdatesWithoutScroll();
        row->setShouldIgnoreEndEditing(false);
    } else if (row->property() == kKRPersonNoteProperty) {
        // A note gets an empty batch, which changes no rows and lets the table take the new
        // height. Animations are off for it, and the earlier setting is put back instead of plain
        // true, since they may have been off already.
        const bool animations = tk::View::areAnimationsEnabled();
        tk::View::setAnimationsEnabled(false);
        performBatchKeepingEditingOf(row, [](tk::TableView*) {});
        tk::View::setAnimationsEnabled(animations);
    }
}

void KRPersonTableViewMultiCellDelegate::multiCellContentViewWillShowDeleteConfirmation(KRMultiCellContentView* row) {
    if (KRPersonTableViewDataSource* source = dataSource()) {
        // The row is named before pinning begins, and
        // multiCellContentViewWillHideDeleteConfirmation ends it.
        source->setPinningMultiCellContentViewAlternate(row);
        source->beginPinning();
    }
}

void KRPersonTableViewMultiCellDelegate::multiCellContentViewWillHideDeleteConfirmation(KRMultiCellContentView*) {
    if (KRPersonTableViewDataSource* source = dataSource()) source->endPinning();
}

// ---- Pickers

void KRPersonTableViewMultiCellDelegate::presentPicker_forRow_fromView(KRPickerViewController* picker,
                                                                       KRMultiCellContentView* row, tk::View* part) {
    // Common last step of the row pickers. The row goes along as the picker's context, which ties
    // a later choice to the row it was made for, and the delegate does the actual presenting.
    KRPersonTableViewDataSource* source = dataSource();
    if (m_styleProvider && m_styleProvider->shouldPropagateStylesToPickers()) picker->setStyleProvider(m_styleProvider);
    else picker->setStyleProvider(KRStyleProvider::defaultStyleProvider());
    picker->setDelegate(pickersDelegate());
    picker->setContext(row);
    // The row may have no place in the table; the delegate then gets an index path with both parts
    // set to not found.
    const std::optional<tk::IndexPath> indexPath = indexPathForRow(row);
    if (auto delegate = source->delegate())
        delegate->personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(
            source, picker, part, indexPath.value_or(tk::IndexPath{kKRPersonTableNotFound, kKRPersonTableNotFound}));
}

// Fetches the group and item index for the picker methods. On false the index is left as the
// caller set it, and the group may be null.
bool KRPersonTableViewMultiCellDelegate::itemOfRow(KRMultiCellContentView* row, KRPropertyGroup** group, int64_t* index) {
    *group = groupOfRow(row);
    KR_ASSERT(*group && row->propertyGroupInfo(), "must have info for property group data provider");
    if (!*group || !row->propertyGroupInfo()) return false;
    *index = KRPropertyGroup::indexFromInfo(*row->propertyGroupInfo());
    return true;
}

void KRPersonTableViewMultiCellDelegate::_multiCellContentView_selectedLabel(KRMultiCellContentView* row,
                                                                             tk::View* part) {
    KRPersonTableViewDataSource* source = dataSource();
    KRPropertyGroup* group = nullptr;
    int64_t index = kKRPropertyGroupNotFound;
    if (!source || !itemOfRow(row, &group, &index)) return;
    const std::optional<std::string> label = group->propertyLabelAtIndex(index);
    // Collects labels that the picker has to offer. The item's current label is added if it is
    // missing, so that the present choice can be shown as selected even when it is not among the
    // usual ones.
    std::vector<std::string> include;
    if (const auto& additional = source->additionalLabels()) {
        include = *additional;
        if (label && std::find(include.begin(), include.end(), *label) == include.end()) include.push_back(*label);
    } else if (label) {
        include.push_back(*label);
    }
    const auto defaults =
        KRItemLabelPicker::defaultLabelsForPropertyGroup_index_kinroll_outBestLabelIndex_forceIncludeLabels(
            group, index, source->kinroll(), nullptr, include);
    // With fewer than two labels there is nothing to choose. The method leaves before the row is
    // highlighted or pinned, so nothing has to be undone.
    if (!defaults || defaults->size() < 2) return;
    base::Ref<KRLabelPickerViewController> picker =
        KRLabelPickerViewController::initWithKinroll_propertyGroup_itemIndex_additionalLabels(nullptr, group, index,
                                                                                              include);
    picker->setSelectedLabel(label);
    picker->setSelectionAction(KRLabelPickerViewController::shouldDismissAfterSelectingLabelAction());
    source->selectLabelPartForCell(row->cell());
    // Pinned so that a loss of focus to the picker does not tidy the row away.
    source->setPinningMultiCellContentViewAlternate(row);
    presentPicker_forRow_fromView(picker.ptr(), row, part);
}

void KRPersonTableViewMultiCellDelegate::_multiCellContentView_selectedCountry(KRMultiCellContentView* row,
                                                                               tk::View* part) {
    KRPersonTableViewDataSource* source = dataSource();
    KRPropertyGroup* group = nullptr;
    int64_t index = kKRPropertyGroupNotFound;
    if (!source || !itemOfRow(row, &group, &index)) return;
    base::Ref<KRCountryPickerViewController> picker = KRCountryPickerViewController::init();
    // Asking for the view makes it load before the country is selected in it.
    picker->view();
    picker->setSelectedCountryCode(group->countryCodeAtIndex(index));
    if (tk::TableViewCell* cell = row->cell()) {
        // Enlarges the touched part to a highlight area. Bounds of 100 by 20 at the origin become
        // x -8, y -11, width 128 and height 44: the margins are added first and the result is then
        // moved by 6 and 1.
        tk::Rect frame = part->bounds();
        frame.origin.x -= 14;
        frame.origin.y -= 12;
        frame.size.width += 28;
        frame.size.height += 24;
        frame.origin.x += 6;
        frame.origin.y += 1;
        // The frame is expressed in the coordinates of the background view, or of the cell itself
        // if it has none.
        tk::View* background = cell->backgroundView() ? cell->backgroundView() : cell;
        source->selectCustomPartWithFrame_occupiedCorners_forCell(part->convertRect_toView(frame, background), 8, cell);
    }
    presentPicker_forRow_fromView(picker.ptr(), row, part);
}

void KRPersonTableViewMultiCellDelegate::_multiCellContentView_selectedService(KRMultiCellContentView* row,
                                                                               tk::View* part) {
    KRPersonTableViewDataSource* source = dataSource();
    KRPropertyGroup* group = nullptr;
    int64_t index = kKRPropertyGroupNotFound;
    if (!source || !itemOfRow(row, &group, &index)) return;
    base::RefPtr<KRServicePickerViewController> picker;
    // Only two properties lead here, so what is not an instant message is a social profile.
    if (group->property() == kKRPersonInstantMessageProperty)
        picker = KRInstantMessageServicePickerViewController::init();
    else picker = KRSocialProfileServicePickerViewController::init();
    picker->setSelectedService(group->serviceAtIndex(index));
    source->selectLabelPartForCell(row->cell());
    presentPicker_forRow_fromView(picker.get(), row, part);
}

// Opens a tone or a vibration picker for a sound row, depending on which item of the group the row
// shows, and for calls or texts depending on the group's context.
void KRPersonTableViewMultiCellDelegate::_multiCellContentView_selectedAlert(KRMultiCellContentView* row,
                                                                             tk::View* part) {
    KRPersonTableViewDataSource* source = dataSource();
    KRPropertyGroup* group = nullptr;
    int64_t index = kKRPropertyGroupNotFound;
    if (!source || !itemOfRow(row, &group, &index)) return;
    int64_t vibrationIndex = kKRPropertyGroupNotFound;
    bool call = true;
    // Contexts 1 and 2 settle the matter for the whole group. In context 0 the group holds both
    // kinds, so the row's index is compared with the ringtone and the call vibration; any other
    // item counts as belonging to texts.
    switch (group->context()) {
    case 1: vibrationIndex = group->indexOfCallVibrationInAlertEquivalentMultiValue(); break;
    case 2:
        vibrationIndex = group->indexOfTextVibrationInAlertEquivalentMultiValue();
        call = false;
        break;
    case 0:
        if (index == group->indexOfRingtoneInAlertEquivalentMultiValue() ||
            index == group->indexOfCallVibrationInAlertEquivalentMultiValue()) {
            vibrationIndex = group->indexOfCallVibrationInAlertEquivalentMultiValue();
        } else {
            vibrationIndex = group->indexOfTextVibrationInAlertEquivalentMultiValue();
            call = false;
        }
        break;
    default: break;
    }
    const base::Value value = group->propertyValueAtIndex(index);
    const std::string* selected = value.asString();
    // With several alerts behind one row there is no single choice to mark, so the picker opens
    // without a selection being set.
    const bool several = group->hasMultipleAlertsAtIndex(index);
    base::RefPtr<KRPickerViewController> picker;
    // The row is a vibration only if its index equals the one found. The second test matters when
    // both are the not-found value: they are equal, yet there is no vibration, and the tone picker
    // is used.
    if (index != vibrationIndex || vibrationIndex == kKRPropertyGroupNotFound) {
        base::Ref<KRTonePickerViewController> tones = KRTonePickerViewController::initAsRingtoneViewController(call);
        if (!several) tones->tonePicker()->setSelectedToneIdentifier(selected ? *selected : std::string());
        picker = tones.ptr();
    } else {
        // Set before the vibration picker is created, so that notifications from its setup are
        // already ignored.
        source->setIgnoreVibrationsDidChangeNotification(true);
        base::Ref<KRVibrationPickerViewController> vibrations =
            KRVibrationPickerViewController::initWithAlertType(call ? 1 : 2);
        if (!several)
            vibrations->vibrationPickerViewController()->setSelectedVibrationIdentifier(selected ? *selected
                                                                                                 : std::string());
        picker = vibrations.ptr();
    }
    source->selectWholePartForCell(row->cell());
    presentPicker_forRow_fromView(picker.get(), row, part);
}

// Raises the first letter of the row's label for use as a title and leaves the rest as it is. A
// row without group or info gives an empty string.
std::string KRPersonTableViewMultiCellDelegate::_capitalizedTitleForContentView(KRMultiCellContentView* row) {
    KRPropertyGroup* group = groupOfRow(row);
    if (!group || !row->propertyGroupInfo()) return {};
    std::string title = group->labelTextForInfo(*row->propertyGroupInfo()).value_or(std::string());
    if (title.empty()) return title;
    // The first character is one UTF-8 sequence: a lead byte and its continuation bytes.
    size_t length = 1;
    while (length < title.size() && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80) ++length;
    // For a label starting with é, stored as the bytes C3 A9, the length is 2 and both bytes are
    // passed on together; uppercasing the first byte alone could not work.
    return base::uppercased(std::string_view(title).substr(0, length)) + title.substr(length);
}

bool KRPersonTableViewMultiCellDelegate::_tableView_isValidIndexPath(tk::TableView* table, tk::IndexPath indexPath) {
    // The section is tested before its rows are counted, so the table is not asked about a section
    // it does not have.
    return table && indexPath.section >= 0 && indexPath.row >= 0 && indexPath.section < table->numberOfSections() &&
           indexPath.row < table->numberOfRowsInSection(indexPath.section);
}

// ---- Date fields

base::RefPtr<tk::DatePicker> KRPersonTableViewMultiCellDelegate::datePickerForDateField(KRDateField*) {
    // One date picker is made on first use and shared by the date fields.
    if (!m_datePicker) {
        m_datePicker = tk::DatePicker::create();
        m_datePicker->setFrame(tk::makeRect(0, 0, 320, 216));
    }
    return m_datePicker;
}

bool KRPersonTableViewMultiCellDelegate::dateField_shouldPresentDatePicker(KRDateField*, tk::DatePicker*) {
    // The field presents the picker itself unless the delegate wants to do so. Without a data
    // source or delegate the answer is yes.
    KRPersonTableViewDataSource* source = dataSource();
    auto delegate = source ? source->delegate() : nullptr;
    return !(delegate && delegate->personTableViewDataSourceShouldPresentDatePickerViaDelegate(source));
}

void KRPersonTableViewMultiCellDelegate::dateField_delegatePrepareToPresentDatePicker(KRDateField*, tk::DatePicker*) {
    KRPersonTableViewDataSource* source = dataSource();
    if (auto delegate = source ? source->delegate() : nullptr)
        delegate->personTableViewDataSourceWillPresentDatePickerViewController(source);
}

// Hands the date picker to the delegate for presenting. A controller is created only if none is
// up; otherwise the existing one is turned over to the newly focused field.
void KRPersonTableViewMultiCellDelegate::dateField_delegatePresentDatePicker(KRDateField* field, tk::DatePicker* picker) {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    auto delegate = source ? source->delegate() : nullptr;
    if (!delegate || !field) return;
    const bool presenting = delegate->isPresentingDatePickerViewControllerForPersonTableViewDataSource(source.get());
    if (!presenting) {
        m_datePickerViewController = KRDatePickerViewController::init();
        m_datePickerViewController->setDismissDelegate(this);
        m_datePickerViewController->setDatePicker(picker);
    }
    // A field focused while the picker is up takes its dates.
    base::RefPtr<KRDatePickerViewController> controller = m_datePickerViewController;
    // datePickerViewControllerWillDisappear ends the editing of whichever field is the context at
    // that time.
    if (controller) controller->setContext(field);

    tk::TableViewCell* found = nullptr;
    // The field does not know its row, so the visible cell that contains it is looked for. A field
    // outside the table, or in a cell scrolled away, finds none and gets no highlight or pin.
    if (tk::TableView* table = source->tableView())
        for (tk::TableViewCell* cell : table->visibleCells())
            if (field->isDescendantOfView(cell)) found = cell;
    KRMultiCellContentView* row = nullptr;
    if (auto* multi = dynamic_cast<KRMultiCell*>(found)) row = multi->multiCellContentView();
    if (found) source->selectValuePartForCell(found);
    // Keeps the row from being tidied as empty while its date is still being chosen.
    if (row) source->setPinningMultiCellContentViewAlternate(row);
    if (!controller) return;
    // ---- A second date field while the picker is up: the presenter still
    // hears of it, to bring the new row into view and to know that the
    // picker it was about to give up stays.
    if (!presenting && found && row && m_styleProvider && m_styleProvider->datePickerHasNavigationTitle())
        controller->navigationItem()->setTitle(_capitalizedTitleForContentView(row));
    const std::optional<tk::IndexPath> indexPath = found ? source->tableView()->indexPathForCell(found) : std::nullopt;
    delegate->personTableViewDataSource_presentDatePickerViewController_fromView_passthroughViews_forIndexPath(
        source.get(), controller.get(), field, {base::Ref<tk::View>(*field)},
        indexPath.value_or(tk::IndexPath{kKRPersonTableNotFound, kKRPersonTableNotFound}));
}

void KRPersonTableViewMultiCellDelegate::dateField_delegateDismissDatePicker(KRDateField*, tk::DatePicker*) {
    KRPersonTableViewDataSource* source = dataSource();
    // No controller is named here, as the field asks for the dismissal; when the controller goes
    // away by itself, it is passed along.
    if (auto delegate = source ? source->delegate() : nullptr)
        delegate->personTableViewDataSource_dismissDatePickerViewController(source, nullptr);
}

// Cleans up when the date picker leaves the screen, by whatever way it was dismissed.
void KRPersonTableViewMultiCellDelegate::datePickerViewControllerWillDisappear(KRDatePickerViewController* controller) {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    if (!source || !controller) return;
    base::Ref keep(*controller);
    // Forgotten before editing ends, as ending it can call back into this object. The strong
    // reference above keeps the controller usable until the end of the method.
    if (controller == m_datePickerViewController) m_datePickerViewController = nullptr;
    // The context is the field that used the picker last; without this it would stay in editing
    // with no picker to show.
    if (auto* field = dynamic_cast<tk::View*>(controller->context().get())) field->endEditing(true);
    auto delegate = source->delegate();
    if (delegate && delegate->personTableViewDataSourceShouldPresentDatePickerViaDelegate(source.get()))
        delegate->personTableViewDataSource_dismissDatePickerViewController(source.get(), controller);
    source->unselectAllCellParts();
}

// ---- Tabbing

bool KRPersonTableViewMultiCellDelegate::focusRowAtIndexPath(tk::IndexPath indexPath, tk::View* from) {
    // Moves the focus to a row. True means that the row took the focus, or that it is off screen
    // and scrolling to it has been started.
    KRPersonTableViewDataSource* source = dataSource();
    tk::TableView* table = source->tableView();
    if (tk::TableViewCell* cell = table->cellForRowAtIndexPath(indexPath)) {
        auto* multi = dynamic_cast<KRMultiCell*>(cell);
        KRMultiCellContentView* target = multi ? multi->multiCellContentView() : nullptr;
        // A cell of another kind has no field to focus, and moving to the row the focus came from
        // would be no move.
        if (!target || target == from) return false;
        return target->becomeFirstResponder();
    }
    // An off-screen row has no cell yet, so its index path is recorded in place of a view and the
    // scroll goes by that.
    source->setLastActiveMultiCellContentView(nullptr);
    source->setLastActiveMultiCellIndexPath(indexPath);
    source->scrollToLastActiveEntryFieldAnimated(true);
    return true;
}

// Finds the next or previous row that can take typing and focuses it. From the header it goes
// forward to the first table row, and from the first table row back to the last name in the
// header. False means that the focus was not moved.
bool KRPersonTableViewMultiCellDelegate::tabToNextResponder_fromView(bool next, tk::View* view) {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    auto* row = dynamic_cast<KRMultiCellContentView*>(view);
    if (!source || !row || !source->tableView()) return false;
    base::Ref keepRow(*row);
    tk::TableView* table = source->tableView();
    const bool editing = source->isEditing();
    const tk::IndexPath first{0, 0};
    if (isHeaderNameEditor(row)) {
        // Going backwards from the header is not handled here, and an empty table has no first row
        // to go to.
        if (!next || !_tableView_isValidIndexPath(table, first)) return false;
        return focusRowAtIndexPath(first, row);
    }
    const std::optional<tk::IndexPath> current = indexPathForRow(row);
    if (!current) return false;
    base::RefPtr<KRPropertyGroup> currentGroup;
    source->propertyGroup_orActions_forSection_whenEditing(&currentGroup, nullptr, current->section, editing);
    if (!currentGroup) return false;
    // Only the very first row leads back into the header, and only if the header is being edited.
    // With 3 name rows the target is row 2; the header row is reached by its index path, like an
    // off-screen row.
    if (!next && current->section == 0 && current->row == 0) {
        KRPersonTableHeaderView* header = source->tableHeaderView();
        if (header && header->editingView()) {
            KRNamePropertyGroup* names = header->namePropertyGroup();
            const int64_t count = names ? names->namePropertiesCount() : 0;
            if (count == 0) return false;
            source->setLastActiveMultiCellContentView(nullptr);
            source->setLastActiveMultiCellIndexPath(source->_indexPathForHeaderViewRow(count - 1));
            source->scrollToLastActiveEntryFieldAnimated(true);
            return true;
        }
    }
    const int64_t sections = table->numberOfSections();
    const int64_t step = next ? 1 : -1;
    // May lie outside the section at first: from row 2 of 3 going forward it is 3, so the inner
    // loop does nothing and the search goes on in the next section. Going back from row 0 it is
    // -1, with the same effect.
    int64_t rowIndex = current->row + step;
    for (int64_t section = current->section; section >= 0 && section < sections; section += step) {
        base::RefPtr<KRPropertyGroup> group;
        source->propertyGroup_orActions_forSection_whenEditing(&group, nullptr, section, editing);
        const int64_t rows = table->numberOfRowsInSection(section);
        // A newly entered section starts at the end nearest to where the search came from: row 0
        // going forward, or row 4 of 5 going back.
        if (section != current->section) rowIndex = next ? 0 : rows - 1;
        // Sections without a property group, such as those with actions, and those with dates or
        // sounds are passed over whole.
        if (!group || !isTabTarget(group->property())) continue;
        for (; rowIndex >= 0 && rowIndex < rows; rowIndex += step) {
            // A last row that is just the cell for adding a value has no field to type in, so it
            // is skipped. The first other row settles the search, even if it refuses the focus.
            if (rowIndex != rows - 1 || !source->shouldUseAddNewValueCellForProperty(group->property()))
                return focusRowAtIndexPath(tk::IndexPath{section, rowIndex}, row);
        }
    }
    return false;
}

// ---- Header

void KRPersonTableViewMultiCellDelegate::personTableHeaderView_imageViewWasSelected(KRPersonTableHeaderView*,
                                                                                    KRPersonImageView*) {
    base::RefPtr<KRPersonTableViewDataSource> source = m_dataSource.get();
    if (!source) return;
    // Picking an image leaves the text rows, so no row is kept as the one to return to.
    source->setLastActiveMultiCellContentView(nullptr);
    if (auto delegate = source->delegate())
        delegate->personTableViewDataSource_selectedImageForEditing(source.get(), source->isInFullEditingMode());
}
