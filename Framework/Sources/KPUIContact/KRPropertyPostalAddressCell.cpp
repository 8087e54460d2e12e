/*
 * Shows an address as wrapped text in display and swaps in an address editor for editing. The
 * editor is made lazily by addressEditor(), and giveEditorTheRow() loads it from the item on
 * entering editing and on each update while editing. Changes travel the other way through
 * valueChanged(), which writes a copy into the item, while layoutChanged() has the delegate
 * measure the row again. What the editor wants to present is passed on to the cell's own
 * presenter.
 */
#include "KPUIContact/KRPropertyPostalAddressCell.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KRPixelAlignment.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KRRepeatingGradientSeparatorView.h"

#include "Base/Once.h"
#include "Toolkit/Selector.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertyPostalAddressCell> registration("KRPropertyPostalAddressCell");

// The value label's inset from the trailing content margin in display.
constexpr float kValueWidthInset = 15;
}  // namespace

base::Ref<KRPropertyPostalAddressCell> KRPropertyPostalAddressCell::initWithStyle_reuseIdentifier(
    tk::TableViewCellStyle style, std::string reuseIdentifier) {
    // The editor's row cells are made ahead once per process, when the first
    // address row is made.
    static base::Once preCached;
    preCached.callOnce([] { KRPostalAddressEditorView::preCacheContent(); });
    return base::adoptRef(new KRPropertyPostalAddressCell(style, std::move(reuseIdentifier)));
}

KRPropertyPostalAddressCell::KRPropertyPostalAddressCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRPropertySimpleCell(style, std::move(reuseIdentifier)) {
    valueLabel()->setNumberOfLines(0);
}

KRPropertyPostalAddressCell::~KRPropertyPostalAddressCell() {
    // Something else may still hold the editor, so its links back to this cell are cut before the
    // cell is gone.
    if (m_addressEditor) {
        m_addressEditor->removeTarget_action_forControlEvents(this, nullptr, tk::ControlEventAllEvents);
        m_addressEditor->setDelegate(nullptr);
    }
}

KRPostalAddressEditorView* KRPropertyPostalAddressCell::addressEditor() {
    // A request in display never makes an editor, so callers must expect null until the cell has
    // been edited once.
    if (m_addressEditor || !isEditing()) return m_addressEditor.get();
    m_addressEditor = KRPostalAddressEditorView::initWithFrame(innerContentView()->bounds());
    // Hidden until setEditing_animated or updateWithPropertyItem has put the value label away.
    m_addressEditor->setHidden(true);
    m_addressEditor->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_addressEditor->addTarget_action_forControlEvents(this, TK_SELECTOR(KRPropertyPostalAddressCell, valueChanged),
                                                       tk::ControlEventValueChanged);
    m_addressEditor->addTarget_action_forControlEvents(this, TK_SELECTOR(KRPropertyPostalAddressCell, layoutChanged),
                                                       kKRPostalAddressEditorLayoutChangedEvent);
    m_addressEditor->setDelegate(this);
    innerContentView()->addSubview(m_addressEditor.get());
    // A set built before now lacks the editor, since makeEditingConstraints leaves it out while
    // there is none.
    setNeedsUpdateEditingConstraints();
    giveEditorTheRow();
    return m_addressEditor.get();
}

bool KRPropertyPostalAddressCell::isReadonlyRow() const {
    KRPropertyGroupItem* item = propertyItem();
    return item && item->isReadonly();
}

// The row's address, enabled state and text attributes. The editor keeps the
// address it edits while the row holds an equal one, so that the rows being
// typed into are not rebuilt by the cell's own update.
void KRPropertyPostalAddressCell::giveEditorTheRow() {
    if (!m_addressEditor) return;
    KRPropertyGroupItem* item = propertyItem();
    base::RefPtr<KPPostalAddress> address = item ? item->labeledValue()->value().asObjectOf<KPPostalAddress>() : nullptr;
    KPPostalAddress* current = m_addressEditor->address();
    // After typing, the item holds an equal copy of the editor's address, so the update that
    // follows stops here. A row without an address always passes null on, which clears what a
    // previous row left.
    if (!address || !address->isEqual(current)) m_addressEditor->setAddress(address.get());
    m_addressEditor->setEnabled(!isReadonlyRow());
    // The colours depend on whether this row is read-only, so they are worked out again for each
    // item.
    setValueTextAttributes(valueTextAttributes());
}

void KRPropertyPostalAddressCell::setEditing_animated(bool editing, bool animated) {
    KRPropertySimpleCell::setEditing_animated(editing, animated);
    // Asked for after the base call, so that isEditing() is already true on entry and the editor
    // gets made.
    KRPostalAddressEditorView* editor = addressEditor();
    if (tk::TextField* field = textField()) field->removeFromSuperview();
    valueLabel()->setHidden(editing);
    if (editor) editor->setHidden(!editing);
    if (editing) giveEditorTheRow();
}

void KRPropertyPostalAddressCell::updateWithPropertyItem(KRPropertyGroupItem* item) {
    KRPropertySimpleCell::updateWithPropertyItem(item);
    if (tk::TextField* field = textField()) field->removeFromSuperview();
    if (isEditing()) {
        // Called for its effect: in editing it makes a missing editor, so m_addressEditor can be
        // used below without a check.
        addressEditor();
        giveEditorTheRow();
        valueLabel()->setHidden(true);
        m_addressEditor->setHidden(false);
    }
}

