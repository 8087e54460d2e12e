/*
 * Runs a contact value row that switches between a display look and an editing look. An update
 * with an item fills the views, lets the subclass choose transport types, then settles visibility,
 * and each mode has its own constraint set. The editing views are made on demand, so other code
 * checks them for null first. Typed text, transport taps and picked labels go out through the
 * delegate, while pickers are shown and dismissed through the presenter. The star's visibility and
 * the transport types shape the display constraints, so a change in either marks that set for
 * rebuilding.
 */
#include "KPUIContact/KRPropertySimpleCell.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Image+Tinting.h"
#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KRHostSwitches.h"
#include "KRKeyboardSettings.h"
#include "KRPixelAlignment.h"
#include "KPUIContact/KRPropertyAction.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertyLabelButton.h"
#include "KRRepeatingGradientSeparatorView.h"
#include "KRTransportButton.h"

#include "Toolkit/Device.h"
#include "Toolkit/Image.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertySimpleCell> registration("KRPropertySimpleCell");

constexpr float kStarSpacing = 3;
constexpr float kValueToTransportSpacing = 12;
// Added to the content margin only when neither transport button has a type; otherwise the value
// ends kValueToTransportSpacing before a button.
constexpr float kValueTrailingWithoutTransport = 15;
constexpr float kChevronSpacing = 6;
constexpr float kValueAfterSeparator = 12;
constexpr float kLabelButtonOutset = 5;
// Type 0 is an empty slot. Layout tests the type and not the hidden flag, because editing also
// hides buttons that do have a type.
bool hasTransport(const KRTransportButton& button) { return button.transportType() != 0; }
}  // namespace

// A null item or an item without a contact counts as 0. That is below the 2 needed for a chevron
// or a picker, so callers need no null check of their own.
size_t KRPropertySimpleCell::supportedLabelCount(const KRPropertyGroupItem* item) {
    if (!item || !item->contact()) return 0;
    return item->contact()->supportedLabelsForProperty(item->property()).size();
}

void KRPropertySimpleCell::setTransportTypes(int64_t first, int64_t second) {
    // Binding a row with the same two types leaves the display constraints alone, which spares a
    // rebuild on ordinary refreshes.
    if (m_transportIcon1->transportType() == first && m_transportIcon2->transportType() == second) return;
    m_transportIcon1->setTransportType(first);
    m_transportIcon2->setTransportType(second);
    for (KRTransportButton* button : {m_transportIcon1.ptr(), m_transportIcon2.ptr()})
        button->setHidden(isEditing() || !hasTransport(*button));
    // The value's trailing edge depends on the types. Going from (0, 0) to a typed first button
    // moves it from 15 plus the content margin inside the row to 12 before that button.
    setNeedsUpdateDisplayConstraints();
}

KRPropertySimpleCell::KRPropertySimpleCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRPropertyCell(style, std::move(reuseIdentifier)),
      m_star(tk::ImageView::initWithImage(
          Tinting::kr_tintedImageNamed_withTint("L-small-star", KRUIDefaultColors::cardCellSeparatorColor().get()))),
      m_transportIcon1(KRTransportButton::transportButton()), m_transportIcon2(KRTransportButton::transportButton()) {
    for (KRTransportButton* button : {m_transportIcon1.ptr(), m_transportIcon2.ptr()}) {
        // The constraint builders place these views; constraints made from an autoresizing mask
        // would conflict with them.
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        button->addTarget_action_forControlEvents(this, TK_SELECTOR(KRPropertySimpleCell, transportButtonClicked),
                                                  tk::ControlEventTouchUpInside);
        innerContentView()->addSubview(button);
    }
    m_star->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Required priorities both ways hold the star at its image's width, so a long label has to
    // give way instead of squeezing it.
    m_star->setContentHuggingPriority_forAxis(tk::LayoutPriorityRequired, tk::LayoutConstraintAxisHorizontal);
    m_star->setContentCompressionResistancePriority_forAxis(tk::LayoutPriorityRequired,
                                                            tk::LayoutConstraintAxisHorizontal);
    innerContentView()->addSubview(m_star.ptr());
}

KRPropertySimpleCell::~KRPropertySimpleCell() = default;

