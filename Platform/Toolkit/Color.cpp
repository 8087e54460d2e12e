/*
 * Makes colours from components, greys by putting one value in red, green and blue, and compares,
 * hashes and prints them by all four components.
 */
#include "Toolkit/Color.h"

#include "Base/Format.h"

#include <functional>

namespace tk {

base::Ref<Color> Color::colorWithRed_green_blue_alpha(float r, float g, float b, float a) {
    return base::adoptRef(new Color(r, g, b, a));
}

base::Ref<Color> Color::colorWithWhite_alpha(float white, float alpha) {
    return base::adoptRef(new Color(white, white, white, alpha));
}

base::Ref<Color> Color::colorWithAlphaComponent(float alpha) const {
    return colorWithRed_green_blue_alpha(m_r, m_g, m_b, alpha);
}

bool Color::isEqual(const base::Object* other) const {
    // The cast gives null for a null `other` and for an object that is no Color, so both answer
    // false.
    auto* c = dynamic_cast<const Color*>(other);
    return c && c->m_r == m_r && c->m_g == m_g && c->m_b == m_b && c->m_a == m_a;
}

size_t Color::hash() const {
    size_t h = std::hash<float>()(m_r);
    // The factor 31 makes the order count, so swapped components tend to hash differently.
    for (float f : {m_g, m_b, m_a}) h = h * 31 + std::hash<float>()(f);
    return h;
}

std::string Color::description() const {
    return base::format("rgba(%@ %@ %@ %@)", double(m_r), double(m_g), double(m_b), double(m_a));
}

bool colorsEqual(const Color* a, const Color* b) {
    if (!a || !b) return a == b;
    return a->isEqual(b);
}

}  // namespace tk
