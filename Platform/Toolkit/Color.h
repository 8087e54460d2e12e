/*
 * Holds an RGBA value that callers share by reference and cannot change. The constructor is
 * private, so outside code gets its colours from the static factories, and the named ones all go
 * through the white or the four-component one. With no setter, a different alpha means a new
 * object. isEqual() and hash() read the same four components, so equal colours also hash alike.
 */
#pragma once
// Colours: RGBA components in 0-1. Equal when their components are equal;
// each call of a named colour answers a new object.

#include "Base/Ref.h"

#include <string>

namespace tk {

class Color final : public base::Object {
public:
    static base::Ref<Color> colorWithRed_green_blue_alpha(float r, float g, float b, float a);
    static base::Ref<Color> colorWithWhite_alpha(float white, float alpha);
    static base::Ref<Color> blackColor() { return colorWithWhite_alpha(0, 1); }
    static base::Ref<Color> whiteColor() { return colorWithWhite_alpha(1, 1); }
    static base::Ref<Color> clearColor() { return colorWithWhite_alpha(0, 0); }
    static base::Ref<Color> grayColor() { return colorWithWhite_alpha(0.5f, 1); }
    // Two thirds has no exact float, so a rounded literal such as 0.667f makes a colour that is
    // not equal to this one.
    static base::Ref<Color> lightGrayColor() { return colorWithWhite_alpha(2.0f / 3, 1); }
    static base::Ref<Color> darkGrayColor() { return colorWithWhite_alpha(1.0f / 3, 1); }
    static base::Ref<Color> redColor() { return colorWithRed_green_blue_alpha(1, 0, 0, 1); }
    static base::Ref<Color> greenColor() { return colorWithRed_green_blue_alpha(0, 1, 0, 1); }
    static base::Ref<Color> blueColor() { return colorWithRed_green_blue_alpha(0, 0, 1, 1); }
    // Toolkit colours.
    static base::Ref<Color> destructiveTintColor() { return colorWithRed_green_blue_alpha(1, 0.231f, 0.188f, 1); }
    static base::Ref<Color> systemTintColor() { return colorWithRed_green_blue_alpha(0, 0.478f, 1, 1); }
    static base::Ref<Color> tableSeparatorDarkColor() { return colorWithWhite_alpha(0.34f, 1); }
    static base::Ref<Color> externalDisplayGrayColor() { return colorWithWhite_alpha(0.17f, 1); }
    static base::Ref<Color> externalDisplayExtraDarkGrayColor() { return colorWithWhite_alpha(0.09f, 1); }
    static base::Ref<Color> externalDisplayTealColor() { return colorWithRed_green_blue_alpha(0.353f, 0.784f, 0.98f, 1); }
    static base::Ref<Color> groupTableViewBackgroundColor() {
        return colorWithRed_green_blue_alpha(0.937f, 0.937f, 0.957f, 1);
    }

    float red() const { return m_r; }
    float green() const { return m_g; }
    float blue() const { return m_b; }
    float alpha() const { return m_a; }
    // Replaces the alpha and does not scale it: 0.5 asked of a colour at 0.5 gives 0.5, not 0.25.
    base::Ref<Color> colorWithAlphaComponent(float alpha) const;

    // Compares floats exactly, with no tolerance. A component added here must be added to hash()
    // as well.
    bool isEqual(const base::Object* other) const override;
    size_t hash() const override;
    std::string description() const override;

private:
    // Stores the values as given; nothing here clamps them to 0-1.
    Color(float r, float g, float b, float a) : m_r(r), m_g(g), m_b(b), m_a(a) {}
    float m_r, m_g, m_b, m_a;
};

// Equal colours, or both absent.
bool colorsEqual(const Color* a, const Color* b);

}  // namespace tk
