// Entering and leaving editing: the navigation buttons, the mode switch that
// keeps the reading place, Done (which saves every linked record) and Cancel
// (which throws every edit away), rows and name fields added and removed,
// links made and broken, and another contact merged in.

#include "KPUIContact/KRContactViewController.h"

#include "KPUIContact/KRCardActionGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsGroupItem.h"
#include "KPUIContact/KRContactCardOwner.h"
#include "KPUIContact/KRCardLinkedCardsPlaceholderGroupItem.h"
#include "KPUIContact/KRContactAddLinkedCardAction.h"
#include "KPUIContact/KRContactGroupPickerViewController.h"
#include "KPUIContact/KRPropertyCell.h"
#include "KPUIContact/KRPropertyPlaceholderItem.h"
#include "KRFrameworkBundles.h"
#include "KRUIDataCollector.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "ContactsDatabase/KRKinroll.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/ViewAnimation.h"

#include <algorithm>
#include <set>

namespace {

// In seconds, and used only for an animated switch; an unanimated one runs the same transition
// with a duration of 0.
constexpr double kModeSwitchDuration = 0.25;

// A null pointer is no kind at all: the cast yields null, so the answer is false and callers need
// no check of their own.
template <typename T> bool isKind(const base::Object* object) { return dynamic_cast<const T*>(object) != nullptr; }

// The screen that owns the card's navigation buttons, if the parent is one.
const KRContactCardOwner* ownerScreen(const tk::ViewController* controller) {
    return dynamic_cast<const KRContactCardOwner*>(controller);
}

// A contact without an original record matches nothing, not even itself, because the null test
// comes first. Callers that must recognise such a contact compare pointers as well.
bool sameOriginalRecord(const KPContact& a, const KPContact& b) {
    return a.originalRecord() && a.originalRecord() == b.originalRecord();
}

bool containsContact(const KPContacts& contacts, const KPContact& contact) {
    return std::any_of(contacts.begin(), contacts.end(),
                       [&](const base::Ref<KPContact>& held) { return sameOriginalRecord(*held, contact); });
}

// Whether a contact holds a name, a value of the card or a photo: what the
// maker of a record not stored yet gave it (the tones are left out, every
// contact answers them).
bool holdsValues(const KPContact& contact) {
    // An empty string or an empty list counts as not given. A value of another type counts as soon
    // as it is present, whatever it holds.
    const auto given = [&](const std::string& property) {
        const base::Value value = contact.valueForProperty(property);
        if (const std::string* text = value.asString()) return !text->empty();
        if (const base::Array* values = value.asArray()) return !values->empty();
        return !value.isAbsent();
    };
    for (const std::string& property : KRContactView::nameProperties())
        if (given(property)) return true;
    for (const std::string& property : KRContactView::allCardProperties())
        if (property != KPContactRingtoneProperty && property != KPContactTextToneProperty && given(property))
            return true;
    return contact.largestAvailablePhoto().has_value();
}

// Done that could not store the edits: the user is told, and the card stays
// in editing with them.
void showSaveFailureAlert() {
    tk::AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        KRLocalizedFrameworkString("SAVE_CARD_FAILURE_ALERT_TITLE"),
        KRLocalizedFrameworkString("SAVE_CARD_FAILURE_ALERT_EXPLANATION"), nullptr, KRLocalizedFrameworkString("OK"), {})
        ->show();
}

}  // namespace

bool KRContactViewController::_parentIsNewPersonScreen() const {
    const KRContactCardOwner* owner = ownerScreen(parentViewController());
    return owner && owner->contactCardOwnerKind() == KRContactCardOwnerKind::NewPerson;
}

// The walk starts at the card and climbs through its parents, because the controller that was
// presented may be a container around the card and not the card itself.
bool KRContactViewController::_isPresentedModally() const {
    for (const tk::ViewController* c = this; c; c = c->parentViewController())
        if (c->presentingViewController()) return true;
    return false;
}

// ---- Navigation buttons --------------------------------------------------------------

