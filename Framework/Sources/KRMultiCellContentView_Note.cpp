/*
 * Builds, measures and places the row that holds one growing text view, and carries text between
 * that view and the property group. A reload makes a fresh text view, styles it, becomes its
 * delegate and then loads the group's text; from there the view's callbacks report edits and size
 * changes to the update delegate. Layout has two paths: with a row it sizes and places the row's
 * own views, without one it estimates the height from the group's text in a shared measuring view.
 * Both paths style the text view through the same setup function before asking for its size, so
 * they measure under the same font and maximum height.
 */
#include "KRMultiCellContentView_Note.h"

#include "KRPropertyGroup.h"

#include "Base/Once.h"
#include "ContactsDatabase/KRConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Null without a style provider; the measuring code then counts a line as 0 high and leaves the
// label out of the height.
KRFontRef labelFont(KRStyleProviderProtocol* provider, bool editing) {
    if (!provider) return nullptr;
    return editing ? provider->cardLabelEditingTextFont() : provider->cardLabelTextFont();
}

// The height of a label text at a width, over as many lines as it needs.
float labelTextHeight(const std::string& text, tk::Font& font, float width) {
    // One label serves all calls. Its line settings are made once; the font and text are replaced
    // on each call, so nothing of the last measurement counts.
    static base::OnceValue<base::Ref<tk::Label>> measuring;
    tk::Label& label = *measuring.get([] {
        base::Ref<tk::Label> made = tk::Label::create();
        made->setNumberOfLines(0);
        made->setLineBreakMode(tk::LineBreakByWordWrapping);
        return made;
    });
    label.setFont(font);
    label.setText(text);
    return label.sizeThatFits(tk::Size(width, 0)).height;
}

}  // namespace

base::Ref<KRMultiCellContentView> KRMultiCellContentView_Note::make(const tk::Rect& frame, KRPropertyID property) {
    return base::adoptRef(new KRMultiCellContentView_Note(frame, property));
}

// The class record is built on first use and lives for the whole process. It ties the factory and
// the layout function together, so code that has the record can make or measure a row without
// naming this type.
const KRMultiCellContentViewClass& KRMultiCellContentView_Note::rowClass() {
    static const KRMultiCellContentViewClass note{
        "KRMultiCellContentView_Note", &KRMultiCellContentView_Note::make,
        &KRMultiCellContentView_Note::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing};
    return note;
}

// Text, font and maximum height stay in the view from the last use. A caller sets them before it
// asks for a size, as the measuring path of the layout does.
KRSwellTextView& KRMultiCellContentView_Note::swellTextViewForReuse() {
    static base::OnceValue<base::Ref<KRSwellTextView>> measuring;
    return *measuring.get([] { return KRSwellTextView::initWithFrame(tk::Rect::zero()); });
}

// Must run before sizeThatFits: the maximum height and the font both decide the size. Without a
// provider the text view is left as it was, and a provider without a value font leaves the old
// font.
void KRMultiCellContentView_Note::setupTextView_withStyleProvider_whenEditing(KRSwellTextView& textView,
                                                                              KRStyleProviderProtocol* styleProvider,
                                                                              bool editing) {
    if (!styleProvider) return;
    textView.setMaxHeight(styleProvider->cardMaxHeightForSwellTextViewWhenEditing(editing));
    if (KRFontRef font = styleProvider->cardValueTextFont()) textView.setFont(*font);
}

// Empty when the group is of another kind, when there is no info, or when the group has no label
// for it; the measuring path then gives the label no height.
std::string KRMultiCellContentView_Note::labelTextForPropertyGroup_info_styleProvider(KRAbstractPropertyGroup* group,
                                                                                      const base::Dictionary* info,
                                                                                      KRStyleProviderProtocol*) {
    auto* values = dynamic_cast<KRPropertyGroup*>(group);
    return values && info ? values->labelTextForInfo(*info).value_or("") : std::string();
}

