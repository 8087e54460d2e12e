/*
 * Works out the texts of the name block, puts them into labels and stacks the labels from top to
 * bottom. The host's texts and the property group are stored first; the update methods then choose
 * between them and fill the labels, and measuring and layout read the labels, not the group. The
 * headline and tag line labels are made on first need, so a method that dereferences them calls
 * makeNameLabelsIfNeeded first or relies on its caller having done so. Setting the group, the
 * primary property or the country code changes no label until the texts are updated. Measuring and
 * layout walk the same lines in the same order and have to be changed together.
 */
#include "KRPersonNameDisplayView.h"

#include "KRFrameworkBundles.h"
#include "KRStyleProvider.h"

#include "Base/Format.h"
#include "Base/PhoneNumbers.h"
#include "ContactsDatabase/KRConstants.h"
#include "Toolkit/Pasteboard.h"

#include <cmath>
#include <limits>

using base::Ref;
using base::RefPtr;

namespace {

// An absent text and an empty one both count as nothing to show.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// Appends a text on a line of its own, through a format key when given.
void appendToTagLine(std::string& tagLine, const std::optional<std::string>& text, const char* formatKey = nullptr) {
    if (!text) return;
    // The break goes between lines, so the first text starts without one and the last leaves none
    // behind.
    if (!tagLine.empty()) tagLine += "\n";
    tagLine += formatKey ? base::format(KRLocalizedFrameworkString(formatKey), *text) : *text;
}

}  // namespace

KRStyleProviderProtocol& KRPersonNameDisplayView::style() const {
    // The host's provider wins while one is set; otherwise the default one serves, so callers need
    // no null check of their own.
    if (m_styleProvider) return *m_styleProvider;
    static_assert(std::is_base_of_v<KRStyleProviderProtocol, KRStyleProvider>);
    return *KRStyleProvider::defaultStyleProvider();
}

// ---- Labels ------------------------------------------------------------------------------

Ref<tk::Label> KRPersonNameDisplayView::_newLabelWithFont_numberOfLines(Ref<tk::Font> font, int lines) const {
    KRStyleProviderProtocol& provider = style();
    Ref<tk::Label> label = tk::Label::initWithFrame(tk::Rect());
    label->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    label->setFont(std::move(font));
    label->setBackgroundColor(tk::Color::clearColor());
    label->setTextColor(provider.cardHeaderDefaultLabelTextColor());
    label->setHighlightedTextColor(provider.personValueHighlightColor());
    label->setShadowOffset(provider.personHeaderShadowOffset());
    label->setShadowColor(provider.personHeaderShadowColor());
    label->setNumberOfLines(lines);
    // A line count of 0 means no limit, so such a label wraps by words; a limited one has to cut
    // its text and does so in the middle, which keeps its start and end readable.
    label->setLineBreakMode(lines != 0 ? tk::LineBreakByTruncatingMiddle : tk::LineBreakByWordWrapping);
    label->setLetterpressStyle(provider.letterpressStyle());
    return label;
}

void KRPersonNameDisplayView::makeNameLabelsIfNeeded() const {
    // The headline label stands for both: the two are made together here and dropped together in
    // setStyleProvider, so testing one is enough.
    if (m_headlineLabel) return;
    KRStyleProviderProtocol& provider = style();
    // Adding a subview needs a non-const view, while sizeThatFits, which may be the first to need
    // the labels, is const.
    auto* self = const_cast<KRPersonNameDisplayView*>(this);
    m_headlineLabel =
        _newLabelWithFont_numberOfLines(*provider.cardHeadlineTextFont(), int(provider.cardNameNumberOfLines()));
    m_tagLineLabel =
        _newLabelWithFont_numberOfLines(*provider.cardTaglineTextFont(), int(provider.cardTagNumberOfLines()));
    self->addSubview(m_headlineLabel.get());
    self->addSubview(m_tagLineLabel.get());
}

// ---- Settings ----------------------------------------------------------------------------

