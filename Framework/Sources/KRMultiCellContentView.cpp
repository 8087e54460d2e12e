/*
 * Runs one row of a card: picks the row class for a property, holds the group and info to show,
 * and keeps label, divider and badge in step with the row's state. Each row class is described by
 * a table of name, factory and layout function, so a row can be named for reuse or measured before
 * any view exists. State changes restyle through updateSubviewsForNewStateAnimated, while the
 * label text is read again only by reload or reloadFromModel. Touches and entry field events go to
 * the update delegate, and the row holds a reference to itself during those calls.
 */
#include "KRMultiCellContentView.h"

#include "KRKeyboardSettings.h"
#include "KRMultiCellContentView_Address.h"
#include "KRMultiCellContentView_Date.h"
#include "KRMultiCellContentView_Note.h"
#include "KRMultiCellContentView_Rows.h"
#include "KRMultiCellContentView_Simple.h"
#include "KRPersonAdditions.h"
#include "KRPropertyGroup.h"

#include "Base/Assert.h"
#include "Toolkit/Window.h"

namespace {

base::Ref<KRMultiCellContentView> makeNothing(const tk::Rect& frame, KRPropertyID property) {
    return KRMultiCellContentView::initWithFrame_property(frame, property);
}

}  // namespace

// The table is a function static, so every call returns the same object. canHandleProperty relies
// on that, because it compares addresses and not names.
const KRMultiCellContentViewClass& KRMultiCellContentView::viewClass() const {
    static const KRMultiCellContentViewClass bare{
        "KRMultiCellContentView", &makeNothing,
        &KRMultiCellContentView::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing};
    return bare;
}

const KRMultiCellContentViewClass& KRMultiCellContentView::classForProperty(KRPropertyID property) {
    switch (property) {
    case kKRPersonAddressProperty: return KRMultiCellContentView_Address::rowClass();
    case kKRPersonSocialProfileProperty: return KRMultiCellContentView_SocialProfile::rowClass();
    case kKRPersonInstantMessageProperty: return KRMultiCellContentView_IM::rowClass();
    case kKRPersonNoteProperty: return KRMultiCellContentView_Note::rowClass();
    case kKRPersonBirthdayProperty:
    case kKRPersonDateProperty: return KRMultiCellContentView_Date::rowClass();
    default: break;
    }
    // Callers in this code pass -1 when there is no group. It skips the name test and, matching no
    // other case, ends at the Simple row.
    if (property >= 0 && KRPersonAdditions::isNameProperty(property)) return KRMultiCellContentView_Name::rowClass();
    if (property == kKRPersonRelatedNamesProperty) return KRMultiCellContentView_RelatedName::rowClass();
    return KRMultiCellContentView_Simple::rowClass();
}

// The identifier is the class name, so rows of one class share a reuse pool. Addresses add a dash
// and the country code, which keeps rows of different countries apart: for a class name N, code
// "us" gives "N-us" and an absent code gives "N-".
std::string KRMultiCellContentView::reuseIdentifierForPropertyGroup_info(KRAbstractPropertyGroup* group,
                                                                         const base::Dictionary* info) {
    const KRPropertyID property = group ? group->property() : -1;
    std::string identifier = classForProperty(property).name;
    if (property == kKRPersonAddressProperty) {
        auto* values = dynamic_cast<KRPropertyGroup*>(group);
        const int64_t index = info ? KRPropertyGroup::indexFromInfo(*info) : kKRPropertyGroupNotFound;
        identifier += "-" + (values ? values->countryCodeAtIndex(index).value_or("") : std::string());
    }
    return identifier;
}

// Measures a row that need not exist: the null view tells the layout function to compute the size
// only. Every layout function in a class table must therefore accept a null view.
tk::Size KRMultiCellContentView::sizeThatFits_forPropertyGroup_info_styleProvider_whenEditing(
    const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
    KRStyleProviderProtocol* styleProvider, bool editing) {
    return classForProperty(group ? group->property() : -1).layout(nullptr, size, group, info, styleProvider, editing);
}