void KRContactViewController::updateEditNavigationItemsAnimated(bool animated) {
    tk::ViewController* owner = this;
    if (ownerScreen(parentViewController())) owner = parentViewController();
    // A wrapping screen (KRContactCardOwner) shows the buttons in its own
    // navigation item; otherwise the card shows them in its own.
    if (!isEditing() && (!m_allowsEditing || !m_contact->kinroll())) return;
    tk::NavigationItem* item = owner->navigationItem();
    if (isEditing())
        item->setLeftBarButtonItem_animated(
            tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
                tk::BarButtonSystemItemCancel, this,
                tk::Selector::make<KRContactViewController>("editCancel:", &KRContactViewController::editCancel)),
            animated);
    else item->setLeftBarButtonItem_animated(item->backBarButtonItem(), animated);
    // The left button is already set at this point, so Cancel is offered even without
    // authorization; only the edit button is withheld.
    if (KRKinrollGetAuthorizationStatus() != kKRAuthorizationStatusAuthorized) return;
    // The owner's editing flag is brought into line before its edit button is asked for. The
    // qualified call runs the base class version, so an override in the owner's class is bypassed.
    if (owner != this && owner->isEditing() != isEditing())
        owner->tk::ViewController::setEditing_animated(isEditing(), false);
    tk::BarButtonItem* edit = owner->editButtonItem();
    // The button may belong to the owner, but its tap is directed to this card, so toggleEditing
    // does the switching and the saving.
    edit->setTarget_action(
        this, tk::Selector::make<KRContactViewController>("toggleEditing:", &KRContactViewController::toggleEditing));
    item->setRightBarButtonItem_animated(edit, animated);
}

// ---- Mode switch ---------------------------------------------------------------------

void KRContactViewController::setEditing_animated(bool editing, bool animated) {
    // Asking for the current mode does nothing, and the delegate hears nothing. toggleEditing
    // leans on this: after a refused save it asks for editing again even when the card never left
    // it.
    if (editing == isEditing()) return;
    // The delegate called at the end may drop the last outside reference to this controller, so
    // one is held until the method returns.
    base::Ref<KRContactViewController> keep(*this);
    KRContactView* outgoing = editing ? displayContactView() : editingContactView();
    KRContactView* incoming = editing ? editingContactView() : displayContactView();
    // The incoming table takes over the frame and insets of the outgoing one, so that the content
    // does not jump when the two are exchanged.
    incoming->setFrame(outgoing->frame());
    incoming->setContentInset(outgoing->contentInset());
    incoming->setScrollIndicatorInsets(outgoing->scrollIndicatorInsets());
    _headerWillChangeToEditing(editing);
    incoming->setAttributesFromContactView(*outgoing);

    // The base class flips isEditing(). The buttons are updated after it because
    // updateEditNavigationItemsAnimated chooses between Cancel and the back button by that flag.
    tk::ViewController::setEditing_animated(editing, animated);
    updateEditNavigationItemsAnimated(animated);
    if (isViewLoaded() && !incoming->superview()) {
        // The cross dissolve needs the outgoing table to be in this view. If it is not, there is
        // nothing to fade from and the incoming table is simply added.
        if (outgoing->superview() == view()) {
            tk::View::transitionFromView_toView_duration_options_completion(
                outgoing, incoming, animated ? kModeSwitchDuration : 0, tk::ViewAnimationOptionTransitionCrossDissolve,
                nullptr);
        } else {
            view()->addSubview(incoming);
        }
    }
    if (isViewLoaded()) {
        _installHeaderInContactView(incoming);
        _scrollContactView_toVisibleGroupInContactView(incoming, outgoing);
    }

    auto delegate = m_contactDelegate.lock();
    using Opt = KRContactViewControllerDelegate::Opt_contactViewController_didChangeToEditMode;
    // When toggleEditing leaves editing, this call comes before the save. A delegate must not take
    // it as a sign that the edits are stored, and after a refused save it may be called again with
    // true.
    if (auto* d = delegate.optional<Opt>()) d->contactViewController_didChangeToEditMode(this, editing);
}

void KRContactViewController::_scrollContactView_toVisibleGroupInContactView(KRContactView* incoming,
                                                                             KRContactView* outgoing) {
    // The top is the resting place for each early return below. The offset is negative by the
    // inset: with a top inset of 64 the table rests at y = -64.
    incoming->setContentOffset(tk::Point{0, -incoming->contentInset().top});
    float headerHeight = outgoing->tableHeaderView() ? outgoing->tableHeaderView()->frame().size.height : 0;
    // As long as the header is still mostly in view, the new table stays at the top. With a header
    // of 100 and rows of 44 the limit is 56: an offset of 50 stays at the top, one of 60 goes on
    // to look for a group.
    if (outgoing->contentOffset().y <= headerHeight - incoming->rowHeight()) return;
    KRPropertyCell* first = nullptr;
    // Cells of other kinds are passed over, since only a property cell names a property by which
    // the same group can be found again in the other mode.
    for (tk::TableViewCell* cell : outgoing->visibleCells())
        if ((first = dynamic_cast<KRPropertyCell*>(cell))) break;
    if (!first || !first->propertyItem()) return;
    KRCardPropertyGroup* group = cardGroupForProperty(first->propertyItem()->property());
    int64_t section = group ? indexOfGroup(group) : -1;
    if (section < 0) return;
    auto rows = group->displayItems();
    // The middle row of the group is aimed at: 5 display rows give row 2, and none gives row 0.
    // The count comes from the display rows in both directions, so the row may not exist in the
    // incoming table; the bounds check below then leaves it at the top.
    int64_t row = rows ? int64_t(rows->size()) / 2 : 0;
    if (section < incoming->numberOfSections() && row < incoming->numberOfRowsInSection(section))
        incoming->scrollToRowAtIndexPath_atScrollPosition_animated(tk::IndexPath{section, row},
                                                                   tk::TableViewScrollPositionMiddle, false);
}