void KRPropertySimpleCell::setTransportIcon1(base::Ref<KRTransportButton> button) {
    // Without this check, passing the button already in use would take it out of the row. The
    // click target and glyph colour given to the old button are not carried over to a new one.
    if (button.ptr() == m_transportIcon1.ptr()) return;
    m_transportIcon1->removeFromSuperview();
    m_transportIcon1 = std::move(button);
    setNeedsUpdateDisplayConstraints();
}

void KRPropertySimpleCell::setTransportIcon2(base::Ref<KRTransportButton> button) {
    if (button.ptr() == m_transportIcon2.ptr()) return;
    m_transportIcon2->removeFromSuperview();
    m_transportIcon2 = std::move(button);
    setNeedsUpdateDisplayConstraints();
}

// ---- Appearance

void KRPropertySimpleCell::setActionsColor(base::RefPtr<tk::Color> color) {
    m_actionsColor = std::move(color);
    m_transportIcon1->setGlyphColor(m_actionsColor);
    m_transportIcon2->setGlyphColor(m_actionsColor);
}

void KRPropertySimpleCell::setAllowsActions(bool allows) {
    m_allowsActions = allows;
    // The hook runs at once so that a subclass whose types depend on this flag can choose them
    // again.
    updateTransportButtons();
}

// A cell without an item counts as editable here.
bool KRPropertySimpleCell::isReadonlyRow() const {
    KRPropertyGroupItem* item = propertyItem();
    return item && item->isReadonly();
}

base::RefPtr<tk::Color> KRPropertySimpleCell::textFieldColor() const {
    // The read-only colour applies only in editing. Otherwise the field copies the value label it
    // lies over, so the text looks the same in both modes.
    if (isEditing() && isReadonlyRow()) return KRUIDefaultColors::cardValueReadonlyTextColor();
    return valueLabel()->textColor();
}

void KRPropertySimpleCell::setLabelTextAttributes(const base::Dictionary& attributes) {
    if (attributes == labelTextAttributes()) return;
    KRPropertyCell::setLabelTextAttributes(attributes);
    // Only an existing button is restyled here; one made later gets the stored attributes in
    // _setupEditingViews.
    if (m_labelButton) TextAttributes::setTextAttributes(*m_labelButton->titleLabel(), attributes);
}

void KRPropertySimpleCell::setValueTextAttributes(const base::Dictionary& attributes) {
    if (attributes == valueTextAttributes()) return;
    // The base call comes first because the field then copies its font and colour from the value
    // label.
    KRPropertyCell::setValueTextAttributes(attributes);
    if (m_textField) {
        m_textField->setFont(*valueLabel()->font());
        m_textField->setTextColor(textFieldColor());
    }
}

// ---- Rendering

void KRPropertySimpleCell::updateWithPropertyItem(KRPropertyGroupItem* item) {
    KRPropertyCell::updateWithPropertyItem(item);
    if (!item) return;
    // A field being typed in is left alone, since a refresh in mid-edit would replace the user's
    // text. Its placeholder and keyboard traits wait as well.
    if (m_textField && !m_textField->isFirstResponder()) {
        m_textField->setText(item->editingStringValue().value_or(""));
        m_textField->setPlaceholder(item->placeholderString().value_or(""));
        // These settings depend on the property and replace the general traits given when the
        // field was made.
        base::Dictionary settings =
            KRKeyboardSettings::newKeyboardSettingsForProperty(KPContact::propertyIDForProperty(item->property()));
        tk::TextInputTraits& traits = m_textField->inputTraits();
        traits.keyboardType = KRKeyboardSettings::keyboardTypeFromDictionary(&settings);
        traits.autocapitalizationType = KRKeyboardSettings::autocapitalizationTypeFromDictionary(&settings);
        traits.autocorrectionType = KRKeyboardSettings::autocorrectionTypeFromDictionary(&settings);
    }
    if (m_labelButton) m_labelButton->setTitle_forState(item->displayLabel().value_or(""), tk::ControlStateNormal);
    if (m_chevron) {
        KPContact* contact = item->contact();
        KRImageRef image = contact && contact->isFacebook()
                               ? Tinting::kr_imageNamed("facebook-icon")
                               : Tinting::kr_tintedImageNamed_withTint("card-edit-label-chevron",
                                                                       KRUIDefaultColors::cardCellSeparatorColor().get());
        // The chevron points the other way in right-to-left layout.
        if (image && m_chevron->effectiveUserInterfaceLayoutDirection() == tk::UserInterfaceLayoutDirectionRightToLeft)
            image = image->imageWithHorizontallyFlippedOrientation();
        m_chevron->setImage(image);
    }
    // The types must be settled before _updateView, which hides a button whose type is 0.
    updateTransportButtons();
    _updateView();
}