tk::Size KRMultiCellContentView::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
    KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup*, const base::Dictionary*,
    KRStyleProviderProtocol* styleProvider, bool editing) {
    // The person cell layout ends with layoutLabel, which also places the label divider.
    return KRPersonCellContentView::layoutSubviewsForView_usingSize_styleProvider_whenEditing(view, size, styleProvider,
                                                                                              editing);
}

base::Ref<KRMultiCellContentView> KRMultiCellContentView::initWithFrame_property(const tk::Rect& frame,
                                                                                 KRPropertyID property) {
    const KRMultiCellContentViewClass& rowClass = classForProperty(property);
    return rowClass.make(frame, property);
}

KRMultiCellContentView::KRMultiCellContentView(const tk::Rect& frame, KRPropertyID property)
    : KRPersonCellContentView(frame), m_property(property) {
    // Parts that reach beyond the row's frame are cut off and do not draw over the neighbouring
    // rows.
    setClipsToBounds(true);
}

KRMultiCellContentView::~KRMultiCellContentView() = default;

// A view may be reused for any property that leads to its own class table. A birthday row can take
// a date property, for example, since both cases return the Date table.
bool KRMultiCellContentView::canHandleProperty(KRPropertyID property) const {
    return &classForProperty(property) == &viewClass();
}

void KRMultiCellContentView::setPropertyGroup_andInfo(base::RefPtr<KRAbstractPropertyGroup> group,
                                                      std::optional<base::Dictionary> info) {
    if (group != m_propertyGroup) {
        // The check runs before anything is stored. A null group passes, and m_property then keeps
        // its last value, which the colour and badge choices go on using.
        KR_ASSERT(!group || canHandleProperty(group->property()), "incompatible reuse scheme");
        m_propertyGroup = std::move(group);
        if (m_propertyGroup) m_property = m_propertyGroup->property();
    }
    // The info comes after the group because its refresh reads both, for instance to find the
    // account badge.
    setPropertyGroupInfo(std::move(info));
}

void KRMultiCellContentView::setPropertyGroupInfo(std::optional<base::Dictionary> info) {
    // Equal info ends here without a refresh. Changed info restyles the row, since writability and
    // badge are derived from it, but this class does not read the label text again at this point.
    if (info == m_propertyGroupInfo) return;
    m_propertyGroupInfo = std::move(info);
    updateSubviewsForNewStateAnimated(false);
}

// A row without info counts as writable; only the editable flag in the info can make it read-only.
bool KRMultiCellContentView::isWritable() const {
    return !m_propertyGroupInfo || KRPropertyGroup::editableFlagFromInfo(*m_propertyGroupInfo);
}

// Uses the same layout function as layoutSubviews, with a null view in place of the row, so the
// measured size and the later placement follow the same rules.
tk::Size KRMultiCellContentView::sizeThatFits(const tk::Size& size) const {
    return viewClass().layout(nullptr, size, m_propertyGroup.get(), propertyGroupInfoOrNull(), styleProvider(),
                              isEditing());
}

void KRMultiCellContentView::layoutSubviews() {
    viewClass().layout(this, frame().size, m_propertyGroup.get(), propertyGroupInfoOrNull(), styleProvider(),
                       isEditing());
}

// State.

void KRMultiCellContentView::setAllowsEditing(bool allows) {
    if (allows == m_allowsEditing) return;
    m_allowsEditing = allows;
    updateSubviewsForNewStateAnimated(false);
}

void KRMultiCellContentView::setEditing_animated(bool editing, bool animated) {
    if (editing == isEditing()) return;
    // The flag has to change before the refresh, which reads isEditing() for font, colours,
    // divider and badge. The layout is requested as well because the layout function takes the
    // edit mode as an argument.
    setEditingFlag(editing);
    updateSubviewsForNewStateAnimated(animated);
    setNeedsLayout();
}

void KRMultiCellContentView::setImportant(bool important) {
    if (important == m_important) return;
    m_important = important;
    updateSubviewsForNewStateAnimated(false);
}

