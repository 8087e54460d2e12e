// The legacy card's table changed in place: the switch between the modes,
// swipe-to-delete and the editing controls of the rows, adding a field, the
// add-new cells and the linked-cards section. Every batch leaves the table's
// counts consistent: deletions and reloads are numbered as before the batch,
// insertions as after it.

#include "KRPersonTableViewDataSource.h"

#include "KRFrameworkBundles.h"
#include "KRMultiCell.h"

#include "Base/Assert.h"
#include "ContactsDatabase/KRConstants.h"
#include "Toolkit/Keyboard.h"

#include <algorithm>
#include <string>

namespace {

// Both ends are included: 4 and 6 add 4, 5 and 6. A last below first adds nothing. Callers pass a
// section and that section plus its count of action sections, so a count of 0 still adds the
// group's own section.
void insertRange(std::set<int64_t>& sections, int64_t first, int64_t last) {
    for (int64_t section = first; section <= last; ++section) sections.insert(section);
}

bool contains(const std::vector<KRPropertyID>& properties, KRPropertyID property) {
    return std::find(properties.begin(), properties.end(), property) != properties.end();
}

}  // namespace

// ---- Row animations and batches

tk::TableViewRowAnimation KRPersonTableViewDataSource::tableViewRowAnimationForUpdateAction_isFirstRow(int action,
                                                                                                       bool isFirstRow) {
    // Section changes and row reloads fade whatever the row. Only inserted and deleted rows have a
    // direction, and an unknown action is not animated.
    switch (action) {
    case kInsertSectionsAction:
    case kDeleteSectionsAction:
    case kReloadSectionsAction:
    case kReloadRowsAction: return tk::TableViewRowAnimationFade;
    case kInsertRowsAction:
    case kDeleteRowsAction:
        // The style provider's fade wins over the direction. Without a provider, or when it
        // declines, row 0 moves by the bottom edge and the other rows by the top.
        if (m_styleProvider && m_styleProvider->cardTableUsesRowFadeAnimation()) return tk::TableViewRowAnimationFade;
        return isFirstRow ? tk::TableViewRowAnimationBottom : tk::TableViewRowAnimationTop;
    default: return tk::TableViewRowAnimationNone;
    }
}

// Splits the paths by row 0 of their sections, keeping their order within each list. A caller may
// pass null for a list it doesn't want, and those paths are then dropped.
void KRPersonTableViewDataSource::_getFirstRows_andOtherRows_fromIndexPaths(
    std::vector<tk::IndexPath>* firstRows, std::vector<tk::IndexPath>* otherRows,
    const std::vector<tk::IndexPath>& indexPaths) {
    for (const tk::IndexPath& path : indexPaths) {
        std::vector<tk::IndexPath>* into = path.row == 0 ? firstRows : otherRows;
        if (into) into->push_back(path);
    }
}

// Serves deletions as well as insertions: any action other than kInsertRowsAction deletes. The
// rows go to the table in two calls because row 0 may animate differently from the rest, so the
// caller must have a batch open for the two to count as one change.
void KRPersonTableViewDataSource::addRowsToTable(const std::vector<tk::IndexPath>& paths, int action) {
    if (!m_tableView || paths.empty()) return;
    std::vector<tk::IndexPath> first, others;
    _getFirstRows_andOtherRows_fromIndexPaths(&first, &others, paths);
    auto apply = [&](const std::vector<tk::IndexPath>& rows, bool isFirst) {
        if (rows.empty()) return;
        const tk::TableViewRowAnimation animation = tableViewRowAnimationForUpdateAction_isFirstRow(action, isFirst);
        if (action == kInsertRowsAction) m_tableView->insertRowsAtIndexPaths_withRowAnimation(rows, animation);
        else m_tableView->deleteRowsAtIndexPaths_withRowAnimation(rows, animation);
    };
    apply(first, true);
    apply(others, false);
}

// Closes a batch the caller opened with beginUpdates. The offset is read before endUpdates and put
// back after it, so whatever scrolling the end of the batch causes is undone.
void KRPersonTableViewDataSource::_endTableViewUpdatesWithoutScroll() {
    if (!m_tableView) return;
    // The headless toolkit keeps no pending animations to drop; only the
    // content offset has to survive the batch.
    const tk::Point offset = m_tableView->contentOffset();
    m_tableView->endUpdates();
    m_tableView->setContentOffset(offset);
}

// ---- The mode switch

