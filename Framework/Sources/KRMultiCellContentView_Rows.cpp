/*
 * Shows and edits property values in one or more text fields stacked in the value area, with
 * variants that add a read-only label, a service picker, a profile name with its address, or the
 * parts of a name. A reload creates one field per row, updates their state and then fills them
 * from the property group; each variant refines the filling for its own keys or rows. The
 * display-alternate variants lay a label over the same area and use alpha to show the label
 * outside editing and the fields during it. Layout works for an existing row and for plain
 * measuring, where a row-count function passed by each variant stands in for the fields. Edits go
 * through the text field callbacks to the update delegate.
 */
#include "KRMultiCellContentView_Rows.h"

#include "KRNamePropertyGroup.h"
#include "KRPropertyGroup.h"
#include "KRStyleProviderSupport.h"

#include "Base/Once.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRPhoneFormatting.h"

#include <algorithm>
#include <cmath>

// The instant-message row marks its service field by the social-profile
// service key: the database gives both service keys one value.
static_assert(kKRPersonInstantMessageServiceKey == kKRPersonSocialProfileServiceKey);

namespace {

// Without a provider a row is 0 high, so stacked fields share one position and the height in
// editing is 0.
float rowHeight(KRStyleProviderProtocol* provider, bool editing) {
    return provider ? provider->personViewRowHeightWhenEditing(editing) : 0;
}

KRInsets valueInsets(KRStyleProviderProtocol* provider, bool editing) {
    return provider ? provider->cardValueInsetsWhenEditing(editing) : KRInsets{};
}

// Takes the position and width from the frame but the thickness from the divider itself, so the
// height passed in is just a proposal.
void placeDivider(tk::View& divider, const tk::Rect& frame) {
    tk::Rect sized = frame;
    sized.size.height = divider.sizeThatFits(frame.size).height;
    divider.setFrame(sized);
}

// The label and value frames for the size, each `height` high.
void stretchedFrames(tk::Rect* labelFrame, tk::Rect* valueFrame, const tk::Size& size, KRStyleProviderProtocol* provider,
                     bool editing, float height) {
    KRPersonCellContentView::computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(
        labelFrame, valueFrame, size, provider, editing);
    labelFrame->size.height = height;
    valueFrame->size.height = height;
}

// The lengths are compared first, which keeps std::equal from reading past the end of b. The casts
// matter because std::tolower is undefined for negative char values. Bytes are compared one by
// one.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Stacked rows.

int64_t KRMultiCellContentView_Rows::rowsForPropertyGroup_info(KRAbstractPropertyGroup*, const base::Dictionary*) {
    return 1;
}

// The line above the first row, which is never drawn itself. Callers move it down by one row
// height per field: with rows of 44, the divider above the second field lies at 44 and the one
// above the third at 88.
tk::Rect KRMultiCellContentView_Rows::zerothHorizontalDividerFrameForValueViewRect(const tk::Rect& valueViewRect) {
    return tk::Rect(valueViewRect.origin.x, 0, valueViewRect.size.width, 1);
}

tk::Size KRMultiCellContentView_Rows::
    layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing_includeRows(
        KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
        KRStyleProviderProtocol* styleProvider, bool editing, bool includeRows, RowCount rows) {
    // The base layout runs in each case. Its size is the answer outside editing, or when the
    // caller does not want the rows counted.
    const tk::Size one =
        KRMultiCellContentView::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
            view, size, group, info, styleProvider, editing);
    if (!editing || !includeRows) return one;
    const float height = rowHeight(styleProvider, editing);
    auto* stacked = dynamic_cast<KRMultiCellContentView_Rows*>(view);
    // An existing row counts the fields it really has; measuring asks the count function. The two
    // agree once the row has been reloaded for its group. Three rows of 44 give a height of 132.
    const int64_t n = stacked ? int64_t(stacked->m_entryFields.size()) : rows(group, info);
    if (stacked) {
        tk::Rect field =
            firstValueFrameForValueViewFrame_styleProvider_whenEditing(stacked->valueViewRect(), styleProvider, editing);
        tk::Rect divider = zerothHorizontalDividerFrameForValueViewRect(stacked->valueViewRect());
        for (int64_t i = 0; i < n; ++i) {
            stacked->m_entryFields[size_t(i)]->setFrame(field);
            // Divider i - 1 belongs above field i, so there is one fewer than there are fields. An
            // entry can be null when the provider gave no divider.
            if (i > 0 && size_t(i - 1) < stacked->m_horizontalDividers.size())
                if (tk::View* line = stacked->m_horizontalDividers[size_t(i - 1)].get()) placeDivider(*line, divider);
            field.origin.y += height;
            divider.origin.y += height;
        }
        tk::Rect labelFrame, valueFrame;
        // The label column gets the height of the whole stack, not of one row, before the label is
        // placed in it.
        stretchedFrames(&labelFrame, &valueFrame, size, styleProvider, editing, height * float(n));
        applyLayout(*stacked, labelFrame, valueFrame, editing);
        stacked->layoutLabel();
    }
    return tk::Size(size.width, height * float(n));
}