void KRPropertySimpleCell::_updateView() {
    const bool editing = isEditing();
    const bool readonly = isReadonlyRow();
    KRPropertyGroupItem* item = propertyItem();
    if (m_textField) {
        m_textField->setHidden(!editing);
        // A read-only row still shows its field in editing, but the field takes no touches.
        m_textField->setUserInteractionEnabled(editing && !readonly);
        m_textField->setTextColor(textFieldColor());
    }
    // The hidden labels still take part in layout: in editing the chevron and the label button are
    // placed from the label, and the text field from the value.
    valueLabel()->setHidden(editing);
    labelLabel()->setHidden(editing);
    if (m_labelButton) {
        m_labelButton->setHidden(!editing);
        m_labelButton->setEnabled(editing && !readonly);
    }
    for (KRTransportButton* button : {m_transportIcon1.ptr(), m_transportIcon2.ptr()})
        button->setHidden(editing || !hasTransport(*button));
    if (m_vseparator) m_vseparator->setHidden(!editing);
    // The star belongs to display mode only, and a cell without an item shows none.
    m_star->setHidden(editing || !item || !item->isFavorite());
    // Whether the display set is stale is decided at the constraint pass,
    // once every subclass has settled the star (a VIP's star comes back).
    if (m_displayStarShown == m_star->isHidden()) setNeedsUpdateConstraints();
    // With fewer than 2 labels there is nothing to choose; presentPickerForShownRow uses the same
    // limit.
    if (m_chevron) m_chevron->setHidden(!editing || supportedLabelCount(item) < 2);
}

// ---- Constraints

KRLayoutConstraints KRPropertySimpleCell::makeDisplayConstraints() {
    using namespace tk;
    KRLayoutConstraints constraints = KRPropertyCell::makeDisplayConstraints();
    View* inner = innerContentView();
    View* label = labelLabel();
    View* value = valueLabel();
    KRTransportButton* first = m_transportIcon1.ptr();
    KRTransportButton* second = m_transportIcon2.ptr();
    const float margin = KRTransportButton::layoutMargin();
    auto add = [&](base::Ref<LayoutConstraint> c) { constraints.push_back(std::move(c)); };

    // The star is placed even while hidden: 3 after the label, with its bottom on the label's last
    // baseline.
    add(equal(m_star.ptr(), LayoutAttributeLeading, label, LayoutAttributeTrailing, kStarSpacing));
    add(equal(m_star.ptr(), LayoutAttributeBottom, label, LayoutAttributeLastBaseline));
    // Records the star state this set is built for, which updateConstraints later compares with
    // the real one.
    m_displayStarShown = !m_star->isHidden();
    // The label must stop early enough for the star to fit before the value's trailing edge. A
    // star 10 wide keeps the label at least 13 short of it.
    if (m_displayStarShown) {
        const float starWidth = m_star->image() ? m_star->image()->size().width : 0;
        add(constraint(label, LayoutAttributeTrailing, LayoutRelationLessThanOrEqual, value, LayoutAttributeTrailing,
                       -(starWidth + kStarSpacing)));
    }
    if (hasTransport(*first)) {
        // The first button sits at the trailing edge. Being centred and shorter than the row by
        // the margin, it leaves half the margin above and below.
        add(equal(first, LayoutAttributeTrailing, inner, LayoutAttributeTrailing, -margin));
        add(equal(first, LayoutAttributeCenterY, inner, LayoutAttributeCenterY));
        add(equal(first, LayoutAttributeHeight, inner, LayoutAttributeHeight, -margin));
    }
    if (hasTransport(*second)) {
        // With both types set, the row reads from the value: 12, second button, margin, first
        // button, margin, edge. The value is tied to the second button because that one lies
        // nearer to it.
        add(equal(value, LayoutAttributeTrailing, second, LayoutAttributeLeading, -kValueToTransportSpacing));
        add(equal(second, LayoutAttributeCenterY, inner, LayoutAttributeCenterY));
        add(equal(second, LayoutAttributeHeight, inner, LayoutAttributeHeight, -margin));
        add(equal(second, LayoutAttributeTrailing, first, LayoutAttributeLeading, -margin));
    } else if (hasTransport(*first)) {
        add(equal(value, LayoutAttributeTrailing, first, LayoutAttributeLeading, -kValueToTransportSpacing));
    } else {
        add(equal(value, LayoutAttributeTrailing, inner, LayoutAttributeTrailing,
                  -(rightContentMargin() + kValueTrailingWithoutTransport)));
    }
    return constraints;
}

