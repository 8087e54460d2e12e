/*
 * Stacks up to three parts below a card's table: a delete button shown while editing, an
 * attribution button and an accessory view. The setters create or replace these parts and ask for
 * layout; layoutSubviews then places them from top to bottom, and sizeThatFits adds up their
 * heights. The editing flag decides whether the delete area is visible and takes up room in the
 * layout. Measurements come from the style provider, and the delete action has this footer as its
 * delegate.
 */
#include "KRPersonTableFooterView.h"

#include "KRStyleProvider.h"

#include "Toolkit/Color.h"
#include "Toolkit/Font.h"

#include <algorithm>

namespace {

// Gap above the accessory view. Measuring and layout both use it and must agree, or the accessory
// would not fit the height asked for.
constexpr float kAccessorySpacing = 15;

}  // namespace

// The action is reference counted and may outlive the footer, so it must not keep the footer as
// its delegate.
KRPersonTableFooterView::~KRPersonTableFooterView() {
    if (m_deleteAction) m_deleteAction->setDelegate(nullptr);
}

// Falls back to the shared default when no provider was set, so callers can measure without a null
// check.
base::Ref<KRStyleProviderProtocol> KRPersonTableFooterView::provider() const {
    if (m_styleProvider) return base::Ref<KRStyleProviderProtocol>(*m_styleProvider);
    return KRStyleProvider::defaultStyleProvider();
}

void KRPersonTableFooterView::setDeleteActionWithTitle_target_selector_animated(std::string title, base::Object* target,
                                                                                KRPersonTableAction::Selector selector,
                                                                                bool) {
    if (!m_deleteView) {
        m_deleteView = tk::View::initWithFrame(deleteViewFrame());
        // The container may first be made in the middle of editing, so its visibility follows the
        // current state.
        m_deleteView->setAlpha(m_editing ? 1 : 0);
        // Laid out only while editing: it stretches with the footer, which may
        // have been made before the table gave it a width.
        m_deleteView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
        addSubview(m_deleteView.get());
    }
    // The container is reused, so the previous action's button has to leave it before the new one
    // goes in.
    removeDeleteAction();
    m_deleteAction = KRPersonTableAction::initWithTitle_style_target_selector(
        std::move(title), kKRPersonTableActionStyleDelete, target, std::move(selector));
    // The delegate must be set before button() is called, because the delegate's style provider
    // makes the button.
    m_deleteAction->setDelegate(this);
    tk::Button* button = m_deleteAction->button();
    // Bounds, not frame: the button lies in the container's own coordinates and fills it from its
    // origin.
    button->setFrame(m_deleteView->bounds());
    button->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    m_deleteView->addSubview(button);
    setNeedsLayout();
}

void KRPersonTableFooterView::removeDeleteAction() {
    if (!m_deleteAction) return;
    // Holds the action through the cleanup, since clearing the member may drop the last other
    // reference.
    base::Ref<KRPersonTableAction> removed(*m_deleteAction);
    m_deleteAction = nullptr;
    removed->setDelegate(nullptr);
    if (tk::Button* button = removed->existingButton()) button->removeFromSuperview();
    setNeedsLayout();
}

// Missing or empty text removes the button. Otherwise one button is made on first use, and later
// calls change just its title, enabled state and target.
void KRPersonTableFooterView::setAttribution_enabled_target_action(std::optional<std::string> attribution, bool enabled,
                                                                   base::Object* target, tk::Selector action) {
    if (!attribution || attribution->empty()) {
        if (m_attributionButton) {
            m_attributionButton->removeFromSuperview();
            m_attributionButton = nullptr;
            setNeedsLayout();
        }
        return;
    }
    if (!m_attributionButton) {
        m_attributionButton = tk::Button::buttonWithType(tk::ButtonTypeCustom);
        m_attributionButton->setFrame(attributionFrame());
        m_attributionButton->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
        m_attributionButton->setBackgroundColor(tk::Color::clearColor());
        tk::Label* title = m_attributionButton->titleLabel();
        title->setFont(tk::Font::systemFontOfSize(15));
        title->setShadowOffset(tk::Size{0, 1});
        title->setNumberOfLines(0);
        // Normal, highlighted and disabled share the same colours, so a disabled attribution looks
        // like plain text and not like a greyed button.
        for (unsigned state : {unsigned(tk::ControlStateNormal), unsigned(tk::ControlStateHighlighted),
                               unsigned(tk::ControlStateDisabled)}) {
            m_attributionButton->setTitleColor_forState(
                tk::Color::colorWithRed_green_blue_alpha(31.0f / 255, 40.0f / 255, 57.0f / 255, 1), state);
            m_attributionButton->setTitleShadowColor_forState(tk::Color::whiteColor(), state);
        }
        addSubview(m_attributionButton.get());
    }
    m_attributionButton->setTitle_forState(std::move(*attribution), tk::ControlStateNormal);
    m_attributionButton->setEnabled(enabled);
    // The button survives from call to call, so earlier targets are cleared first; otherwise a tap
    // could reach the old target as well as the new one.
    m_attributionButton->removeTarget_action_forControlEvents(nullptr, nullptr, tk::ControlEventTouchUpInside);
    if (enabled && target && !action.isNull())
        m_attributionButton->addTarget_action_forControlEvents(target, std::move(action), tk::ControlEventTouchUpInside);
    setNeedsLayout();
}

