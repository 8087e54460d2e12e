/*
 * Lets a related name be picked from the contacts while the row is edited. The accessory action
 * opens a picker and remembers it together with the current item; the picker's callbacks then
 * write the chosen name into that item, or just close. Each callback acts only for the remembered
 * picker, and finishPeoplePicker() ends the session by clearing both members.
 */
#include "KPUIContact/KRPropertyRelatedNameCell.h"

#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KRHostSwitches.h"
#include "KRPeoplePickerNavigationController.h"
#include "KPUIContact/KRPropertyGroupItem.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertyRelatedNameCell> registration("KRPropertyRelatedNameCell");

// The people picker's style inside the video-call application.
constexpr int64_t kGlimcallPickerStyle = 1;
}  // namespace

KRPropertyRelatedNameCell::KRPropertyRelatedNameCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRPropertySimpleCell(style, std::move(reuseIdentifier)) {
    setAccessoryType(tk::TableViewCellAccessoryNone);
}

KRPropertyRelatedNameCell::~KRPropertyRelatedNameCell() = default;

void KRPropertyRelatedNameCell::setEditing_animated(bool editing, bool animated) {
    KRPropertySimpleCell::setEditing_animated(editing, animated);
    setAccessoryType(editing ? tk::TableViewCellAccessoryDetailDisclosureButton : tk::TableViewCellAccessoryNone);
}

void KRPropertyRelatedNameCell::prepareForReuse() {
    KRPropertySimpleCell::prepareForReuse();
    // A present accessory is built again.
    tk::TableViewCellAccessoryType accessory = accessoryType();
    if (accessory == tk::TableViewCellAccessoryNone) return;
    // Passing through None makes the second call a real change of type, not a repeat of the
    // current one.
    setAccessoryType(tk::TableViewCellAccessoryNone);
    setAccessoryType(accessory);
}

void KRPropertyRelatedNameCell::performAccessoryAction() {
    base::Ref<KRPropertyRelatedNameCell> keep(*this);
    base::RefPtr<KRPropertyGroupItem> item = propertyItem();
    auto presenter = lockedPresenter();
    if (!item || !presenter) return;
    base::Ref<KRPeoplePickerNavigationController> picker =
        KRPeoplePickerNavigationController::initWithStyle(KRUIIsGlimcall() ? kGlimcallPickerStyle : 0);
    picker->setPeoplePickerDelegate(this);
    // Both are stored before presenting, so that a callback finds its picker and row. Opening
    // another picker replaces them, and callbacks from the earlier one are then ignored.
    m_peoplePicker = picker;
    m_peoplePickerItem = item;
    presenter->sender_presentViewController(this, picker.ptr());
}

bool KRPropertyRelatedNameCell::peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
    KRPeoplePickerNavigationController* picker, KRRecordRef person) {
    if (!picker || picker != m_peoplePicker.get()) return false;
    base::Ref<KRPropertyRelatedNameCell> keep(*this);
    // The row the picker was opened for, whatever the cell shows now.
    base::RefPtr<KRPropertyGroupItem> item = m_peoplePickerItem;
    // Clears m_peoplePickerItem, which is why the item was copied first. The picker closes even
    // when the person turns out to have no name.
    finishPeoplePicker(picker);
    base::RefPtr<KPContact> chosen = person ? KPContact::contactWithRecord(person) : nullptr;
    std::optional<std::string> name = chosen ? chosen->displayName() : std::nullopt;
    // A null person or one without a display name leaves the row's value as it was.
    if (!item || !name) return false;
    item->updateLabeledValueWithValue(item->valueForDisplayString(*name));
    // If the cell has moved on to another row, only the item changes and that row's text is left
    // alone.
    if (item.get() == propertyItem()) {
        if (textField()) textField()->setText(*name);
        updateWithPropertyItem(item.get());
    }
    // False on success too: the picker is finished and must not go on to the person's details.
    return false;
}

bool KRPropertyRelatedNameCell::peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
    KRPeoplePickerNavigationController* picker, KRRecordRef, KRPropertyID, KRMultiValueIdentifier) {
    // Choosing a single property closes the picker without changing the row.
    if (picker && picker == m_peoplePicker.get()) finishPeoplePicker(picker);
    return false;
}

void KRPropertyRelatedNameCell::peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController* picker) {
    if (picker && picker == m_peoplePicker.get()) finishPeoplePicker(picker);
}

void KRPropertyRelatedNameCell::finishPeoplePicker(KRPeoplePickerNavigationController* picker) {
    // The members may hold the last references to the picker, which is still needed for the
    // dismissal after they are cleared.
    base::Ref<KRPeoplePickerNavigationController> keepPicker(*picker);
    m_peoplePicker = nullptr;
    m_peoplePickerItem = nullptr;
    dismissIfPresented(picker);
}
