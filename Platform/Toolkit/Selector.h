#pragma once
// Actions sent to targets. A Selector is an operation's name plus a way to
// call it on a target of the right class; two selectors are the same action
// when their names are equal, so removing a target's action matches by name.
// Targets are never owned.
//
//   button->addTarget_action_forControlEvents(this, TK_SELECTOR(MyController, doneTapped),
//   tk::ControlEventTouchUpInside);

#include "Base/Ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tk {

class Selector {
public:
    using Function = std::function<void(base::Object& target, base::Object* sender)>;

    Selector() = default;
    Selector(std::string name, Function function) : m_name(std::move(name)), m_function(std::move(function)) {}

    template <typename C> static Selector make(std::string name, void (C::*method)(base::Object* sender)) {
        return Selector(std::move(name), [method](base::Object& target, base::Object* sender) {
            if (auto* typed = dynamic_cast<C*>(&target)) (typed->*method)(sender);
        });
    }
    template <typename C> static Selector make(std::string name, void (C::*method)()) {
        return Selector(std::move(name), [method](base::Object& target, base::Object*) {
            if (auto* typed = dynamic_cast<C*>(&target)) (typed->*method)();
        });
    }

    const std::string& name() const { return m_name; }
    bool isNull() const { return m_name.empty(); }
    void perform(base::Object& target, base::Object* sender) const {
        if (m_function) m_function(target, sender);
    }
    friend bool operator==(const Selector& a, const Selector& b) { return a.m_name == b.m_name; }

private:
    std::string m_name;
    Function m_function;
};

// (weak target, action, event mask) entries, as a control or a gesture keeps them.
class TargetActionList {
public:
    struct Entry {
        base::WeakPtr<base::Object> target;
        Selector action;
        uint64_t events = 0;
    };

    void add(base::Object* target, Selector action, uint64_t events);
    // A null action removes every action of the target for these events; a null
    // target removes the action (or everything) of every target.
    void remove(base::Object* target, const Selector* action, uint64_t events);
    void removeAll() { m_entries.clear(); }
    // Live targets, in the order they were added, each once.
    std::vector<base::RefPtr<base::Object>> allTargets() const;
    // Action names registered by this target for any of these events.
    std::vector<std::string> actionsForTarget(const base::Object* target, uint64_t events) const;
    uint64_t allEvents() const;
    // Sends every action registered for any of these events, in order. Targets
    // gone since are skipped.
    void send(uint64_t events, base::Object* sender) const;
    bool empty() const { return m_entries.empty(); }

private:
    std::vector<Entry> m_entries;
};

}  // namespace tk

#define TK_SELECTOR(Class, method) ::tk::Selector::make(#method, &Class::method)