// ---- Done and Cancel -----------------------------------------------------------------

void KRContactViewController::toggleEditing(base::Object*) {
    base::Ref<KRContactViewController> keep(*this);
    // Read before the switch, because setEditing_animated changes the answer and the rest of the
    // method depends on the mode the tap was made in.
    const bool wasEditing = isEditing();
    // On a modally presented new-person screen Done saves without leaving editing first; the
    // completion call below then tells the delegate that the card is finished.
    const bool staysEditing = wasEditing && _isPresentedModally() && _parentIsNewPersonScreen();
    if (!staysEditing) setEditing_animated(!wasEditing, true);
    if (wasEditing) {
        if (!saveChanges()) {
            // The database refused: back to the edits, as they were, under the
            // failure alert, and no completion.
            setEditing_animated(true, true);
            showSaveFailureAlert();
            return;
        }
        auto delegate = m_contactDelegate.lock();
        using Opt = KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact;
        // Completion after Done passes the contact, while editCancel passes null through the same
        // method. That argument is how a delegate tells the two apart.
        if (auto* d = delegate.optional<Opt>()) d->contactViewController_didCompleteWithContact(this, m_contact.ptr());
    }
    reloadData();
}

void KRContactViewController::editCancel(base::Object*) {
    base::Ref<KRContactViewController> keep(*this);
    // A card for an unknown contact stays in editing when cancelled; the delegate is still told,
    // and the edits are still dropped below.
    if (!m_contact->isUnknown()) setEditing_animated(false, true);
    auto delegate = m_contactDelegate.lock();
    using Opt = KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact;
    if (auto* d = delegate.optional<Opt>()) d->contactViewController_didCompleteWithContact(this, nullptr);
    // What the editing card wrote into the handle (a merged contact, a
    // refused save) goes, so that no later save stores it.
    std::set<KRKinroll*> handles;
    // Several contacts can share one handle. The set makes sure that each handle is reverted once,
    // and it leaves out contacts that have none.
    for (const base::Ref<KPContact>& contact : m_mutableContacts)
        if (contact->kinroll()) handles.insert(contact->kinroll());
    if (m_contact->kinroll()) handles.insert(m_contact->kinroll());
    for (KRKinroll* handle : handles) KRKinrollRevert(handle);
    m_holdsMergedValues = false;
    // Noted before the list is cleared. Adding or removing a link has already changed
    // m_mutableContacts in memory, so the list must be rebuilt even when there was no handle to
    // revert.
    const bool relinked = !m_linkedContactsEdits.empty();
    m_linkedContactsEdits.clear();
    if (relinked || !handles.empty()) _refreshMutableContacts();
    if (isViewLoaded()) view()->endEditing(true);
    reloadData();
}

// A modified row or a deleted one is enough. Only m_editingGroups is searched; the name fields
// live in m_nameEditingGroups, and saveChanges checks those separately.
bool KRContactViewController::_modelHasChanges() const {
    for (const base::Ref<KRCardGroup>& group : m_editingGroups) {
        auto* propertyGroup = dynamic_cast<KRCardPropertyGroup*>(group.ptr());
        if (!propertyGroup) continue;
        auto rows = propertyGroup->editingItems();
        if (!rows) continue;
        for (const base::Ref<KRCardGroupItem>& row : *rows)
            if (auto* item = dynamic_cast<KRPropertyGroupItem*>(row.ptr()); item && item->modified()) return true;
        if (!propertyGroup->deletedItems().empty()) return true;
    }
    return false;
}