// Equality means a mismatch here, as one flag says shown and the other hidden: a recorded false
// with isHidden() false is a star that appeared after the set was built.
void KRPropertySimpleCell::updateConstraints() {
    // The label makes room for a shown star: a star that came or went since
    // the display set was built makes it stale.
    if (!isEditing() && m_displayStarShown == m_star->isHidden()) setNeedsUpdateDisplayConstraints();
    // The base call comes last so that it meets the mark made above in this same pass.
    KRPropertyCell::updateConstraints();
}

KRLayoutConstraints KRPropertySimpleCell::makeEditingConstraints() {
    using namespace tk;
    // The four editing views are made together, so a missing label button stands for all of them.
    // Without this the constraints below would be built on null views.
    if (!m_labelButton) _setupEditingViews();
    KRLayoutConstraints constraints = KRPropertyCell::makeEditingConstraints();
    View* inner = innerContentView();
    View* label = labelLabel();
    View* separator = m_vseparator.get();
    View* chevron = m_chevron.get();
    View* button = m_labelButton.get();
    auto add = [&](base::Ref<LayoutConstraint> c) { constraints.push_back(std::move(c)); };

    add(constraint(separator, LayoutAttributeWidth, LayoutRelationEqual, nullptr, LayoutAttributeNotAnAttribute,
                   KRUIRoundToViewScale(0.5f, this)));
    add(equal(separator, LayoutAttributeHeight, inner, LayoutAttributeHeight));
    add(equal(separator, LayoutAttributeCenterY, inner, LayoutAttributeCenterY));
    // From the label the row reads: 6, chevron, 6, separator, 12, value.
    add(equal(chevron, LayoutAttributeLeading, label, LayoutAttributeTrailing, kChevronSpacing));
    add(equal(chevron, LayoutAttributeTrailing, separator, LayoutAttributeLeading, -kChevronSpacing));
    add(equal(chevron, LayoutAttributeCenterY, inner, LayoutAttributeCenterY));
    add(equal(valueLabel(), LayoutAttributeLeading, separator, LayoutAttributeTrailing, kValueAfterSeparator));
    // The button starts 5 before the label and runs to the separator at full row height, so the
    // tap area covers the chevron too. The shared baseline puts its title level with the hidden
    // label.
    add(equal(button, LayoutAttributeLeading, label, LayoutAttributeLeading, -kLabelButtonOutset));
    add(equal(button, LayoutAttributeTrailing, separator, LayoutAttributeLeading));
    add(equal(button, LayoutAttributeHeight, inner, LayoutAttributeHeight));
    add(equal(button, LayoutAttributeLastBaseline, label, LayoutAttributeLastBaseline));
    // A constraint needs both views in one hierarchy, so a field that was taken out of the row
    // gets none.
    if (m_textField->superview())
        for (auto& c : _constraintsToOverlapView_onView(m_textField.get(), valueLabel())) add(std::move(c));
    return constraints;
}

KRLayoutConstraints KRPropertySimpleCell::_constraintsToOverlapView_onView(tk::View* view, tk::View* onView) {
    using namespace tk;
    return {
        equal(view, LayoutAttributeCenterX, onView, LayoutAttributeCenterX),
        equal(view, LayoutAttributeCenterY, onView, LayoutAttributeCenterY),
        equal(view, LayoutAttributeWidth, onView, LayoutAttributeWidth),
        equal(view, LayoutAttributeHeight, onView, LayoutAttributeHeight),
    };
}

// ---- Editing

