/*
 * Shows two lists of strings in a grouped table at the root of a navigation controller and reports
 * the user's choice to a delegate. viewWillAppear puts the add row into the custom list and
 * reloads the table, whose callbacks read both lists through itemsOfSection. A row tap, the Done
 * button and the inline text field all meet in m_selectedItem, which is what the delegate is
 * handed. Set the lists, the selected item and the delegate before the picker appears, because the
 * rows and the checkmark are worked out in that reload.
 */
#include "KPUIContact/KRPickerController.h"

#include "Categories/Color+KRGlimcallColors.h"
#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/ViewController+KRPresentation.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KRBlurSupport.h"
#include "KRFrameworkBundles.h"
#include "KRHostSwitches.h"
#include "KPUIContact/KRPickerItemCell.h"


KRPickerController::KRPickerController()
    : m_tableViewController(tk::TableViewController::initWithStyle(tk::TableViewStyleGrouped)) {}

// The table was given this picker as a raw delegate and data source in build, and the table may be
// held elsewhere, so both are cleared before the picker goes.
KRPickerController::~KRPickerController() {
    if (m_tableViewController->isViewLoaded()) {
        m_tableViewController->tableView()->setDelegate(nullptr);
        m_tableViewController->tableView()->setDataSource(nullptr);
    }
}

base::Ref<KRPickerController> KRPickerController::initWithFormfileName_bundle(std::optional<std::string>,
                                                                              const base::Bundle*) {
    base::Ref<KRPickerController> picker = base::adoptRef(new KRPickerController);
    picker->build();
    return picker;
}

// Runs after construction, from the factory, once a reference owns the picker: pushing a
// controller and handing out `this` happen here and not in the constructor. The cell class must be
// registered before the first reload, since cells are dequeued by that identifier.
void KRPickerController::build() {
    pushViewController_animated(m_tableViewController.ptr(), false);
    tk::TableView* table = m_tableViewController->tableView();
    table->setDelegate(this);
    table->setDataSource(this);
    table->setKeyboardDismissMode(1);
    table->registerClass_forCellReuseIdentifier<KRPickerItemCell>(kKRPickerItemCellReuseIdentifier);
    if (KRUIIsGlimcall()) {
        navigationBar()->setBarStyle(tk::BarStyleBlack);
        table->setBackgroundColor(tk::Color::clearColor());
        table->setSeparatorStyle(tk::TableViewCellSeparatorStyleSingleLine);
        table->setSeparatorColor(KRUIIsBlurSupported() ? KRGlimcallColors::glimcallLightSeparatorColor()
                                                       : KRUIDefaultColors::kr_colorWithR_G_B_A(128, 128, 128, 0.8f));
    }
    m_allowsCustomItems = true;
}

// Wraps the item as the label of a labelled value with an empty value, just to use its
// localisation. An item with no localised label is shown as it stands.
std::string KRPickerController::titleForPickerItem(const std::string& item) {
    return KPLabeledValue::labeledValueWithLabel_value(item, base::Value())->localizedLabel().value_or(item);
}

std::string KRPickerController::titleForAddCustomItem() { return KRLocalizedFrameworkString("ADD_CUSTOM_LABEL_BUTTON"); }

// The new list has no add row in it, so the flag is cleared and the next viewWillAppear puts the
// title in front again.
void KRPickerController::setCustomItems(std::vector<std::string> items) {
    m_customItems = std::move(items);
    m_addRowPlaced = false;
}

// Kept twice: m_delegate for the picker's own reports, and the base class's copy for the
// navigation callbacks.
void KRPickerController::setDelegate(KRPickerControllerDelegate* delegate) {
    m_delegate = delegate;
    tk::NavigationController::setDelegate(delegate);
}

void KRPickerController::cancelPicker(base::Object*) {
    // The delegate may drop its last reference to the picker while it handles the report; this
    // reference keeps the object alive until the method returns.
    base::Ref<KRPickerController> keep(*this);
    if (auto delegate = m_delegate.lock()) delegate->pickerDidCancel(this);
}

void KRPickerController::donePicker(base::Object*) {
    base::Ref<KRPickerController> keep(*this);
    // Reports whatever m_selectedItem holds at this moment: the item set from outside, or the text
    // typed so far in the inline field. With nothing selected the delegate gets an empty optional.
    if (auto delegate = m_delegate.lock()) delegate->picker_didPickItem(this, m_selectedItem);
}