void KRPersonTableViewDataSource::setEditing_animated(bool editing, bool animated) {
    // The object holds a reference to itself because delegates are called on the way, and one of
    // them might let go of the last other reference.
    base::Ref keep(*this);
    const bool animationsWereEnabled = tk::View::areAnimationsEnabled();
    if (!animated) tk::View::setAnimationsEnabled(false);
    // When the mode stays the same, only the table's own editing flag is brought into line.
    // Groups, transactions and pinning are left alone.
    if (editing == m_editing) {
        if (m_tableView) m_tableView->setEditing_animated(editing, animated);
    } else {
        // Open transactions and pinning are ended while m_editing still holds the old mode.
        // Dropping the cached groups next makes the layouts compared below start from current
        // data.
        endEditingTransactions();
        cancelPinning();
        invalidateAllPropertyGroups();
        // Entering edit mode forgets which add-new cells were swapped during the last edit.
        // Leaving it refreshes the bottom actions instead, before the delegate hears of the
        // change.
        if (editing) _resetAddNewValueCells();
        else actionsDelegate()->reloadBottomActionDataForFavorites_texting_sharing_conferencing(true, true, false, true);
        if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSource_willUpdateForEditing(this, editing);
        // The cells are retained because the switch can take them off the screen, or delete their
        // rows, before their backgrounds are updated at the end.
        std::vector<base::Ref<tk::TableViewCell>> shownBefore;
        if (m_tableView)
            for (tk::TableViewCell* cell : m_tableView->visibleCells()) shownBefore.emplace_back(*cell);

        if (animated && m_tableView) {
            tk::View::beginAnimations_context(kEditingAnimationID, nullptr);
            m_tableView->beginUpdates();
            // The changes are worked out before m_editing flips, and the flip comes before
            // endUpdates. The batch must close with the data source already answering for the new
            // mode, or the row and section counts wouldn't match the changes handed in.
            const AnimationDictionary changes = sectionAnimationsDictionaryForEditing(editing);
            m_tableView->insertSections_withRowAnimation(
                changes.insertSections, tableViewRowAnimationForUpdateAction_isFirstRow(kInsertSectionsAction, false));
            m_tableView->deleteSections_withRowAnimation(
                changes.deleteSections, tableViewRowAnimationForUpdateAction_isFirstRow(kDeleteSectionsAction, false));
            addRowsToTable(changes.insertRows, kInsertRowsAction);
            addRowsToTable(changes.deleteRows, kDeleteRowsAction);
            m_editing = editing;
            m_tableView->setEditing_animated(editing, true);
            updateHeadersAndFootersForEditing_animated(editing, true);
            m_tableView->endUpdates();
            // The header was placed without telling the table; the table takes the
            // new height only when handed it, so hand it over now that the rows have
            // their new index paths (a reload does this for the switch without animation).
            supplyHeaderViewToTable();
            tk::View::commitAnimations();
        } else {
            // Here the mode has to be set before reloadData, since the reload asks this object for
            // the sections and rows of the mode to show.
            m_editing = editing;
            updateHeadersAndFootersForEditing_animated(editing, false);
            if (m_tableView) {
                m_tableView->reloadData();
                m_tableView->setEditing_animated(editing, false);
            }
        }

        if (m_tableView) {
            // Holds the cells seen before the switch and those visible now. A cell in both groups
            // is simply updated twice with the same path.
            std::vector<base::Ref<tk::TableViewCell>> touched = shownBefore;
            for (tk::TableViewCell* cell : m_tableView->visibleCells()) {
                touched.emplace_back(*cell);
                auto* multiCell = dynamic_cast<KRMultiCell*>(cell);
                if (!multiCell || !m_styleProvider) continue;
                auto selection = tk::TableViewCellSelectionStyle(m_styleProvider->cardCellSelectionStyle());
                KRMultiCellContentView* row = multiCell->multiCellContentView();
                auto* group = row ? dynamic_cast<KRPropertyGroup*>(row->propertyGroup()) : nullptr;
                // In edit mode a row whose label can't be chosen shows no selection. All other
                // rows get the provider's style again, which also undoes the None left from an
                // earlier edit.
                if (editing && group && row->propertyGroupInfo() &&
                    !canSelectLabelForPropertyGroup_info(group, *row->propertyGroupInfo()))
                    selection = tk::TableViewCellSelectionStyleNone;
                multiCell->setSelectionStyle(selection);
            }
            // A cell whose row was deleted has no index path any more and is passed over.
            for (const auto& cell : touched)
                if (std::optional<tk::IndexPath> path = m_tableView->indexPathForCell(cell.ptr()))
                    _updateBackgroundForCell_atIndexPath(cell.ptr(), *path);
        }
    }
    reloadNoValueLabelAnimated(animated);
    // Animations are turned back on only if they were on at entry, so a caller that had disabled
    // them finds them still disabled.
    if (animationsWereEnabled) tk::View::setAnimationsEnabled(true);
}

// Compares the layouts of the two modes and lists what the animated switch must change. Deletions
// take their numbers from the layout before and insertions from the layout after, so one section
// may appear under two different numbers. No reloads are listed: a group present in both modes
// changes row by row.
KRPersonTableViewDataSource::AnimationDictionary KRPersonTableViewDataSource::sectionAnimationsDictionaryForEditing(
    bool editing) {
    AnimationDictionary changes;
    const bool wasEditing = !editing;
    const Layout before = layoutWhenEditing(wasEditing);
    const Layout after = layoutWhenEditing(editing);
    KRPersonTableViewActionsDelegate* actions = actionsDelegate();

    // Sections of one mode only.
    auto swap = [&](int64_t old, int64_t updated) {
        // A section found in both modes, or in neither, adds nothing, even if its number changed.
        // With 3 before and not found after, section 3 is deleted.
        if (old != kKRPersonTableNotFound && updated == kKRPersonTableNotFound) changes.deleteSections.insert(old);
        else if (old == kKRPersonTableNotFound && updated != kKRPersonTableNotFound)
            changes.insertSections.insert(updated);
    };
    swap(before.top, after.top);
    swap(before.primaryActions, after.primaryActions);
    swap(before.bottom, after.bottom);
    swap(before.addField, after.addField);
    // The card actions form a run of sections. If they start at 5 and there are 2, leaving their
    // mode deletes 5 and 6.
    if (before.cardActionsCount > 0 && after.cardActionsCount == 0)
        insertRange(changes.deleteSections, before.cardActions, before.cardActions + before.cardActionsCount - 1);
    else if (before.cardActionsCount == 0 && after.cardActionsCount > 0)
        insertRange(changes.insertSections, after.cardActions, after.cardActions + after.cardActionsCount - 1);

    // The lists are copied so that both stay valid side by side while the delegate is being asked
    // for counts. A null list counts as empty.
    const KRPropertyGroupList* oldListOrNull = propertyGroupsForEditing(wasEditing);
    const KRPropertyGroupList* newListOrNull = propertyGroupsForEditing(editing);
    const KRPropertyGroupList oldList = oldListOrNull ? *oldListOrNull : KRPropertyGroupList();
    const KRPropertyGroupList newList = newListOrNull ? *newListOrNull : KRPropertyGroupList();
    // Tells how many separate action sections follow the group in the new mode; oldCount gives the
    // same for the old mode. They are what moves the section number along in the two walks below.
    auto newCount = [&](const KRPropertyGroup* group) {
        return actions->actionGroupingCountForPropertyGroup_whenEditing(group, editing);
    };
    auto oldCount = [&](const KRPropertyGroup* group) {
        return actions->actionGroupingCountForPropertyGroup_whenEditing(group, wasEditing);
    };
    // The inline action rows under a group's own rows in display mode, as the layout shows them.
    auto inlineRows = [](const Layout& layout, int64_t section) {
        // A number outside the layout, or a section of another kind, counts as having no inline
        // rows.
        const Section* shown = layout.section(section);
        return shown && shown->kind == SectionKind::Group ? int64_t(shown->actions.size()) : 0;
    };

    // Groups only the new mode shows come with their action sections.
    int64_t section = after.firstPropertyGroup;
    // Each group takes one section plus its action sections. If the first group is at 2 and has 1
    // action section, it fills 2 and 3 and the next group starts at 4. The number must advance for
    // groups both modes show as well, or later insertions would land too early.
    for (const auto& group : newList) {
        const int64_t count = newCount(group.ptr());
        // Groups are matched by property and context together, not by object, because the two
        // modes may hold different group objects for the same data.
        if (KRIndexOfPropertyGroupForProperty(oldList, group->property(), group->context()) == kKRPersonTableNotFound)
            insertRange(changes.insertSections, section, section + count);
        section += count + 1;
    }

    section = before.firstPropertyGroup;
    // This second walk counts in the old layout, so section is good for deletions only. For
    // insertions the group's place in the new layout is looked up separately as target.
    for (const auto& group : oldList) {
        const int64_t countBefore = oldCount(group.ptr());
        const int64_t index = KRIndexOfPropertyGroupForProperty(newList, group->property(), group->context());
        // The group goes along with its action sections, and the walk still steps over all of them
        // because deletions are numbered as before the batch.
        if (index == kKRPersonTableNotFound) {
            insertRange(changes.deleteSections, section, section + countBefore);
            section += countBefore + 1;
            continue;
        }
        const KRPropertyGroup& updated = *newList[size_t(index)];
        const int64_t target = sectionIndexForPropertyGroup_withPropertyGroups_whenEditing(&updated, newList, editing);
        const int64_t countAfter = newCount(&updated);
        if (editing) {
            // On entering edit mode, the group itself names the rows that appear. The inline
            // actions sit right below its own rows: with 2 rows and 3 inline actions, rows 2, 3
            // and 4 are deleted. The add-new row goes in last, at the index equal to the edit-mode
            // row count.
            for (int64_t row : updated.rowsToInsertInTransition(true)) changes.insertRows.push_back({target, row});
            const int64_t rows = groupRowCount(*group, false);
            // The empty note a card always shows is no row of edit mode.
            if (isAlwaysShownEmptyNote(*group, false)) changes.deleteRows.push_back({section, 0});
            for (int64_t k = 0; k < inlineRows(before, section); ++k) changes.deleteRows.push_back({section, rows + k});
            if (updated.allowsAdding()) changes.insertRows.push_back({target, updated.rowCountWhenEditing(true)});
        } else {
            // Leaving edit mode mirrors the branch above: the rows that existed for editing are
            // deleted by the old section, while the empty note and the inline actions are inserted
            // by the new one.
            for (int64_t row : group->rowsToDeleteInTransition(false)) changes.deleteRows.push_back({section, row});
            const int64_t rows = groupRowCount(updated, false);
            if (isAlwaysShownEmptyNote(updated, false)) changes.insertRows.push_back({target, 0});
            for (int64_t k = 0; k < inlineRows(after, target); ++k) changes.insertRows.push_back({target, rows + k});
            if (group->allowsAdding()) changes.deleteRows.push_back({section, group->rowCountWhenEditing(true)});
        }
        // Handles a group that stays while its action sections come or go. With target 6 and 2
        // action sections after the switch, 7 and 8 are inserted; the group's own section is not
        // touched.
        if (countBefore == 0 && countAfter >= 1) insertRange(changes.insertSections, target + 1, target + countAfter);
        else if (countBefore >= 1 && countAfter == 0)
            insertRange(changes.deleteSections, section + 1, section + countBefore);
        section += countBefore + 1;
    }

    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    // When the linking section shows in both modes, only the row for linking another card differs.
    // It comes after the cards, so with 2 linked cards it is row 2. If just one mode has the
    // section, the whole section is inserted or deleted instead.
    if (before.linking != kKRPersonTableNotFound && after.linking != kKRPersonTableNotFound) {
        if (linking->shouldAllowLinkingAnotherContact()) {
            if (editing) changes.insertRows.push_back({after.linking, linking->numberOfLinkedCardRows()});
            else changes.deleteRows.push_back({before.linking, linking->numberOfLinkedCardRows()});
        }
    } else {
        swap(before.linking, after.linking);
    }
    return changes;
}