// The fields hold this row as their delegate and may be kept alive by others, so they are detached
// while the row still exists.
KRMultiCellContentView_Rows::~KRMultiCellContentView_Rows() {
    for (const base::Ref<KRHighlightingTextField>& field : m_entryFields) clearTextFieldDelegates(*field);
}

// Takes a row counted from 0, while the tag of the same field is one higher. Null outside the
// range.
KRHighlightingTextField* KRMultiCellContentView_Rows::entryFieldForRow(int64_t row) const {
    return row >= 0 && row < int64_t(m_entryFields.size()) ? m_entryFields[size_t(row)].ptr() : nullptr;
}

// The rows are reloaded with a number as key. That is no string, so this version asks for the
// settings of the empty key; the name rows override it and use the number.
base::Dictionary KRMultiCellContentView_Rows::keyboardSettingsForKey(const base::Value& key) const {
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    if (!values) return {};
    return values->keyboardSettingsForKey_info(key.stringOr(), propertyGroupInfo().value_or(base::Dictionary()));
}

// Observations and delegates go before the fields leave the view tree, because removing a field
// that is being edited can end its editing and would otherwise report to this row.
void KRMultiCellContentView_Rows::dropFields() {
    m_textChangeObservations.clear();
    for (const base::Ref<KRHighlightingTextField>& field : m_entryFields) {
        clearTextFieldDelegates(*field);
        field->removeFromSuperview();
    }
    m_entryFields.clear();
    for (const base::RefPtr<tk::View>& divider : m_horizontalDividers)
        if (divider) divider->removeFromSuperview();
    m_horizontalDividers.clear();
}

// With includeRows the fields and dividers are made anew; without it the present ones stay and the
// base part alone is reloaded from the model.
void KRMultiCellContentView_Rows::reloadIncludingRows(bool includeRows) {
    KRMultiCellContentView::reload();
    m_attemptingFirstResponder = false;
    if (includeRows) {
        dropFields();
        KRStyleProviderProtocol* provider = styleProvider();
        const float height = rowHeight(provider, isEditing());
        tk::Rect frame =
            firstValueFrameForValueViewFrame_styleProvider_whenEditing(valueViewRect(), provider, isEditing());
        tk::Rect dividerFrame = zerothHorizontalDividerFrameForValueViewRect(valueViewRect());
        const int64_t n = rowCount();
        for (int64_t i = 0; i < n; ++i) {
            // Tags start at 1, and the keys of the instant-message fields depend on that. The
            // settings key is the row counted from 0.
            base::Ref<KRHighlightingTextField> field = newTextFieldWithFrame_tag_keyboardSettings_delegate(
                frame, i + 1, keyboardSettingsForKey(base::Value(i)), this);
            m_textChangeObservations.push_back(observeTextChanges(*field));
            addSubview(field.ptr());
            m_entryFields.push_back(field);
            if (i > 0) {
                base::RefPtr<tk::View> divider = provider ? provider->newCardDividerViewVertical(false) : nullptr;
                if (divider) {
                    placeDivider(*divider, dividerFrame);
                    addSubview(divider.get());
                }
                // A missing divider is stored as null, so that an index into the dividers still
                // names the same pair of fields in the layout.
                m_horizontalDividers.push_back(divider);
            }
            frame.origin.y += height;
            dividerFrame.origin.y += height;
        }
        setNeedsLayout();
    }
    updateSubviewsForNewStateAnimated(false);
    // Filling comes last. There are now rowCount() fields, so the count check in
    // reloadFromModelIncludingRows passes and does not start another reload.
    reloadFromModelIncludingRows(includeRows);
}

void KRMultiCellContentView_Rows::reloadFromModelIncludingRows(bool includeRows) {
    if (!includeRows) {
        KRMultiCellContentView::reloadFromModel();
        return;
    }
    // The number of rows can change with the group, for example when an instant-message row gains
    // its service field. The row is then rebuilt, and since the reload fills the fields as well,
    // nothing is left to do here.
    if (int64_t(m_entryFields.size()) != rowCount()) {
        reload();
        return;
    }
    KRMultiCellContentView::reloadFromModel();
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    if (!values) return;
    const base::Dictionary info = propertyGroupInfo().value_or(base::Dictionary());
    // Gives each field the value of the empty key. Variants whose fields have keys of their own
    // call this first and then overwrite the texts.
    for (const base::Ref<KRHighlightingTextField>& field : m_entryFields) {
        field->setPlaceholder(values->placeholderTextForKey_info("", info));
        field->setText(values->valueForKey_info("", info).stringOr());
    }
}

void KRMultiCellContentView_Rows::updateSubviewsForNewStateAnimated(bool animated) {
    const bool editing = isEditing();
    // Three cases: outside editing the fields stop taking touches, in editing they take them if
    // the row allows it, and in editing a row that forbids it they keep the setting they had.
    if (!(editing && !allowsEditing()))
        for (const base::Ref<KRHighlightingTextField>& field : m_entryFields) field->setUserInteractionEnabled(editing);
    KRMultiCellContentView::updateSubviewsForNewStateAnimated(animated);
    // After the base update, so that each field is styled for the state just set.
    for (const base::Ref<KRHighlightingTextField>& field : m_entryFields) updateTextFieldForState(*field);
}

