#pragma once
// Buttons: a control showing a title and an image per control state.

#include "Toolkit/Control.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/Label.h"

#include <map>

namespace tk {

// Button types: 0 custom, 1 system; other raw numbers are kept as given.
using ButtonType = int;
enum : int { ButtonTypeCustom = 0, ButtonTypeSystem = 1 };

class Button : public Control {
public:
    static base::Ref<Button> buttonWithType(ButtonType type);

    ButtonType buttonType() const { return m_type; }
    // Per-state values fall back to the normal state's.
    std::string titleForState(unsigned state) const;
    void setTitle_forState(std::string title, unsigned state);
    base::RefPtr<Color> titleColorForState(unsigned state) const;
    void setTitleColor_forState(base::RefPtr<Color> color, unsigned state);
    base::RefPtr<Color> titleShadowColorForState(unsigned state) const;
    void setTitleShadowColor_forState(base::RefPtr<Color> color, unsigned state);
    std::string currentTitle() const { return titleForState(state()); }
    Label* titleLabel() const { return m_titleLabel.ptr(); }
    // Images per state, falling back like the titles; background images are usually stretchable.
    base::RefPtr<Image> imageForState(unsigned state) const;
    virtual void setImage_forState(base::RefPtr<Image> image, unsigned state);
    base::RefPtr<Image> backgroundImageForState(unsigned state) const;
    void setBackgroundImage_forState(base::RefPtr<Image> image, unsigned state);
    base::RefPtr<Image> currentImage() const { return imageForState(state()); }
    base::RefPtr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }
    // Shows the current image.
    ImageView* imageView() const { return m_imageView.ptr(); }
    EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(EdgeInsets i) { m_contentInsets = i; }
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(EdgeInsets i) { m_titleInsets = i; }
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(EdgeInsets i) { m_imageInsets = i; }
    virtual Rect backgroundRectForBounds(const Rect& bounds) const { return bounds; }

    void setEnabled(bool e) override;
    void setHighlighted(bool h) override;
    void setSelected(bool s) override;
    std::vector<std::string> displayedTexts() const override;
    // The title and the image side by side, with the content insets.
    Size intrinsicContentSize() const override;
    // The image and the title side by side, centred inside the content insets.
    void layoutSubviews() override;
    // The current background image, stretched over the bounds.
    void drawRect(const Rect& rect) override;

protected:
    explicit Button(ButtonType type);

private:
    void updateTitleLabel();
    ButtonType m_type;
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, base::RefPtr<Color>> m_titleColors, m_shadowColors;
    std::map<unsigned, base::RefPtr<Image>> m_images, m_backgroundImages;
    base::Ref<Label> m_titleLabel;
    base::Ref<ImageView> m_imageView;
    EdgeInsets m_contentInsets, m_titleInsets, m_imageInsets;
};

}  // namespace tk