void KRPropertySimpleCell::_setupEditingViews() {
    tk::View* inner = innerContentView();

    m_labelButton = KRPropertyLabelButton::propertyLabelButton();
    m_labelButton->addTarget_action_forControlEvents(this, TK_SELECTOR(KRPropertySimpleCell, labelButtonClicked),
                                                     tk::ControlEventTouchUpInside);
    if (!labelTextAttributes().empty())
        TextAttributes::setTextAttributes(*m_labelButton->titleLabel(), labelTextAttributes());

    m_textField = tk::TextField::create();
    m_textField->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_textField->setFont(*valueLabel()->font());
    m_textField->setTextColor(valueLabel()->textColor());
    tk::TextInputTraits& traits = m_textField->inputTraits();
    // Starting values only; updateWithPropertyItem sets both traits again for the row's property.
    traits.autocapitalizationType = 0;
    traits.autocorrectionType = 1;
    traits.returnKeyType = tk::ReturnKeyNext;
    if (KRUIIsGlimcall()) traits.keyboardAppearance = tk::KeyboardAppearanceDark;
    m_textField->setClearButtonMode(tk::TextFieldViewModeWhileEditing);
    // The field starts hidden and inert, and _updateView turns it on once the row is in editing.
    m_textField->setUserInteractionEnabled(false);
    m_textField->setHidden(true);
    // Only this field's changes are observed. The weak pointer means the observer does not keep
    // the cell alive, and a notification that outlives the cell does nothing.
    m_textChangeObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::TextFieldTextDidChangeNotification, m_textField.get(),
        [weak = base::WeakPtr<KRPropertySimpleCell>(this)](const base::Notification&) {
            if (auto cell = weak.get()) cell->textFieldChanged();
        });

    m_vseparator = KRRepeatingGradientSeparatorView::initWithFrame(tk::Rect{});
    m_vseparator->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_vseparator->setHidden(true);

    m_chevron = tk::ImageView::create();
    m_chevron->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_chevron->setHidden(true);
    // The chevron keeps its image's width, so any shortage of space falls on the label.
    m_chevron->setContentHuggingPriority_forAxis(tk::LayoutPriorityRequired, tk::LayoutConstraintAxisHorizontal);
    m_chevron->setContentCompressionResistancePriority_forAxis(tk::LayoutPriorityRequired,
                                                               tk::LayoutConstraintAxisHorizontal);

    // Later subviews lie over earlier ones, which keeps the chevron visible above the label button
    // that spans it.
    inner->addSubview(m_labelButton.get());
    inner->addSubview(m_textField.get());
    inner->addSubview(m_vseparator.get());
    inner->addSubview(m_chevron.get());
}

void KRPropertySimpleCell::setEditing_animated(bool editing, bool animated) {
    // Repeated calls with the same mode stop here, so the transport buttons are moved and the
    // views refreshed only on a real change.
    if (editing == isEditing()) return;
    if (editing) {
        m_transportIcon1->removeFromSuperview();
        m_transportIcon2->removeFromSuperview();
        // The views must exist before the base class switches the mode, since the editing layout
        // refers to them.
        if (!m_labelButton) _setupEditingViews();
    } else {
        // The buttons return to the row before the base call because the display constraints tie
        // them to the content view.
        innerContentView()->addSubview(m_transportIcon1.ptr());
        innerContentView()->addSubview(m_transportIcon2.ptr());
        if (m_textField) m_textField->endEditing(true);
    }
    KRPropertyCell::setEditing_animated(editing, animated);
    if (KRPropertyGroupItem* item = propertyItem()) {
        // Entering needs a full update, as newly made views have no text, title or image yet.
        // Leaving only changes what is visible.
        if (editing) updateWithPropertyItem(item);
        else _updateView();
    }
}

void KRPropertySimpleCell::prepareForReuse() {
    KRPropertyCell::prepareForReuse();
    // Ending the edit gives up the keyboard. A field that stayed first responder would be skipped
    // by the next updateWithPropertyItem and keep the old row's text.
    if (m_textField) m_textField->endEditing(true);
}

void KRPropertySimpleCell::textFieldChanged() {
    // The delegate may reload the table and drop its reference to this cell, so the cell and the
    // item are both held until the call returns.
    base::Ref<KRPropertySimpleCell> keep(*this);
    base::RefPtr<KRPropertyGroupItem> item = propertyItem();
    if (!item || !m_textField) return;
    // The item turns the typed text into a value of its own kind; the cell only passes the result
    // on.
    base::Value value = item->valueForDisplayString(m_textField->text());
    if (auto delegate = lockedDelegate()) delegate->propertyCell_didUpdateItem_withNewValue(this, item.get(), value);
}