void KRMultiCellContentView::setEmphasized(bool emphasized) {
    if (emphasized == m_emphasized) return;
    m_emphasized = emphasized;
    updateSubviewsForNewStateAnimated(false);
    // In a custom property cell the emphasis also concerns the hosting cell, so the style provider
    // is told about it. A row that is not in a cell yet skips this step.
    if (m_usesCustomPropertyCell && styleProvider())
        if (tk::TableViewCell* hosting = cell()) styleProvider()->customSetEmphasized_onCell(emphasized, hosting);
}

void KRMultiCellContentView::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    updateSubviewsForNewStateAnimated(false);
}

void KRMultiCellContentView::setKrCellStyle(int32_t style) {
    if (style == m_krCellStyle) return;
    m_krCellStyle = style;
    // Of the label's styling only the shadow colour depends on the cell style. Without a label or
    // provider the style is just stored, and applyLabelText uses it later.
    if (label() && styleProvider()) label()->setShadowColor(styleProvider()->shadowColorForCellStyle(style));
}

// Refreshing.

void KRMultiCellContentView::reload() {
    // The full rebuild: text and divider are dropped first, so reloadLabelFromModel finds no
    // divider and makes a new one from the current style provider if the row wants it.
    // reloadFromModel, by contrast, keeps a divider that is still wanted.
    setLabelText("");
    if (m_labelDivider) m_labelDivider->removeFromSuperview();
    m_labelDivider = nullptr;
    reloadLabelFromModel();
    m_needsReload = false;
}

void KRMultiCellContentView::reloadFromModel() { reloadLabelFromModel(); }

void KRMultiCellContentView::reloadLabelFromModel() {
    std::optional<std::string> text;
    // Only a KRPropertyGroup supplies label texts. Any other group, or a row without info, shows
    // an empty label.
    if (auto* values = dynamic_cast<KRPropertyGroup*>(m_propertyGroup.get()); values && m_propertyGroupInfo)
        text = values->labelTextForInfo(*m_propertyGroupInfo);
    applyLabelText(text.value_or(""));
    // Acts only when the divider's presence and the wish for one differ: present but unwanted is
    // removed, wanted but absent is created, and agreement changes nothing. The provider may
    // return no divider, in which case the next reload tries again.
    if (label() && bool(m_labelDivider) != wantsLabelDivider()) {
        if (m_labelDivider) {
            m_labelDivider->removeFromSuperview();
            m_labelDivider = nullptr;
        } else if (styleProvider()) {
            m_labelDivider = styleProvider()->newCardDividerViewVertical(true);
            if (m_labelDivider) {
                m_labelDivider->setFrame(frameForLabelDivider());
                addSubview(m_labelDivider.get());
                // The new divider needs the alpha of the current mode, or it would show in display
                // mode too.
                updateSubviewsForNewStateAnimated(false);
            }
        }
    }
    setBadgeIcon(badgeIconWhenEditing(isEditing()));
    setNeedsLayout();
}

// Sets the text and restyles the label in one step. In a custom property cell the hosting cell's
// own text label gets the same text. Without a label or style provider the text is still set, but
// the styling is skipped.
void KRMultiCellContentView::applyLabelText(const std::string& text) {
    if (m_usesCustomPropertyCell)
        if (tk::TableViewCell* hosting = cell()) hosting->textLabel()->setText(text);
    setLabelText(text);
    tk::Label* shown = label();
    KRStyleProviderProtocol* provider = styleProvider();
    if (!shown || !provider) return;
    shown->setTextColor(labelTextColorWhenEditing(isEditing()));
    shown->setShadowColor(provider->shadowColorForCellStyle(m_krCellStyle));
    shown->setShadowOffset(provider->cardLabelShadowOffset());
    // Importance counts only together with emphasis: an important row that is not emphasized gets
    // the plain highlighted colour.
    shown->setHighlightedTextColor(m_emphasized ? (m_important ? provider->cardLabelImportantHighlightedTextColor()
                                                               : provider->cardLabelEmphasizedHighlightedTextColor())
                                                : provider->cardLabelHighlightedTextColor());
    shown->setBackgroundColor(provider->cardLabelBackgroundColor());
}