// A field already being edited keeps its place. Otherwise the first field that is not the picker
// is chosen, so focusing the row starts with text entry.
tk::View* KRMultiCellContentView_Rows::viewForFirstResponder() const {
    if (tk::View* inside = firstResponderInside()) return inside;
    for (const base::Ref<KRHighlightingTextField>& field : m_entryFields)
        if (field.ptr() != pickerView()) return field.ptr();
    return nullptr;
}

// Compares pointers. Null gives -1, because the fields are never null, and callers rely on that
// before they use the view.
int64_t KRMultiCellContentView_Rows::indexOfField(const tk::View* view) const {
    for (size_t i = 0; i < m_entryFields.size(); ++i)
        if (m_entryFields[i].ptr() == view) return int64_t(i);
    return -1;
}

bool KRMultiCellContentView_Rows::tabToNextResponder_fromView(bool next, tk::View*) {
    const int64_t n = int64_t(m_entryFields.size());
    // Starts one step outside the range, so the first move lands on field 0 going forward and on
    // field n - 1 going back.
    int64_t index = next ? -1 : n;
    if (tk::View* inside = firstResponderInside()) {
        index = indexOfField(inside);
        // The focus is on something in the row that is not one of its fields, so there is no place
        // in the order to go on from.
        if (index < 0) return false;
    }
    // Fields that cannot take the focus are passed over. The index moves one step each time and
    // the loop ends at either edge, where false leaves the tab to the caller.
    for (;;) {
        index += next ? 1 : -1;
        if (index < 0 || index >= n) return false;
        KRHighlightingTextField& field = *m_entryFields[size_t(index)];
        if (field.canBecomeFirstResponder()) return field.becomeFirstResponder();
    }
}

// Undoes the value insets around a field. A field at 10, 8 of 200 by 20, with insets of 10 at the
// sides and 8 above and below, becomes 0, 0 and 220 by 36, so the padding counts as part of the
// field.
tk::Rect KRMultiCellContentView_Rows::grownFieldFrame(const tk::View& field) const {
    const KRInsets insets = valueInsets(styleProvider(), isEditing());
    const tk::Rect frame = field.frame();
    return tk::Rect(frame.origin.x - insets.left, frame.origin.y - insets.top,
                    frame.size.width + insets.left + insets.right, frame.size.height + insets.top + insets.bottom);
}

tk::Rect KRMultiCellContentView_Rows::rectForView(const tk::View* view) const {
    const tk::Rect base = KRMultiCellContentView::rectForView(view);
    // For one of the row's own fields the result is its own frame, whatever the base class
    // answers. A null view fails the index test before it is used.
    if (indexOfField(view) >= 0 && base != view->frame()) return view->frame();
    return base;
}

tk::Rect KRMultiCellContentView_Rows::backgroundRectForView(const tk::View* view) const {
    const tk::Rect base = KRMultiCellContentView::rectForView(view);
    const float oneRow = rowHeight(styleProvider(), isEditing());
    // A base rectangle of exactly one row that holds the view is used whole. In a taller stack,
    // say 88 for two rows of 44, it would cover the neighbours too, so the field's grown frame is
    // taken instead.
    if (view && base.size.height == oneRow && base.contains(view->frame())) return base;
    if (indexOfField(view) >= 0) return grownFieldFrame(*view);
    return KRMultiCellContentView::backgroundRectForView(view);
}

// The base class has the first say. After that a touch in the padding around a field counts as a
// touch on the field, which makes the target larger than the text.
tk::View* KRMultiCellContentView_Rows::hitTestForTouches(const std::vector<tk::Touch>& touches) {
    if (tk::View* part = KRMultiCellContentView::hitTestForTouches(touches)) return part;
    if (touches.empty()) return nullptr;
    const tk::Point point = touchLocation(touches);
    if (!valueViewRect().contains(point)) return nullptr;
    for (const base::Ref<KRHighlightingTextField>& field : m_entryFields) {
        if (!grownFieldFrame(*field).contains(point)) continue;
        // Taking the focus calls delegates that may reload the row and empty m_entryFields, so the
        // field is held by its own reference, not by the one into the vector. The picker is
        // returned as the hit but is not focused here.
        base::Ref<KRHighlightingTextField> hit = field;
        if (isEditing() && allowsEditing() && hit.ptr() != pickerView()) hit->becomeFirstResponder();
        return hit.ptr();
    }
    return nullptr;
}