void KRPropertySimpleCell::transportButtonClicked(base::Object* sender) {
    base::Ref<KRPropertySimpleCell> keep(*this);
    // The button's own type tells the delegate which action was meant, so a sender of another
    // class is ignored.
    auto* button = dynamic_cast<KRTransportButton*>(sender);
    base::RefPtr<KRPropertyGroupItem> item = propertyItem();
    if (!button || !item) return;
    if (auto delegate = lockedDelegate())
        delegate->propertyCell_performActionForItem_withTransportType(this, item.get(), button->transportType());
}

// ---- The label picker

void KRPropertySimpleCell::labelButtonClicked(base::Object* sender) {
    presentPickerForShownRow(sender, [](KRPropertyGroupItem& item) {
        base::Ref<KRLabelPickerController> picker =
            KRLabelPickerController::initForContact_property(item.contact(), item.property());
        // Preselects the label the row has now.
        picker->setSelectedItem(item.labeledValue()->label());
        return base::Ref<KRPickerController>(picker);
    });
}

void KRPropertySimpleCell::presentPickerForShownRow(
    base::Object* sender, const std::function<base::Ref<KRPickerController>(KRPropertyGroupItem&)>& make) {
    base::Ref<KRPropertySimpleCell> keep(*this);
    base::RefPtr<KRPropertyGroupItem> item = propertyItem();
    // This also covers a null item, which counts as 0, so the dereference below is sound.
    if (supportedLabelCount(item.get()) < 2) return;
    presentPicker_forItem_sender(make(*item), *item, sender);
}

void KRPropertySimpleCell::presentPicker_forItem_sender(base::Ref<KRPickerController> picker,
                                                        base::Ref<KRPropertyGroupItem> item, base::Object* sender) {
    auto presenter = lockedPresenter();
    // Without a presenter nothing is stored, and a picker remembered earlier stays the current
    // one.
    if (!presenter) return;
    picker->setDelegate(this);
    // Picker and row are stored before presenting, so a report can be matched from the moment the
    // picker appears. Opening another picker replaces them, and the earlier one's reports are then
    // ignored.
    m_labelPicker = picker;
    m_labelPickerItem = item;
    presenter->sender_presentViewController(sender ? sender : this, picker.ptr());
}

void KRPropertySimpleCell::picker_didPickItem(KRPickerController* picker, const std::optional<std::string>& label) {
    // Only the picker now remembered may report; a late answer from a replaced one must not change
    // a row.
    if (!picker || picker != m_labelPicker.get()) return;
    base::Ref<KRPropertySimpleCell> keep(*this);
    base::RefPtr<KRPropertyGroupItem> item = std::move(m_labelPickerItem);
    if (auto delegate = lockedDelegate()) delegate->propertyCell_didUpdateItem_withNewLabel(this, item.get(), label);
    finishPicker(picker);
}

// Cancelling tells the delegate nothing, so the row keeps its label.
void KRPropertySimpleCell::pickerDidCancel(KRPickerController* picker) {
    if (!picker || picker != m_labelPicker.get()) return;
    base::Ref<KRPropertySimpleCell> keep(*this);
    m_labelPickerItem = nullptr;
    finishPicker(picker);
}

void KRPropertySimpleCell::finishPicker(KRPickerController* picker) {
    // The member may hold the last reference to the picker, and clearing it would destroy the
    // object before the dismissal below. Clearing first also means a callback during dismissal no
    // longer matches.
    base::Ref<KRPickerController> keepPicker(*picker);
    m_labelPicker = nullptr;
    m_labelPickerItem = nullptr;
    dismissIfPresented(picker);
}

void KRPropertySimpleCell::dismissIfPresented(tk::ViewController* controller) {
    if (!controller || !controller->presentingViewController() || controller->isBeingDismissed()) return;
    if (auto presenter = lockedPresenter()) presenter->sender_dismissViewController(this, controller);
}

void KRPropertySimpleCell::configureForCard(const KRCardCellConfiguration& configuration) {
    KRPropertyCell::configureForCard(configuration);
    // Comes after the base configuration because it runs updateTransportButtons, which may rely on
    // the configured cell.
    setAllowsActions(configuration.allowsActions);
}