// ---- Reloading the groups

KRPersonTableViewDataSource::AnimationDictionary KRPersonTableViewDataSource::
    sectionAnimationsDictionaryForOriginalPropertyGroups_newPropertyGroups_whenEditing(
        const KRPropertyGroupList& original, const KRPropertyGroupList& updated, bool editing) {
    // Compares two lists of groups within one mode, as needed after the data was read again. A
    // group that survives has its own section reloaded by its old number, one that vanished is
    // deleted with its action sections, and a new one is inserted with them.
    AnimationDictionary changes;
    KRPersonTableViewActionsDelegate* actions = actionsDelegate();
    std::set<std::pair<KRPropertyID, int64_t>> seen;
    for (const auto& group : original) {
        // The pair of property and context is noted once, so a second group with the same pair
        // adds no further change.
        if (!seen.insert({group->property(), group->context()}).second) continue;
        const int64_t old = sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
            group->property(), group->context(), original, editing);
        const int64_t now = sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
            group->property(), group->context(), updated, editing);
        if (now == kKRPersonTableNotFound) {
            // The count is asked for as if the property had a section, since the group is no
            // longer among the current ones. A group at 4 with 2 action sections deletes 4, 5 and
            // 6.
            const int64_t count = actions->actionGroupingCountForPropertyGroup_whenEditing_assumeThatPropertyHasSection(
                group.ptr(), editing, true);
            insertRange(changes.deleteSections, old, old + count);
        } else {
            changes.reloadSections.insert(old);
        }
    }
    for (const auto& group : updated) {
        // Pairs handled in the first loop are skipped, so what remains can only be new groups. The
        // assertion checks just that.
        if (!seen.insert({group->property(), group->context()}).second) continue;
        KR_ASSERT(sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
                      group->property(), group->context(), original, editing) == kKRPersonTableNotFound,
                  "Iterated over all before property groups but missed one.");
        const int64_t now = sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
            group->property(), group->context(), updated, editing);
        const int64_t count = actions->actionGroupingCountForPropertyGroup_whenEditing_assumeThatPropertyHasSection(
            group.ptr(), editing, true);
        insertRange(changes.insertSections, now, now + count);
    }
    return changes;
}

void KRPersonTableViewDataSource::reloadPropertyGroups() {
    base::Ref keep(*this);
    // The shown list must be copied before the stores are reset and the caches dropped, because it
    // is the only record of what the table still displays.
    const KRPropertyGroupList* current = propertyGroupsForEditing(m_editing);
    const KRPropertyGroupList original = current ? *current : KRPropertyGroupList();
    namePropertyGroup()->reloadFromModel();
    // The stores are reset before the fresh list is asked for; otherwise the comparison would run
    // against the old groups and find nothing to change.
    resetPropertyGroupStores();
    invalidateAllPropertyGroups();
    invalidateAdditionalProperties();
    const KRPropertyGroupList* fresh = propertyGroupsForEditing(m_editing);
    const KRPropertyGroupList updated = fresh ? *fresh : KRPropertyGroupList();
    const AnimationDictionary changes =
        sectionAnimationsDictionaryForOriginalPropertyGroups_newPropertyGroups_whenEditing(original, updated, m_editing);
    // Without a table the data is still read again and the notice below still goes out.
    if (m_tableView) {
        m_tableView->beginUpdates();
        m_tableView->deleteSections_withRowAnimation(
            changes.deleteSections, tableViewRowAnimationForUpdateAction_isFirstRow(kDeleteSectionsAction, false));
        m_tableView->reloadSections_withRowAnimation(
            changes.reloadSections, tableViewRowAnimationForUpdateAction_isFirstRow(kReloadSectionsAction, false));
        m_tableView->insertSections_withRowAnimation(
            changes.insertSections, tableViewRowAnimationForUpdateAction_isFirstRow(kInsertSectionsAction, false));
        m_tableView->endUpdates();
    }
    notifyDataWasReloaded();
}