void KRPersonNameDisplayView::setNamePropertyGroup(RefPtr<KRNamePropertyGroup> group) {
    if (group != m_namePropertyGroup) m_namePropertyGroup = std::move(group);
}

// The animation flag has no effect: the texts change at once. The message and its detail are left
// alone, as they come from the host and not from the group.
void KRPersonNameDisplayView::reloadNameDataAnimated(bool) {
    _updateHeadlineText();
    _updateTagLineText();
    setNeedsDisplay();
}

// Passing nullopt hands the headline back to the computed name, because _updateHeadlineText then
// falls through to the group.
void KRPersonNameDisplayView::setHeadline(std::optional<std::string> headline) {
    if (headline == m_headline) return;
    m_headline = std::move(headline);
    _updateHeadlineText();
}

void KRPersonNameDisplayView::setTagLine(std::optional<std::string> tagLine) {
    if (tagLine == m_tagLine) return;
    m_tagLine = std::move(tagLine);
    _updateTagLineText();
}

void KRPersonNameDisplayView::setMessageFont(RefPtr<tk::Font> font) {
    if (font == m_messageFont) return;
    m_messageFont = std::move(font);
    // A null font leaves an existing label as it is; it matters for a label made later, which then
    // takes the style provider's value font.
    if (m_messageLabel && m_messageFont) m_messageLabel->setFont(*m_messageFont);
    setNeedsLayout();
}

void KRPersonNameDisplayView::setMessageDetailFont(RefPtr<tk::Font> font) {
    if (font == m_messageDetailFont) return;
    m_messageDetailFont = std::move(font);
    if (m_messageDetailLabel && m_messageDetailFont) m_messageDetailLabel->setFont(*m_messageDetailFont);
    setNeedsLayout();
}

void KRPersonNameDisplayView::setCustomMessageView(RefPtr<tk::View> view) {
    // The member is weak and the superview may hold the last reference, so a strong one is taken
    // before the old view is removed.
    RefPtr<tk::View> old = m_customMessageView.get();
    if (view == old) return;
    if (old) old->removeFromSuperview();
    m_customMessageView = view;
    if (view) {
        // Becoming a subview is what keeps the host's view alive after this method returns.
        addSubview(view.get());
        // The message labels leave the view but stay in their members, so that they can come back
        // when the custom view is cleared.
        if (m_messageLabel) m_messageLabel->removeFromSuperview();
        if (m_messageDetailLabel) m_messageDetailLabel->removeFromSuperview();
    } else {
        for (tk::Label* label : {m_messageLabel.get(), m_messageDetailLabel.get()})
            if (label && label->superview() != this) addSubview(label);
    }
    setNeedsDisplay();
}

void KRPersonNameDisplayView::setStyleProvider(RefPtr<KRStyleProviderProtocol> provider) {
    if (provider == m_styleProvider) return;
    m_styleProvider = std::move(provider);
    // Fonts, colours and shadows are read from the provider when a label is made, so the old
    // labels are thrown away rather than restyled. The new ones hold no text until the texts are
    // updated.
    if (m_headlineLabel) m_headlineLabel->removeFromSuperview();
    if (m_tagLineLabel) m_tagLineLabel->removeFromSuperview();
    m_headlineLabel = nullptr;
    m_tagLineLabel = nullptr;
    makeNameLabelsIfNeeded();
}

// ---- Texts -------------------------------------------------------------------------------

std::optional<std::string> KRPersonNameDisplayView::_copyPrimaryValue() const {
    if (m_primaryProperty == -1 || !m_namePropertyGroup) return std::nullopt;
    std::optional<std::string> value = m_namePropertyGroup->primaryValueForProperty(m_primaryProperty);
    // Only a phone number is formatted, and only when a country code is set; other values are
    // returned as the group gives them.
    if (value && m_primaryProperty == kKRPersonPhoneProperty && m_countryCode)
        value = base::PhoneNumbers::formattedForDisplay(*value, *m_countryCode);
    return value;
}

