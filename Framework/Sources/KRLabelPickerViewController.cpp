/*
 * Wraps a KRItemLabelPicker in a picker view controller. The constructor only stores the inputs;
 * labelPicker() builds the view on first use and hands them over. Choices made in the view come
 * back through the itemLabelPicker callbacks, and reportSelectedLabel passes them to the base
 * class's dismissal step. The delegate is then asked through the function that
 * shouldDismissAfterSelectingLabelAction returns.
 */
#include "KRLabelPickerViewController.h"

#include "KRAutorotation.h"
#include "KRFrameworkBundles.h"

#include "Toolkit/Screen.h"

KRLabelPickerViewController::KRLabelPickerViewController(base::RefPtr<KRKinroll> kinroll,
                                                         base::RefPtr<KRPropertyGroup> propertyGroup, int64_t itemIndex,
                                                         std::vector<std::string> additionalLabels)
    : KRPickerViewController(tk::TableViewStyleGrouped), m_kinroll(std::move(kinroll)),
      m_propertyGroup(std::move(propertyGroup)), m_itemIndex(itemIndex), m_additionalLabels(std::move(additionalLabels)) {
}

KRLabelPickerViewController::~KRLabelPickerViewController() {
    // The picker view is reference counted and may outlive this controller, so its pointer back is
    // cleared.
    if (m_labelPicker) m_labelPicker->setDelegate(nullptr);
}

base::Ref<KRLabelPickerViewController> KRLabelPickerViewController::
    initWithKinroll_propertyGroup_itemIndex_additionalLabels(base::RefPtr<KRKinroll> kinroll,
                                                             base::RefPtr<KRPropertyGroup> propertyGroup,
                                                             int64_t itemIndex,
                                                             std::vector<std::string> additionalLabels) {
    base::Ref<KRLabelPickerViewController> picker = base::adoptRef(new KRLabelPickerViewController(
        std::move(kinroll), std::move(propertyGroup), itemIndex, std::move(additionalLabels)));
    picker->setTitle(KRLocalizedFrameworkString("EDIT_ITEM_LABEL"));
    picker->setHidesBottomBarWhenPushed(true);
    picker->navigationItem()->setLeftBarButtonItem(picker->cancelBarButtonItem());
    return picker;
}

// Adapts the general picker callback to the label-specific optional delegate method. The function
// captures nothing and works from its arguments alone, so it does not depend on this controller's
// lifetime.
KRPickerViewController::SelectionAction KRLabelPickerViewController::shouldDismissAfterSelectingLabelAction() {
    return [](KRPickerViewControllerDelegate& delegate, KRPickerViewController* picker, const base::Value& item) {
        using Opt = KRLabelPickerViewControllerDelegate::Opt_labelPickerViewController_shouldDismissAfterSelectingLabel;
        auto* labelPicker = dynamic_cast<KRLabelPickerViewController*>(picker);
        auto* d = dynamic_cast<Opt*>(&delegate);
        // False tells the caller that the delegate does not take this method, or that the picker
        // is of another kind.
        if (!labelPicker || !d) return false;
        // An item that holds no string reaches the delegate as no label at all.
        const std::string* label = item.asString();
        return d->labelPickerViewController_shouldDismissAfterSelectingLabel(labelPicker, label ? std::optional(*label)
                                                                                                : std::nullopt);
    };
}

void KRLabelPickerViewController::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    KRPickerViewController::setStyleProvider(provider);
    // A picker not built yet needs nothing here, as labelPicker() fetches the current provider
    // when it builds one.
    if (m_labelPicker) m_labelPicker->setStyleProvider(std::move(provider));
}

tk::Size KRLabelPickerViewController::fullScreenContentSize() { return tk::Screen::mainScreen().applicationFrame().size; }

// Builds the picker once and returns the same one afterwards. Callers such as tableView() may
// therefore create it before the controller's view is loaded.
KRItemLabelPicker* KRLabelPickerViewController::labelPicker() {
    if (m_labelPicker) return m_labelPicker.get();
    m_labelPicker = KRItemLabelPicker::initWithFrame(tk::Rect{{0, 0}, fullScreenContentSize()});
    m_labelPicker->setDelegate(this);
    m_labelPicker->setKinroll(m_kinroll);
    m_labelPicker->setPropertyGroup_itemIndex(m_propertyGroup.get(), m_itemIndex);
    m_labelPicker->setAdditionalLabels(m_additionalLabels);
    // Saved and selected label start out equal; both are set before reloadData so that the first
    // load already has them.
    m_labelPicker->setSavedLabel(m_selectedLabel);
    m_labelPicker->setSelectedLabel(m_selectedLabel);
    m_labelPicker->setStyleProvider(base::RefPtr<KRStyleProviderProtocol>(styleProvider()));
    m_labelPicker->reloadData();
    return m_labelPicker.get();
}