// A pending full reload takes precedence over the lighter one. With both arguments true and
// m_needsReload false, only reloadFromModel runs; with just ifNeeded true and nothing pending,
// nothing happens.
void KRMultiCellContentView::reloadIfNeeded_reloadFromModel(bool ifNeeded, bool fromModel) {
    if (ifNeeded && m_needsReload) reload();
    else if (fromModel) reloadFromModel();
}

// Changes apply at once here, as the animated argument is not used. The divider stays in the view
// tree and is hidden through its alpha, so switching modes does not rebuild it.
void KRMultiCellContentView::updateSubviewsForNewStateAnimated(bool) {
    const bool editing = isEditing();
    if (m_labelDivider) m_labelDivider->setAlpha(editing ? 1 : 0);
    if (KRStyleProviderProtocol* provider = styleProvider(); provider && label()) {
        // A provider without a font for this mode leaves the label's current font in place.
        if (KRFontRef font = editing ? provider->cardLabelEditingTextFont() : provider->cardLabelTextFont())
            label()->setFont(*font);
        label()->setTextColor(labelTextColorWhenEditing(editing));
    }
    setBadgeIcon(badgeIconWhenEditing(editing));
    // The row handles touches on its picker part, and the delegate opens the picker.
    if (tk::View* picker = pickerView()) picker->setUserInteractionEnabled(false);
}

// Geometry for the card.

tk::Rect KRMultiCellContentView::rectForView(const tk::View* view) const {
    if (view && (view == viewForFirstResponder() || view == pickerView())) return view->frame();
    return KRPersonCellContentView::rectForView(view);
}

tk::Rect KRMultiCellContentView::backgroundRectForView(const tk::View* view) const {
    // The background of the entry field covers the whole value area, not just the field's own
    // frame.
    if (view && view == viewForFirstResponder()) return valueViewRect();
    return KRPersonCellContentView::backgroundRectForView(view);
}

// A line one point wide along the right edge of the label column: a column 80 wide and 44 high
// gives x 79, width 1, height 44.
tk::Rect KRMultiCellContentView::frameForLabelDivider() const {
    const tk::Rect column = labelViewRect();
    return tk::Rect(column.size.width - 1, 0, 1, column.size.height);
}

void KRMultiCellContentView::layoutLabel() {
    KRPersonCellContentView::layoutLabel();
    // The divider is derived from the label column, so it is placed again whenever the label is
    // laid out.
    if (m_labelDivider) m_labelDivider->setFrame(frameForLabelDivider());
}

// Colours.

base::RefPtr<tk::Color> KRMultiCellContentView::labelTextColorWhenEditing(bool editing) const {
    KRStyleProviderProtocol* provider = styleProvider();
    if (!provider) return nullptr;
    if (!editing) return provider->cardLabelTextColor();
    // A read-only row shows its disabled label colour only in edit mode; in display mode it looks
    // like any other.
    return isWritable() ? provider->cardLabelEditingTextColor() : provider->cardLabelDisabledTextColor();
}

base::RefPtr<tk::Color> KRMultiCellContentView::displayTextColor() const {
    KRStyleProviderProtocol* provider = styleProvider();
    if (!provider) return nullptr;
    // The order of the tests sets the priority: read-only while editing, then emphasis, then
    // tappable. An emphasized email row that is read-only therefore turns to the disabled colour
    // during editing. The tappable colour is limited to display mode, so a writable email row that
    // is being edited has the ordinary text colour.
    if (isEditing() && !isWritable()) return provider->cardValueDisabledTextColor();
    if (m_emphasized) return m_important ? provider->personValueImportantColor() : provider->personValueEmphasizedColor();
    const bool tappable = m_property == kKRPersonEmailProperty || m_property == kKRPersonURLProperty ||
                          m_property == kKRPersonAddressProperty;
    return tappable && !isEditing() ? provider->cardValueTappableColor() : provider->cardValueTextColor();
}

base::RefPtr<tk::Color> KRMultiCellContentView::displayHighlightedTextColor() const {
    KRStyleProviderProtocol* provider = styleProvider();
    if (!provider) return nullptr;
    if (!m_emphasized) return provider->cardValueHighlightedTextColor();
    return m_important ? provider->personValueImportantHighlightColor() : provider->personValueEmphasizedHighlightColor();
}

