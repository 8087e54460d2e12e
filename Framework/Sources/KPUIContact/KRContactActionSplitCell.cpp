/*
 * Lays out two system buttons and wires each straight to the target and selector of one action of
 * the row's item. Setting an item rewires both buttons, and a tint change recolours those that
 * have an action. Layout is lazy: a changed margin clears m_displayConstraintsActive and requests
 * an update, and updateConstraints then rebuilds the whole chain and sets the flag again.
 */
#include "KPUIContact/KRContactActionSplitCell.h"

#include "Categories/Font+KRFonts.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRCardActionGroupItem.h"
#include "KPUIContact/KRContactAction.h"

#include "Toolkit/Button.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Label.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRContactActionSplitCell> registration("KRContactActionSplitCell");

// The three values differ so that it is settled which length gives way when they cannot all hold:
// the left margin first, then the spacer, and the right margin last.
constexpr float kLeftMarginPriority = 997;
constexpr float kSpacerPriority = 998;
constexpr float kRightMarginPriority = 999;

base::Ref<tk::Button> makeActionButton() {
    base::Ref<tk::Button> button = tk::Button::buttonWithType(tk::ButtonTypeSystem);
    // The buttons are placed by constraints alone; constraints made from the autoresizing mask
    // would conflict with them.
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->titleLabel()->setNumberOfLines(2);
    if (KRFontRef font = KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleSubheadline))
        button->titleLabel()->setFont(*font);
    // Keeps the two halves of a row from being pressed at the same time.
    button->setExclusiveTouch(true);
    return button;
}

base::Ref<tk::LayoutConstraint> withPriority(base::Ref<tk::LayoutConstraint> constraint, float priority) {
    constraint->setPriority(priority);
    return constraint;
}
}  // namespace

KRContactActionSplitCell::KRContactActionSplitCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRContactCell(style, std::move(reuseIdentifier)), m_leftLabel(makeActionButton()), m_rightLabel(makeActionButton()),
      m_spacer(tk::View::initWithFrame(tk::Rect{})) {
    // The alignments used are left and right, not leading and trailing, so the reading direction
    // is resolved by hand, once when the cell is built.
    const bool rightToLeft = effectiveUserInterfaceLayoutDirection() == tk::UserInterfaceLayoutDirectionRightToLeft;
    for (tk::Button* button : {m_leftLabel.ptr(), m_rightLabel.ptr()}) {
        button->setContentHorizontalAlignment(rightToLeft ? tk::ControlContentHorizontalAlignmentRight
                                                          : tk::ControlContentHorizontalAlignmentLeft);
        contentView()->addSubview(button);
    }
    m_spacer->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(m_spacer.ptr());
    // Taps belong to the buttons, so the row itself shows no selection.
    setSelectionStyle(tk::TableViewCellSelectionStyleNone);
}

void KRContactActionSplitCell::setCardGroupItem(base::RefPtr<KRCardGroupItem> item) {
    if (item.get() == cardGroupItem()) return;
    KRContactCell::setCardGroupItem(std::move(item));
    auto* row = dynamic_cast<KRCardActionGroupItem*>(cardGroupItem());
    // An item that is missing or of another kind counts as an empty list, which clears both
    // buttons. Actions after the second get no button.
    const KRContactActions none;
    const KRContactActions& actions = row ? row->actions() : none;
    wire(*m_leftLabel, actions.empty() ? nullptr : actions[0].ptr());
    wire(*m_rightLabel, actions.size() > 1 ? actions[1].ptr() : nullptr);
}

// A reused button forgets the actions of its earlier row.
void KRContactActionSplitCell::wire(tk::Button& button, KRContactAction* action) {
    // Done before the null check, so that a button left empty cannot fire. Without it a rewired
    // button would send to the old target as well as the new one.
    button.removeTarget_action_forControlEvents(nullptr, nullptr, tk::ControlEventAllEvents);
    if (!action) {
        button.setTitle_forState("", tk::ControlStateNormal);
        return;
    }
    button.setTitle_forState(action->title(), tk::ControlStateNormal);
    // The button calls the target directly and not performActionWithSender of this action, so this
    // action reports nothing itself; when the target is a filed action, that one reports.
    if (action->target())
        button.addTarget_action_forControlEvents(action->target(), action->selector(), tk::ControlEventTouchUpInside);
    button.setTitleColor_forState(action->isDestructive() ? tk::Color::destructiveTintColor() : tintColor(),
                                  tk::ControlStateNormal);
}

void KRContactActionSplitCell::tintColorDidChange() {
    KRContactCell::tintColorDidChange();
    auto* row = dynamic_cast<KRCardActionGroupItem*>(cardGroupItem());
    if (!row) return;
    for (size_t i = 0; i < row->actions().size() && i < 2; ++i) {
        tk::Button& button = i == 0 ? *m_leftLabel : *m_rightLabel;
        button.setTitleColor_forState(
            row->actions()[i]->isDestructive() ? tk::Color::destructiveTintColor() : tintColor(), tk::ControlStateNormal);
    }
}

void KRContactActionSplitCell::setLeftContentMargin(float margin) {
    if (margin == leftContentMargin()) return;
    KRContactCell::setLeftContentMargin(margin);
    setNeedsUpdateDisplayConstraints();
}

void KRContactActionSplitCell::setRightContentMargin(float margin) {
    if (margin == rightContentMargin()) return;
    KRContactCell::setRightContentMargin(margin);
    setNeedsUpdateDisplayConstraints();
}

void KRContactActionSplitCell::setNeedsUpdateDisplayConstraints() {
    // Only marks the chain as out of date. Several margin changes before the next update pass
    // therefore cost one rebuild.
    m_displayConstraintsActive = false;
    setNeedsUpdateConstraints();
}

void KRContactActionSplitCell::updateConstraints() {
    KRContactCell::updateConstraints();
    // Update passes also come for other reasons; the chain is left alone unless a margin has
    // changed or it was never built.
    if (m_displayConstraintsActive) return;
    using namespace tk;
    View* content = contentView();
    View* left = m_leftLabel.ptr();
    View* right = m_rightLabel.ptr();
    View* spacer = m_spacer.ptr();
    // The buttons share equally what the margins and the spacer leave. With a content width of 320
    // and margins of 16, the spacer is 16 / 2 = 8 and each button (320 - 16 - 8 - 16) / 2 = 140
    // wide: the left one runs from 16 to 156, the right one from 164 to 304. Leading and trailing
    // attributes mirror this in right-to-left layouts.
    replaceContentViewConstraints({
        withPriority(equal(left, LayoutAttributeLeading, content, LayoutAttributeLeading, leftContentMargin()),
                     kLeftMarginPriority),
        equal(spacer, LayoutAttributeLeading, left, LayoutAttributeTrailing),
        withPriority(constraint(spacer, LayoutAttributeWidth, LayoutRelationEqual, nullptr, LayoutAttributeNotAnAttribute,
                                rightContentMargin() / 2),
                     kSpacerPriority),
        equal(right, LayoutAttributeLeading, spacer, LayoutAttributeTrailing),
        equal(right, LayoutAttributeWidth, left, LayoutAttributeWidth),
        withPriority(equal(content, LayoutAttributeTrailing, right, LayoutAttributeTrailing, rightContentMargin()),
                     kRightMarginPriority),
        equal(left, LayoutAttributeCenterY, content, LayoutAttributeCenterY),
        equal(right, LayoutAttributeCenterY, content, LayoutAttributeCenterY),
    });
    m_displayConstraintsActive = true;
}