// The end of a field is reported each time, the end of the whole row only while
// m_attemptingFirstResponder is off. Without that test, a move of the focus within the row could
// look like the end of its editing.
void KRMultiCellContentView_Rows::entryField_didEndEditingForKey(tk::View* field, const base::Value& key) {
    base::Ref<KRMultiCellContentView_Rows> keep(*this);
    auto delegate = lockedUpdateDelegate();
    if (!delegate.get()) return;
    delegate->multiCellContentView_entryFieldDidEndEditing_forKey(this, field, key);
    if (!m_attemptingFirstResponder) delegate->multiCellContentViewDidEndEditing(this);
}

// Display-alternate rows.

namespace {

// The height the display label takes at a width. A one-line label is one
// line of its font (a kept metric), so measuring needs no text layout; only
// wrapping labels are measured, by the label itself.
float displayLabelHeight(tk::Label& label, const std::string& text, float width) {
    // Empty text needs no height of its own; callers take the larger of this and the value frame,
    // so the row does not collapse.
    if (text.empty()) return 0;
    // Rounded up to whole points: a line height of 20.3 gives 21, whatever the text or width.
    if (label.numberOfLines() == 1) return std::ceil(label.font()->lineHeight());
    label.setText(text);
    return label.sizeThatFits(tk::Size(width, 0)).height;
}

// Shared by all measurements and keeps its last settings, so
// setupDisplayLabel_withPropertyGroup_styleProvider has to run on it before each use.
tk::Label& displayLabelForReuse() {
    static base::OnceValue<base::Ref<tk::Label>> measuring;
    return *measuring.get([] { return tk::Label::create(); });
}

}  // namespace

tk::Size KRMultiCellContentView_DisplayAlternate::
    layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing_rows(
        KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
        KRStyleProviderProtocol* styleProvider, bool editing, RowCount rows) {
    // Called outside editing as well, because it runs the base layout that the rest builds on; its
    // height is then not used.
    const tk::Size stacked = layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing_includeRows(
        view, size, group, info, styleProvider, editing, true, rows);
    if (editing) return stacked;
    const KRInsets insets = valueInsets(styleProvider, false);
    auto* row = dynamic_cast<KRMultiCellContentView_DisplayAlternate*>(view);
    float height = 0;
    if (row) {
        const tk::Rect frame =
            displayLabelFrameForValueViewFrame_styleProvider_whenEditing(row->valueViewRect(), styleProvider, false);
        float labelHeight = 0;
        if (tk::Label* label = row->m_displayLabel.get()) {
            labelHeight = displayLabelHeight(*label, label->text(), frame.size.width);
            // The label gets the height of its text, while the row takes the larger of text and
            // frame. With a frame of 20, text of 60 and insets of 10 and 10 the row is 80 high.
            label->setFrame(tk::Rect(frame.origin, tk::Size(frame.size.width, labelHeight)));
        }
        height = std::max(frame.size.height, labelHeight) + insets.top + insets.bottom;
        tk::Rect labelFrame, valueFrame;
        stretchedFrames(&labelFrame, &valueFrame, size, styleProvider, false, height);
        applyLayout(*row, labelFrame, valueFrame, false);
        row->layoutLabel();
    } else {
        tk::Rect labelFrame, valueFrame;
        computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(&labelFrame, &valueFrame, size,
                                                                               styleProvider, false);
        // The plain value frame serves here although the row itself uses the display label frame:
        // the two differ in origin alone, so width and height come out the same.
        const tk::Rect frame =
            firstValueFrameForValueViewFrame_styleProvider_whenEditing(valueFrame, styleProvider, false);
        tk::Label& measuring = displayLabelForReuse();
        // Has to come before the test below, which reads the line limit and font it sets.
        setupDisplayLabel_withPropertyGroup_styleProvider(measuring, group, styleProvider);
        float labelHeight = 0;
        // One line that fits the frame leaves the height to the frame, whatever the text.
        const bool oneLineFits =
            measuring.numberOfLines() == 1 && std::ceil(measuring.font()->lineHeight()) <= frame.size.height;
        // Skipping the text saves building it from the group. The height is the same, since a line
        // of 21 in a frame of 24 loses to the frame anyway.
        if (!oneLineFits)
            if (auto* values = dynamic_cast<KRPropertyGroup*>(group); values && info)
                labelHeight =
                    displayLabelHeight(measuring, values->displayTextForInfo(*info).value_or(""), frame.size.width);
        height = std::max(frame.size.height, labelHeight) + insets.top + insets.bottom;
    }
    return tk::Size(size.width, height);
}

// Moves the label up or left by a negative shadow offset, if the style has a shadow at all. An
// origin of 10, 8 with an offset of 0, -1 becomes 10, 7. The size stays, and positive offsets
// change nothing. The style is the one for the table outside editing, whatever the editing
// argument says.
tk::Rect KRMultiCellContentView_DisplayAlternate::displayLabelFrameForValueViewFrame_styleProvider_whenEditing(
    const tk::Rect& valueViewFrame, KRStyleProviderProtocol* styleProvider, bool editing) {
    tk::Rect frame = firstValueFrameForValueViewFrame_styleProvider_whenEditing(valueViewFrame, styleProvider, editing);
    if (styleProvider &&
        styleProvider->shadowColorForCellStyle(styleProvider->krCellStyleForCardTableWhenEditing(false))) {
        const KROffset offset = styleProvider->cardValueShadowOffset();
        if (offset.width < 0) frame.origin.x += offset.width;
        if (offset.height < 0) frame.origin.y += offset.height;
    }
    return frame;
}