// Searches from the end, as saveChanges does for its new editable contact, so both settle on the
// same one. The contact is only queued here; saveLinkedContactChanges writes the link, so this has
// to run before it. If all contacts are read-only, nothing is queued.
void KRContactViewController::_linkEditableContactForEditedReadOnlyContact() {
    for (auto it = m_mutableContacts.rbegin(); it != m_mutableContacts.rend(); ++it) {
        if ((*it)->isReadonly()) continue;
        if (!containsContact(m_linkedContactsEdits, **it)) m_linkedContactsEdits.push_back(*it);
        return;
    }
}

// The queue does not say whether an entry was linked or unlinked. That is decided here from
// m_mutableContacts: an edited contact still in the list is linked, one no longer in it is
// unlinked. The list therefore has to be in its final state before this is called.
bool KRContactViewController::saveLinkedContactChanges() {
    bool saved = true;
    for (const base::Ref<KPContact>& edited : m_linkedContactsEdits) {
        base::Ref<KPMutableContact> contact = KPMutableContact::initWithRecord_unify(edited->originalRecord(), false);
        if (containsContact(m_mutableContacts, *edited)) {
            // The link is written from a side that may be saved: a read-only
            // record refuses its save.
            base::Ref<KPMutableContact> shown =
                KPMutableContact::initWithRecord_unify(m_contact->originalRecord(), false);
            if (shown->isReadonly() && !contact->isReadonly()) saved = contact->linkToContact(m_contact.ptr()) && saved;
            else saved = shown->linkToContact(edited.ptr()) && saved;
        } else {
            // The call stands before "&& saved" here and in the linking branch, so one failure
            // does not short-circuit the remaining link edits, yet the result stays false.
            saved = contact->unlinkContact() && saved;
        }
    }
    m_linkedContactsEdits.clear();
    return saved;
}