tk::Size KRMultiCellContentView_Note::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
    KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
    KRStyleProviderProtocol* styleProvider, bool editing) {
    // The base layout runs first in both paths. Its height is kept for a row that has no text view
    // yet.
    const tk::Size one =
        KRMultiCellContentView::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
            view, size, group, info, styleProvider, editing);
    const KRInsets insets = valueInsetsWithStyleProvider_whenEditing(styleProvider, editing);
    if (auto* row = dynamic_cast<KRMultiCellContentView_Note*>(view)) {
        float height = one.height;
        if (KRSwellTextView* text = row->m_textView.get()) {
            // The text view takes the size it asks for, not the size of the value frame. With a
            // fitting height of 60 and insets of 10 and 10 the row needs 80; a label 20 high needs
            // 40, so the text decides, unless the row's present frame is higher still, say 100.
            const tk::Rect field =
                firstValueFrameForValueViewFrame_styleProvider_whenEditing(row->valueViewRect(), styleProvider, editing);
            setupTextView_withStyleProvider_whenEditing(*text, styleProvider, editing);
            const tk::Size fitting = text->sizeThatFits(field.size);
            text->setFrame(tk::Rect(field.origin, fitting));
            height = fitting.height + insets.top + insets.bottom;
        }
        if (tk::Label* label = row->label())
            height = std::max(height, label->frame().size.height + insets.top + insets.bottom);
        // A note row never shrinks below the height the table gave it.
        height = std::max(height, row->frame().size.height);
        // The computed frames give the columns for the requested size, and both are then stretched
        // to the row's height so that label and value areas end at the same line.
        tk::Rect labelFrame, valueFrame;
        computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(&labelFrame, &valueFrame, size,
                                                                               styleProvider, editing);
        labelFrame.size.height = height;
        valueFrame.size.height = height;
        applyLayout(*row, labelFrame, valueFrame, editing);
        // The label is placed last, once the new column frames have been applied.
        row->layoutLabel();
        return tk::Size(size.width, height);
    }

    // Measuring.
    tk::Rect labelFrame, valueFrame;
    // There is no row to ask here, so the columns come from the size and style alone.
    computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(&labelFrame, &valueFrame, size, styleProvider,
                                                                           editing);
    const tk::Rect field = firstValueFrameForValueViewFrame_styleProvider_whenEditing(valueFrame, styleProvider, editing);
    KRSwellTextView& measuring = swellTextViewForReuse();
    setupTextView_withStyleProvider_whenEditing(measuring, styleProvider, editing);
    auto* values = dynamic_cast<KRPropertyGroup*>(group);
    measuring.setText(values && info ? values->displayTextForInfo(*info).value_or("") : std::string());
    KRFontRef font = labelFont(styleProvider, editing);
    const float line = font ? font->lineHeight() : 0;
    float labelHeight = 0;
    const std::string labelText = labelTextForPropertyGroup_info_styleProvider(group, info, styleProvider);
    if (font && !labelText.empty()) labelHeight = labelTextHeight(labelText, *font, labelFrame.size.width);
    // A label over one line counts as exactly two, however long it is, since the row shows two
    // lines at most. With a line of 20, a label measured at 60 counts as 40.
    if (labelHeight > line) labelHeight = 2 * line;
    // The measuring view has its maximum height set, so a long note stops adding to the row here
    // just as it does in the real row.
    const float textHeight = measuring.sizeThatFits(field.size).height;
    float height = std::max(labelHeight, textHeight) + insets.top + insets.bottom;
    if (styleProvider)
        if (const float minimum = styleProvider->cardNotesMinimumHeightWhenEditing(editing); minimum != 0) {
            const float descender = font ? std::ceil(std::fabs(font->descender())) : 0;
            height = std::max(height, minimum + (styleProvider->cardLabelInsets().top + line - descender) -
                                          styleProvider->cardTableViewSectionHeaderHeightWhenEditing(false) -
                                          styleProvider->cardTableViewSectionFooterHeightWhenEditing(false) -
                                          styleProvider->cardActionButtonsInsets().top);
        }
    return tk::Size(size.width, height);
}