// ---- Swipe-to-delete

KRPersonTableViewDataSource::AnimationDictionary KRPersonTableViewDataSource::
    sectionAnimationsDictionaryForSwipeToDeleteAtIndexPath(tk::IndexPath indexPath) {
    // Lists what leaves the table when the row at the path is swiped away. It reads the layout and
    // the group's row count as they stand, so it must be called before the item is removed from
    // the group. A path outside a group section gives an empty result.
    KR_ASSERT(!m_editing, "expected swipe to delete only when not editing");
    AnimationDictionary changes;
    const Layout layout = layoutWhenEditing(false);
    const Section* section = layout.section(indexPath.section);
    if (!section || section->kind != SectionKind::Group || !section->group) return changes;
    const KRPropertyGroup& group = *section->group;
    // If the group keeps other rows, just this one goes, and its section and action sections stay.
    if (indexPath.row != 0 || groupRowCount(group, false) > 1) {
        changes.deleteRows.push_back(indexPath);
        return changes;
    }

    // The last value goes, with the action sections that follow its group.
    int64_t last = indexPath.section;
    // Collects the action sections directly behind the group: at section 4 with two of them, last
    // ends at 6. The walk stops at another group's actions, at another kind of section, or past
    // the end of the layout.
    while (const Section* next = layout.section(last + 1)) {
        if (next->kind != SectionKind::GroupActions || next->group.get() != &group) break;
        ++last;
    }
    insertRange(changes.deleteSections, indexPath.section, last);

    // What stops showing without the group's property.
    KRPersonTableViewActionsDelegate* actions = actionsDelegate();
    const KRPropertyID property = group.property();
    const int64_t context = group.context();
    // Asks for each action of a section whether it would still show without this property and
    // context. If some remain, only the lost rows are deleted; if none does, the section itself
    // goes, so that no empty section is left and no row is deleted twice.
    auto withoutGroup = [&](int64_t sectionIndex) {
        const Section* shown = layout.section(sectionIndex);
        if (!shown) return;
        std::vector<tk::IndexPath> gone;
        for (size_t row = 0; row < shown->actions.size(); ++row)
            if (!actions->shouldShowAction_excludingProperty_excludedPropertyGroupContext(shown->actions[row].ptr(),
                                                                                          property, context))
                gone.push_back({sectionIndex, int64_t(row)});
        if (gone.empty()) return;
        if (gone.size() == shown->actions.size()) changes.deleteSections.insert(sectionIndex);
        else changes.deleteRows.insert(changes.deleteRows.end(), gone.begin(), gone.end());
    };
    if (layout.top != kKRPersonTableNotFound) withoutGroup(layout.top);
    for (int64_t k = 0; k < layout.cardActionsCount; ++k) withoutGroup(layout.cardActions + k);
    if (layout.bottom != kKRPersonTableNotFound) {
        // The bottom section is one unit: with at least one action left it is marked for reload,
        // otherwise it is deleted. The commit of the swipe takes this reload out of the set again
        // and rebuilds the cell after the batch.
        if (actions->actionCountForBottomGroupingExcludingProperty_excludedPropertyGroupContext(property, context) >= 1)
            changes.reloadSections.insert(layout.bottom);
        else changes.deleteSections.insert(layout.bottom);
    }
    return changes;
}

// ---- Editing controls

bool KRPersonTableViewDataSource::tableView_canEditRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) {
    // A data source that doesn't allow editing refuses every row. In a table already in edit mode
    // every row may be edited, and the editing style then decides whether a control shows at all.
    if (!m_allowsEditing) return false;
    if (table && table->isEditing()) return true;
    int64_t tag = 0;
    // Only the row's tag is wanted here, so no cell is asked for and dequeuing is off.
    tableView_cell_orTag_forRowAtIndexPath_allowDequeing(table, nullptr, &tag, indexPath, false);
    switch (tag) {
    case kAddRowTag:
    case kAlertRowTag:
    case kPrimaryPropertyActionRowTag:
    case kAddFieldRowTag: return false;
    case kLinkedCardRowTag: return true;
    default: break;
    }
    base::RefPtr<KRPropertyGroup> group;
    int64_t index = kKRPropertyGroupNotFound;
    bool editable = true;
    _getPropertyGroup_index_editableFlag_atIndexPath(&group, &index, &editable, indexPath);
    // A row that belongs to no group can't be swiped. For the others the group decides by item
    // index and editable flag.
    return group && group->canDeleteAtIndex_editableFlag(index, editable);
}

// Chooses the control shown beside a row. Group rows depend on the mode and on the item, linked
// cards on whether they can be unlinked, and unknown sections fall back to delete.
tk::TableViewCellEditingStyle KRPersonTableViewDataSource::tableView_editingStyleForRowAtIndexPath(
    tk::TableView*, tk::IndexPath indexPath) {
    const Layout layout = layoutWhenEditing(m_editing);
    const Section* section = layout.section(indexPath.section);
    if (!section) return tk::TableViewCellEditingStyleDelete;
    switch (section->kind) {
    case SectionKind::Group: {
        base::RefPtr<KRPropertyGroup> group;
        int64_t index = kKRPropertyGroupNotFound;
        bool editable = true;
        _getPropertyGroup_index_editableFlag_atIndexPath(&group, &index, &editable, indexPath);
        if (!group) return tk::TableViewCellEditingStyleDelete;
        if (!m_editing) {
            // Out of edit mode the style matters for a swipe, and only notes are checked here once
            // more. The other properties were already checked in tableView_canEditRowAtIndexPath.
            if (group->property() != kKRPersonNoteProperty) return tk::TableViewCellEditingStyleDelete;
            return group->canDeleteAtIndex_editableFlag(index, editable) ? tk::TableViewCellEditingStyleDelete
                                                                         : tk::TableViewCellEditingStyleNone;
        }
        // In edit mode every row of a group must stand for an item or for the new-item row, so a
        // path without an index means the table and the groups have drifted apart.
        KR_ASSERT(index != kKRPropertyGroupNotFound, "no property group index for indexPath " +
                                                         std::to_string(indexPath.section) + "-" +
                                                         std::to_string(indexPath.row) + ", pg " + group->description());
        if (group->property() == kKRPersonSoundProperty) return tk::TableViewCellEditingStyleNone;
        // The insert control needs both: the property currently uses an add-new cell, and the
        // group accepts another value. Once swapAddNewValueCellForProperty_atIndexPath has turned
        // the cell into an editor, the control disappears.
        if (index == kKRPropertyGroupNewItemIndex)
            return shouldUseAddNewValueCellForProperty(group->property()) && group->allowsAdding()
                       ? tk::TableViewCellEditingStyleInsert
                       : tk::TableViewCellEditingStyleNone;
        return group->canDeleteAtIndex_editableFlag(index, editable) ? tk::TableViewCellEditingStyleDelete
                                                                     : tk::TableViewCellEditingStyleNone;
    }
    case SectionKind::AddField:
        return m_editing ? tk::TableViewCellEditingStyleInsert : tk::TableViewCellEditingStyleDelete;
    case SectionKind::Linking: {
        KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
        // Rows from the number of cards upward are for linking another contact. With 2 cards, rows
        // 0 and 1 can be unlinked and row 2 gets the insert control.
        if (indexPath.row >= linking->numberOfLinkedCardRows()) return tk::TableViewCellEditingStyleInsert;
        return linking->canUnlinkCardAtRow(indexPath.row) ? tk::TableViewCellEditingStyleDelete
                                                          : tk::TableViewCellEditingStyleNone;
    }
    case SectionKind::PrimaryActions: return tk::TableViewCellEditingStyleNone;
    default: return tk::TableViewCellEditingStyleDelete;
    }
}