// Works in stages, each run only if the earlier ones succeeded: the new editable contact is stored
// so that there is a record to link, the rows and the photo are saved into the contacts, links are
// written, and finally the contacts are stored. On failure it returns false with the handles
// reverted and the row marks restored, which is what lets toggleEditing return to the edits.
bool KRContactViewController::saveChanges() {
    base::Ref<KRContactViewController> keep(*this);
    // A read-only contact's new editable contact is stored and linked only
    // when it holds a change; otherwise it stays out of the database.
    KPContact* newEditable = nullptr;
    if (m_contact->isReadonly())
        for (auto it = m_mutableContacts.rbegin(); it != m_mutableContacts.rend(); ++it)
            if (!(*it)->isReadonly()) {
                newEditable = it->ptr();
                break;
            }
    bool namesChanged = false;
    for (const base::Ref<KRCardPropertyGroup>& group : m_nameEditingGroups)
        for (const base::Ref<KRCardGroupItem>& row : group->editingItems().value_or(KRCardGroupItems()))
            if (auto* item = dynamic_cast<KRPropertyGroupItem*>(row.ptr()); item && item->modified()) namesChanged = true;
    // Something was entered: a record the database does not hold yet is
    // added only then.
    // Values merged in from another contact, and a photo edit, count as entered.
    const bool entered = _modelHasChanges() || namesChanged || m_holdsMergedValues || _headerHasPhotoEdits();
    const bool storeNewEditable = newEditable && entered;

    // A group's save forgets its deleted rows and each row's modified mark;
    // both are kept here so that a refused save can be tried again.
    std::vector<std::pair<KRCardPropertyGroup*, KRPropertyGroupItems>> deleted;
    std::vector<base::Ref<KRPropertyGroupItem>> modified;
    // Has to run on every property group before the first group save. A deleted item can carry a
    // modified mark too, so the deleted rows are searched as well as the visible ones.
    const auto noteModified = [&](KRCardPropertyGroup& group) {
        deleted.emplace_back(&group, group.deletedItems());
        for (const base::Ref<KRPropertyGroupItem>& item : group.deletedItems())
            if (item->modified()) modified.push_back(item);
        if (auto rows = group.editingItems())
            for (const base::Ref<KRCardGroupItem>& row : *rows)
                if (auto* item = dynamic_cast<KRPropertyGroupItem*>(row.ptr()); item && item->modified())
                    modified.emplace_back(*item);
    };
    for (const base::Ref<KRCardGroup>& group : m_editingGroups)
        if (auto* propertyGroup = dynamic_cast<KRCardPropertyGroup*>(group.ptr())) noteModified(*propertyGroup);
    for (const base::Ref<KRCardPropertyGroup>& group : m_nameEditingGroups) noteModified(*group);

    bool saved = true;
    // Once a step has failed, saved stays false whatever follows. Each failing step is logged
    // under its own name, so the log shows which stage was refused.
    const auto step = [&](bool ok, const char* what) {
        if (!ok) KR_LOG_ERROR(base::format("Saving the card failed: %@", what));
        saved = saved && ok;
    };
    if (storeNewEditable) {
        auto* editable = static_cast<KPMutableContact*>(newEditable);
        step(editable->saveContactInKinroll(m_contact->kinroll()), "new editable contact");
        if (saved) _linkEditableContactForEditedReadOnlyContact();
    }
    if (saved) {
        for (const base::Ref<KRCardGroup>& group : m_editingGroups)
            if (auto* propertyGroup = dynamic_cast<KRCardPropertyGroup*>(group.ptr())) propertyGroup->saveChanges();
        for (const base::Ref<KRCardPropertyGroup>& group : m_nameEditingGroups) group->saveChanges();
        _saveHeaderPhoto();
        // Links come after the new editable contact has been stored and queued above, so its link
        // to the read-only contact is written in this same pass.
        if (!m_linkedContactsEdits.empty()) step(saveLinkedContactChanges(), "links");
    }
    if (saved) {
        const bool preserveOrganization = _parentIsNewPersonScreen();
        for (const base::Ref<KPContact>& contact : m_mutableContacts) {
            auto* editable = dynamic_cast<KPMutableContact*>(contact.ptr());
            if (!editable || editable->isReadonly()) continue;
            // The new editable contact beside a read-only one is skipped when nothing was entered,
            // before the test for held values below is reached.
            if (editable == newEditable && !storeNewEditable) continue;
            // A record not stored yet is left out only when it is empty (the
            // editor made it) and nothing was entered; one given with values
            // is stored as it was given.
            if (!editable->hasValidRecordID() && !entered && !holdsValues(*editable)) continue;
            // The type is settled before the save so that it is stored with the record. The flag
            // passed is true only under a new-person screen.
            editable->updateContactType(preserveOrganization);
            step(editable->saveContactInKinroll(editable->kinroll()), "editable contact");
            if (!saved) break;
        }
    }
    if (!saved) {
        // Nothing refused stays pending on the handles; the rows keep the edits.
        std::set<KRKinroll*> handles;
        for (const base::Ref<KPContact>& contact : m_mutableContacts)
            if (contact->kinroll()) handles.insert(contact->kinroll());
        for (KRKinroll* handle : handles) KRKinrollRevert(handle);
        // With the deleted rows and the modified marks back in place, _modelHasChanges and the
        // name check find the same edits on the next Done. Without them a second attempt would
        // take the card for unchanged.
        for (auto& [group, items] : deleted) group->setDeletedItems(items);
        for (const base::Ref<KRPropertyGroupItem>& item : modified) item->setModified(true);
        return false;
    }
    m_holdsMergedValues = false;
    // The contacts saved above are separate mutable objects, so the card's own contact is reloaded
    // to pick up what was stored.
    m_contact->reloadRecord();
    return true;
}

// ---- Rows added and removed ----------------------------------------------------------

void KRContactViewController::addEditingItemAtIndexPath(tk::IndexPath path) {
    auto* group = dynamic_cast<KRCardPropertyGroup*>(_cardGroupAtIndex(path.section));
    // The group is changed before the table is told. If it refuses the new item, the method stops
    // here, because an update without a matching change in the rows would leave the table's counts
    // wrong.
    if (!group || !group->addEditingItem()) return;
    KRContactView* table = contactView();
    table->beginUpdates();
    // While there is room for more, the placeholder stays and the new row goes in at its place: 2
    // values and a placeholder at row 2 become 4 rows, with the new value at row 2. When the group
    // is now full, or holds a single value, the new item replaces the placeholder, the count is
    // unchanged and the row is only reloaded.
    if (group->isMultiValue() && group->canAddEditingItem())
        table->insertRowsAtIndexPaths_withRowAnimation({path}, tk::TableViewRowAnimationMiddle);
    else table->reloadRowsAtIndexPaths_withRowAnimation({path}, tk::TableViewRowAnimationAutomatic);
    table->endUpdates();
    // The cell is looked up after endUpdates, when the table shows the new row. A row that is not
    // on screen may have no cell, and then the keyboard focus stays where it was.
    if (auto* cell = dynamic_cast<KRPropertyCell*>(table->cellForRowAtIndexPath(path)))
        if (tk::Responder* responder = cell->firstResponderItem()) responder->becomeFirstResponder();
}

