/*
 * Turns a tap into a call of the target's selector. The own button, made on first use, and one
 * handed in from outside both report to buttonClicked, which either lets the delegate ask for a
 * value first or performs the selector at once. Title and history mark live in fields and are
 * pushed to the own button once it exists, so they may be set before or after it is made. Its look
 * is taken from the delegate's style provider at that moment, so the delegate has to be set before
 * button() is first called.
 */
#include "KRPersonTableAction.h"

#include "KRStyleProvider.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Toolkit/Image.h"

#include <cmath>

base::Ref<KRPersonTableAction> KRPersonTableAction::initWithTitle_shortTitle_detailText_style_target_selector_property(
    std::string title, std::optional<std::string> shortTitle, std::optional<std::string> detailText, KRInt style,
    base::Object* target, Selector selector, KRPropertyID property) {
    // Runs before the selector is moved into the new object below. The message has its own text
    // for a null target, which has no description to ask for.
    KR_ASSERT(selector.isAnsweredBy(target),
              base::format("Target %@ must respond to the specified selector: %s.",
                           target ? target->description() : std::string("(null)"), selector.name()));
    return base::adoptRef(new KRPersonTableAction(std::move(title), std::move(shortTitle), std::move(detailText), style,
                                                  target, std::move(selector), property));
}

KRPersonTableAction::KRPersonTableAction(std::string title, std::optional<std::string> shortTitle,
                                         std::optional<std::string> detailText, KRInt style, base::Object* target,
                                         Selector selector, KRPropertyID property)
    : m_title(std::move(title)), m_shortTitle(std::move(shortTitle)), m_detailText(std::move(detailText)), m_style(style),
      m_target(target), m_selector(std::move(selector)), m_property(property) {}

// A view may still hold either button after the action has gone, so both stop reporting taps to it
// here.
KRPersonTableAction::~KRPersonTableAction() {
    if (m_lqzButton) m_lqzButton->removeTarget_action_forControlEvents(this, nullptr, tk::ControlEventTouchUpInside);
    if (m_button) m_button->removeTarget_action_forControlEvents(this, nullptr, tk::ControlEventTouchUpInside);
}

// With title "Send Message" and short title "Message" the flag switches between the two; a short
// title of "" still gives "Send Message". The reference points into this object and must not
// outlive it.
const std::string& KRPersonTableAction::displayedTitle() const {
    return m_displaysShortTitle && m_shortTitle && !m_shortTitle->empty() ? *m_shortTitle : m_title;
}

// An outside button keeps the title it came with.
void KRPersonTableAction::setDisplaysShortTitle(bool displays) {
    m_displaysShortTitle = displays;
    if (m_button) m_button->setTitle_forState(displayedTitle(), tk::ControlStateNormal);
}

void KRPersonTableAction::setIndicatesGlimcallHistory(bool indicates) {
    if (indicates == m_indicatesGlimcallHistory) return;
    m_indicatesGlimcallHistory = indicates;
    // Without a button the stored flag is enough: makeOwnButton applies it.
    if (m_button) provider()->setIndicatesGlimcallHistory_onActionButton(indicates, m_button.get());
}

// Compares instead of subtracting, since a difference of two extreme int32 orderings could
// overflow. Orderings 2 and 5 give -1.
int KRPersonTableAction::compareOrderingToAction(const KRPersonTableAction& other) const {
    return m_ordering < other.m_ordering ? -1 : (m_ordering > other.m_ordering ? 1 : 0);
}

KRStyleProviderProtocol* KRPersonTableAction::styleProvider() const {
    auto delegate = m_delegate.lock();
    return delegate ? delegate->styleProvider() : nullptr;
}

base::Ref<KRStyleProviderProtocol> KRPersonTableAction::provider() const {
    if (KRStyleProviderProtocol* given = styleProvider()) return base::Ref<KRStyleProviderProtocol>(*given);
    return KRStyleProvider::defaultStyleProvider();
}

tk::Button* KRPersonTableAction::button() {
    // The outside button wins even when the own one was made earlier.
    if (m_lqzButton) return m_lqzButton.get();
    if (!m_button) m_button = makeOwnButton();
    return m_button.get();
}