void KRPersonNameDisplayView::_updateHeadlineText() {
    makeNameLabelsIfNeeded();
    // The order is the host's headline, the composite name, then the primary value. A host's
    // headline that is present but empty skips the composite name and goes straight to the primary
    // value.
    std::optional<std::string> text = m_headline;
    if (!text && m_namePropertyGroup) text = m_namePropertyGroup->copyCompositeName();
    if (!hasText(text)) text = _copyPrimaryValue();
    if (!hasText(text)) text.reset();
    m_headlineLabel->setTextColor(style().cardHeadlineTextColor());
    m_headlineLabel->setText(text.value_or(std::string()));
    m_headlineLabel->sizeToFit();
    if (!text) setNeedsLayout();
}

void KRPersonNameDisplayView::_updateTagLineText() {
    makeNameLabelsIfNeeded();
    // A host's tag line replaces the computed one even when it is empty, which is a way to hide
    // the line: measuring and layout leave out an empty tag line.
    std::optional<std::string> text = m_tagLine ? m_tagLine : _copyTagLine();
    m_tagLineLabel->setTextColor(style().cardTaglineTextColor());
    m_tagLineLabel->setText(text.value_or(std::string()));
}

std::optional<std::string> KRPersonNameDisplayView::_copyTagLine() const {
    KRNamePropertyGroup* group = m_namePropertyGroup.get();
    if (!group || !group->preferredPerson()) return std::nullopt;
    auto value = [&](KRPropertyID property) {
        std::optional<std::string> v = group->valueForProperty(property);
        // Empty values become nullopt here, since appendToTagLine tests for presence alone and
        // would add a blank line for an empty text.
        return hasText(v) ? v : std::nullopt;
    };
    const bool organisation = group->preferredPerson()->kind() == kKRPersonKindOrganization;
    const bool hasPersonalName = value(kKRPersonFirstNameProperty) || value(kKRPersonLastNameProperty);

    std::string tagLine;
    appendToTagLine(tagLine, group->copyCompositePhoneticName());
    // An organisation's card gets the personal name as an extra line, and a person's card gets the
    // organisation further down. A card with neither first nor last name gets neither line.
    if (organisation && hasPersonalName) appendToTagLine(tagLine, group->copyCompositeNameIgnoringOrganization(true));
    appendToTagLine(tagLine, value(kKRPersonNicknameProperty), "CARD_NAME_NICKNAME_FORMAT");
    const std::optional<std::string> jobTitle = value(kKRPersonJobTitleProperty);
    appendToTagLine(tagLine, jobTitle);
    if (const std::optional<std::string> department = value(kKRPersonDepartmentProperty)) {
        // The department shares the job title's line: "Editor" and "News" give one line with the
        // localised separator between them. Without a job title the department starts a line of
        // its own.
        if (jobTitle) tagLine += KRLocalizedFrameworkString("CARD_NAME_JOB_TITLE_DEPARMENT_SEPARATOR") + *department;
        else appendToTagLine(tagLine, department);
    }
    if (!organisation && hasPersonalName) appendToTagLine(tagLine, value(kKRPersonOrganizationProperty));
    // With neither a composite name nor a host's headline, the primary value already serves as the
    // headline, so it is not repeated here.
    if (m_primaryProperty != -1 && (group->copyCompositeName() || m_headline))
        appendToTagLine(tagLine, _copyPrimaryValue());
    if (tagLine.empty()) return std::nullopt;
    return tagLine;
}

void KRPersonNameDisplayView::_setMessageText_isDetail(std::optional<std::string> text, bool isDetail) {
    // References pick the stored text and the label of either the message or its detail, so one
    // body serves both and writes straight into the members.
    std::optional<std::string>& stored = isDetail ? m_messageDetail : m_message;
    RefPtr<tk::Label>& label = isDetail ? m_messageDetailLabel : m_messageLabel;
    if (text != stored) stored = std::move(text);
    if (!stored) {
        // The label object is kept for the next text; only its place in the view is given up.
        if (label) label->removeFromSuperview();
    } else {
        if (!label) {
            const RefPtr<tk::Font>& font = isDetail ? m_messageDetailFont : m_messageFont;
            const RefPtr<tk::Font> used = font ? font : style().personValueFont();
            // The font is chosen once, when the label is made; later changes come through the font
            // setters. The line count of 0 lets a long message wrap.
            label = _newLabelWithFont_numberOfLines(Ref<tk::Font>(*used), 0);
        }
        label->setText(*stored);
        // A host's view stands in place of the message lines.
        if (label->superview() != this && !m_customMessageView.get()) addSubview(label.get());
    }
    setNeedsLayout();
}

