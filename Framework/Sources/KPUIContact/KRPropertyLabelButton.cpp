/*
 * Sets up the label button's look once, in the constructor; the factory hands over the first
 * reference.
 */
#include "KPUIContact/KRPropertyLabelButton.h"

#include "Categories/Color+KRUIDefaultColors.h"

base::Ref<KRPropertyLabelButton> KRPropertyLabelButton::propertyLabelButton() {
    return base::adoptRef(new KRPropertyLabelButton());
}

KRPropertyLabelButton::KRPropertyLabelButton() : tk::Button(tk::ButtonTypeSystem) {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    titleLabel()->setLineBreakMode(tk::LineBreakByTruncatingTail);
    setTitleEdgeInsets(tk::EdgeInsets(0, 5, 0, 18));
    setTitleColor_forState(KRUIDefaultColors::cardLabelReadonlyTextColor(), tk::ControlStateDisabled);
    // The direction is read at construction only, so a later change of layout direction does not
    // move the title.
    bool rightToLeft = effectiveUserInterfaceLayoutDirection() == tk::UserInterfaceLayoutDirectionRightToLeft;
    setContentHorizontalAlignment(rightToLeft ? tk::ControlContentHorizontalAlignmentRight
                                              : tk::ControlContentHorizontalAlignmentLeft);
}