std::string KRPersonTableViewDataSource::tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(
    tk::TableView*, tk::IndexPath indexPath) {
    // The wording follows what the commit does: a delete in the linking section unlinks the card,
    // while elsewhere it removes a value.
    const bool linked = indexPath.section == indexOfLinkingUISectionWhenEditing(m_editing);
    return KRLocalizedFrameworkString(linked ? "UNLINK" : "DELETE");
}

void KRPersonTableViewDataSource::tableView_willBeginEditingRowAtIndexPath(tk::TableView* table,
                                                                           tk::IndexPath indexPath) {
    // Called as a swipe uncovers the delete button. The cell's own editing is disabled for that
    // time and its content view remembered, so the commit can tell that the pinned row is the one
    // being deleted. Pinning starts even if the cell is of another kind, and
    // tableView_didEndEditingRowAtIndexPath ends it.
    KR_ASSERT(!m_editing, "expected swipe to delete");
    if (auto* cell = dynamic_cast<KRMultiCell*>(table ? table->cellForRowAtIndexPath(indexPath) : nullptr)) {
        cell->setEditingDisabled(true);
        m_pinningMultiCellContentViewAlternate = cell->multiCellContentView();
    }
    beginPinning();
    if (auto delegate = m_delegate.lock()) delegate->tableView_willBeginEditingRowAtIndexPath(table, indexPath);
}

void KRPersonTableViewDataSource::tableView_didEndEditingRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) {
    // The table must have cleared its swiped row before making this call.
    KR_ASSERT(!m_editing && !(table && table->swipedRow()), "expected no swipe to delete");
    // After a committed delete there may be no such cell at the path any more. Pinning is ended
    // all the same, and the delegate is told.
    if (auto* cell = dynamic_cast<KRMultiCell*>(table ? table->cellForRowAtIndexPath(indexPath) : nullptr))
        cell->setEditingDisabled(false);
    endPinning();
    if (auto delegate = m_delegate.lock()) delegate->tableView_didEndEditingRowAtIndexPath(table, indexPath);
}

// Makes a visible cell take on a changed editing style. Setting the style alone is not relied on:
// the cell leaves editing and enters it again. Animations are off so the round trip isn't seen,
// and the cell's own editing is disabled meanwhile. Cells not being edited are left alone.
void KRPersonTableViewDataSource::updateCellEditingStyleAtIndexPath(tk::IndexPath indexPath) {
    if (!m_tableView) return;
    tk::TableViewCell* cell = m_tableView->cellForRowAtIndexPath(indexPath);
    if (!cell || !cell->isEditing()) return;
    base::Ref keepCell(*cell);
    auto* multiCell = dynamic_cast<KRMultiCell*>(cell);
    const bool enabled = tk::View::areAnimationsEnabled();
    tk::View::setAnimationsEnabled(false);
    if (multiCell) multiCell->setEditingDisabled(true);
    cell->setEditingStyle(tableView_editingStyleForRowAtIndexPath(m_tableView.get(), indexPath));
    cell->setEditing_animated(false, false);
    cell->setEditing_animated(true, false);
    if (multiCell) multiCell->setEditingDisabled(false);
    // Puts back the state found on entry instead of simply enabling animations, because a caller
    // may have turned them off.
    tk::View::setAnimationsEnabled(enabled);
}

// Renumbers the visible rows of a group after one item has gone. Rows store their item index, so
// those above the deleted one drop by 1: after deleting index 1, rows showing 2 and 3 show 1 and
// 2. The editable flag of each row is kept.
void KRPersonTableViewDataSource::_updateCellsForDataProvider_afterDeleteAtIndex_isInsertionIndex_inTableView(
    KRPropertyGroup* group, int64_t index, bool isInsertionIndex, tk::TableView* table) {
    KR_ASSERT(index >= 0, "Can't remove cell for item at negative index " + std::to_string(index) + ".");
    if (table)
        for (tk::TableViewCell* cell : table->visibleCells()) {
            auto* multiCell = dynamic_cast<KRMultiCell*>(cell);
            KRMultiCellContentView* row = multiCell ? multiCell->multiCellContentView() : nullptr;
            if (!row || row->propertyGroup() != group || !row->propertyGroupInfo()) continue;
            const int64_t shown = KRPropertyGroup::indexFromInfo(*row->propertyGroupInfo());
            // The deleted row may still be visible at this point. The caller must have given it
            // kKRPropertyGroupDeletedItemIndex first, or this check would meet it with its old
            // index.
            KR_ASSERT(shown != index,
                      "Should not have another cell at index " + std::to_string(index) + " after deleting that item");
            if (shown > index)
                row->setPropertyGroupInfo(rowInfoForIndex_editableFlag(
                    shown - 1, KRPropertyGroup::editableFlagFromInfo(*row->propertyGroupInfo())));
        }
    // If the deleted item was the one being inserted, the pending insertion is cleared too. The
    // property -1 stands for none, as elsewhere in this code.
    if (isInsertionIndex) setInsertionProperty_value_label(-1, base::Value(), std::nullopt);
}

