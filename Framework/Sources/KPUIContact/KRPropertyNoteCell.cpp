/*
 * Shows a contact's note either in a label, when editing is not allowed, or in a text view that
 * can be typed into. Typed text goes to the delegate at each change; when typing ends outside edit
 * mode, the item and its contacts are saved here. The row's height follows the text: m_textHeight
 * holds the last height laid out or reported, and a different one makes the cell tell its delegate
 * that the layout changed. Text setting, layout and reporting must keep that member up to date.
 */
#include "KPUIContact/KRPropertyNoteCell.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Font+KRFonts.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KRHostSwitches.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Base/RunLoop.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"

#include <cmath>
#include <limits>

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertyNoteCell> registration("KRPropertyNoteCell");

// The text view's insets pull its text onto the label's column and up to the label.
constexpr tk::EdgeInsets kTextViewContentInset{-3, -4, 0, 0};
constexpr float kEditingLabelLeading = 8;
constexpr float kTextViewTrailing = 15;
constexpr float kTextViewBaselineInset = 3.5f;
// The width the text keeps free beyond the content margins.
constexpr float kTextTrailingRoom = 15;
// Room under the text view for its own top and bottom text insets.
constexpr float kTextViewHeightRoom = 37;

KRFontRef subheadlineFont() { return KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleSubheadline); }

base::RefPtr<tk::Color> notesColor(const base::Dictionary& attributes) {
    return attributes.get(KRNotesAttributeTextColor).asObjectOf<tk::Color>();
}

// Names the pending height report, so it can be cancelled without touching other work scheduled
// for this cell.
constexpr const char* kReportTextHeight = "reportTextHeight";

bool endsWithLineFeed(const std::optional<std::string>& text) { return text && !text->empty() && text->back() == '\n'; }
}  // namespace

KRPropertyNoteCell::KRPropertyNoteCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRPropertyCell(style, std::move(reuseIdentifier)), m_textView(tk::TextView::create()) {
    // Calls the base class directly: only the flag is wanted here, not the refill of the controls
    // and the constraint updates of this class's override.
    KRPropertyCell::setAllowsEditing(true);
    setSelectionStyle(tk::TableViewCellSelectionStyleNone);
    tk::Label* value = valueLabel();
    // Matches the editable state just set, in which the text view carries the note.
    value->setHidden(true);
    value->setLineBreakMode(tk::LineBreakByWordWrapping);
    value->setNumberOfLines(0);
    if (KRFontRef font = subheadlineFont()) value->setFont(*font);
    labelLabel()->setTextColor(KRUIDefaultColors::cardCellSeparatorColor());

    m_textView->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (KRFontRef font = subheadlineFont()) m_textView->setFont(*font);
    m_textView->setContentInset(kTextViewContentInset);
    // The text view does not scroll by itself; the row grows to fit the text instead.
    m_textView->setScrollEnabled(false);
    if (KRUIIsGlimcall()) m_textView->inputTraits().keyboardAppearance = tk::KeyboardAppearanceDark;
    innerContentView()->addSubview(m_textView.ptr());
    observeTextView();
}

// Drops any height report still waiting on the run loop under this cell.
KRPropertyNoteCell::~KRPropertyNoteCell() { base::RunLoop::main().cancelAll(this); }

void KRPropertyNoteCell::setTextView(base::Ref<tk::TextView> textView) {
    // Setting the current view again would only take it out and put it back. A new view keeps its
    // own font, insets and scrolling, since only its layout flag is set here.
    if (textView.ptr() == m_textView.ptr()) return;
    m_textView->removeFromSuperview();
    m_textView = std::move(textView);
    m_textView->setTranslatesAutoresizingMaskIntoConstraints(false);
    innerContentView()->addSubview(m_textView.ptr());
    // The notifications are tied to one text view, so both observers have to be set up again for
    // the new one.
    observeTextView();
    // The constraints made so far refer to the old view, so both sets are marked for rebuilding.
    setNeedsUpdateDisplayConstraints();
    setNeedsUpdateEditingConstraints();
}

void KRPropertyNoteCell::observeTextView() {
    base::NotificationCenter& center = base::NotificationCenter::defaultCenter();
    // The blocks hold the cell weakly, so being observed does not keep it alive.
    base::WeakPtr<KRPropertyNoteCell> weak(this);
    m_textChangeObserver =
        center.addObserver(tk::TextViewTextDidChangeNotification, m_textView.ptr(), [weak](const base::Notification&) {
            if (auto cell = weak.get()) cell->textViewChanged();
        });
    m_endEditingObserver = center.addObserver(tk::TextViewTextDidEndEditingNotification, m_textView.ptr(),
                                              [weak](const base::Notification&) {
                                                  if (auto cell = weak.get()) cell->textViewEditingDidEnd();
                                              });
}

// ---- Rendering