// Addresses and notes wrap without a line limit, which is what 0 stands for; other properties get
// one truncated line. A missing group counts as neither, and either result pointer may be null.
void KRMultiCellContentView_DisplayAlternate::numberOfLines_lineBreakMode_forDisplayLabelWithPropertyGroup_styleProvider(
    int* lines, tk::LineBreakMode* lineBreakMode, KRAbstractPropertyGroup* group, KRStyleProviderProtocol*) {
    const KRPropertyID property = group ? group->property() : -1;
    const bool wraps = property == kKRPersonAddressProperty || property == kKRPersonNoteProperty;
    if (lines) *lines = wraps ? 0 : 1;
    if (lineBreakMode) *lineBreakMode = wraps ? tk::LineBreakByWordWrapping : tk::LineBreakByTruncatingTail;
}

// Used for the row's own label and for the measuring label, so that both give the same height for
// a text. The line settings apply even without a provider; font, minimum size and letterpress
// style then stay as they were.
void KRMultiCellContentView_DisplayAlternate::setupDisplayLabel_withPropertyGroup_styleProvider(
    tk::Label& label, KRAbstractPropertyGroup* group, KRStyleProviderProtocol* styleProvider) {
    int lines = 1;
    tk::LineBreakMode lineBreakMode = tk::LineBreakByTruncatingTail;
    numberOfLines_lineBreakMode_forDisplayLabelWithPropertyGroup_styleProvider(&lines, &lineBreakMode, group,
                                                                               styleProvider);
    label.setNumberOfLines(lines);
    label.setLineBreakMode(lineBreakMode);
    if (!styleProvider) return;
    if (KRFontRef font = styleProvider->cardValueTextFont()) label.setFont(*font);
    label.setMinimumFontSize(styleProvider->personValueFontMinSize());
    label.setLetterpressStyle(styleProvider->letterpressStyle());
}

// Gives the area of the first line of text rather than of the label. The rectangle starts in the
// label's coordinates and is moved by the label's origin, with the left value inset added across.
tk::Rect KRMultiCellContentView_DisplayAlternate::valueTextRect() const {
    if (!m_displayLabel) return tk::Rect::zero();
    tk::Rect text = m_displayLabel->textRectForBounds_limitedToNumberOfLines(m_displayLabel->bounds(), 1);
    text.origin.x += m_displayLabel->frame().origin.x + valueInsets(styleProvider(), false).left;
    text.origin.y += m_displayLabel->frame().origin.y;
    return text;
}

// A group of another kind or missing info clears the text, so a reused label does not keep an old
// value. The new text may need another height, hence the request for layout.
void KRMultiCellContentView_DisplayAlternate::reloadDisplayText() {
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    if (!m_displayLabel) return;
    m_displayLabel->setText(values && propertyGroupInfo() ? values->displayTextForInfo(*propertyGroupInfo()).value_or("")
                                                          : std::string());
    setNeedsLayout();
}

// The label is replaced before the fields are reloaded, because the model reload at the end of
// that step is what puts the text into it. Without includeDisplayView the present label is kept
// and refilled.
void KRMultiCellContentView_DisplayAlternate::reloadIncludingRows_includingDisplayView(bool includeRows,
                                                                                       bool includeDisplayView) {
    if (includeDisplayView) {
        if (m_displayLabel) m_displayLabel->removeFromSuperview();
        m_displayLabel = tk::Label::create();
        addSubview(m_displayLabel.get());
        setupDisplayLabel_withPropertyGroup_styleProvider(*m_displayLabel, propertyGroup(), styleProvider());
        if (styleProvider()) m_displayLabel->setBackgroundColor(styleProvider()->cardValueBackgroundColor());
        m_displayLabel->setAlpha(isEditing() ? 0 : 1);
    }
    reloadIncludingRows(includeRows);
}

// The display text is refreshed even when the fields are not included, since the label is not one
// of the rows.
void KRMultiCellContentView_DisplayAlternate::reloadFromModelIncludingRows(bool includeRows) {
    reloadDisplayText();
    KRMultiCellContentView_Rows::reloadFromModelIncludingRows(includeRows);
}

// Label and fields lie in the same area, so their alphas are set as opposites and the dividers go
// with the fields. All of them stay in the view tree in both states.
void KRMultiCellContentView_DisplayAlternate::setEditing_animated(bool editing, bool animated) {
    KRMultiCellContentView_Rows::setEditing_animated(editing, animated);
    if (m_displayLabel) m_displayLabel->setAlpha(editing ? 0 : 1);
    for (const base::Ref<KRHighlightingTextField>& field : entryFields()) field->setAlpha(editing ? 1 : 0);
    for (const base::RefPtr<tk::View>& divider : horizontalDividers())
        if (divider) divider->setAlpha(editing ? 1 : 0);
}