// ---- Measure and layout ------------------------------------------------------------------

tk::Size KRPersonNameDisplayView::multilineLabel_sizeThatFits(const tk::Label& label, const tk::Size& size) {
    // The height passed in is ignored: the label's own line count is what limits the result. A
    // width of 0 or less counts as unbounded too.
    const float unbounded = std::numeric_limits<float>::max();
    const float width = size.width > 0 ? size.width : unbounded;
    return label.textRectForBounds_limitedToNumberOfLines(tk::makeRect(0, 0, width, unbounded), label.numberOfLines())
        .size;
}

// Both name labels must exist already, as they are dereferenced unchecked. With a headline of 24,
// a tag line of 16 and a message of 18 the result is 58; a custom view of 40 in place of the
// message gives 80.
float KRPersonNameDisplayView::_heightForLabelsForWidth(float width) const {
    const tk::Size size(width, 0);
    float height = multilineLabel_sizeThatFits(*m_headlineLabel, size).height;
    if (!m_tagLineLabel->text().empty()) height += multilineLabel_sizeThatFits(*m_tagLineLabel, size).height;
    if (RefPtr<tk::View> custom = m_customMessageView.get()) {
        height += custom->sizeThatFits(size).height;
    } else {
        if (m_message && m_messageLabel) height += m_messageLabel->sizeThatFits(size).height;
        if (m_messageDetail && m_messageDetailLabel) height += m_messageDetailLabel->sizeThatFits(size).height;
    }
    return height;
}

tk::Size KRPersonNameDisplayView::sizeThatFits(const tk::Size& size) const {
    makeNameLabelsIfNeeded();
    float height = _heightForLabelsForWidth(size.width);
    // The minimum only raises the height: with a minimum of 66, a fitting height of 58 becomes 66
    // and one of 80 stays. A minimum of 0 switches this off.
    if (m_minimumHeight > 0 && m_minimumHeight > height) height = m_minimumHeight;
    return tk::Size(size.width, height);
}

void KRPersonNameDisplayView::layoutSubviews() {
    makeNameLabelsIfNeeded();
    const tk::Rect b = bounds();
    const float fitting = _heightForLabelsForWidth(b.size.width);
    const float spare = b.size.height - fitting;
    float y;
    if (m_minimumHeight > 0 && fitting > m_minimumHeight) {
        const tk::Font& headlineFont = *m_headlineLabel->font();
        // Texts taller than the minimum start at the top edge, pulled up by half the gap between
        // ascender and capital height. With an ascender of 20 and a capital height of 14 that is
        // 3, so y is -3.
        y = 0 - std::ceil((headlineFont.ascender() - headlineFont.capHeight()) * 0.5f);
    } else {
        // Otherwise the block is centred, or pushed down by the whole spare height and shifted by
        // the tag line font's descender. Centred, a height of 66 with texts of 58 leaves 8 spare
        // and starts at 4. Rounding up keeps the start on a whole point.
        y = m_alignOnBottom ? spare - m_tagLineLabel->font()->descender() : spare * 0.5f;
        y = std::ceil(y);
    }
    const tk::Size width(b.size.width, 0);
    m_headlineLabel->setFrame(tk::Rect(tk::Point(0, y), multilineLabel_sizeThatFits(*m_headlineLabel, width)));
    // Holds the height of the last line placed and is added to y only when another line follows,
    // so a line left out leaves no gap. A headline at 4 with height 24 puts the next line at 28.
    float previous = m_headlineLabel->frame().size.height;
    if (!m_tagLineLabel->text().empty()) {
        y += previous;
        m_tagLineLabel->setFrame(tk::Rect(tk::Point(0, y), multilineLabel_sizeThatFits(*m_tagLineLabel, width)));
        previous = m_tagLineLabel->frame().size.height;
    }
    if (RefPtr<tk::View> custom = m_customMessageView.get()) {
        y += previous;
        custom->setFrame(tk::Rect(tk::Point(0, y), custom->sizeThatFits(width)));
        // The custom view stands in for both message lines, so these are not placed.
        return;
    }
    for (bool detail : {false, true}) {
        const std::optional<std::string>& text = detail ? m_messageDetail : m_message;
        tk::Label* label = detail ? m_messageDetailLabel.get() : m_messageLabel.get();
        if (!text || !label) continue;
        y += previous;
        label->setFrame(tk::Rect(tk::Point(0, y), label->sizeThatFits(width)));
        previous = label->frame().size.height;
    }
}

