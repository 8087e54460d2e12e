/*
 * Lays out two fields, a spacer and a separator in the content view. The constructor adds the four
 * views without constraints; marking the constraints stale empties the content view of them, and
 * updateConstraints builds the set again from the current views. Swapping in another view goes
 * through replace, which marks the constraints stale in turn.
 */
#include "KRSplitTextFieldCell.h"

#include "KPUIContact/KRCachingTableView.h"
#include "KRHostSwitches.h"
#include "KRPixelAlignment.h"

namespace {
// Registers the class as a side effect of static initialisation; nothing else refers to this
// object.
const KRCachingTableView::RegisterViewClass<KRSplitTextFieldCell> registration("KRSplitTextFieldCell");
}  // namespace

base::Ref<KRSplitTextFieldCell> KRSplitTextFieldCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                                    std::string reuseIdentifier) {
    auto cell = base::adoptRef(new KRSplitTextFieldCell(style, std::move(reuseIdentifier)));
    cell->setNeedsUpdateConstraints();
    return cell;
}

KRSplitTextFieldCell::KRSplitTextFieldCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : tk::TableViewCell(style, std::move(reuseIdentifier)), m_textFieldLeft(tk::TextField::create()),
      m_textFieldRight(tk::TextField::create()), m_separator(KRRepeatingGradientSeparatorView::initWithFrame(tk::Rect{})),
      m_spacer(tk::View::initWithFrame(tk::Rect{})) {
    // Applies only to the fields made here: one passed to a setter later keeps its own keyboard
    // appearance.
    bool dark = KRUIIsGlimcall();
    for (tk::TextField* field : {m_textFieldLeft.ptr(), m_textFieldRight.ptr()})
        if (dark) field->inputTraits().keyboardAppearance = tk::KeyboardAppearanceDark;
    for (tk::View* view : {static_cast<tk::View*>(m_textFieldLeft.ptr()), static_cast<tk::View*>(m_textFieldRight.ptr()),
                           static_cast<tk::View*>(m_separator.ptr()), m_spacer.ptr()}) {
        // Otherwise each view's autoresizing mask would become constraints that compete with those
        // built in updateConstraints.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        contentView()->addSubview(view);
    }
}

template <typename T> void KRSplitTextFieldCell::replace(base::Ref<T>& current, base::Ref<T> replacement) {
    // Going on with the same view would end by removing it from the content view.
    if (current.ptr() == replacement.ptr()) return;
    replacement->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Inserted before the old view leaves, because the old view marks the place in the stacking
    // order.
    contentView()->insertSubview_aboveSubview(replacement.ptr(), current.ptr());
    current->removeFromSuperview();
    current = std::move(replacement);
    // The constraints built so far name the view just removed.
    setNeedsUpdateConstraints();
}

void KRSplitTextFieldCell::setTextFieldLeft(base::Ref<tk::TextField> field) {
    replace(m_textFieldLeft, std::move(field));
}
void KRSplitTextFieldCell::setTextFieldRight(base::Ref<tk::TextField> field) {
    replace(m_textFieldRight, std::move(field));
}
void KRSplitTextFieldCell::setSeparator(base::Ref<KRRepeatingGradientSeparatorView> separator) {
    replace(m_separator, std::move(separator));
}
void KRSplitTextFieldCell::setSpacer(base::Ref<tk::View> spacer) { replace(m_spacer, std::move(spacer)); }

void KRSplitTextFieldCell::updateConstraints() {
    tk::View* content = contentView();
    // Without this, a second update with no call to setNeedsUpdateConstraints between would add a
    // duplicate set.
    content->removeConstraints(m_builtConstraints);
    // Equal width is required, while the margins and the spacer may give way, the leading margin
    // (997) first and the trailing one (999) last. In a content view 320 wide the fields share 320
    // - 12 - 12 - 24 = 272, so each gets 136.
    m_builtConstraints = tk::LayoutConstraint::constraintsWithVisualFormat_options_metrics_views(
        "|-(12@997)-[left][spacer(==24@998)][right(==left)]-(12@999)-|", tk::LayoutFormatAlignAllCenterY, {},
        {{"left", m_textFieldLeft.ptr()}, {"spacer", m_spacer.ptr()}, {"right", m_textFieldRight.ptr()}});
    auto relate = [&](tk::View* item, tk::LayoutAttribute attribute, tk::View* toItem, tk::LayoutAttribute toAttribute,
                      float constant) {
        m_builtConstraints.push_back(
            tk::LayoutConstraint::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
                item, attribute, tk::LayoutRelationEqual, toItem, toAttribute, 1, constant));
    };
    // Centring the left field is enough: the format's alignment option ties the spacer and the
    // right field to it.
    relate(m_textFieldLeft.ptr(), tk::LayoutAttributeCenterY, content, tk::LayoutAttributeCenterY, 0);
    // Equal margins and equal fields put the spacer's middle here too: 12 + 136 + 12 = 160 of 320.
    relate(m_separator.ptr(), tk::LayoutAttributeCenterX, content, tk::LayoutAttributeCenterX, 0);
    // Sets the width by placing the trailing edge one point, rounded to the view's scale, after
    // the leading edge.
    relate(m_separator.ptr(), tk::LayoutAttributeTrailing, m_separator.ptr(), tk::LayoutAttributeLeading,
           KRUIRoundToViewScale(1, m_separator.ptr()));
    relate(m_separator.ptr(), tk::LayoutAttributeHeight, content, tk::LayoutAttributeHeight, 0);
    relate(m_separator.ptr(), tk::LayoutAttributeCenterY, content, tk::LayoutAttributeCenterY, 0);
    content->addConstraints(m_builtConstraints);
    tk::TableViewCell::updateConstraints();
}

void KRSplitTextFieldCell::setNeedsUpdateConstraints() {
    tk::View* content = contentView();
    // Works from a copy, since the view's own list changes as constraints leave it. Constraints
    // that others put on the content view go too.
    content->removeConstraints(std::vector<base::Ref<tk::LayoutConstraint>>(content->constraints()));
    m_builtConstraints.clear();
    tk::TableViewCell::setNeedsUpdateConstraints();
}
