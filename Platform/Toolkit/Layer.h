#pragma once
// A view's layer: the properties the system sets on it (corner radius,
// border, background colour, masks to bounds, group opacity and blending,
// filters and blend modes) and its sublayers. Nothing is composited.

#include "Base/Ref.h"
#include "Toolkit/Color.h"
#include "Toolkit/Geometry.h"

#include <string>
#include <vector>

namespace tk {

// How a layer is composited over what lies behind it; the values are the
// platform's.
enum BlendMode : int {
    BlendModeNormal = 0,
    // Drawn as an overlay on the blurred backdrop.
    BlendModeBackdropOverlay = 3,
};

class Layer : public base::Object {
public:
    static base::Ref<Layer> layer() { return base::adoptRef(new Layer); }

    float cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(float r) { m_cornerRadius = r; }
    float borderWidth() const { return m_borderWidth; }
    void setBorderWidth(float w) { m_borderWidth = w; }
    Color* borderColor() const { return m_borderColor.get(); }
    void setBorderColor(base::RefPtr<Color> c) { m_borderColor = std::move(c); }
    Color* backgroundColor() const { return m_backgroundColor.get(); }
    void setBackgroundColor(base::RefPtr<Color> c) { m_backgroundColor = std::move(c); }
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool v) { m_masksToBounds = v; }
    bool allowsGroupOpacity() const { return m_groupOpacity; }
    void setAllowsGroupOpacity(bool v) { m_groupOpacity = v; }
    bool allowsGroupBlending() const { return m_groupBlending; }
    void setAllowsGroupBlending(bool v) { m_groupBlending = v; }
    float opacity() const { return m_opacity; }
    void setOpacity(float o) { m_opacity = o; }
    // Compositing filter by name ("plusD" and the like) and blend mode.
    const std::string& compositingFilter() const { return m_filter; }
    void setCompositingFilter(std::string f) { m_filter = std::move(f); }
    BlendMode blendMode() const { return m_blendMode; }
    void setBlendMode(BlendMode mode) { m_blendMode = mode; }
    bool showsDebugBorder() const { return m_debugBorder; }
    void setShowsDebugBorder(bool v) { m_debugBorder = v; }
    const std::string& name() const { return m_name; }
    void setName(std::string n) { m_name = std::move(n); }
    Rect frame() const { return m_frame; }
    void setFrame(const Rect& r) { m_frame = r; }

    const std::vector<base::Ref<Layer>>& sublayers() const { return m_sublayers; }
    void addSublayer(Layer* layer);
    void insertSublayer_atIndex(Layer* layer, size_t index);
    void removeFromSuperlayer();
    Layer* superlayer() const { return m_superlayer; }
    ~Layer() override;

protected:
    Layer() = default;

private:
    float m_cornerRadius = 0, m_borderWidth = 0, m_opacity = 1;
    base::RefPtr<Color> m_borderColor, m_backgroundColor;
    bool m_masksToBounds = false, m_groupOpacity = true, m_groupBlending = true, m_debugBorder = false;
    std::string m_filter, m_name;
    BlendMode m_blendMode = BlendModeNormal;
    Rect m_frame{};
    std::vector<base::Ref<Layer>> m_sublayers;
    Layer* m_superlayer = nullptr;
};

}  // namespace tk
