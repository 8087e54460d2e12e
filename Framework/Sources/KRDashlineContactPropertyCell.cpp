/*
 * Reworks the inherited phone row into a single line, in a knob or a touch form fixed at
 * construction. The knob form replaces both transport icons with new buttons, while the touch form
 * keeps the inherited ones. The transport types set in updateTransportButtons then decide which
 * format makeDisplayConstraints uses.
 */
#include "KRDashlineContactPropertyCell.h"

#include "KRDashlineKnobTransportButton.h"
#include "KRDashlineUtilities.h"

#include "Toolkit/LayoutConstraint.h"

namespace {

constexpr float kDefaultHugging = 250, kDefaultCompressionResistance = 750;

// The button joins the inner content view here, before constraints name it, and its clicks go to
// the cell's inherited transportButtonClicked.
base::Ref<KRDashlineKnobTransportButton> knobButtonFor(KRPropertySimpleCell& cell) {
    base::Ref<KRDashlineKnobTransportButton> button = KRDashlineKnobTransportButton::transportButton();
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->addTarget_action_forControlEvents(&cell, TK_SELECTOR(KRPropertySimpleCell, transportButtonClicked),
                                              tk::ControlEventTouchUpInside);
    cell.innerContentView()->addSubview(button.ptr());
    return button;
}

}  // namespace

KRDashlineContactPropertyCell::KRDashlineContactPropertyCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRPropertyPhoneNumberCell(style, std::move(reuseIdentifier)),
      m_usesKnob(KRDashlineUtilities::activeInterfaceMechanismIsHardware()) {
    labelLabel()->setTextAlignment(tk::TextAlignmentLeft);
    valueLabel()->setTextAlignment(tk::TextAlignmentLeft);
    star()->removeFromSuperview();
    if (m_usesKnob) {
        setTransportIcon1(knobButtonFor(*this));
        setTransportIcon2(knobButtonFor(*this));
        // The priorities below are meant for the glyph buttons, which the knob buttons have just
        // replaced.
        return;
    }
    // The touch layout gives the glyph buttons a width of their own.
    for (KRTransportButton* button : {transportIcon1(), transportIcon2()}) {
        button->setContentHuggingPriority_forAxis(kDefaultHugging, tk::LayoutConstraintAxisHorizontal);
        button->setContentCompressionResistancePriority_forAxis(kDefaultCompressionResistance,
                                                                tk::LayoutConstraintAxisHorizontal);
    }
}

void KRDashlineContactPropertyCell::updateTransportButtons() {
    KRPropertyPhoneNumberCell::updateTransportButtons();
    // The base class has to choose first, because its choice for the first button is read back
    // here and kept, while the second is cleared to 0. During editing the base's result stands.
    if (!isEditing()) setTransportTypes(transportIcon1()->transportType(), 0);
}

void KRDashlineContactPropertyCell::_updateView() {
    KRPropertyPhoneNumberCell::_updateView();
    // The star left the row; kept hidden, it never makes the display set stale.
    star()->setHidden(true);
}

KRLayoutConstraints KRDashlineContactPropertyCell::makeDisplayConstraints() {
    using namespace tk;
    View* inner = innerContentView();
    const std::map<std::string, View*> views{{"label", labelLabel()},
                                             {"value", valueLabel()},
                                             {"transport1", transportIcon1()},
                                             {"transport2", transportIcon2()}};
    // Under touch the label starts at 24 + 44 + 46 + 44 + 46 = 204. The second button's slot at
    // the edge stays reserved even when its type is 0.
    const char* format = "H:|-(24)-[transport2(==44)]-(46)-[transport1(==44)]-(46)-[label]-(20)-[value]-(>=20)-|";
    // Two knob buttons take 106 + 2 + 106 = 214, the same room as the single one below, so the
    // label and value have equal space either way.
    if (m_usesKnob && transportIcon2()->transportType() != 0)
        format = "H:|-(24)-[label]-(20)-[value]-(>=24)-[transport1(==106)]-(2)-[transport2(==106)]-(24)-|";
    else if (m_usesKnob) format = "H:|-(24)-[label]-(20)-[value]-(>=24)-[transport1(==214)]-(24)-|";
    KRLayoutConstraints constraints = LayoutConstraint::constraintsWithVisualFormat_options_metrics_views(
        format, LayoutFormatAlignAllCenterY, {}, views);
    // The format only aligns its views with each other; this ties each one to the row's middle,
    // including transport2 when the format leaves it out.
    for (const auto& [name, view] : views)
        constraints.push_back(equal(view, LayoutAttributeCenterY, inner, LayoutAttributeCenterY));
    return constraints;
}