void KRPickerController::pushRoot_doneAction_cancelAction(tk::ViewController* root, tk::Selector done,
                                                          tk::Selector cancel) {
    tk::NavigationItem* item = root->navigationItem();
    item->setRightBarButtonItem(
        tk::BarButtonItem::initWithBarButtonSystemItem_target_action(tk::BarButtonSystemItemDone, this, std::move(done)));
    item->setLeftBarButtonItem(tk::BarButtonItem::initWithBarButtonSystemItem_target_action(tk::BarButtonSystemItemCancel,
                                                                                            this, std::move(cancel)));
    pushViewController_animated(root, false);
}

// The item is stored first because donePicker reports m_selectedItem and takes no item of its own.
// If the delegate dismisses during the report, the dismissal that follows finds the picker going
// and returns false.
void KRPickerController::pickItemAndDismiss(std::optional<std::string> item, base::Object* sender) {
    base::Ref<KRPickerController> keep(*this);
    setSelectedItem(std::move(item));
    donePicker(sender);
    dismissPickerAnimated(true);
}

void KRPickerController::cancelAndDismiss(base::Object* sender) {
    base::Ref<KRPickerController> keep(*this);
    cancelPicker(sender);
    dismissPickerAnimated(true);
}

bool KRPickerController::dismissPickerAnimated(bool animated) {
    // Asked of the presenter, so that whatever the picker might present goes
    // with it; a picker that is gone (or going) leaves its presenter alone.
    tk::ViewController* presenter = presentingViewController();
    // The last test covers a presenter that has moved on to presenting another controller:
    // dismissing through it would close that one instead.
    if (!presenter || isBeingDismissed() || presenter->presentedViewController() != this) return false;
    base::Ref<tk::ViewController> keep(*presenter);
    presenter->dismissViewControllerAnimated_completion(animated, nullptr);
    return true;
}

// Prepares the root's buttons, the add row and the background, then reloads, so the row counts the
// table asks for already include the add row.
void KRPickerController::viewWillAppear(bool animated) {
    tk::NavigationItem* item = m_tableViewController->navigationItem();
    if (KRPresentation::kr_shouldShowNavBarButtons(*this)) {
        item->setLeftBarButtonItem(tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
            tk::BarButtonSystemItemCancel, this, TK_SELECTOR(KRPickerController, cancelPicker)));
        item->setRightBarButtonItem(tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
            tk::BarButtonSystemItemDone, this, TK_SELECTOR(KRPickerController, donePicker)));
    }
    // The flag makes this happen once per list, however often the view appears. Custom items {"a",
    // "b"} become {title, "a", "b"} the first time and stay so the second time.
    if (m_allowsCustomItems && !m_addRowPlaced) {
        m_customItems.insert(m_customItems.begin(), titleForAddCustomItem());
        m_addRowPlaced = true;
    }
    tk::TableView* table = m_tableViewController->tableView();
    // Remembered for willDisplayCell, which gives each cell the table's background while this is
    // set.
    m_transparentBackground = KRPresentation::kr_shouldUseTransparentBackgroundInPopovers(*this);
    if (m_transparentBackground) table->setBackgroundColor(KRUIDefaultColors::cardBackgroundInPopoverColor());
    table->reloadData();
    tk::NavigationController::viewWillAppear(animated);
}

// Table ------------------------------------------------------------------------------------------

const std::vector<std::string>& KRPickerController::itemsOfSection(int64_t section) const {
    KR_ASSERT(section == 0 || section == 1, "Only sections 0 and 1 are valid.");
    return section == 0 ? m_builtinItems : m_customItems;
}

// Decided by position and not by text, so a custom item that happens to read like the add row's
// title is still an ordinary item.
bool KRPickerController::isAddRow(tk::IndexPath path) const {
    return m_allowsCustomItems && path.section == 1 && path.row == 0;
}

int64_t KRPickerController::numberOfSectionsInTableView(tk::TableView*) {
    // Section 1 exists only when it has something to show. With custom items allowed but the list
    // still empty the answer is 1; once the add row is in place it is 2.
    return m_allowsCustomItems && !m_customItems.empty() ? 2 : 1;
}

int64_t KRPickerController::tableView_numberOfRowsInSection(tk::TableView*, int64_t section) {
    return int64_t(itemsOfSection(section).size());
}