KRMultiCellContentView_Note::~KRMultiCellContentView_Note() { dropTextView(); }

// The delegate goes first, so that taking the text view out of the row cannot call back into a row
// that is being torn down or reloaded. Does nothing when there is no text view, so it can be
// called repeatedly.
void KRMultiCellContentView_Note::dropTextView() {
    if (!m_textView) return;
    m_textView->setDelegate(nullptr);
    m_textView->removeFromSuperview();
    m_textView = nullptr;
}

// Asks the group each time, so the answer follows the group's present state. Both setLabelText and
// frameForLabel use it, which keeps the label's line limit and its height in step.
bool KRMultiCellContentView_Note::shouldUseTwoLineLabels() const {
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    return values && values->property() == kKRPersonNoteProperty && values->shouldDisambiguateNotes();
}

void KRMultiCellContentView_Note::setLabelText(const std::string& text) {
    KRMultiCellContentView::setLabelText(text);
    // The label is fetched after the base call, and its line limit is renewed with every text
    // because the group's answer may have changed since the last one.
    if (tk::Label* shown = label()) shown->setNumberOfLines(shouldUseTwoLineLabels() ? 2 : 1);
}

// The top comes from the value insets, not the label insets, plus the baseline adjustment, so that
// the label lines up with the first line of the note. Without a label the frame has the column's
// width and a height of 0.
tk::Rect KRMultiCellContentView_Note::frameForLabel() const {
    KRStyleProviderProtocol* provider = styleProvider();
    const KRInsets labelInsets = provider ? provider->cardLabelInsets() : KRInsets{};
    const KRInsets insets = valueInsetsWithStyleProvider_whenEditing(provider, isEditing());
    const tk::Rect column = labelViewRect();
    const float width = column.size.width - (labelInsets.left + labelInsets.right);
    tk::Rect frame(column.origin.x + labelInsets.left, insets.top + labelBaselineAdjustment(), width, 0);
    tk::Label* shown = label();
    if (!shown) return frame;
    float height =
        shown->textRectForBounds_limitedToNumberOfLines(tk::Rect(0, 0, width, std::numeric_limits<float>::max()), 2)
            .size.height;
    // Text higher than one whole line is rounded to whole lines. With a line height of 20.6 the
    // line counts as 20, so a text measured at 41.2 becomes 40 where two lines are allowed and 20
    // where they are not.
    const float line = std::floor(shown->font()->lineHeight());
    if (height > line) height = shouldUseTwoLineLabels() ? 2 * line : line;
    frame.size.height = height;
    return frame;
}

// Replaces the text view rather than restyling it, so a pointer got from textView() before a
// reload no longer names the row's view.
void KRMultiCellContentView_Note::reload() {
    KRMultiCellContentView::reload();
    dropTextView();
    KRStyleProviderProtocol* provider = styleProvider();
    m_textView = KRSwellTextView::initWithFrame(tk::Rect::zero());
    addSubview(m_textView.get());
    setupTextView_withStyleProvider_whenEditing(*m_textView, provider, isEditing());
    if (auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup())) {
        // A note has a single value, so the settings are asked for with the empty key, as the text
        // is in reloadFromModel.
        const base::Dictionary settings =
            values->keyboardSettingsForKey_info("", propertyGroupInfo().value_or(base::Dictionary()));
        m_textView->setKeyboardSettings(&settings);
    }
    if (provider) m_textView->setBackgroundColor(provider->cardValueBackgroundColor());
    m_textView->setTextColor(displayTextColor());
    // Needed although reloadFromModel sets the delegate too: that method returns early when the
    // group is not a KRPropertyGroup.
    m_textView->setDelegate(this);
    updateSubviewsForNewStateAnimated(false);
    reloadFromModel();
    setNeedsLayout();
}