// ---- Highlight, menu and copy ------------------------------------------------------------

void KRPersonNameDisplayView::_setSubviewsHighlighted_animated(bool highlighted, bool) {
    // The shadow is drawn without an offset while highlighted and gets the provider's offset back
    // afterwards. The animation flag is ignored.
    const KROffset offset = highlighted ? KROffset() : style().personHeaderShadowOffset();
    for (tk::Label* label :
         {m_headlineLabel.get(), m_tagLineLabel.get(), m_messageLabel.get(), m_messageDetailLabel.get()}) {
        if (!label) continue;
        label->setHighlighted(highlighted);
        label->setShadowOffset(offset);
    }
}

void KRPersonNameDisplayView::_adjustLabelTextColorForPasteboardSelection(bool selected) {
    KRStyleProviderProtocol& provider = style();
    // While selected, the labels share the pasteboard colour; afterwards the tag line goes back to
    // a colour of its own. The shadow colours below do not depend on the selection.
    const KRColorRef headline = selected ? provider.personHeaderPasteboardColor() : provider.cardHeadlineTextColor();
    for (tk::Label* label : {m_headlineLabel.get(), m_messageLabel.get(), m_messageDetailLabel.get()})
        if (label) label->setTextColor(headline);
    if (m_tagLineLabel)
        m_tagLineLabel->setTextColor(selected ? provider.personHeaderPasteboardColor() : provider.cardTaglineTextColor());
    if (m_headlineLabel) m_headlineLabel->setShadowColor(provider.cardHeadlineShadowColor());
    if (m_tagLineLabel) m_tagLineLabel->setShadowColor(provider.cardTaglineShadowColor());
}

void KRPersonNameDisplayView::krMenuControllerWillShow(tk::MenuController& menu) {
    makeNameLabelsIfNeeded();
    _adjustLabelTextColorForPasteboardSelection(true);
    // The menu points at the headline, whose frame is in this view's coordinates; the labels are
    // made first because the frame is read unchecked.
    menu.setTargetRect_inView(m_headlineLabel->frame(), this);
    setNeedsDisplay();
}

void KRPersonNameDisplayView::krMenuControllerWillHide() {
    _adjustLabelTextColorForPasteboardSelection(false);
    setNeedsDisplay();
}

bool KRPersonNameDisplayView::canPerformAction_withSender(const std::string& action, base::Object*) const {
    // Both spellings of the action are accepted and other actions are refused.
    return action == "copy" || action == "copy:";
}

void KRPersonNameDisplayView::copy(base::Object*) {
    std::string text;
    for (tk::Label* label :
         {m_headlineLabel.get(), m_tagLineLabel.get(), m_messageLabel.get(), m_messageDetailLabel.get()}) {
        // The message labels may never have been made, and empty texts are skipped so that no
        // blank lines are copied.
        if (!label || label->text().empty()) continue;
        if (!text.empty()) text += "\n";
        text += label->text();
    }
    tk::Pasteboard::generalPasteboard().setString(text);
}