void KRPropertyNoteCell::setAllowsEditing(bool allows) {
    if (allows == allowsEditing()) return;
    // The flag has to change first, because the controls and the constraints are both worked out
    // from allowsEditing().
    KRPropertyCell::setAllowsEditing(allows);
    _updateDisplayAndEditingControls();
    setNeedsUpdateDisplayConstraints();
    setNeedsUpdateEditingConstraints();
}

void KRPropertyNoteCell::updateWithPropertyItem(KRPropertyGroupItem* item) {
    // The text being typed is the row's newest value already.
    if (m_textView->isFirstResponder()) return;
    labelLabel()->setText(item ? item->displayLabel().value_or("") : "");
    _updateDisplayAndEditingControls();
}

void KRPropertyNoteCell::_updateDisplayAndEditingControls() {
    KRPropertyGroupItem* item = propertyItem();
    const std::string note = item ? item->displayValue().value_or("") : "";
    const bool editable = allowsEditing();
    // The note goes into one of the two views and the other is emptied, so the hidden one never
    // holds old text.
    m_textView->setText(editable ? note : std::string());
    m_textView->setEditable(editable);
    m_textView->setHidden(!editable);
    valueLabel()->setText(editable ? std::string() : note);
    valueLabel()->setHidden(editable);
    // Records the height of the text just set, so that filling the row does not itself count as a
    // change to report.
    m_textHeight = m_textView->contentSize().height;
}

// ---- Appearance

void KRPropertyNoteCell::setLabelTextAttributes(const base::Dictionary& attributes) {
    KRPropertyCell::setLabelTextAttributes(attributes);
    base::RefPtr<tk::Color> color = notesColor(attributes);
    // Without a notes colour in the attributes the label takes the separator colour, not the one
    // the base class has just set.
    if (!color) color = KRUIDefaultColors::cardCellSeparatorColor();
    if (KRFontRef font = subheadlineFont()) labelLabel()->setFont(*font);
    labelLabel()->setTextColor(color);
}

void KRPropertyNoteCell::setValueTextAttributes(const base::Dictionary& attributes) {
    KRPropertyCell::setValueTextAttributes(attributes);
    base::RefPtr<tk::Color> color = notesColor(attributes);
    // The fallback depends on the host: white under KRUIIsGlimcall(), else the card's usual value
    // colour.
    if (!color) color = KRUIIsGlimcall() ? tk::Color::whiteColor() : KRUIDefaultColors::cardValueTextColor();
    m_textView->setTextColor(color);
    if (KRFontRef font = subheadlineFont()) valueLabel()->setFont(*font);
    valueLabel()->setTextColor(color);
}

void KRPropertyNoteCell::setBackgroundColor(base::RefPtr<tk::Color> color) {
    KRPropertyCell::setBackgroundColor(color);
    m_textView->setBackgroundColor(color);
}

void KRPropertyNoteCell::tintColorDidChange() {
    KRPropertyCell::tintColorDidChange();
    labelLabel()->setTextColor(KRUIDefaultColors::cardCellSeparatorColor());
}

// ---- Editing

void KRPropertyNoteCell::performDefaultAction() { m_textView->becomeFirstResponder(); }

void KRPropertyNoteCell::textViewChanged() {
    base::Ref<KRPropertyNoteCell> keep(*this);
    base::RefPtr<KRPropertyGroupItem> item = propertyItem();
    if (!item) return;
    // The value goes out before the height is reported. sizeThatFits looks at the item's text for
    // a trailing line feed, so the delegate gets the new text before it is asked to lay the row
    // out again.
    if (auto delegate = lockedDelegate())
        delegate->propertyCell_didUpdateItem_withNewValue(this, item.get(), base::Value(m_textView->text()));
    reportTextHeight();
}

void KRPropertyNoteCell::tableViewDidScroll() {
    if (m_textView->isHidden()) return;
    // A row that just came into view is laid out first, in the height it was given.
    layoutIfNeeded();
    // Measuring after layout can give a height other than the one layoutSubviews recorded; that
    // difference is what is looked for here.
    m_textView->measureVisibleText();
    if (m_textView->contentSize().height == m_textHeight) return;
    // The table may be scrolling in the middle of an update: the row is measured again on the next turn.
    base::RunLoop& loop = base::RunLoop::main();
    // Cancelling first leaves a single report pending, however many scroll steps come in one turn.
    loop.cancel(this, kReportTextHeight);
    loop.schedule(
        0,
        [weak = base::WeakPtr<KRPropertyNoteCell>(this)] {
            if (auto cell = weak.get()) cell->reportTextHeight();
        },
        this, kReportTextHeight);
}

void KRPropertyNoteCell::reportTextHeight() {
    const float height = m_textView->contentSize().height;
    if (height == m_textHeight) return;
    // Stored before the delegate is told, so a call that comes back here during the new layout
    // finds equal heights and stops. Growing from 40 to 58 is thus reported once.
    m_textHeight = height;
    base::Ref<KRPropertyNoteCell> keep(*this);
    if (auto delegate = lockedDelegate()) delegate->propertyCellDidChangeLayout(this);
}