void KRMultiCellContentView_Note::reloadFromModel() {
    KRMultiCellContentView::reloadFromModel();
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    if (!m_textView || !values) return;
    const std::string text = values->valueForKey_info("", propertyGroupInfo().value_or(base::Dictionary())).stringOr();
    const bool scrolls = m_textView->isScrollEnabled();
    m_textView->setScrollEnabled(false);
    // The model's own text is no edit: its size change is not reported.
    m_textView->setDelegate(nullptr);
    m_textView->setText(text);
    m_textView->setDelegate(this);
    m_textView->setScrollEnabled(scrolls);
}

// Also runs from reload, before the text is loaded. It returns early when there is no text view,
// and without a provider it sets the text colour but leaves the shadow alone.
void KRMultiCellContentView_Note::updateSubviewsForNewStateAnimated(bool animated) {
    KRMultiCellContentView::updateSubviewsForNewStateAnimated(animated);
    if (!m_textView) return;
    m_textView->setTextColor(displayTextColor());
    if (KRStyleProviderProtocol* provider = styleProvider()) {
        m_textView->setShadowColor(provider->shadowColorForCellStyle(krCellStyle()));
        m_textView->setShadowOffset(provider->cardValueShadowOffset());
    }
}

void KRMultiCellContentView_Note::setKrCellStyle(int32_t style) {
    KRMultiCellContentView::setKrCellStyle(style);
    if (m_textView && styleProvider()) m_textView->setShadowColor(styleProvider()->shadowColorForCellStyle(style));
}

void KRMultiCellContentView_Note::touchesEnded(const std::vector<tk::Touch>& touches) {
    // The base class may call out while handling the touch and the row could be released there;
    // this reference keeps m_textView readable afterwards.
    base::Ref<KRMultiCellContentView_Note> keep(*this);
    KRMultiCellContentView::touchesEnded(touches);
    // Begins only where the row lets its note be edited.
    if (m_textView) m_textView->becomeFirstResponder();
}

// With no selection to show, the result is a band one row high at the top of the value area: for a
// note 300 high and a row height of 44, the top 44.
tk::Rect KRMultiCellContentView_Note::focusRectForView(const tk::View* view) const {
    if (!view || view != m_textView.get()) return KRMultiCellContentView::focusRectForView(view);
    const tk::Rect selection = m_textView->rectForSelection();
    if (selection == tk::Rect::zero()) {
        const tk::Rect value = valueViewRect();
        return tk::Rect(value.origin.x, value.origin.y, value.size.width,
                        rowHeightWithStyleProvider_whenEditing(styleProvider(), isEditing()));
    }
    // The selection in the row's coordinates, as the rest of the row's rectangles.
    return m_textView->convertRect_toView(selection, this);
}

// The row has a single stop, so the direction does not matter. False when the text view already
// has the focus, which leaves the move to the caller.
bool KRMultiCellContentView_Note::tabToNextResponder_fromView(bool, tk::View*) {
    if (!m_textView || m_textView->isFirstResponder()) return false;
    return m_textView->becomeFirstResponder();
}

// The empty key marks the row's single value; the other reports of this row use it too.
void KRMultiCellContentView_Note::swellTextViewTextDidChange(KRSwellTextView* view) {
    entryField_valueDidChange_forKey(view, base::Value(view->text()), base::Value());
}

// The text is reported before the resize calls because the height can be measured from the group's
// text, which has to be current by then. The row holds itself, since any of these calls may
// release it.
void KRMultiCellContentView_Note::swellTextView_didChangeSize(KRSwellTextView* view, const tk::Size&) {
    base::Ref<KRMultiCellContentView_Note> keep(*this);
    entryField_valueDidChange_forKey(view, base::Value(view->text()), base::Value());
    if (auto delegate = lockedUpdateDelegate(); delegate.get()) {
        delegate->multiCellContentView_willResizeAnimated(this, false);
        delegate->multiCellContentView_didResizeAnimated(this, false);
    }
}

void KRMultiCellContentView_Note::swellTextViewDidEndEditing(KRSwellTextView* view) {
    entryField_didEndEditingForKey(view, base::Value());
}
