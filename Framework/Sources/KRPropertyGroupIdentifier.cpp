#include "KRPropertyGroupIdentifier.h"

size_t KRPropertyGroupIdentifier::hash() const {
    // Unsigned arithmetic: a negative property or context wraps instead of overflowing.
    return static_cast<size_t>(m_property) + static_cast<size_t>(m_context);
}