void KRPropertyNoteCell::textViewEditingDidEnd() {
    // Saving and the delegates behind it may release the cell.
    base::Ref<KRPropertyNoteCell> keep(*this);
    // Brings the start of the note back into view after typing further down.
    m_textView->setContentOffset_animated(tk::Point{}, true);
    base::RefPtr<KRPropertyGroupItem> item = propertyItem();
    if (isEditing() || !item) return;
    // Edit mode's Done saves the whole card; on the display card the note is saved here.
    item->saveChanges();
    // Goes through a copy of the list, since saving could change the item's own. A contact is
    // saved only if it is mutable and has a kinroll handle.
    for (const base::Ref<KPContact>& contact : KPContacts(item->contacts())) {
        auto* writable = dynamic_cast<KPMutableContact*>(contact.ptr());
        if (writable && contact->kinroll()) writable->saveContact();
    }
}

// ---- Geometry

KRLayoutConstraints KRPropertyNoteCell::makeConstraints(float labelLeading) {
    using namespace tk;
    // The read-only row uses the base class's constraints and adds a trailing edge for the value
    // label, which gives long notes a width to wrap at.
    if (!allowsEditing()) {
        KRLayoutConstraints constraints = KRPropertyCell::makeDisplayConstraints();
        constraints.push_back(equal(valueLabel(), LayoutAttributeTrailing, innerContentView(), LayoutAttributeTrailing,
                                    -rightContentMargin()));
        return constraints;
    }
    View* inner = innerContentView();
    Label* label = labelLabel();
    TextView* text = m_textView.ptr();
    const float padding = labelsPadding();
    const Font& labelFont = *label->font();
    // The label hangs from the top, the text view from the label, and the text's last baseline
    // from the bottom, so the row's height decides the text view's. The offsets use font metrics
    // and are rounded to whole points: padding 20 with a label leading of 18.4 puts the label 2
    // below the top.
    return {
        equal(label, LayoutAttributeTop, inner, LayoutAttributeTop, std::round(padding - labelFont.leading())),
        equal(text, LayoutAttributeTop, label, LayoutAttributeBottom,
              std::round(padding + labelFont.descender() - text->font()->leading())),
        equal(text, LayoutAttributeLastBaseline, inner, LayoutAttributeBottom, -kTextViewBaselineInset),
        equal(label, LayoutAttributeLeading, inner, LayoutAttributeLeading, labelLeading),
        equal(text, LayoutAttributeLeading, label, LayoutAttributeLeading),
        equal(text, LayoutAttributeTrailing, inner, LayoutAttributeTrailing, -(rightContentMargin() + kTextViewTrailing)),
    };
}

void KRPropertyNoteCell::layoutSubviews() {
    KRPropertyCell::layoutSubviews();
    // The inner view places the text view by its constraints, and the text view measures what it shows.
    innerContentView()->layoutIfNeeded();
    m_textHeight = m_textView->contentSize().height;
}

KRLayoutConstraints KRPropertyNoteCell::makeDisplayConstraints() { return makeConstraints(leftContentMargin()); }

// Display and editing differ only in where the label starts: the left content margin there, a
// fixed 8 here.
KRLayoutConstraints KRPropertyNoteCell::makeEditingConstraints() { return makeConstraints(kEditingLabelLeading); }

tk::Size KRPropertyNoteCell::sizeThatFits(const tk::Size& size) const {
    // With a size 320 wide and margins of 15 on both sides, the text gets 320 - 15 - 15 - 15 =
    // 275.
    const float width = size.width - leftContentMargin() - rightContentMargin() - kTextTrailingRoom;
    const float padding = labelsPadding();
    const float capHeight = labelLabel()->font()->capHeight();
    if (!allowsEditing()) {
        const float valueHeight = valueLabel()->sizeThatFits(tk::Size{width, 0}).height;
        // Cap height 10, a value 36 high and padding 8 give 10 + 36 + 24 = 70. The width passed in
        // is returned unchanged.
        return tk::Size{size.width, capHeight + valueHeight + 3 * padding};
    }
    const tk::Font& textFont = *m_textView->font();
    // The height is left open, so the text view answers with what the whole note needs at this
    // width.
    float textHeight = m_textView->sizeThatFits(tk::Size{width, std::numeric_limits<float>::max()}).height;
    // The text view gives a trailing line feed a line of its own; the row does not.
    KRPropertyGroupItem* item = propertyItem();
    // Takes off one line, however many line feeds end the note: with a leading of 18, "a" and one
    // line feed measures 36 and counts as 18.
    if (item && endsWithLineFeed(item->displayValue())) textHeight -= textFont.leading();
    // The top inset is -3, so subtracting it adds 3. With cap height 10, text 36, padding 8 and a
    // descender of -4 the row is 10 + 36 + 16 + 37 - 4 + 3 = 98 high. A change to the insets or to
    // the constraints above has to be matched here.
    const float height = capHeight + textHeight + 2 * padding + kTextViewHeightRoom + textFont.descender() -
                         m_textView->contentInset().top;
    return tk::Size{size.width, height};
}
