#pragma once
// What a value of the legacy card can be used for: which actions a property
// offers on this device, their titles, the property's default action, and
// the URL each action makes of the value, which the application opens.
// A controller is prepared for one value (the value, its display text, the
// person carrying it and its entry identifier) and is cheap to make; the
// holders that keep one refill it before use. Main thread only.

#include "KRUIPerson.h"

#include "Base/Ref.h"
#include "Base/URL.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRTypes.h"

#include <optional>
#include <string>
#include <vector>

// The legacy card's actions. Any other number is no action.
enum KRActionKind : int {
    KRActionNone = -1,
    KRActionCall = 0,
    KRActionAddToFavorites = 1,
    KRActionVideoCall = 2,
    KRActionTextMessage = 3,
    KRActionEmail = 4,
    KRActionVisitWebAddress = 5,
    KRActionShowOnMap = 6,
};

class KRActionsController final : public base::Object {
public:
    static base::Ref<KRActionsController> newActionsControllerForProperty(KRPropertyID property);
    static base::Ref<KRActionsController> initWithProperty(KRPropertyID property);
    // No property (-1).
    static base::Ref<KRActionsController> init();

    // Phone: a call with cellular telephony, else a video call when video
    // calls are available, else none; e-mail, web address and postal address
    // their own action; any other property none.
    static KRActionKind defaultActionForProperty(KRPropertyID property);
    KRActionKind defaultAction() const { return defaultActionForProperty(m_property); }
    void performDefaultAction() { performAction(defaultAction()); }

    // The actions the property offers on this device, in order. The list is
    // kept for the last property asked, with the capabilities as they were
    // then; resetPrimaryPropertyActions makes the next question ask again.
    size_t actionsCountForProperty(KRPropertyID property);
    // Nothing for a position past the list.
    std::optional<std::string> titleAtIndex_forProperty(size_t index, KRPropertyID property);
    // Nothing for a number that is no action.
    static std::optional<std::string> titleForAction(KRActionKind action);
    void resetPrimaryPropertyActions();

    // Opens the action's URL; an action without one does nothing.
    void performAction(KRActionKind action);
    // Nothing happens for a position past the list.
    void performActionAtIndex_forProperty(size_t index, KRPropertyID property);
    // The action at a position of the property's list; nothing past the list.
    std::optional<KRActionKind> actionAtIndex_forProperty(size_t index, KRPropertyID property);

    // The URL of the action for the prepared value, or nothing when the
    // device, the value or the property does not allow it. Adding to the
    // favourites adds the value here and has no URL.
    std::optional<base::URL> urlForAction_forProperty(KRActionKind action, KRPropertyID property);

    KRUIPerson* person() const { return m_person.get(); }
    void setPerson(base::RefPtr<KRUIPerson> person) { m_person = std::move(person); }
    // For a postal address, its address dictionary.
    const base::Value& value() const { return m_value; }
    void setValue(base::Value value) { m_value = std::move(value); }
    // The value as the card shows it.
    const std::optional<std::string>& stringValue() const { return m_stringValue; }
    void setStringValue(std::optional<std::string> stringValue) { m_stringValue = std::move(stringValue); }
    KRMultiValueIdentifier multiValueIdentifier() const { return m_multiValueIdentifier; }
    void setMultiValueIdentifier(KRMultiValueIdentifier identifier) { m_multiValueIdentifier = identifier; }
    // The favourites entry type used when the value is added to the favourites.
    int context() const { return m_context; }
    void setContext(int context) { m_context = context; }

private:
    explicit KRActionsController(KRPropertyID property) : m_property(property) {}

    const std::vector<KRActionKind>& actionsForProperty(KRPropertyID property);
    std::optional<base::URL> callURL() const;
    std::optional<base::URL> videoCallURL(KRPropertyID property) const;
    std::optional<base::URL> webURL() const;
    std::optional<base::URL> mapURL() const;
    void addToFavorites(KRPropertyID property) const;

    KRPropertyID m_property;
    KRMultiValueIdentifier m_multiValueIdentifier = kKRMultiValueInvalidIdentifier;
    base::Value m_value;
    std::optional<std::string> m_stringValue;
    int m_context = 0;
    KRPropertyID m_lastPropertyForActions = kKRInvalidPropertyID;
    std::vector<KRActionKind> m_actionsForProperty;
    base::RefPtr<KRUIPerson> m_person;
};