// Carries out the insert or delete control of a row. An insert behaves like a tap on the row. A
// delete either unlinks a card or empties a value, and only after a swipe does it also take the
// row out of the table here.
void KRPersonTableViewDataSource::tableView_commitEditingStyle_forRowAtIndexPath(tk::TableView* table,
                                                                                 tk::TableViewCellEditingStyle style,
                                                                                 tk::IndexPath indexPath) {
    base::Ref keep(*this);
    auto* multiCell = dynamic_cast<KRMultiCell*>(table ? table->cellForRowAtIndexPath(indexPath) : nullptr);
    // The content view and the group are retained because the batch below can remove the cell and
    // the group's section while both are still needed.
    base::RefPtr<KRMultiCellContentView> row = multiCell ? multiCell->multiCellContentView() : nullptr;
    base::RefPtr<KRPropertyGroup> group;
    int64_t index = kKRPropertyGroupNotFound;
    bool editable = true;
    _getPropertyGroup_index_editableFlag_atIndexPath(&group, &index, &editable, indexPath);
    const KRPropertyID property = group ? group->property() : -1;

    if (style == tk::TableViewCellEditingStyleInsert) {
        if (row) setLastActiveMultiCellContentView(row);
        // A phone row selects itself and then passes on a touch on its picker view, in place of
        // the usual selection.
        if (property == kKRPersonPhoneProperty && row) {
            if (table)
                table->selectRowAtIndexPath_animated_scrollPosition(indexPath, false, tk::TableViewScrollPositionNone);
            if (auto updates = m_multiCellDelegate.lock())
                updates->multiCellContentView_touchesEndedForView(row.get(), row->pickerView());
            return;
        }
        // The selection callbacks are run by hand, in the order the table would use. An empty
        // answer means the row refuses selection and the insert stops there.
        std::optional<tk::IndexPath> chosen = tableView_willSelectRowAtIndexPath(table, indexPath);
        if (!chosen) return;
        if (table) table->selectRowAtIndexPath_animated_scrollPosition(*chosen, false, tk::TableViewScrollPositionNone);
        tableView_didSelectRowAtIndexPath(table, *chosen);
        return;
    }
    if (style != tk::TableViewCellEditingStyleDelete) return;

    if (!group) {
        // Only a linked card is deleted without a group: it is unlinked.
        const Layout layout = layoutWhenEditing(m_editing);
        if (indexPath.section != layout.linking || !table) return;
        KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
        const int64_t rowsBefore = linking->numberOfLinkedCardRows();
        KR_ASSERT(indexPath.row < rowsBefore, "Tried to delete linked card cell that didn't exist.");
        // The flag covers the whole time from before the unlink until the batch is closed, so code
        // reached from within can tell that the change comes from here.
        m_isUnlinkingPerson = true;
        table->beginUpdates();
        // Three outcomes are possible. If cards remain, only this row goes. If none remains but
        // the row for linking another contact stays, all card rows go and the section is kept; a
        // drop from 2 to 0 deletes rows 0 and 1. Otherwise the section goes. A refused unlink
        // closes the batch without changes.
        if (linking->manuallyUnlinkCardAtRow(indexPath.row)) {
            const auto deleteRows = tableViewRowAnimationForUpdateAction_isFirstRow(kDeleteRowsAction, true);
            if (linking->numberOfLinkedCardRows() > 0) {
                table->deleteRowsAtIndexPaths_withRowAnimation(
                    {indexPath}, tableViewRowAnimationForUpdateAction_isFirstRow(kDeleteRowsAction, indexPath.row == 0));
            } else if (m_editing && linking->shouldAllowLinkingAnotherContact()) {
                std::vector<tk::IndexPath> cards;
                for (int64_t card = 0; card < rowsBefore; ++card) cards.push_back({indexPath.section, card});
                table->deleteRowsAtIndexPaths_withRowAnimation(cards, deleteRows);
            } else {
                table->deleteSections_withRowAnimation(
                    {indexPath.section}, tableViewRowAnimationForUpdateAction_isFirstRow(kDeleteSectionsAction, false));
            }
        }
        table->endUpdates();
        m_isUnlinkingPerson = false;
        return;
    }

    // The value is emptied before the table is touched, and the delegate learns of it at once. The
    // result decides further down whether a swiped row is removed or just reloaded.
    const bool emptied = group->setEmptyValueAtIndex_editableFlag_whenEditing(index, editable, m_editing);
    if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSource_didUpdateValueForProperty(this, property);
    // The toolkit takes the delete button down before it commits: out of
    // edit mode a delete can only come from a swipe.
    const bool swipe = !m_editing || (table && table->swipedRow());
    // The pinned row is the one being deleted, so its pinning is cancelled instead of ended. The
    // keyboard is hidden by hand when it doesn't manage its own appearance, since the field it
    // served is going away.
    if (m_pinningMultiCellIndexPath == indexPath) {
        cancelPinning();
        tk::Keyboard& keyboard = tk::Keyboard::shared();
        if (!keyboard.automaticAppearanceEnabled() && keyboard.isVisible())
            keyboard.orderOutWithDuration(tk::Keyboard::kAnimationDuration);
    }
    if (row && row == m_pinningMultiCellContentViewAlternate) m_pinningMultiCellContentViewAlternate = nullptr;

    // In edit mode the row is not removed here: the multi-cell delegate is told that editing of
    // this row has ended, and the table stays as it is.
    if (!swipe) {
        if (row)
            if (auto updates = m_multiCellDelegate.lock()) updates->multiCellContentViewDidEndEditing(row.get());
    } else {
        setLastActiveMultiCellContentView(nullptr);
        // When the style always shows notes, deleting the only note keeps its row, which is then
        // reloaded to show the empty note.
        const bool keptEmptyNote = property == kKRPersonNoteProperty && m_styleProvider &&
                                   m_styleProvider->cardAlwaysShowsNotes() && group->itemCount() == 1;
        if (!emptied || keptEmptyNote) {
            if (row) row->reload();
        } else if (table) {
            // The changes and the bottom section's number are taken before the item leaves the
            // group, since deletions and reloads are numbered as before the batch. Worked out
            // later, the last value would no longer be recognised as the last.
            AnimationDictionary changes = sectionAnimationsDictionaryForSwipeToDeleteAtIndexPath(indexPath);
            const int64_t bottom = layoutWhenEditing(false).bottom;
            table->beginUpdates();
            // Marks the row as deleted before the others are renumbered, so that no two rows claim
            // the same index. Whether the item was the pending insertion must likewise be asked
            // before the removal.
            if (row) row->setPropertyGroupInfo(rowInfoForIndex_editableFlag(kKRPropertyGroupDeletedItemIndex, editable));
            const bool wasInsertion = index == group->insertionIndex();
            if (group->removeItemAtRow_whenEditing(indexPath.row, false)) {
                _updateCellsForDataProvider_afterDeleteAtIndex_isInsertionIndex_inTableView(group.get(), index,
                                                                                            wasInsertion, table);
                // A notes label that includes the source depends on how many notes there are, so
                // the section is reloaded when one is left. A section already being deleted must
                // not be reloaded in the same batch.
                if (property == kKRPersonNoteProperty && m_styleProvider &&
                    m_styleProvider->cardNotesLabelIncludesSource() && group->itemCount() == 1 &&
                    !changes.deleteSections.count(indexPath.section))
                    changes.reloadSections.insert(indexPath.section);
            }
            // The cached lists are dropped before the batch closes, so that the counts given to
            // the table are those without the deleted item.
            invalidateAllPropertyGroups();
            table->deleteSections_withRowAnimation(
                changes.deleteSections, tableViewRowAnimationForUpdateAction_isFirstRow(kDeleteSectionsAction, false));
            // Takes the bottom section out of the batch's reloads and remembers that it was there.
            // Its cell is rebuilt separately after endUpdates.
            const bool reloadsBottom = bottom != kKRPersonTableNotFound && changes.reloadSections.erase(bottom) > 0;
            table->reloadSections_withRowAnimation(
                changes.reloadSections, tableViewRowAnimationForUpdateAction_isFirstRow(kReloadSectionsAction, false));
            addRowsToTable(changes.deleteRows, kDeleteRowsAction);
            table->endUpdates();
            // The bottom cell rebuilds its buttons where the batch put it.
            if (reloadsBottom) actionsDelegate()->reloadBottomActionCellAnimated(true);
        }
    }

    // A pinned row further down the same section is renumbered: with row 1 deleted, a pinned row 3
    // becomes row 2.
    if (m_pinningMultiCellIndexPath && m_pinningMultiCellIndexPath->section == indexPath.section &&
        m_pinningMultiCellIndexPath->row > indexPath.row)
        --m_pinningMultiCellIndexPath->row;
    endPinning();
    // The delegate hears of the swipe last, when table and pinning have settled. It is told even
    // if the row stayed and was only reloaded.
    if (swipe)
        if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSourceDidSwipeToDelete(this);
}

