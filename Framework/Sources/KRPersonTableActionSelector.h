#pragma once
// What a legacy card action runs on its target: a named operation of the
// target's class taking either the sender alone or the sender and the value
// acted on (person, property, identifier). Two selectors are the same when
// their names are equal, which is how the action store finds an action again.
//
//   KR_TABLE_ACTION_SELECTOR(Host, shareContact)           // void shareContact(base::Object* sender)
//   KR_TABLE_ACTION_SELECTOR(Host, call_person_property_identifier)
//       // void call_person_property_identifier(base::Object*, KRUIPerson*, KRPropertyID, KRMultiValueIdentifier)

#include "KRAppearanceTypes.h"

#include "Base/Ref.h"
#include "ContactsDatabase/KRTypes.h"

#include <functional>
#include <string>

class KRUIPerson;

class KRPersonTableActionSelector {
public:
    using SenderFunction = std::function<void(base::Object& target, base::Object* sender)>;
    using ValueFunction = std::function<void(base::Object& target, base::Object* sender, KRUIPerson* person,
                                             KRPropertyID property, KRMultiValueIdentifier identifier)>;
    // Whether a target has the operation (is of the class that declares it).
    using Responds = std::function<bool(const base::Object& target)>;

    KRPersonTableActionSelector() = default;
    KRPersonTableActionSelector(std::string name, Responds responds, SenderFunction function)
        : m_name(std::move(name)), m_responds(std::move(responds)), m_sender(std::move(function)) {}
    KRPersonTableActionSelector(std::string name, Responds responds, ValueFunction function)
        : m_name(std::move(name)), m_responds(std::move(responds)), m_value(std::move(function)) {}

    template <typename C> static KRPersonTableActionSelector make(std::string name, void (C::*method)(base::Object*)) {
        return KRPersonTableActionSelector(
            std::move(name), [](const base::Object& target) { return dynamic_cast<const C*>(&target) != nullptr; },
            SenderFunction([method](base::Object& target, base::Object* sender) {
                if (auto* typed = dynamic_cast<C*>(&target)) (typed->*method)(sender);
            }));
    }
    template <typename C>
    static KRPersonTableActionSelector make(std::string name, void (C::*method)(base::Object*, KRUIPerson*, KRPropertyID,
                                                                                KRMultiValueIdentifier)) {
        return KRPersonTableActionSelector(
            std::move(name), [](const base::Object& target) { return dynamic_cast<const C*>(&target) != nullptr; },
            ValueFunction([method](base::Object& target, base::Object* sender, KRUIPerson* person, KRPropertyID property,
                                   KRMultiValueIdentifier identifier) {
                if (auto* typed = dynamic_cast<C*>(&target)) (typed->*method)(sender, person, property, identifier);
            }));
    }

    const std::string& name() const { return m_name; }
    bool isNull() const { return m_name.empty(); }
    // The operation takes the value acted on as well as the sender.
    bool takesValue() const { return bool(m_value); }
    bool isAnsweredBy(const base::Object* target) const {
        return target && !isNull() && (m_sender || m_value) && (!m_responds || m_responds(*target));
    }
    // Sends the operation: with every argument when it takes the value, else with the sender alone.
    void perform(base::Object& target, base::Object* sender, KRUIPerson* person, KRPropertyID property,
                 KRMultiValueIdentifier identifier) const {
        if (m_value) m_value(target, sender, person, property, identifier);
        else if (m_sender) m_sender(target, sender);
    }
    friend bool operator==(const KRPersonTableActionSelector& a, const KRPersonTableActionSelector& b) {
        return a.m_name == b.m_name;
    }

private:
    std::string m_name;
    Responds m_responds;
    SenderFunction m_sender;
    ValueFunction m_value;
};

#define KR_TABLE_ACTION_SELECTOR(Class, method) ::KRPersonTableActionSelector::make(#method, &Class::method)