void KRContactViewController::removeEditingItem_atIndexPath(KRPropertyGroupItem* item, tk::IndexPath path) {
    auto* group = dynamic_cast<KRCardPropertyGroup*>(_cardGroupAtIndex(path.section));
    if (!group) return;
    // The group may hold the last reference to the item, so it is kept alive while the group lets
    // go of it.
    base::Ref<KRPropertyGroupItem> keepItem(*item);
    // Asked before the removal, because the removal itself can make room. The answer tells whether
    // the placeholder was showing until now.
    const bool couldAdd = group->canAddEditingItem();
    group->removeEditingItem(item);
    KRContactView* table = contactView();
    table->beginUpdates();
    if (group->isMultiValue()) {
        table->deleteRowsAtIndexPaths_withRowAnimation({path}, tk::TableViewRowAnimationLeft);
        // A full group had no placeholder, and removing a value brings it back as the last row.
        // With 3 values at the limit, removing row 0 leaves 2 values and the placeholder: one row
        // is deleted, one is inserted at index 2, and the count stays 3.
        if (!couldAdd) {
            auto rows = group->editingItems();
            int64_t last = rows ? int64_t(rows->size()) - 1 : 0;
            table->insertRowsAtIndexPaths_withRowAnimation({tk::IndexPath{path.section, last}},
                                                           tk::TableViewRowAnimationAutomatic);
        }
    } else {
        // A single-value group keeps its one row, which changes from the value back to the
        // placeholder.
        table->reloadRowsAtIndexPaths_withRowAnimation({path}, tk::TableViewRowAnimationAutomatic);
    }
    table->endUpdates();
}

tk::TableViewCellEditingStyle KRContactViewController::tableView_editingStyleForRowAtIndexPath(tk::TableView*,
                                                                                               tk::IndexPath path) {
    if (!isEditing()) return tk::TableViewCellEditingStyleNone;
    KRCardGroupItem* item = _itemAtIndexPath(path);
    // Values are tested first, and a read-only one gets no control even if it could otherwise be
    // removed. Placeholders get the insert control, and rows of other kinds get none.
    if (auto* property = dynamic_cast<KRPropertyGroupItem*>(item)) {
        if (property->isReadonly()) return tk::TableViewCellEditingStyleNone;
        return property->canRemove() ? tk::TableViewCellEditingStyleDelete : tk::TableViewCellEditingStyleNone;
    }
    if (isKind<KRPropertyPlaceholderItem>(item)) return tk::TableViewCellEditingStyleInsert;
    if (isKind<KRCardLinkedCardsGroupItem>(item)) return tk::TableViewCellEditingStyleDelete;
    if (isKind<KRCardLinkedCardsPlaceholderGroupItem>(item)) return tk::TableViewCellEditingStyleInsert;
    return tk::TableViewCellEditingStyleNone;
}

std::string KRContactViewController::tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(tk::TableView*,
                                                                                                 tk::IndexPath path) {
    return isKind<KRCardLinkedCardsGroupItem>(_itemAtIndexPath(path)) ? "UNLINK" : "DELETE";
}

void KRContactViewController::tableView_commitEditingStyle_forRowAtIndexPath(tk::TableView*,
                                                                             tk::TableViewCellEditingStyle style,
                                                                             tk::IndexPath path) {
    // Held by reference, because the removals below can take the item out of its group while it is
    // still in use.
    base::RefPtr<KRCardGroupItem> item = _itemAtIndexPath(path);
    if (style == tk::TableViewCellEditingStyleInsert) {
        if (isKind<KRCardLinkedCardsPlaceholderGroupItem>(item.get())) {
            // The placeholder for links only starts the action that picks a contact. No row is
            // added here, hence the return before addEditingItemAtIndexPath.
            if (base::RefPtr<KRContactAddLinkedCardAction> link = m_actions.addLinkedCardAction())
                link->performActionWithSender(contactView()->cellForRowAtIndexPath(path));
            return;
        }
        addEditingItemAtIndexPath(path);
    } else if (style == tk::TableViewCellEditingStyleDelete) {
        if (auto* linked = dynamic_cast<KRCardLinkedCardsGroupItem*>(item.get())) removeLinkedContact(linked->contact());
        else if (auto* property = dynamic_cast<KRPropertyGroupItem*>(item.get()))
            removeEditingItem_atIndexPath(property, path);
    }
}

// ---- Links and merging ---------------------------------------------------------------