// ---- Add-new cells

void KRPersonTableViewDataSource::_resetAddNewValueCells() { m_shownAddNewValueProperties.reset(); }

// Out of edit mode no property has an add-new cell. While editing, the working copy counts if
// there is one, and the configured list otherwise.
bool KRPersonTableViewDataSource::shouldUseAddNewValueCellForProperty(KRPropertyID property) const {
    if (!m_editing) return false;
    return contains(m_shownAddNewValueProperties ? *m_shownAddNewValueProperties : m_addNewValueProperties, property);
}

// Changes apply to a working copy made on first use, so the configured list survives and
// _resetAddNewValueCells can return to it. Properties not configured for add-new cells are
// ignored, and none is listed twice.
void KRPersonTableViewDataSource::setShouldUseAddNewValueCell_forProperty(bool uses, KRPropertyID property) {
    if (!usesAddNewValueCellForProperty(property)) return;
    if (!m_shownAddNewValueProperties) m_shownAddNewValueProperties = m_addNewValueProperties;
    auto& shown = *m_shownAddNewValueProperties;
    auto found = std::find(shown.begin(), shown.end(), property);
    if (uses && found == shown.end()) shown.push_back(property);
    else if (!uses && found != shown.end()) shown.erase(found);
}

// Switches a property's row between the add-new cell and an editor, reloads that row and gives it
// the focus.
void KRPersonTableViewDataSource::swapAddNewValueCellForProperty_atIndexPath(KRPropertyID property,
                                                                             tk::IndexPath indexPath) {
    base::Ref keep(*this);
    if (!usesAddNewValueCellForProperty(property)) return;
    setShouldUseAddNewValueCell_forProperty(!shouldUseAddNewValueCellForProperty(property), property);
    // The row is remembered by group, index and editable flag, not by its path. Giving up the
    // active row may move things in the table, so the path is looked up again afterwards.
    base::RefPtr<KRPropertyGroup> group;
    int64_t index = kKRPropertyGroupNotFound;
    bool editable = true;
    _getPropertyGroup_index_editableFlag_atIndexPath(&group, &index, &editable, indexPath);

    // No keyboard notice is handled while the focus moves.
    m_isSettingFirstResponder = true;
    _stopObservingKeyboard();
    setLastActiveMultiCellContentView(nullptr);
    _startObservingKeyboard();

    std::optional<tk::IndexPath> same;
    if (group && index != kKRPropertyGroupNotFound)
        same = _indexPathForPropertyGroup_index_editableFlag(group.get(), index, editable);
    // With no row to hand the focus to, no editor will begin and clear the flag, so it has to be
    // cleared here.
    if (!same || !m_tableView) {
        m_isSettingFirstResponder = false;
        return;
    }
    m_tableView->beginUpdates();
    m_tableView->reloadRowsAtIndexPaths_withRowAnimation(
        {*same}, tableViewRowAnimationForUpdateAction_isFirstRow(kReloadRowsAction, false));
    _endTableViewUpdatesWithoutScroll();
    // Forces the layout now, so that the lookup that follows finds the reloaded cell and not the
    // one it replaced.
    m_tableView->layoutIfNeeded();
    // The editor's own begin of editing clears the flag.
    if (auto* cell = dynamic_cast<KRMultiCell*>(m_tableView->cellForRowAtIndexPath(*same)))
        setLastActiveMultiCellContentView(cell->multiCellContentView());
    else m_isSettingFirstResponder = false;
}

// ---- Adding a field

