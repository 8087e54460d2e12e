/*
 * Stores values of several types in one dictionary and reads them back by key. The encoders write
 * straight into it, while the typed decoders check what they find, so a caller must decode with
 * the type it encoded.
 */
#pragma once
// The typed coder of state restoration: values by key, in memory. Decoding a
// key of another type answers the type's empty value.

#include "Base/Value.h"

#include <optional>
#include <string>

namespace tk {

class StateRestorationCoder final : public base::Object {
public:
    static base::Ref<StateRestorationCoder> create() { return base::adoptRef(new StateRestorationCoder); }

    // The types share one key space: encoding an integer under a key that held a string replaces
    // the string.
    void encodeObject_forKey(base::Value value, const std::string& key) { m_values.set(key, std::move(value)); }
    void encodeString_forKey(const std::string& value, const std::string& key) { m_values.set(key, value); }
    void encodeInteger_forKey(int64_t value, const std::string& key) { m_values.set(key, value); }
    void encodeBool_forKey(bool value, const std::string& key) { m_values.set(key, value); }
    void encodeDouble_forKey(double value, const std::string& key) { m_values.set(key, value); }
    void encodeData_forKey(base::Data value, const std::string& key) { m_values.set(key, std::move(value)); }

    bool containsValueForKey(const std::string& key) const { return m_values.contains(key); }
    // Does no type check, so it suits callers that inspect the value themselves.
    base::Value decodeObjectForKey(const std::string& key) const { return m_values.get(key); }
    std::optional<std::string> decodeStringForKey(const std::string& key) const;
    int64_t decodeIntegerForKey(const std::string& key) const;
    bool decodeBoolForKey(const std::string& key) const;
    double decodeDoubleForKey(const std::string& key) const;
    base::Data decodeDataForKey(const std::string& key) const;

    // A reference to the live dictionary, valid while the coder exists and showing later encodes.
    const base::Dictionary& values() const { return m_values; }

private:
    StateRestorationCoder() = default;
    base::Dictionary m_values;
};

}  // namespace tk