void KRContactViewController::addLinkedContact(KPContact* contact) {
    // The pointer is compared as well as the record, since a contact without an original record
    // would not be recognised as the card's own.
    if (!contact || sameOriginalRecord(*contact, *m_contact) || contact == m_contact.ptr()) return;
    if (containsContact(m_mutableContacts, *contact)) return;
    // The card gets a mutable copy to show and edit, while the contact itself is queued as a link
    // edit. Nothing reaches the database until saveChanges; editCancel clears the queue and
    // rebuilds the list.
    m_mutableContacts.push_back(contact->mutableCopy());
    m_linkedContactsEdits.push_back(base::Ref<KPContact>(*contact));
    if (m_cardLinkedCardsGroup) m_cardLinkedCardsGroup->setLinkedContacts(m_mutableContacts);
    reloadData();
    KRUIDataCollector::sharedCollector()->logContactActionType_attributes(KRUIContactActionTypeLink, {});
}

void KRContactViewController::removeLinkedContact(KPContact* contact) {
    if (!contact || contact == m_contact.ptr()) return;
    if (!containsContact(m_mutableContacts, *contact)) return;
    // The caller's pointer may come from the very list that is about to be shortened, so a
    // reference is taken before the erase. It is then handed to the queue, where
    // saveLinkedContactChanges finds it missing from m_mutableContacts and unlinks it.
    base::Ref<KPContact> keep(*contact);
    std::erase_if(m_mutableContacts,
                  [&](const base::Ref<KPContact>& held) { return sameOriginalRecord(*held, *contact); });
    m_linkedContactsEdits.push_back(keep);
    if (m_cardLinkedCardsGroup) m_cardLinkedCardsGroup->setLinkedContacts(m_mutableContacts);
    reloadData();
    KRUIDataCollector::sharedCollector()->logContactActionType_attributes(KRUIContactActionTypeUnlink, {});
}

void KRContactViewController::setMergeContact(KPContact* contact) {
    if (!contact) return;
    for (const base::Ref<KPContact>& held : m_mutableContacts)
        if (auto* editable = dynamic_cast<KPMutableContact*>(held.ptr()); editable && !editable->isReadonly()) {
            // The card properties are merged into each editable contact on the card, and the name
            // properties are excluded, so the names already there stay. Read-only contacts are
            // passed over.
            editable->addProperties_excludingProperties_fromContact(KRContactView::allCardProperties(),
                                                                    KRContactView::nameProperties(), contact);
            // No row is marked as modified by a merge, so this flag is what makes saveChanges
            // count the values as entered.
            m_holdsMergedValues = true;
        }
    setNeedsReload();
}

// ---- Name fields ---------------------------------------------------------------------

std::vector<std::string> KRContactViewController::alreadyPickedGroups() {
    std::vector<std::string> picked;
    for (const base::Ref<KRCardGroup>& group : m_editingGroups)
        if (auto* propertyGroup = dynamic_cast<KRCardPropertyGroup*>(group.ptr()))
            picked.push_back(propertyGroup->property());
    for (const base::Ref<KRCardPropertyGroup>& group : m_nameEditingGroups) picked.push_back(group->property());
    return picked;
}

void KRContactViewController::contactGroupPickerDidCancel(KRContactGroupPickerViewController* picker) {
    base::Ref<KRContactViewController> keep(*this);
    _dismissGroupPicker(picker);
}

void KRContactViewController::contactGroupPickerDidFinish_withGroup(KRContactGroupPickerViewController* picker,
                                                                    const std::string& group) {
    base::Ref<KRContactViewController> keep(*this);
    // The string may belong to the picker, which can go away with the dismissal on the next line,
    // so it is copied first.
    const std::string property = group;
    _dismissGroupPicker(picker);
    addedGroupWithName(property);
}

void KRContactViewController::_dismissGroupPicker(KRContactGroupPickerViewController* picker) {
    if (!picker) return;
    // The picker is presented in a navigation controller of its own.
    tk::ViewController* presented = picker->navigationController();
    // The picker's navigation controller is dismissed if there is one, otherwise the picker
    // itself.
    presentingDelegate()->sender_dismissViewController(this, presented ? presented : picker);
}