base::RefPtr<tk::Image> KRMultiCellContentView::badgeIconWhenEditing(bool editing) const {
    // Badges belong to edit mode, and sound and name rows have none even then. The test for a
    // negative property keeps the missing-group value away from isNameProperty.
    if (!editing || m_property == kKRPersonSoundProperty) return nullptr;
    if (m_property >= 0 && KRPersonAdditions::isNameProperty(m_property)) return nullptr;
    auto* values = dynamic_cast<KRPropertyGroup*>(m_propertyGroup.get());
    if (!values || !m_propertyGroupInfo) return nullptr;
    return values->accountBadgeFromInfo_whenEditing(*m_propertyGroupInfo, editing);
}

// First responder.

bool KRMultiCellContentView::canBecomeFirstResponder() const {
    // Focus belongs to the row's field, not to the row. The four responder methods forward to that
    // field and answer false when the row has none.
    tk::View* field = viewForFirstResponder();
    return field && field->canBecomeFirstResponder();
}

bool KRMultiCellContentView::becomeFirstResponder() {
    tk::View* field = viewForFirstResponder();
    return field && field->becomeFirstResponder();
}

bool KRMultiCellContentView::canResignFirstResponder() const {
    tk::View* field = viewForFirstResponder();
    return field && field->canResignFirstResponder();
}

bool KRMultiCellContentView::resignFirstResponder() {
    tk::View* field = viewForFirstResponder();
    return field && field->resignFirstResponder();
}

tk::View* KRMultiCellContentView::firstResponderInside() const {
    tk::Window* shownIn = window();
    auto* responder = shownIn ? dynamic_cast<tk::View*>(shownIn->firstResponder()) : nullptr;
    // The row itself does not count, only a view below it. A row outside a window has no responder
    // to look for and returns null.
    return responder && responder != this && responder->isDescendantOfView(this) ? responder : nullptr;
}

// Entry fields.

bool KRMultiCellContentView::entryFieldShouldBeginEditing(tk::View* field) {
    // The row's own conditions come first, and the delegate is asked only once they all hold. The
    // picker part is refused because it opens through the delegate and not by taking focus.
    // Without a delegate the field may begin.
    if (!isEditing() && !canBeginEditingAnytime()) return false;
    if (!m_allowsEditing) return false;
    if (field && field == pickerView()) return false;
    // The delegate may drop the last other reference to the row during the call; this one keeps
    // the row alive until the method returns.
    base::Ref<KRMultiCellContentView> keep(*this);
    auto delegate = lockedUpdateDelegate();
    return !delegate.get() || delegate->multiCellContentView_entryFieldShouldBeginEditing(this, field);
}

// While m_shouldIgnoreEndEditing is set, fields are refused permission to give up editing.
bool KRMultiCellContentView::entryFieldShouldEndEditing(tk::View*) { return !m_shouldIgnoreEndEditing; }

void KRMultiCellContentView::entryFieldDidBeginEditing(tk::View* field) {
    base::Ref<KRMultiCellContentView> keep(*this);
    if (auto delegate = lockedUpdateDelegate(); delegate.get())
        delegate->multiCellContentView_entryFieldDidBeginEditing(this, field);
}

void KRMultiCellContentView::entryField_valueDidChange_forKey(tk::View* field, const base::Value& value,
                                                              const base::Value& key) {
    base::Ref<KRMultiCellContentView> keep(*this);
    if (auto delegate = lockedUpdateDelegate(); delegate.get())
        delegate->multiCellContentView_entryField_didUpdateValue_forKey(this, field, value, key);
}

void KRMultiCellContentView::entryField_didEndEditingForKey(tk::View* field, const base::Value& key) {
    base::Ref<KRMultiCellContentView> keep(*this);
    auto delegate = lockedUpdateDelegate();
    if (!delegate.get()) return;
    // The field's end is reported before the row's, so the delegate hears about the single value
    // first and then that the row is done.
    delegate->multiCellContentView_entryFieldDidEndEditing_forKey(this, field, key);
    delegate->multiCellContentViewDidEndEditing(this);
}