tk::TableView* KRLabelPickerViewController::tableView() { return labelPicker()->tableView(); }

void KRLabelPickerViewController::loadView() {
    KRItemLabelPicker* view = labelPicker();
    setView(base::RefPtr<tk::View>(view));
    if (KRStyleProviderProtocol* styles = styleProvider(); styles && !styles->labelPickerUsesOpaqueBackground())
        view->setBackgroundColor(tk::Color::clearColor());
    // The edit button appears only if the picker has something to edit;
    // itemLabelPickerDeletedLastCustomLabel takes it away later.
    navigationItem()->setRightBarButtonItem(view->canEdit() ? editButtonItem() : nullptr);
}

void KRLabelPickerViewController::viewWillAppear(bool animated) {
    KRPickerViewController::viewWillAppear(animated);
    // Editing is switched off without animation on every appearance, so a picker left in edit mode
    // does not come back in it.
    setEditing_animated(false, false);
}

void KRLabelPickerViewController::setEditing_animated(bool editing, bool animated) {
    // Names the toolkit's base class directly, then passes the same state to the picker so that
    // controller and table agree.
    tk::ViewController::setEditing_animated(editing, animated);
    labelPicker()->setIsEditing_animate(editing, animated);
}

void KRLabelPickerViewController::getRotationContentSettings(tk::RotationContentSettings* settings) const {
    KRKinrollGetListPickerRotationContentSettings(settings);
}

void KRLabelPickerViewController::reportSelectedLabel() {
    const std::optional<std::string>& label = labelPicker()->selectedLabel();
    // No selection is sent as an empty value, which the label action turns into no label for the
    // delegate.
    attemptDismissAfterSelectingItem(label ? base::Value(*label) : base::Value());
}

void KRLabelPickerViewController::itemLabelPicker_endedWithSelectionConfirmed_animate(KRItemLabelPicker* picker, bool,
                                                                                      bool) {
    // The delegate may dismiss and release this controller while it is being told, yet a member is
    // still written afterwards.
    base::Ref<KRLabelPickerViewController> keep(*this);
    // Raised only for the length of the report, so a delegate that wants to know whether the label
    // is new has to ask during the call.
    m_didCreateNewLabel = picker->didCreateNewLabel();
    reportSelectedLabel();
    m_didCreateNewLabel = false;
}

// A mere change of selection is reported like a confirmed one, but without marking the label as
// newly created.
void KRLabelPickerViewController::itemLabelPickerDidChangeSelection(KRItemLabelPicker*) {
    base::Ref<KRLabelPickerViewController> keep(*this);
    reportSelectedLabel();
}

void KRLabelPickerViewController::itemLabelPicker_deletedCustomLabel(KRItemLabelPicker*, const std::string& label) {
    base::Ref<KRLabelPickerViewController> keep(*this);
    // Held in a local so that the delegate stays alive through the call; one that does not
    // implement the optional method is passed over.
    auto delegate = lockedDelegate();
    using Opt = KRLabelPickerViewControllerDelegate::Opt_labelPickerViewController_didDeleteLabel;
    if (auto* d = base::implements<Opt>(delegate.get())) d->labelPickerViewController_didDeleteLabel(this, label);
}

void KRLabelPickerViewController::itemLabelPickerDeletedLastCustomLabel(KRItemLabelPicker* picker) {
    // Asks the picker again, because other editable content may remain after the last custom label
    // is gone.
    if (!picker->canEdit()) navigationItem()->setRightBarButtonItem(nullptr);
}

bool KRLabelPickerViewController::itemLabelPickerShouldDismissKeyboard(KRItemLabelPicker*) {
    auto delegate = lockedDelegate();
    // Without a delegate the keyboard may be dismissed.
    return delegate ? delegate->pickerViewControllerShouldDismissKeyboard(this) : true;
}