void KRMultiCellContentView_DisplayAlternate::updateSubviewsForNewStateAnimated(bool animated) {
    KRMultiCellContentView_Rows::updateSubviewsForNewStateAnimated(animated);
    // The label is hidden in editing, so its update waits. Once editing ends, this is where the
    // edited value reaches it.
    if (isEditing() || !m_displayLabel) return;
    reloadDisplayText();
    m_displayLabel->setTextColor(displayTextColor());
    m_displayLabel->setHighlightedTextColor(displayHighlightedTextColor());
    if (KRStyleProviderProtocol* provider = styleProvider()) {
        m_displayLabel->setShadowColor(provider->shadowColorForCellStyle(krCellStyle()));
        m_displayLabel->setShadowOffset(provider->cardValueShadowOffset());
    }
}

// An image view starts without the size of its image, so sizeToFit has to run before it becomes
// the right view. A repeated call replaces the earlier arrow.
void KRMultiCellContentView_DisplayAlternate::setPickerArrowOnField(tk::TextField& field) {
    base::Ref<tk::ImageView> arrow = tk::ImageView::create();
    arrow->setImage(krImageNamed("card-edit-label-chevron"));
    arrow->sizeToFit();
    field.setRightView(arrow.ptr());
    field.setRightViewMode(tk::TextFieldViewModeAlways);
}

void KRMultiCellContentView_DisplayAlternate::setKrCellStyle(int32_t style) {
    KRMultiCellContentView_Rows::setKrCellStyle(style);
    if (m_displayLabel && styleProvider())
        m_displayLabel->setShadowColor(styleProvider()->shadowColorForCellStyle(style));
}

// Instant messages.

base::Ref<KRMultiCellContentView> KRMultiCellContentView_IM::make(const tk::Rect& frame, KRPropertyID property) {
    return base::adoptRef(new KRMultiCellContentView_IM(frame, property));
}

namespace {

// The class record takes a layout function without a count argument, so this wrapper and the two
// below each bind the count function of their kind.
tk::Size layoutIM(KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group,
                  const base::Dictionary* info, KRStyleProviderProtocol* styleProvider, bool editing) {
    return KRMultiCellContentView_DisplayAlternate::
        layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing_rows(
            view, size, group, info, styleProvider, editing, &KRMultiCellContentView_IM::rowsForPropertyGroup_info);
}

tk::Size layoutSocialProfile(KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group,
                             const base::Dictionary* info, KRStyleProviderProtocol* styleProvider, bool editing) {
    return KRMultiCellContentView_DisplayAlternate::
        layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing_rows(
            view, size, group, info, styleProvider, editing, &KRMultiCellContentView_Rows::rowsForPropertyGroup_info);
}

// Name rows have no display label, so they use the stacked layout directly: rows in editing, the
// base size otherwise.
tk::Size layoutName(KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group,
                    const base::Dictionary* info, KRStyleProviderProtocol* styleProvider, bool editing) {
    return KRMultiCellContentView_Rows::
        layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing_includeRows(
            view, size, group, info, styleProvider, editing, true,
            &KRMultiCellContentView_Name::rowsForPropertyGroup_info);
}

}  // namespace

const KRMultiCellContentViewClass& KRMultiCellContentView_IM::rowClass() {
    static const KRMultiCellContentViewClass im{"KRMultiCellContentView_IM", &KRMultiCellContentView_IM::make, &layoutIM};
    return im;
}

// The second row is the service field, present only where the group supports a service. With a row
// height of 44 an instant message is then 88 high in editing, otherwise 44.
int64_t KRMultiCellContentView_IM::rowsForPropertyGroup_info(KRAbstractPropertyGroup* group, const base::Dictionary*) {
    auto* values = dynamic_cast<KRPropertyGroup*>(group);
    return values && values->instantMessageServiceIsSupported() ? 2 : 1;
}

// The service field is the picker, and it exists only when there are two fields. Focus and touch
// handling compare against this pointer; null matches no field there, so a single field can take
// text.
tk::View* KRMultiCellContentView_IM::pickerView() const {
    return entryFields().size() == 2 ? entryFields()[1].ptr() : nullptr;
}

// Relies on tags being the row number plus one, as the reload gives them. Any other tag gives an
// empty key, which the model reload skips.
base::Value KRMultiCellContentView_IM::keyForField(const tk::TextField& field) const {
    switch (field.tag()) {
    case 1: return base::Value(std::string(kKRPersonInstantMessageUsernameKey));
    case 2: return base::Value(std::string(kKRPersonInstantMessageServiceKey));
    default: return base::Value();
    }
}

