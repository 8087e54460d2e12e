/*
 * Builds an address row in one of two forms, chosen once in the constructor from the active
 * interface mechanism. With the knob, a new knob button becomes the first transport icon and the
 * row makes its own constraints. Otherwise the inherited layout stays and both transport types are
 * set to 0.
 */
#include "KRDashlineContactAddressPropertyCell.h"

#include "KRDashlineKnobTransportButton.h"
#include "KRDashlineUtilities.h"

#include "Toolkit/Font.h"
#include "Toolkit/LayoutConstraint.h"

#include <cmath>

KRDashlineContactAddressPropertyCell::KRDashlineContactAddressPropertyCell(tk::TableViewCellStyle style,
                                                                           std::string reuseIdentifier)
    : KRPropertyPostalAddressCell(style, std::move(reuseIdentifier)),
      m_usesKnob(KRDashlineUtilities::activeInterfaceMechanismIsHardware()) {
    if (!m_usesKnob) return;
    base::Ref<KRDashlineKnobTransportButton> button = KRDashlineKnobTransportButton::transportButton();
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->addTarget_action_forControlEvents(this, TK_SELECTOR(KRPropertySimpleCell, transportButtonClicked),
                                              tk::ControlEventTouchUpInside);
    innerContentView()->addSubview(button.ptr());
    setTransportIcon1(button);
    // The knob layout below names only the first icon, so the second can leave the view tree.
    transportIcon2()->removeFromSuperview();
}

void KRDashlineContactAddressPropertyCell::updateTransportButtons() {
    if (isEditing()) return;
    // The inherited choice of buttons is not consulted: the map type or 0 is set directly, and the
    // constraints are then asked for again. While editing, the types stay as they were.
    setTransportTypes(m_usesKnob ? int64_t(KRTransportTypeMap) : 0, 0);
    setNeedsUpdateDisplayConstraints();
}

KRLayoutConstraints KRDashlineContactAddressPropertyCell::makeDisplayConstraints() {
    if (!m_usesKnob) return KRPropertyPostalAddressCell::makeDisplayConstraints();
    using namespace tk;
    View* inner = innerContentView();
    Label* label = labelLabel();
    Label* value = valueLabel();
    View* transport = transportIcon1();
    const float padding = labelsPadding();
    KRLayoutConstraints constraints{
        equal(label, LayoutAttributeTop, inner, LayoutAttributeTop, std::round(padding - label->font()->leading())),
        equal(value, LayoutAttributeTop, label, LayoutAttributeBottom, std::round(value->font()->leading())),
        equal(value, LayoutAttributeLastBaseline, inner, LayoutAttributeBottom, -padding),
        equal(value, LayoutAttributeLeading, inner, LayoutAttributeLeading, leftContentMargin()),
        equal(label, LayoutAttributeLeading, value, LayoutAttributeLeading),
        constraint(label, LayoutAttributeTrailing, LayoutRelationLessThanOrEqual, value, LayoutAttributeTrailing, 0),
        equal(transport, LayoutAttributeLastBaseline, label, LayoutAttributeLastBaseline),
    };
    // The label's leading edge is already tied to leftContentMargin() through the value, so that
    // margin and the 24 here must agree. Margins, gap and button take 24 + 24 + 214 + 24 = 286,
    // which leaves the label at most the row's width less 286.
    for (base::Ref<LayoutConstraint>& c : LayoutConstraint::constraintsWithVisualFormat_options_metrics_views(
             "H:|-(24)-[label]-(>=24)-[transport1(==214)]-(24)-|", 0, {}, {{"label", label}, {"transport1", transport}}))
        constraints.push_back(std::move(c));
    return constraints;
}