base::RefPtr<tk::TableViewCell> KRPickerController::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                    tk::IndexPath path) {
    // The access is checked: a row beyond the list throws instead of reading past its end.
    const std::string& item = itemsOfSection(path.section).at(size_t(path.row));
    base::Ref<tk::TableViewCell> cell =
        table->dequeueReusableCellWithIdentifier_forIndexPath(kKRPickerItemCellReuseIdentifier, path);
    cell->textLabel()->setAdjustsFontSizeToFitWidth(true);
    cell->textLabel()->setText(titleForPickerItem(item));
    // The comparison is by text, so an item that stands in both lists gets a checkmark in both
    // places, and m_selectedIndexPath is the one whose cell was asked for last.
    if (m_selectedItem && item == *m_selectedItem) {
        cell->setAccessoryType(tk::TableViewCellAccessoryCheckmark);
        m_selectedIndexPath = path;
    } else {
        // Cells are reused, so an earlier checkmark has to be taken off explicitly.
        cell->setAccessoryType(tk::TableViewCellAccessoryNone);
    }
    return cell;
}

void KRPickerController::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                                     tk::IndexPath) {
    if (KRUIIsGlimcall()) {
        cell->setBackgroundColor(tk::Color::clearColor());
        cell->textLabel()->setTextColor(tk::Color::whiteColor());
        if (KRUIIsBlurSupported()) {
            base::Ref<tk::View> selected = tk::View::create();
            selected->layer()->setBlendMode(tk::BlendModeBackdropOverlay);
            cell->setSelectedBackgroundView(selected);
            cell->layer()->setAllowsGroupOpacity(false);
            cell->layer()->setAllowsGroupBlending(false);
        }
    }
    // Comes last so that the popover background wins over the clear colour set above.
    if (m_transparentBackground) cell->setBackgroundColor(table->backgroundColor());
}

// Two outcomes: the add row turns into a text field and the picker stays open with nothing
// reported; any other row becomes the selection, is reported, and closes the picker.
void KRPickerController::tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) {
    base::Ref<KRPickerController> keep(*this);
    if (isAddRow(path)) {
        if (auto* cell = dynamic_cast<KRPickerItemCell*>(table->cellForRowAtIndexPath(path))) {
            // The delegate must be in place before beginEditing makes the field first responder,
            // or textFieldDidBeginEditing would be missed and typing would not reach
            // m_selectedItem.
            cell->textField()->setDelegate(this);
            cell->beginEditing();
        }
        table->deselectRowAtIndexPath_animated(path, true);
        return;
    }
    // Both values are set before the report, so a delegate that asks the picker for its selection
    // sees the new one.
    m_selectedIndexPath = path;
    m_selectedItem = itemsOfSection(path.section).at(size_t(path.row));
    if (auto delegate = m_delegate.lock()) delegate->picker_didPickItem(this, m_selectedItem);
    table->deselectRowAtIndexPath_animated(path, true);
    dismissPickerAnimated(true);
}

// Inline field -----------------------------------------------------------------------------------

void KRPickerController::textFieldDidBeginEditing(tk::TextField* field) {
    // The picker owns the observation token, and the block holds the picker weakly, so the two
    // don't keep each other alive. Each change copies the field's text into m_selectedItem, which
    // lets Done report half-finished typing without waiting for editing to end.
    base::WeakPtr<KRPickerController> weak(this);
    m_textObservation = base::NotificationCenter::defaultCenter().addObserver(
        tk::TextFieldTextDidChangeNotification, field, [weak, field](const base::Notification&) {
            if (base::RefPtr<KRPickerController> picker = weak.get()) picker->m_selectedItem = field->text();
        });
}

// The text is read first, then the field is detached, then the item is reported. Detaching before
// the report means that a field which loses focus while the delegate closes the picker doesn't
// call back here.
bool KRPickerController::textFieldShouldReturn(tk::TextField* field) {
    base::Ref<KRPickerController> keep(*this);
    m_selectedItem = field->text();
    stopEditingInline(field);
    donePicker(field);
    return true;
}

void KRPickerController::textFieldDidEndEditing(tk::TextField* field) { stopEditingInline(field); }

// Reached from Return and from the end of editing. Running it twice does no harm: the delegate is
// already null and the token already empty.
void KRPickerController::stopEditingInline(tk::TextField* field) {
    field->setDelegate(nullptr);
    m_textObservation.reset();
}