void KRPropertyPostalAddressCell::setValueTextAttributes(const base::Dictionary& attributes) {
    KRPropertySimpleCell::setValueTextAttributes(attributes);
    if (!m_addressEditor) return;
    if (!isReadonlyRow()) return m_addressEditor->setValueTextAttributes(attributes);
    // A read-only row passes on the read-only colour alone; other attributes given, such as a
    // font, do not reach the editor.
    base::Dictionary readonly;
    readonly.set(TextAttributes::kForegroundColorAttribute,
                 base::Value(base::RefPtr<base::Object>(KRUIDefaultColors::cardValueReadonlyTextColor())));
    m_addressEditor->setValueTextAttributes(readonly);
}

void KRPropertyPostalAddressCell::setBackgroundColor(base::RefPtr<tk::Color> color) {
    // The base gets a copy and the editor the moved reference; moving it here would leave the
    // editor a null colour.
    KRPropertySimpleCell::setBackgroundColor(color);
    if (m_addressEditor) m_addressEditor->setBackgroundColor(std::move(color));
}

tk::Responder* KRPropertyPostalAddressCell::firstResponderItem() const { return m_addressEditor.get(); }

KRLayoutConstraints KRPropertyPostalAddressCell::makeEditingConstraints() {
    using namespace tk;
    if (tk::TextField* field = textField()) field->removeFromSuperview();
    KRLayoutConstraints constraints = KRPropertySimpleCell::makeEditingConstraints();
    // Without an editor the base set is complete as it is; addressEditor() asks for a new one when
    // it makes the editor.
    if (!m_addressEditor) return constraints;
    View* editor = m_addressEditor.get();
    View* inner = innerContentView();
    constraints.push_back(equal(editor, LayoutAttributeLeading, vseparator(), LayoutAttributeTrailing));
    constraints.push_back(equal(editor, LayoutAttributeTrailing, inner, LayoutAttributeTrailing));
    constraints.push_back(equal(editor, LayoutAttributeTop, inner, LayoutAttributeTop));
    constraints.push_back(equal(editor, LayoutAttributeBottom, inner, LayoutAttributeBottom));
    return constraints;
}

tk::Size KRPropertyPostalAddressCell::sizeThatFits(const tk::Size& size) const {
    // The editor fills the row from top to bottom, so its height is the row's height, with no
    // padding added.
    if (isEditing() && m_addressEditor) return tk::Size{size.width, m_addressEditor->sizeThatFits(size).height};
    tk::Label* value = valueLabel();
    tk::Font* valueFont = value->font();
    // A row 320 wide with margins of 15 on both sides wraps its text at 320 - 15 - 15 - 15 = 275.
    const float width = size.width - leftContentMargin() - rightContentMargin() - kValueWidthInset;
    // A very narrow row is measured at width 0 instead of a negative one, and the huge height lets
    // every line of the address count.
    const float valueHeight = value->sizeThatFits(tk::Size{std::max(0.f, width), 1e6f}).height;
    // With a cap height of 10, a value height of 40, leading 20, descender -4 and padding 8, this
    // is 10 + 40 - 24 + 24 = 50.
    const float height = labelLabel()->font()->capHeight() + valueHeight -
                         (valueFont->leading() - valueFont->descender()) + 3 * labelsPadding();
    return tk::Size{size.width, KRUIRoundToViewScale(height, this)};
}

void KRPropertyPostalAddressCell::valueChanged(base::Object*) {
    // Updating the item can set off callbacks that let go of the cell or the item, so both are
    // held until the call returns.
    base::Ref<KRPropertyPostalAddressCell> keep(*this);
    KRPropertyGroupItem* item = propertyItem();
    if (!item || !m_addressEditor) return;
    base::Ref<KRPropertyGroupItem> heldItem(*item);
    // The item gets its own copy, so that later typing in the editor does not alter the stored
    // address behind the item's back.
    heldItem->updateLabeledValueWithValue(base::Value(base::RefPtr<base::Object>(m_addressEditor->address()->copy())));
}

void KRPropertyPostalAddressCell::layoutChanged(base::Object*) {
    // The delegate may reload the row and release this cell during the call.
    base::Ref<KRPropertyPostalAddressCell> keep(*this);
    if (auto delegate = lockedDelegate()) delegate->propertyCellDidChangeLayout(this);
}

// ---- The editor's presenter ------------------------------------------------------------

void KRPropertyPostalAddressCell::sender_presentViewController(base::Object* sender, tk::ViewController* controller) {
    // With no presenter left, the request is dropped silently, as in the two methods below.
    if (auto presenter = lockedPresenter()) presenter->sender_presentViewController(sender, controller);
}

void KRPropertyPostalAddressCell::sender_presentActionSheet(base::Object* sender, tk::ActionSheet* sheet) {
    if (auto presenter = lockedPresenter()) presenter->sender_presentActionSheet(sender, sheet);
}

void KRPropertyPostalAddressCell::sender_dismissViewController(base::Object* sender, tk::ViewController* controller) {
    if (auto presenter = lockedPresenter()) presenter->sender_dismissViewController(sender, controller);
}

bool KRPropertyPostalAddressCell::isPresentingModalViewController() {
    auto presenter = lockedPresenter();
    // Without a presenter nothing counts as presented.
    return presenter && presenter->isPresentingModalViewController();
}
