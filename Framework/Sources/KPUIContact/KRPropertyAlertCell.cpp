/*
 * Shows an alert tone or vibration row with a chevron and changes its value through a picker.
 * performDefaultAction chooses the picker, records the item, its contacts and the stored value,
 * and hands the picker to the presenter. The answer comes back to picker_didPickItem or
 * pickerDidCancel, which ignore any picker but the recorded one and end in finishPicker. The
 * record is needed because the cell may show another item by then. Outside editing a pick is saved
 * at once, and undone when no contact could be saved.
 */
#include "KPUIContact/KRPropertyAlertCell.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Image+Tinting.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRPropertyGroupAlertItem.h"
#include "KPUIContact/KRTonePickerController.h"
#include "KPUIContact/KRVibrationPickerController.h"

#include "Toolkit/Color.h"
#include "Toolkit/Device.h"
#include "Toolkit/Image.h"
#include "Toolkit/Window.h"

#include <algorithm>

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertyAlertCell> registration("KRPropertyAlertCell");

constexpr float kDefaultLabelWidth = 100, kMinimumLabelWidth = 63;
constexpr float kEditingLabelLeading = 8;
constexpr float kValueAfterLabel = 12;
constexpr float kTrailingInset = 15;
// Alert types of the pickers: calls and text messages.
constexpr int64_t kCallAlerts = 1, kTextAlerts = 2;
}  // namespace

KRPropertyAlertCell::KRPropertyAlertCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRPropertyCell(style, std::move(reuseIdentifier)) {
    base::Ref<tk::ImageView> chevron = tk::ImageView::initWithImage(Tinting::kr_tintedImageNamed_withTint(
        "card-edit-label-chevron", KRUIDefaultColors::cardCellSeparatorColor().get()));
    KRImageRef highlighted =
        Tinting::kr_tintedImageNamed_withTint("card-edit-label-chevron", tk::Color::whiteColor().ptr());
    // The chevron points the other way in right-to-left layout.
    if (chevron->effectiveUserInterfaceLayoutDirection() == tk::UserInterfaceLayoutDirectionRightToLeft) {
        if (KRImageRef image = chevron->image()) chevron->setImage(image->imageWithHorizontallyFlippedOrientation());
        if (highlighted) highlighted = highlighted->imageWithHorizontallyFlippedOrientation();
    }
    chevron->setHighlightedImage(highlighted);
    // Without this the autoresizing mask would add constraints of its own that conflict with those
    // made below.
    chevron->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Keeps the chevron at its image's width instead of letting it stretch.
    chevron->setContentHuggingPriority_forAxis(tk::LayoutPriorityRequired, tk::LayoutConstraintAxisHorizontal);
    setChevron(chevron.ptr());
}

KRPropertyAlertCell::~KRPropertyAlertCell() = default;

KRPropertyGroupAlertItem* KRPropertyAlertCell::alertItem() const {
    // Null when the cell has no item or one of another kind, so callers have to check.
    return dynamic_cast<KRPropertyGroupAlertItem*>(propertyItem());
}

void KRPropertyAlertCell::setChevron(base::RefPtr<tk::ImageView> chevron) {
    if (chevron == m_chevron) return;
    if (m_chevron) m_chevron->removeFromSuperview();
    m_chevron = std::move(chevron);
    if (m_chevron) innerContentView()->addSubview(m_chevron.get());
    // Both sets of constraints name the chevron, or leave it out when there is none, so both have
    // to be rebuilt after a change.
    setNeedsUpdateDisplayConstraints();
    setNeedsUpdateEditingConstraints();
}

// ---- Label column

float KRPropertyAlertCell::labelWidth() const { return m_labelWidth > 0 ? m_labelWidth : kDefaultLabelWidth; }

void KRPropertyAlertCell::setLabelWidth(float width) {
    // Written as a negation so that NaN is turned away along with zero and negative widths. Of the
    // rest, 40 becomes 63, 80 stays and 120 becomes 100.
    if (!(width > 0)) return;
    m_labelWidth = std::clamp(width, kMinimumLabelWidth, kDefaultLabelWidth);
    // Before the editing constraints exist only the member is set, and makeEditingConstraints
    // reads it through labelWidth().
    if (m_labelWidthConstraint) m_labelWidthConstraint->setConstant(m_labelWidth);
}

// ---- Constraints

KRLayoutConstraints KRPropertyAlertCell::makeDisplayConstraints() {
    using namespace tk;
    KRLayoutConstraints constraints = KRPropertyCell::makeDisplayConstraints();
    if (!m_chevron) return constraints;
    constraints.push_back(equal(m_chevron.get(), LayoutAttributeCenterY, innerContentView(), LayoutAttributeCenterY));
    constraints.push_back(
        equal(m_chevron.get(), LayoutAttributeTrailing, innerContentView(), LayoutAttributeTrailing, -kTrailingInset));
    return constraints;
}

