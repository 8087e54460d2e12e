/*
 * Shows and edits a card row's date through a single date field. Reloading builds a fresh field,
 * styles it and fills it from the property group; afterwards the layout function keeps its frame
 * in step with the value area, and the state update passes on colours and whether it can be
 * edited. The field reports changes and the end of editing back to the row as its delegate, and
 * the row hands them to the entry-field methods. Until the first reload there is no field, so code
 * outside reload tests for it before use.
 */
#include "KRMultiCellContentView_Date.h"

#include "KRPropertyGroup.h"

namespace {

// A letterpress style other than none or 0 draws the text raised.
bool hasLetterpress(KRStyleProviderProtocol* provider) {
    if (!provider) return false;
    const base::Value style = provider->letterpressStyle();
    // A style that is present but has no integer reading falls back to 1 and so counts as
    // letterpress.
    return !style.isAbsent() && style.intOr(1) != 0;
}

}  // namespace

base::Ref<KRMultiCellContentView> KRMultiCellContentView_Date::make(const tk::Rect& frame, KRPropertyID property) {
    return base::adoptRef(new KRMultiCellContentView_Date(frame, property));
}

const KRMultiCellContentViewClass& KRMultiCellContentView_Date::rowClass() {
    static const KRMultiCellContentViewClass date{
        "KRMultiCellContentView_Date", &KRMultiCellContentView_Date::make,
        &KRMultiCellContentView_Date::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing};
    return date;
}

tk::Size KRMultiCellContentView_Date::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
    KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
    KRStyleProviderProtocol* styleProvider, bool editing) {
    const tk::Size answer =
        KRMultiCellContentView::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
            view, size, group, info, styleProvider, editing);
    // The size is settled by the base layout alone; the field is only placed. A null view or a row
    // of another class fails the cast, and the size is still returned.
    if (auto* row = dynamic_cast<KRMultiCellContentView_Date*>(view); row && row->m_dateField) {
        tk::Rect frame =
            firstValueFrameForValueViewFrame_styleProvider_whenEditing(row->valueViewRect(), styleProvider, editing);
        // Moves the field up without changing its height: a y of 12 becomes 7.
        if (hasLetterpress(styleProvider)) frame.origin.y -= 5;
        row->m_dateField->setFrame(frame);
    }
    return answer;
}

KRMultiCellContentView_Date::~KRMultiCellContentView_Date() { dropDateField(); }

void KRMultiCellContentView_Date::dropDateField() {
    // Returning early without a field lets both reload and the destructor call this at any time.
    // Both delegates are cleared before the reference is released, because a field kept alive by
    // another holder would otherwise call back into a row that is gone.
    if (!m_dateField) return;
    m_dateField->setDelegate(nullptr);
    m_dateField->setPresentationDelegate(nullptr);
    m_dateField->removeFromSuperview();
    m_dateField = nullptr;
}

void KRMultiCellContentView_Date::setUpdateDelegate(KRMultiCellContentViewUpdateDelegate* delegate) {
    KRMultiCellContentView::setUpdateDelegate(delegate);
    // Covers only a field that already exists; one built later picks up the delegate in reload.
    if (m_dateField) m_dateField->setPresentationDelegate(delegate);
}

void KRMultiCellContentView_Date::reload() {
    KRMultiCellContentView::reload();
    dropDateField();
    KRStyleProviderProtocol* provider = styleProvider();
    m_dateField = KRDateField::initWithFrame(
        firstValueFrameForValueViewFrame_styleProvider_whenEditing(valueViewRect(), provider, isEditing()));
    addSubview(m_dateField.get());
    if (provider) {
        m_dateField->label()->setLetterpressStyle(provider->letterpressStyle());
        if (KRFontRef font = provider->cardValueTextFont()) m_dateField->setFont(*font);
        m_dateField->setBackgroundColor(provider->cardValueBackgroundColor());
    }
    m_dateField->setDelegate(this);
    m_dateField->setPresentationDelegate(updateDelegate());
    // Needs the new field in place, since it sets the text colours, shadow and editable state that
    // the block above leaves out.
    updateSubviewsForNewStateAnimated(false);
    reloadFromModel();
    setNeedsLayout();
}

void KRMultiCellContentView_Date::reloadFromModel() {
    KRMultiCellContentView::reloadFromModel();
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    // With a group of another class, the field keeps the date and placeholder it has.
    if (!m_dateField || !values) return;
    const base::Dictionary info = propertyGroupInfo().value_or(base::Dictionary());
    m_dateField->setDate(values->valueForKey_info("", info).asDate());
    m_dateField->setPlaceholder(values->placeholderTextForKey_info("", info));
}

void KRMultiCellContentView_Date::updateSubviewsForNewStateAnimated(bool animated) {
    KRMultiCellContentView::updateSubviewsForNewStateAnimated(animated);
    if (!m_dateField) return;
    m_dateField->setTextColor(displayTextColor());
    m_dateField->setHighlightedTextColor(displayHighlightedTextColor());
    if (KRStyleProviderProtocol* provider = styleProvider()) {
        m_dateField->setShadowColor(provider->shadowColorForCellStyle(krCellStyle()));
        m_dateField->setShadowOffset(provider->cardValueShadowOffset());
    }
    // While editing a row that allows it, the field becomes editable; outside editing it is made
    // read-only. Editing a row that forbids it leaves the field's setting untouched.
    if (!(isEditing() && !allowsEditing())) m_dateField->setEditable(isEditing());
}

void KRMultiCellContentView_Date::setKrCellStyle(int32_t style) {
    KRMultiCellContentView::setKrCellStyle(style);
    if (m_dateField && styleProvider()) m_dateField->setShadowColor(styleProvider()->shadowColorForCellStyle(style));
}

tk::View* KRMultiCellContentView_Date::hitTestForTouches(const std::vector<tk::Touch>& touches) {
    if (tk::View* part = KRMultiCellContentView::hitTestForTouches(touches)) return part;
    // Reached only when the base row claims no part for the touch. The empty list is ruled out
    // before a location is computed from it.
    if (touches.empty() || !m_dateField || !valueViewRect().contains(touchLocation(touches))) return nullptr;
    base::Ref<KRDateField> field(*m_dateField);
    // Focusing the field presents its date wheel.
    if (isEditing() && allowsEditing()) field->becomeFirstResponder();
    return field.ptr();
}

void KRMultiCellContentView_Date::dateFieldDateDidChange(KRDateField* field) {
    const std::optional<base::Date> picked = field->date();
    // A cleared date is reported as an empty value. The key stays empty too, as the row has just
    // one field to tell apart.
    entryField_valueDidChange_forKey(field, picked ? base::Value(*picked) : base::Value(), base::Value());
}

void KRMultiCellContentView_Date::dateFieldDidEndEditing(KRDateField* field) {
    entryField_didEndEditingForKey(field, base::Value());
}
