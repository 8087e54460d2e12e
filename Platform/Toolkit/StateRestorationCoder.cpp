/*
 * Reads typed values back from the coder's dictionary, turning a mismatch into a fallback instead
 * of an error. Strings come back as an optional, so a missing one differs from an empty one; the
 * other decoders here give no such sign.
 */
#include "Toolkit/StateRestorationCoder.h"

namespace tk {

std::optional<std::string> StateRestorationCoder::decodeStringForKey(const std::string& key) const {
    if (const std::string* s = m_values.get(key).asString()) return *s;
    return std::nullopt;
}

int64_t StateRestorationCoder::decodeIntegerForKey(const std::string& key) const {
    const base::Value& v = m_values.get(key);
    // Strings are turned away before the numeric conversion, so a stored "12" decodes as 0.
    return v.isString() ? 0 : v.intOr(0);
}

bool StateRestorationCoder::decodeBoolForKey(const std::string& key) const {
    const base::Value& v = m_values.get(key);
    return v.isString() ? false : v.boolOr(false);
}

double StateRestorationCoder::decodeDoubleForKey(const std::string& key) const {
    const base::Value& v = m_values.get(key);
    return v.isString() ? 0.0 : v.asReal().value_or(0.0);
}

base::Data StateRestorationCoder::decodeDataForKey(const std::string& key) const {
    if (const base::Data* d = m_values.get(key).asData()) return *d;
    return {};
}

}  // namespace tk
