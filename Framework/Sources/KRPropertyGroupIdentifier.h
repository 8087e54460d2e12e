#pragma once
// The key under which the legacy card's data source files its property
// groups: a property and a context that tells apart several groups of one
// property (the call and text alert groups of the sound property take
// contexts 1 and 2; every other group takes 0).
//
// A small immutable value: copies are equal, two identifiers are equal when
// both fields are, and equal identifiers hash alike, so it serves as the key
// of a std::unordered_map as it stands.
//
//   std::unordered_map<KRPropertyGroupIdentifier, base::Ref<KRPropertyGroup>> store;
//   store.emplace(KRPropertyGroupIdentifier::initWithProperty_context(kKRPersonSoundProperty, 1), group);

#include "ContactsDatabase/KRTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class KRPropertyGroupIdentifier {
public:
    // Opaque to the identifier; only compared.
    using Context = intptr_t;

    constexpr KRPropertyGroupIdentifier(KRPropertyID property, Context context)
        : m_property(property), m_context(context) {}
    static constexpr KRPropertyGroupIdentifier initWithProperty_context(KRPropertyID property, Context context) {
        return {property, context};
    }
    static constexpr KRPropertyGroupIdentifier propertyGroupIdentifierWithProperty_context(KRPropertyID property,
                                                                                           Context context) {
        return {property, context};
    }

    constexpr KRPropertyID property() const { return m_property; }
    constexpr Context context() const { return m_context; }

    friend constexpr bool operator==(const KRPropertyGroupIdentifier&, const KRPropertyGroupIdentifier&) = default;
    // The property plus the context.
    size_t hash() const;

private:
    KRPropertyID m_property;
    Context m_context;
};

template <> struct std::hash<KRPropertyGroupIdentifier> {
    size_t operator()(const KRPropertyGroupIdentifier& identifier) const noexcept { return identifier.hash(); }
};