void KRPersonTableViewDataSource::updateByAddingFieldForProperty_whenEditing(KRPropertyID property, bool editing) {
    // Shows an empty field for the property and brings it into focus. The table changes here;
    // scrolling and focus follow in two steps, each started when the animation before it stops. A
    // property of -1 means none was chosen.
    if (property == -1) return;
    base::Ref keep(*this);
    // Both values must be read before anything is added: the add-field section is deleted by its
    // number before the batch, and whether it goes depends on the comparison with the properties
    // left afterwards.
    const bool hadAdditional = !additionalProperties().empty();
    const int64_t addFieldBefore = layoutWhenEditing(editing).addField;
    std::set<int64_t> inserted;
    std::optional<tk::IndexPath> first;

    // Name fields live in the header and not in a section, so nothing is inserted and the row to
    // focus is a path in the header.
    if (KRPersonAdditions::isNameProperty(property)) {
        namePropertyGroup()->addNameProperty(property);
        if (KRPersonTableHeaderView* header = tableHeaderView()) header->reloadNameDataButNotModelAnimated(true);
        updateTableHeaderViewAnimated(true);
        first = _indexPathForHeaderViewRow(namePropertyGroup()->rowForProperty(property));
    } else {
        invalidateAllPropertyGroups();
        std::vector<int64_t> contexts;
        _enumerateContextPointersForProperty_usingBlock(property,
                                                        [&](int64_t context, bool*) { contexts.push_back(context); });
        // The groups for all contexts are created before any section number is looked up. Each new
        // group shifts those behind it, and insertions need the numbers that hold after the whole
        // batch.
        for (int64_t context : contexts) propertyGroupForProperty_context_createIfEmpty(property, context, true);
        const KRPropertyGroupList* groups = propertyGroupsForEditing(editing);
        for (int64_t context : contexts) {
            const int64_t section = groups ? sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
                                                 property, context, *groups, editing)
                                           : kKRPersonTableNotFound;
            // A group the current mode doesn't show has no section, so it is neither inserted nor
            // given the focus. The first context that is shown gets it, at row 0.
            if (section == kKRPersonTableNotFound) continue;
            inserted.insert(section);
            if (!first) first = tk::IndexPath{section, 0};
        }
    }
    setLastActiveMultiCellIndexPath(first);
    invalidateAdditionalProperties();
    // Adding the last property still on offer leaves the add-field section with nothing to add, so
    // it is deleted in the same batch.
    const bool removesAddField = hadAdditional && additionalProperties().empty();

    m_isPinningLocked = true;
    // The context is recognised by its address, not its value. It is static because the pointer is
    // used after this method has returned.
    static const int64_t kFirstStep = 0;
    tk::View::beginAnimations_context(kAddFieldAnimationID, &kFirstStep);
    tk::View::setAnimationDelegate(this);
    // A name field often leaves the table without changes and the batch is skipped. The animation
    // is still begun and committed, since its stop callback is what starts the scrolling.
    if (m_tableView && (!inserted.empty() || removesAddField)) {
        m_tableView->beginUpdates();
        m_tableView->insertSections_withRowAnimation(
            inserted, tableViewRowAnimationForUpdateAction_isFirstRow(kInsertSectionsAction, false));
        if (removesAddField && addFieldBefore != kKRPersonTableNotFound)
            m_tableView->deleteSections_withRowAnimation(
                {addFieldBefore}, tableViewRowAnimationForUpdateAction_isFirstRow(kDeleteSectionsAction, false));
        _endTableViewUpdatesWithoutScroll();
    }
    tk::View::commitAnimations();
}

namespace {
// The second step's context: the scroll has run, the field takes the focus.
const int64_t kAddFieldFocusStep = -1;
}  // namespace

void KRPersonTableViewDataSource::animationDidStop_finished_context(const std::string& animationID, bool finished,
                                                                    const void* context) {
    // Animations with another identifier, such as the one for the mode switch, need no further
    // step.
    if (animationID == kAddFieldAnimationID)
        tableViewAddFieldUpdateAnimationsDidStop_finished_context(animationID, finished, context);
}

void KRPersonTableViewDataSource::tableViewAddFieldUpdateAnimationsDidStop_finished_context(const std::string&, bool,
                                                                                            const void* context) {
    base::Ref keep(*this);
    // The first stop comes with a context other than the focus step's. It scrolls to the new field
    // without focusing it, inside a second animation that carries the focus step's address, so the
    // next stop falls through to the code below.
    if (context != &kAddFieldFocusStep) {
        tk::View::beginAnimations_context(kAddFieldAnimationID, &kAddFieldFocusStep);
        tk::View::setAnimationDelegate(this);
        scrollToLastActiveEntryFieldAnimated_becomeFirstResponder(true, false);
        tk::View::commitAnimations();
        return;
    }
    // The path recorded when the field was added leads either to a field in the header or to a
    // cell. If the cell isn't there, nothing gets the focus, but the timer below is still set.
    if (m_lastActiveMultiCellIndexPath) {
        const tk::IndexPath path = *m_lastActiveMultiCellIndexPath;
        if (path.section == kKRPersonTableHeaderRowSection) {
            if (tk::View* field = entryFieldForIndexPath(path)) field->becomeFirstResponder();
        } else if (auto* cell =
                       dynamic_cast<KRMultiCell*>(m_tableView ? m_tableView->cellForRowAtIndexPath(path) : nullptr)) {
            if (KRMultiCellContentView* row = cell->multiCellContentView()) row->becomeFirstResponder();
        }
    }
    base::RunLoop& loop = base::RunLoop::main();
    // A timer left from an earlier added field is cancelled, so that two additions in quick
    // succession end the pinning once, counted from the later one.
    if (m_addFieldCancelPinningTimer) loop.cancel(m_addFieldCancelPinningTimer);
    // The timer holds only a weak reference, so a card closed before it fires is not kept alive.
    // The stored id is cleared first in the callback, because a timer that has fired must not be
    // cancelled later.
    base::WeakPtr<KRPersonTableViewDataSource> weak(this);
    m_addFieldCancelPinningTimer = loop.schedule(kAddFieldCancelPinningDelay, [weak] {
        if (base::RefPtr<KRPersonTableViewDataSource> source = weak.get()) {
            source->m_addFieldCancelPinningTimer = 0;
            source->cancelPinning();
        }
    });
}

// ---- Linked cards

int64_t KRPersonTableViewDataSource::prepareForLinkingUIUpdate() { return indexOfLinkingUISectionWhenEditing(m_editing); }

// Expects the section number that prepareForLinkingUIUpdate returned before the linked cards
// changed; read afterwards, it would no longer describe what the table shows.
void KRPersonTableViewDataSource::updateLinkingUI(int64_t previousLinkingSection) {
    base::Ref keep(*this);
    const int64_t now = indexOfLinkingUISectionWhenEditing(m_editing);
    if (m_tableView) {
        const bool before = previousLinkingSection != kKRPersonTableNotFound;
        const bool after = now != kKRPersonTableNotFound;
        // Reload and deletion use the earlier number, insertion the present one. With 7 before and
        // none now, section 7 is deleted; with none before and 7 now, it is inserted. If neither
        // exists the table is left alone, and the delegate is still told.
        if (before && after)
            m_tableView->reloadSections_withRowAnimation(
                {previousLinkingSection}, tableViewRowAnimationForUpdateAction_isFirstRow(kReloadSectionsAction, false));
        else if (before)
            m_tableView->deleteSections_withRowAnimation(
                {previousLinkingSection}, tableViewRowAnimationForUpdateAction_isFirstRow(kDeleteSectionsAction, false));
        else if (after)
            m_tableView->insertSections_withRowAnimation(
                {now}, tableViewRowAnimationForUpdateAction_isFirstRow(kInsertSectionsAction, false));
    }
    if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSourceDidReloadData(this);
}