// The button's title is the stored text, so no button means no attribution.
std::optional<std::string> KRPersonTableFooterView::attribution() const {
    if (!m_attributionButton) return std::nullopt;
    return m_attributionButton->currentTitle();
}

bool KRPersonTableFooterView::isAttributionEnabled() const {
    return m_attributionButton && m_attributionButton->isEnabled();
}

void KRPersonTableFooterView::setEditing_animated(bool editing, bool) {
    if (editing == m_editing) return;
    m_editing = editing;
    if (m_deleteView) m_deleteView->setAlpha(editing ? 1 : 0);
    setNeedsLayout();
    // Lays out at once, so the parts have their new places when the call returns.
    layoutIfNeeded();
}

void KRPersonTableFooterView::setAccessoryView(base::RefPtr<tk::View> view) {
    // The old view may have been moved to another parent in the meantime, and then it must stay
    // there.
    if (base::RefPtr<tk::View> old = m_accessoryView.get(); old && old->superview() == this) old->removeFromSuperview();
    m_accessoryView = view;
    if (view) addSubview(view.get());
    setNeedsLayout();
}

tk::Rect KRPersonTableFooterView::deleteViewFrame() const {
    base::Ref<KRStyleProviderProtocol> styles = provider();
    const KRInsets insets = styles->cardDeleteButtonInsets();
    const tk::Rect area = bounds();
    // With a width of 320 and side insets of 10, the button area is 300 wide and starts at x 10.
    return tk::Rect(area.minX() + insets.left, area.minY() + insets.top, area.width() - insets.left - insets.right,
                    styles->cardDeleteButtonHeight());
}

tk::Rect KRPersonTableFooterView::attributionFrame() const {
    base::Ref<KRStyleProviderProtocol> styles = provider();
    const float inset = styles->personViewHorizontalCellInset();
    // The footer may not have a width yet: 0 less two insets of 10 would be -20, so the width is
    // held at 0.
    return tk::Rect(inset, 0, std::max(0.0f, bounds().width() - 2 * inset),
                    styles->personViewRowHeightWhenEditing(m_editing));
}

// The proposed size is ignored and the current width kept. Outside the delete area, an attribution
// 44 high and an accessory 30 high give 44 + 30 + 15 = 89.
tk::Size KRPersonTableFooterView::sizeThatFits(const tk::Size&) const {
    float height = 0;
    if (showsDeleteArea()) {
        base::Ref<KRStyleProviderProtocol> styles = provider();
        const KRInsets insets = styles->cardDeleteButtonInsets();
        height += styles->cardDeleteButtonHeight() + insets.top + insets.bottom;
    }
    if (m_attributionButton) height += m_attributionButton->frame().height();
    if (base::RefPtr<tk::View> accessory = m_accessoryView.get())
        height += accessory->frame().height() + kAccessorySpacing;
    return tk::Size{bounds().width(), height};
}

void KRPersonTableFooterView::layoutSubviews() {
    float y = 0;
    // Outside editing y stays 0, so the attribution moves up to the top edge.
    if (m_editing && m_deleteView) {
        m_deleteView->setFrame(deleteViewFrame());
        if (m_deleteAction)
            if (tk::Button* button = m_deleteAction->existingButton()) button->setFrame(m_deleteView->bounds());
        y = m_deleteView->bounds().height();
    }
    if (m_attributionButton) {
        const tk::Rect frame = m_attributionButton->frame();
        // Only the position changes; the button keeps its present width and height.
        m_attributionButton->setFrame(tk::Rect(0, y, frame.width(), frame.height()));
        y = m_attributionButton->frame().maxY();
    }
    // Continuing that example, y is 44 after the attribution, so the accessory starts at 59 and
    // ends at 89. It takes the footer's full width but keeps its own height.
    if (base::RefPtr<tk::View> accessory = m_accessoryView.get())
        accessory->setFrame(tk::Rect(0, y + kAccessorySpacing, bounds().width(), accessory->frame().height()));
}