base::Ref<tk::Button> KRPersonTableAction::makeOwnButton() {
    base::Ref<KRStyleProviderProtocol> styles = provider();
    base::RefPtr<tk::Button> made;
    if (m_style != kKRPersonTableActionStyleDelete) {
        // A style provider may supply no button; a plain custom one then takes its place.
        made = styles->newCardActionButton();
        if (!made) made = tk::Button::buttonWithType(tk::ButtonTypeCustom);
        styles->setIndicatesGlimcallHistory_onActionButton(m_indicatesGlimcallHistory, made.get());
    } else {
        made = tk::Button::buttonWithType(tk::ButtonTypeCustom);
        base::RefPtr<tk::Image> normal = styles->cardDeleteButtonImage();
        if (!normal) normal = tk::Image::toolkitImageNamed(tk::ToolkitImageDeleteButtonDark);
        base::RefPtr<tk::Image> pressed = styles->cardDeleteButtonImagePressed();
        if (!pressed) pressed = tk::Image::toolkitImageNamed(tk::ToolkitImageDeleteButtonDarkPressed);
        // The cap ends just before the middle column: a width of 29 gives 14, and 30 gives
        // floor(14.5), also 14. The pressed image uses the same cap, so both states stretch from
        // the same place.
        const int leftCap = normal ? int(std::floor((normal->size().width - 1) / 2)) : 0;
        if (normal)
            made->setBackgroundImage_forState(normal->stretchableImageWithLeftCapWidth_topCapHeight(leftCap, 0),
                                              tk::ControlStateNormal);
        if (pressed)
            made->setBackgroundImage_forState(pressed->stretchableImageWithLeftCapWidth_topCapHeight(leftCap, 0),
                                              tk::ControlStateHighlighted);
        made->titleLabel()->setFont(tk::Font::boldSystemFontOfSize(20));
        made->titleLabel()->setShadowOffset(tk::Size{0, -1});
        made->setTitleShadowColor_forState(tk::Color::colorWithWhite_alpha(0, 0.32f), tk::ControlStateNormal);
    }
    made->setTitle_forState(displayedTitle(), tk::ControlStateNormal);
    made->addTarget_action_forControlEvents(this, TK_SELECTOR(KRPersonTableAction, buttonClicked),
                                            tk::ControlEventTouchUpInside);
    return base::Ref<tk::Button>(*made);
}

void KRPersonTableAction::setLQZActionButton(base::RefPtr<tk::Button> button) {
    // The first button stays for the action's life, so null can't clear it and the destructor has
    // just one to detach.
    if (m_lqzButton || !button) return;
    m_lqzButton = std::move(button);
    m_lqzButton->addTarget_action_forControlEvents(this, TK_SELECTOR(KRPersonTableAction, buttonClicked),
                                                   tk::ControlEventTouchUpInside);
}

void KRPersonTableAction::buttonClicked(base::Object*) {
    // The selector or the delegate may drop the last outside reference to this action; this one
    // keeps it alive until the call returns.
    base::Ref<KRPersonTableAction> keep(*this);
    if (m_allowDifferentiationSheet && m_property != kKRPersonTableActionNoProperty) {
        auto delegate = m_delegate.lock();
        // A delegate without this optional method falls through to the direct call below.
        if (auto* asks = delegate.optional<KRPersonTableActionDelegate::Opt_presentDifferentiationSheetForAction>()) {
            asks->presentDifferentiationSheetForAction(this);
            return;
        }
    }
    performWithSender_person_property_identifier(this, nullptr, m_property, kKRMultiValueInvalidIdentifier);
}

void KRPersonTableAction::performWithSender_person_property_identifier(base::Object* sender, KRUIPerson* person,
                                                                       KRPropertyID property,
                                                                       KRMultiValueIdentifier identifier) {
    // Held strongly for the length of the call, so the target can't go away while its method runs.
    base::RefPtr<base::Object> target = m_target.get();
    if (!target) return;
    m_selector.perform(*target, sender, person, property, identifier);
}

void KRPersonTableAction::prepareButton_forValueAtIndex_inPropertyGroup(tk::Button* button, int64_t index,
                                                                        KRPropertyGroup* group) {
    auto delegate = m_delegate.lock();
    using Opt = KRPersonTableActionDelegate::Opt_action_willShowButton_forValueAtIndex_inPropertyGroup;
    if (auto* prepares = delegate.optional<Opt>())
        prepares->action_willShowButton_forValueAtIndex_inPropertyGroup(this, button, index, group);
}

std::string KRPersonTableAction::description() const {
    // Uses the full title even while the button shows the short one.
    return base::format("%@ - %@", base::Object::description(), m_title);
}