bool KRMultiCellContentView::entryFieldShouldReturn(tk::View* field) {
    KRTabToNextResponder_fromView(true, field);
    // The return key only moves the focus on; false tells the field not to handle the key itself.
    return false;
}

void KRMultiCellContentView::KRTabToNextResponder_fromView(bool next, tk::View* view) {
    base::Ref<KRMultiCellContentView> keep(*this);
    // Fields within the row come first. If none takes the focus, the delegate continues from the
    // row as a whole, which is why it receives the row and not the field.
    if (tabToNextResponder_fromView(next, view)) return;
    if (auto delegate = lockedUpdateDelegate(); delegate.get()) delegate->KRTabToNextResponder_fromView(next, this);
}

// Finds no further field inside the row, so tabbing passes straight to the delegate.
bool KRMultiCellContentView::tabToNextResponder_fromView(bool, tk::View*) { return false; }

// Touches.

tk::Point KRMultiCellContentView::touchLocation(const std::vector<tk::Touch>& touches) const {
    // A null source view stands for window coordinates. No touches give the point 0,0, which could
    // lie inside the label, so hitTestForTouches checks for an empty list itself.
    return touches.empty() ? tk::Point() : convertPoint_fromView(touches.front().locationInWindow, nullptr);
}

tk::View* KRMultiCellContentView::hitTestForTouches(const std::vector<tk::Touch>& touches) {
    if (touches.empty() || !label()) return nullptr;
    // The whole label column counts as the label, including the space around its text.
    return labelViewRect().contains(touchLocation(touches)) ? label() : nullptr;
}

// Label touches always go on to the base class as well. Touches on other parts do so only in
// display mode, so that editing a value does not also act on the row.
bool KRMultiCellContentView::shouldSendTouchesToSuperviewForHitView(tk::View* view) const {
    if (view && view == label()) return true;
    return !isEditing();
}

void KRMultiCellContentView::touchesBegan(const std::vector<tk::Touch>& touches) {
    base::Ref<KRMultiCellContentView> keep(*this);
    tk::View* part = hitTestForTouches(touches);
    // Remembered so that the end of the touch is reported for the part where it began, even if the
    // finger has moved elsewhere.
    m_touchedView = part;
    if (part && isEditing() && m_allowsEditing)
        if (auto delegate = lockedUpdateDelegate(); delegate.get())
            delegate->multiCellContentView_touchesBeganForView(this, part);
    // A touch that hits no part is left entirely to the base class.
    if (!part || shouldSendTouchesToSuperviewForHitView(part)) KRPersonCellContentView::touchesBegan(touches);
}

void KRMultiCellContentView::touchesEnded(const std::vector<tk::Touch>& touches) { endTouches(touches, false); }

void KRMultiCellContentView::touchesCancelled(const std::vector<tk::Touch>& touches) { endTouches(touches, true); }

void KRMultiCellContentView::endTouches(const std::vector<tk::Touch>& touches, bool cancelled) {
    base::Ref<KRMultiCellContentView> keep(*this);
    // The part is held and the member cleared before the delegate runs, so a nested call finds no
    // touch in progress and the part stays alive until the end. The edit mode is not tested here:
    // a touch that began during editing still gets its end after the mode has changed.
    base::RefPtr<tk::View> part = m_touchedView.get();
    m_touchedView = nullptr;
    if (part)
        if (auto delegate = lockedUpdateDelegate(); delegate.get()) {
            if (cancelled) delegate->multiCellContentView_touchesCancelledForView(this, part.get());
            else delegate->multiCellContentView_touchesEndedForView(this, part.get());
        }
    // The toolkit has no cancelled touches to pass on.
    if (!cancelled && (!part || shouldSendTouchesToSuperviewForHitView(part.get())))
        KRPersonCellContentView::touchesEnded(touches);
}

// Text fields.