void KRMultiCellContentView_IM::reloadFromModelIncludingRows(bool includeRows) {
    // Runs first because it may rebuild the fields and fills them with the value of the empty key;
    // the loop below then works on the final fields and gives each the value of its own key.
    KRMultiCellContentView_DisplayAlternate::reloadFromModelIncludingRows(includeRows);
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    if (!includeRows || !values) return;
    const base::Dictionary info = propertyGroupInfo().value_or(base::Dictionary());
    for (const base::Ref<KRHighlightingTextField>& field : entryFields()) {
        const std::string key = keyForField(*field).stringOr();
        if (key.empty()) continue;
        field->setPlaceholder(values->placeholderTextForKey_info(key, info));
        field->setText(values->valueForKey_info(key, info).stringOr());
        if (equalIgnoringCase(key, kKRPersonSocialProfileServiceKey)) setPickerArrowOnField(*field);
    }
}

// Social profiles.

base::Ref<KRMultiCellContentView> KRMultiCellContentView_SocialProfile::make(const tk::Rect& frame,
                                                                             KRPropertyID property) {
    return base::adoptRef(new KRMultiCellContentView_SocialProfile(frame, property));
}

const KRMultiCellContentViewClass& KRMultiCellContentView_SocialProfile::rowClass() {
    static const KRMultiCellContentViewClass socialProfile{
        "KRMultiCellContentView_SocialProfile", &KRMultiCellContentView_SocialProfile::make, &layoutSocialProfile};
    return socialProfile;
}

std::string KRMultiCellContentView_SocialProfile::placeholder() const {
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    return values ? values->placeholderTextForKey_info(kKRPersonSocialProfileUsernameKey,
                                                       propertyGroupInfo().value_or(base::Dictionary()))
                  : std::string();
}

// Falls back to the user identifier when the profile has no user name, so the field still shows
// what identifies the profile.
std::string KRMultiCellContentView_SocialProfile::username() const {
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    if (!values) return {};
    const base::Dictionary info = propertyGroupInfo().value_or(base::Dictionary());
    std::string name = values->valueForKey_info(kKRPersonSocialProfileUsernameKey, info).stringOr();
    if (name.empty()) name = values->valueForKey_info(kKRPersonSocialProfileUserIdentifierKey, info).stringOr();
    return name;
}

std::string KRMultiCellContentView_SocialProfile::service() const {
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    return values ? values
                        ->valueForKey_info(kKRPersonSocialProfileServiceKey,
                                           propertyGroupInfo().value_or(base::Dictionary()))
                        .stringOr()
                  : std::string();
}

// Ignores case, so a stored service matches however it was capitalised.
bool KRMultiCellContentView_SocialProfile::isTwitter() const {
    return equalIgnoringCase(service(), kKRPersonSocialProfileServiceTwitter);
}

// The base call may rebuild the fields, so the service is read and the fields are decorated after
// it. A row that cannot be written shows the display text instead of the bare user name.
void KRMultiCellContentView_SocialProfile::reloadFromModelIncludingRows(bool includeRows) {
    KRMultiCellContentView_DisplayAlternate::reloadFromModelIncludingRows(includeRows);
    if (!includeRows) return;
    const bool twitter = isTwitter();
    for (const base::Ref<KRHighlightingTextField>& field : entryFields()) {
        field->setText(isWritable() ? username() : displayText());
        field->setPlaceholder(placeholder());
        if (twitter) {
            // The sign is a view beside the text and not part of it, so the field's text stays the
            // plain name. It takes the field's font, if there is one, to match the text it stands
            // before.
            base::Ref<tk::Label> prefix = tk::Label::create();
            if (field->font()) prefix->setFont(*field->font());
            prefix->setText("@");
            prefix->sizeToFit();
            field->setLeftView(prefix.ptr());
            field->setLeftViewMode(tk::TextFieldViewModeAlways);
        } else {
            // Clears a prefix left from an earlier load, since the service may have changed while
            // the field stayed.
            field->setLeftView(nullptr);
            field->setLeftViewMode(tk::TextFieldViewModeNever);
        }
    }
}

void KRMultiCellContentView_SocialProfile::textFieldDidBeginEditing(tk::TextField* field) {
    // The prefix stays on screen in the empty field, so the placeholder beside it is taken away.
    // The reload at the end of editing puts it back.
    if (isTwitter()) field->setPlaceholder("");
    KRMultiCellContentView_DisplayAlternate::textFieldDidBeginEditing(field);
}