void KRContactViewController::addedGroupWithName(const std::string& property) {
    const std::vector<std::string>& order = KRContactView::nameProperties();
    auto position = std::find(order.begin(), order.end(), property);
    // Only name properties can be added this way; for others the method does nothing.
    if (position == order.end()) return;
    base::Ref<KRCardPropertyGroup> group =
        KRCardPropertyGroup::groupForProperty_contact_withLinkedContacts(property, m_contact.ptr(), m_mutableContacts);
    // A new group gets an item at once, so that the header has a field to show for it.
    group->addEditingItem();
    auto rank = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    // Keeps the name groups in the order of nameProperties(). If that order is A, B, C, D and the
    // card holds A and D, adding C (rank 2) stops at D (rank 3) and inserts at index 1. With no
    // later group present it goes to the end.
    auto before = std::find_if(
        m_nameEditingGroups.begin(), m_nameEditingGroups.end(),
        [&](const base::Ref<KRCardPropertyGroup>& held) { return rank(held->property()) >= rank(property); });
    const size_t index = size_t(m_nameEditingGroups.insert(before, group) - m_nameEditingGroups.begin());
    if (isViewLoaded()) _showAddedNameGroupInHeader(index);
}

// ---- Transition description ----------------------------------------------------------

namespace {

size_t contactCount(const KRCardGroupItem* item) {
    if (auto* property = dynamic_cast<const KRPropertyGroupItem*>(item)) return property->contacts().size();
    return 1;
}

// Groups are compared by identity: the same group object appears in both lists when its section
// survives the mode switch.
bool holds(const KRCardGroups& groups, const KRCardGroup* group) {
    return std::any_of(groups.begin(), groups.end(),
                       [&](const base::Ref<KRCardGroup>& held) { return held.ptr() == group; });
}

}  // namespace

KRCardTransition KRContactViewController::editingTransition() {
    // Both group lists must be up to date before they are compared, or the section indexes would
    // describe an older state of the card.
    reloadDataIfNeeded();
    KRCardTransition transition;
    // Inserted sections are numbered by their place in the editing list, deleted ones by their
    // place in the display list. The row paths below follow the same split.
    for (size_t e = 0; e < m_editingGroups.size(); ++e)
        if (!holds(m_displayGroups, m_editingGroups[e].ptr())) transition.insertedSections.insert(int64_t(e));
    for (size_t d = 0; d < m_displayGroups.size(); ++d)
        if (!holds(m_editingGroups, m_displayGroups[d].ptr())) transition.deletedSections.insert(int64_t(d));

    size_t e = 0;
    // Walks both lists in step, skipping sections that exist in only one. With display A, B, C and
    // editing A, X, C, section 1 is both deleted and inserted; A pairs with A, and then C at 2
    // with C at 2. This works only if shared groups stand in the same order in both lists, which
    // the assertion checks.
    for (size_t d = 0; d < m_displayGroups.size(); ++d) {
        if (transition.deletedSections.count(int64_t(d))) continue;
        while (e < m_editingGroups.size() && transition.insertedSections.count(int64_t(e))) ++e;
        if (e >= m_editingGroups.size()) break;
        KRCardGroup* group = m_displayGroups[d].ptr();
        KR_ASSERT(group == m_editingGroups[e].ptr(), "the groups should be the same here");
        const KRCardGroupItems displayRows = group->displayItems().value_or(KRCardGroupItems());
        const KRCardGroupItems editingRows = group->editingItems().value_or(KRCardGroupItems());
        const int64_t firstEditingContacts = editingRows.empty() ? 0 : int64_t(contactCount(editingRows[0].ptr()));
        int64_t valueRows = 0;
        for (size_t r = 0; r < displayRows.size(); ++r) {
            // Action rows are deleted on entering editing and do not count as value rows, so they
            // are left out of valueRows.
            if (isKind<KRCardActionGroupItem>(displayRows[r].ptr())) {
                transition.deletedRows.push_back(tk::IndexPath{int64_t(d), int64_t(r)});
                continue;
            }
            ++valueRows;
            for (int64_t further = int64_t(contactCount(displayRows[r].ptr())) - firstEditingContacts; further > 0;
                 --further)
                transition.insertedRows.push_back(tk::IndexPath{int64_t(e), further});
        }
        for (int64_t row = valueRows; row < int64_t(editingRows.size()); ++row)
            transition.insertedRows.push_back(tk::IndexPath{int64_t(e), row});
        ++e;
    }
    return transition;
}

KRCardTransition KRContactViewController::transitionToEditing(bool editing) {
    KRCardTransition transition = editingTransition();
    if (editing) return transition;
    // Leaving editing is the same change backwards. Swapping the sets also keeps the indexes
    // right: a section inserted at its editing index is deleted at that same index when the
    // editing list is the one being left.
    std::swap(transition.insertedSections, transition.deletedSections);
    std::swap(transition.insertedRows, transition.deletedRows);
    return transition;
}