void KRMultiCellContentView::setupTextField_withStyleProvider(tk::TextField& field,
                                                              KRStyleProviderProtocol* styleProvider) {
    // Without a provider the field keeps its own font and minimum size.
    if (!styleProvider) return;
    if (KRFontRef font = styleProvider->cardValueTextFont()) field.setFont(*font);
    field.setMinimumFontSize(styleProvider->personValueFontMinSize());
}

// Builds a field styled for the row's present state but does not add it to the row; that is left
// to the caller. One object serves as both text delegate and responder delegate. Later state
// changes reach the field through updateTextFieldForState.
base::Ref<KRHighlightingTextField> KRMultiCellContentView::newTextFieldWithFrame_tag_keyboardSettings_delegate(
    const tk::Rect& frame, int64_t tag, const base::Dictionary& keyboardSettings, KRMultiCellContentView* delegate) {
    base::Ref<KRHighlightingTextField> field = KRHighlightingTextField::initWithFrame(frame);
    KRStyleProviderProtocol* provider = styleProvider();
    setupTextField_withStyleProvider(*field, provider);
    field->setTextColor(displayTextColor());
    field->krSetHighlightedTextColor(displayHighlightedTextColor());
    field->krSetHighlightingEnabled(true);
    if (provider) field->setBackgroundColor(provider->cardValueBackgroundColor());
    field->setClearButtonMode(tk::TextFieldViewModeWhileEditing);
    field->setTag(tag);
    field->setDelegate(delegate);
    field->setResponderDelegate(delegate);
    setKeyboardSettings_onTextField(keyboardSettings, *field);
    return field;
}

void KRMultiCellContentView::setKeyboardSettings_onTextField(const base::Dictionary& keyboardSettings,
                                                             tk::TextField& field) {
    tk::TextInputTraits& traits = field.inputTraits();
    traits.keyboardType = KRKeyboardSettings::keyboardTypeFromDictionary(&keyboardSettings);
    traits.autocapitalizationType = KRKeyboardSettings::autocapitalizationTypeFromDictionary(&keyboardSettings);
    traits.autocorrectionType = KRKeyboardSettings::autocorrectionTypeFromDictionary(&keyboardSettings);
    traits.singleValue = KRKeyboardSettings::contentsIsSingleValue(&keyboardSettings);
    // The row becomes suggestion delegate only if the settings ask for it and its class implements
    // that interface; otherwise the cast or the condition gives null, which also clears an earlier
    // delegate.
    field.setSuggestionDelegate(KRKeyboardSettings::usesTextSuggestionDelegate(&keyboardSettings)
                                    ? dynamic_cast<tk::TextSuggestionDelegate*>(this)
                                    : nullptr);
}

// Passing the field as the sender limits the callback to changes of this one field. The callback
// holds plain pointers to row and field, so the observation must end before either is destroyed.
base::ObserverToken KRMultiCellContentView::observeTextChanges(tk::TextField& field) {
    tk::TextField* observed = &field;
    return base::NotificationCenter::defaultCenter().addObserver(
        tk::TextFieldTextDidChangeNotification, observed,
        [this, observed](const base::Notification&) { textFieldTextDidChange(observed); });
}

// Takes back the delegates set by newTextFieldWithFrame_tag_keyboardSettings_delegate and
// setKeyboardSettings_onTextField, so the field no longer calls the row. A plain text field has no
// responder delegate, hence the cast.
void KRMultiCellContentView::clearTextFieldDelegates(tk::TextField& field) {
    field.setDelegate(nullptr);
    field.setSuggestionDelegate(nullptr);
    if (auto* highlighting = dynamic_cast<KRHighlightingTextField*>(&field)) highlighting->setResponderDelegate(nullptr);
}

void KRMultiCellContentView::updateTextFieldForState(KRHighlightingTextField& field) {
    const bool editing = isEditing();
    field.setTextColor(displayTextColor());
    field.krSetHighlightedTextColor(displayHighlightedTextColor());
    KRStyleProviderProtocol* provider = styleProvider();
    // Display mode always permits highlighting. In edit mode the provider decides, and without a
    // provider it is off.
    field.krSetHighlightingEnabled(!editing || (provider && provider->cardValueHighlightsWhenTouched()));
    field.krSetHighlighted(m_highlighted);
}
