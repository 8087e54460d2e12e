/*
 * Offers the number in formatted form as it is typed and chooses the row's call and message
 * buttons in display. Entering editing makes the cell its text field's suggestion delegate; each
 * suggestion is kept in m_previousSuggestion and handed to the next request. That memory is
 * emptied whenever an edit begins, so one row's number has no effect on the next row's.
 */
#include "KPUIContact/KRPropertyPhoneNumberCell.h"

#include "KPUIContact/KPPostalAddress.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KRTransportButton.h"

#include "Base/PhoneNumbers.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertyPhoneNumberCell> registration("KRPropertyPhoneNumberCell");
}  // namespace

KRPropertyPhoneNumberCell::~KRPropertyPhoneNumberCell() = default;

void KRPropertyPhoneNumberCell::setEditing_animated(bool editing, bool animated) {
    // Read before the base call, because afterwards a first entry could not be told from a
    // repeated call with true.
    const bool entering = editing && !isEditing();
    KRPropertySimpleCell::setEditing_animated(editing, animated);
    if (!entering || !textField()) return;
    // A pooled cell starts each row afresh.
    m_previousSuggestion.clear();
    textField()->inputTraits().singleValue = true;
    textField()->setSuggestionDelegate(this);
    if (!m_watchesEditingBegin) {
        // The cell's field lives as long as the cell; a row edited again
        // (after Done and Edit) starts afresh too.
        textField()->addTarget_action_forControlEvents(this, TK_SELECTOR(KRPropertyPhoneNumberCell, fieldDidBeginEditing),
                                                       tk::ControlEventEditingDidBegin);
        // Stays set when editing ends, so the action is added once however often the row is
        // edited.
        m_watchesEditingBegin = true;
    }
}

void KRPropertyPhoneNumberCell::fieldDidBeginEditing(base::Object*) { m_previousSuggestion.clear(); }

void KRPropertyPhoneNumberCell::updateTransportButtons() {
    if (isEditing()) return;
    KRPropertyGroupItem* item = propertyItem();
    const bool call = allowsActions() && item && item->allowsPhone();
    const bool message = allowsActions() && item && item->allowsMsgwave();
    // The message button moves up when no call is allowed: both give (Phone, Message), message
    // alone gives (Message, 0), neither gives (0, 0).
    if (call) setTransportTypes(KRTransportTypePhone, message ? int64_t(KRTransportTypeMessage) : 0);
    else setTransportTypes(message ? int64_t(KRTransportTypeMessage) : 0, 0);
}

bool KRPropertyPhoneNumberCell::shouldPerformDefaultAction() {
    KRPropertyGroupItem* item = propertyItem();
    return !isEditing() && item && (item->allowsPhone() || item->allowsMsgwave());
}

tk::TextSuggestions KRPropertyPhoneNumberCell::suggestionsForString_inputIndex(const std::string& text,
                                                                               size_t inputIndex) {
    std::optional<base::PhoneNumbers::TypingSuggestion> suggestion = base::PhoneNumbers::suggestionWhileTyping(
        text, inputIndex, m_previousSuggestion, KPPostalAddress::defaultCountryCode());
    // With nothing to offer, the earlier suggestion is kept for the next keystroke.
    if (!suggestion) return {};
    m_previousSuggestion = suggestion->text;
    return tk::TextSuggestions{{suggestion->text}, suggestion->insertionPoint};
}