void KRMultiCellContentView_SocialProfile::textFieldTextDidChange(tk::TextField* field) {
    // Two reports follow, and the first may release the row or change its group; this reference
    // keeps the row alive for the second.
    base::Ref<KRMultiCellContentView_SocialProfile> keep(*this);
    const base::Value usernameKey{std::string(kKRPersonSocialProfileUsernameKey)};
    const base::Value addressKey{std::string(kKRPersonSocialProfileURLKey)};
    // A cleared field clears the user name and the address that came from it;
    // a field of white space alone is not yet a name and reports nothing.
    std::string name = field->text().empty() ? std::string() : base::trimmedWhitespaceAndNewlines(field->text());
    if (!field->text().empty() && name.empty()) return;
    // The field already shows the sign as its prefix, so one typed at the start is dropped. For
    // this service " @sample " is trimmed to "@sample" and reported as "sample"; for other
    // services the sign stays in the name.
    if (name.starts_with("@") && isTwitter()) name.erase(0, 1);
    entryField_valueDidChange_forKey(field, base::Value(name), usernameKey);
    // Read from the group's current value after the name was reported, so the address is built for
    // the service as it stands then. Without an entry the service is empty.
    std::string currentService;
    if (auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup()); values && propertyGroupInfo()) {
        const base::Value current = values->propertyValueForInfo(*propertyGroupInfo());
        if (const base::Dictionary* entries = current.asDictionary())
            currentService = entries->get(kKRPersonSocialProfileServiceKey).stringOr();
    }
    // An address for a service without public profiles is never kept: the
    // old profile's address goes with the name that made it.
    std::optional<std::string> address = socialProfileURLForServiceAndUsername(currentService, name);
    if (address && address->find("x-orvane:") != std::string::npos) address.reset();
    // No field on screen stands for the address, so none is passed. An empty string is reported
    // where there is no address, which replaces the old one.
    entryField_valueDidChange_forKey(nullptr, base::Value(address.value_or("")), addressKey);
}

void KRMultiCellContentView_SocialProfile::textFieldDidEndEditing(tk::TextField* field) {
    base::Ref<KRMultiCellContentView_SocialProfile> keep(*this);
    // Reloading before the base class reports the end brings the field back to the stored name,
    // without spaces or a typed sign, and restores the placeholder.
    reloadFromModelIncludingRows(true);
    KRMultiCellContentView_DisplayAlternate::textFieldDidEndEditing(field);
}

// Name rows.

base::Ref<KRMultiCellContentView> KRMultiCellContentView_Name::make(const tk::Rect& frame, KRPropertyID property) {
    return base::adoptRef(new KRMultiCellContentView_Name(frame, property));
}

const KRMultiCellContentViewClass& KRMultiCellContentView_Name::rowClass() {
    static const KRMultiCellContentViewClass name{"KRMultiCellContentView_Name", &KRMultiCellContentView_Name::make,
                                                  &layoutName};
    return name;
}

// Any other kind of group gives 0, which means no fields and no height in editing.
int64_t KRMultiCellContentView_Name::rowsForPropertyGroup_info(KRAbstractPropertyGroup* group, const base::Dictionary*) {
    auto* names = dynamic_cast<KRNamePropertyGroup*>(group);
    return names ? names->namePropertiesCount() : 0;
}

// The same colour in every state of the row; null without a provider.
base::RefPtr<tk::Color> KRMultiCellContentView_Name::displayTextColor() const {
    return styleProvider() ? styleProvider()->cardValueTextColor() : nullptr;
}

// Here the key is the row number passed by the reload, since each part of a name can want its own
// keyboard. A key that is no number counts as row 0.
base::Dictionary KRMultiCellContentView_Name::keyboardSettingsForKey(const base::Value& key) const {
    auto* names = dynamic_cast<KRNamePropertyGroup*>(propertyGroup());
    return names ? names->keyboardSettingsForRow(key.intOr(0)) : base::Dictionary();
}

// Ignores its argument. The base is called without rows because it would give each field the value
// of the empty key, while a name has one value per row; so the count check has to be repeated
// here.
void KRMultiCellContentView_Name::reloadFromModelIncludingRows(bool) {
    KRMultiCellContentView_Rows::reloadFromModelIncludingRows(false);
    auto* names = dynamic_cast<KRNamePropertyGroup*>(propertyGroup());
    if (!names) return;
    if (int64_t(entryFields().size()) != names->namePropertiesCount()) {
        // The reload makes the right number of fields and comes back to this method to fill them,
        // so this pass stops.
        reload();
        return;
    }
    for (size_t i = 0; i < entryFields().size(); ++i) {
        KRHighlightingTextField& field = *entryFields()[i];
        field.setPlaceholder(names->placeholderTextForRow(int64_t(i)));
        // The value of a row can differ between editing and display, which is why a change of the
        // editing state has to load the fields again.
        field.setText(names->valueForRow_whenEditing(int64_t(i), isEditing()).value_or(""));
        field.setShowsClearButtonWhenEmpty(names->showsMultipleValuePlaceholderAtRow(int64_t(i)));
    }
}

void KRMultiCellContentView_Name::setEditing_animated(bool editing, bool animated) {
    // Compared before the base call, which changes the state. The texts are loaded after it, so
    // that isEditing() already gives the new state; an unchanged state keeps the texts as they
    // are.
    const bool changes = editing != isEditing();
    KRMultiCellContentView_Rows::setEditing_animated(editing, animated);
    if (changes) reloadFromModel();
}

// Typing replaces the placeholder for multiple values, so an empty field no longer needs its clear
// button. This is settled before the change is reported; the next load from the model sets it
// again.
void KRMultiCellContentView_Name::textFieldTextDidChange(tk::TextField* field) {
    if (auto* highlighting = dynamic_cast<KRHighlightingTextField*>(field))
        highlighting->setShowsClearButtonWhenEmpty(false);
    KRMultiCellContentView_Rows::textFieldTextDidChange(field);
}