KRLayoutConstraints KRPropertyAlertCell::makeEditingConstraints() {
    using namespace tk;
    View* inner = innerContentView();
    View* label = labelLabel();
    View* value = valueLabel();
    // Kept in a member so that setLabelWidth can change the width in place. With a width of 80 the
    // label runs from 8 to 88 and the value starts at 100, measured from the leading edge.
    m_labelWidthConstraint = equal(label, LayoutAttributeTrailing, label, LayoutAttributeLeading, labelWidth());
    KRLayoutConstraints constraints{
        equal(label, LayoutAttributeLeading, inner, LayoutAttributeLeading, kEditingLabelLeading),
        base::Ref<LayoutConstraint>(*m_labelWidthConstraint),
        equal(value, LayoutAttributeLeading, label, LayoutAttributeTrailing, kValueAfterLabel),
        equal(value, LayoutAttributeTrailing, inner, LayoutAttributeTrailing, -kTrailingInset),
        equal(label, LayoutAttributeLastBaseline, value, LayoutAttributeLastBaseline),
        equal(value, LayoutAttributeCenterY, inner, LayoutAttributeCenterY),
    };
    if (m_chevron) {
        constraints.push_back(equal(m_chevron.get(), LayoutAttributeCenterY, inner, LayoutAttributeCenterY));
        constraints.push_back(
            equal(m_chevron.get(), LayoutAttributeTrailing, inner, LayoutAttributeTrailing, -kTrailingInset));
    }
    return constraints;
}

// ---- Picking

void KRPropertyAlertCell::performDefaultAction() {
    base::Ref<KRPropertyAlertCell> keep(*this);
    if (tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet)
        if (tk::Window* key = tk::Window::keyWindow()) key->endEditing(true);
    // Read only after editing has ended above, since that can run code that changes the row. The
    // m_picker check below lets a second tap do nothing while a picker is still open.
    base::RefPtr<KRPropertyGroupAlertItem> item = alertItem();
    // A row no contact can store lets nothing be picked.
    if (!item || item->isReadonly() || m_picker) return;
    auto presenter = lockedPresenter();
    if (!presenter) return;
    // Only the text tone property asks for text alerts; every other property counts as a call
    // alert.
    const int64_t alertType = item->property() == KPContactTextToneProperty ? kTextAlerts : kCallAlerts;
    const std::string selected = item->labeledValue()->value().stringOr("");
    base::Ref<KRPickerController> picker =
        item->isVibration()
            ? base::Ref<KRPickerController>(
                  KRVibrationPickerController::initWithAlertType_selectedAlert(alertType, selected))
            : base::Ref<KRPickerController>(KRTonePickerController::initWithAlertType_selectedAlert(alertType, selected));
    picker->setDelegate(this);
    // Recorded before presenting, because an answer is accepted only from the picker held here.
    // The stored value is taken now, as the item will already carry the new one when a failed save
    // has to be undone.
    m_picker = picker.ptr();
    m_pickerItem = item;
    m_pickerContacts = item->contacts();
    m_pickerStoredValue = item->labeledValue()->value();
    presenter->sender_presentViewController(this, picker.ptr());
}

// A pick without an identifier changes nothing and just closes the picker. While editing, the new
// value goes to the delegate and the item but no contact is saved here.
void KRPropertyAlertCell::picker_didPickItem(KRPickerController* picker, const std::optional<std::string>& identifier) {
    if (!picker || picker != m_picker.get()) return;
    base::Ref<KRPropertyAlertCell> keep(*this);
    base::Ref<KRPickerController> keepPicker(*picker);
    base::RefPtr<KRPropertyGroupItem> item = m_pickerItem;
    if (identifier && item) {
        if (auto delegate = lockedDelegate())
            delegate->propertyCell_didUpdateItem_withNewValue(this, item.get(), base::Value(*identifier));
        // Nothing took the pick: the row shows what is stored again.
        if (!isEditing() && !savePick()) {
            // Putting the old value into the item is not enough: savePick has already passed the
            // new one on, so the changes are saved once more with the old value.
            item->updateLabeledValueWithValue(m_pickerStoredValue);
            item->saveChanges();
        }
        // The delegate rendered the row of the tap; the cell may show another by now.
        updateWithPropertyItem(propertyItem());
    }
    finishPicker(picker);
}

// Needs m_pickerItem to be set, which the caller has checked. One saved contact is enough for
// success: with one read-only and one saved contact the pick stays, and only when none was saved
// does the caller undo it.
bool KRPropertyAlertCell::savePick() {
    // Comes first so that the contacts saved below already hold the new value.
    m_pickerItem->saveChanges();
    bool saved = false;
    for (const base::Ref<KPContact>& contact : m_pickerContacts) {
        auto* writable = dynamic_cast<KPMutableContact*>(contact.ptr());
        // A contact outside every database or read-only refuses to be saved.
        if (!writable || !contact->kinroll() || contact->isReadonly()) continue;
        if (writable->saveContact()) saved = true;
    }
    return saved;
}

void KRPropertyAlertCell::pickerDidCancel(KRPickerController* picker) {
    if (!picker || picker != m_picker.get()) return;
    base::Ref<KRPropertyAlertCell> keep(*this);
    // No value has been changed before an answer, so a cancel has nothing to restore.
    finishPicker(picker);
}

void KRPropertyAlertCell::finishPicker(KRPickerController* picker) {
    // Clearing m_picker may release the last reference to the picker, which is still used below.
    base::Ref<KRPickerController> keepPicker(*picker);
    // Cleared before the dismissal, so that a late answer from this picker is ignored and a new
    // tap can open another.
    m_picker = nullptr;
    m_pickerItem = nullptr;
    m_pickerContacts.clear();
    m_pickerStoredValue = {};
    // A picker that is not presented, or is already on its way out, must not be dismissed again.
    if (!picker->presentingViewController() || picker->isBeingDismissed()) return;
    if (auto presenter = lockedPresenter()) presenter->sender_dismissViewController(this, picker);
}
