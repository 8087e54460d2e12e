/*
 * Two sets of notifications drive the work: keyboard show and hide, observed from construction on,
 * and editing begin and end, observed only while active. Each record ties one scroll view to the
 * bottom adjustment last applied to it, so a later change can start from that amount. Keyboard
 * notifications run through keyboardWillChange to adjustEveryRecord between a will and a did post,
 * while editing notifications run through editingDidChange, which orders the keyboard in or out.
 * Adding a view switches the adjuster on and removing the last one switches it off.
 */
#include "KRKeyboardAdjuster.h"

#include "Categories/ScrollView+KRKeyboardAdjuster.h"
#include "KRDateField.h"

#include "Base/Once.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/TextField.h"
#include "Toolkit/TextView.h"
#include "Toolkit/Window.h"

#include <algorithm>

bool KRKeyboardIsActiveAndIntesectsScreen() {
    tk::Keyboard& keyboard = tk::Keyboard::shared();
    if (!keyboard.isVisible()) return false;
    tk::Window* key = tk::Window::keyWindow();
    // Both rectangles must be in screen coordinates to be comparable; without a key window the
    // keyboard is tested against a zero rectangle.
    tk::Rect window = key ? key->convertRectToScreen(key->bounds()) : tk::Rect{};
    return tk::rectIntersectsRect(keyboard.frame(), window);
}

KRKeyboardAdjuster& KRKeyboardAdjuster::sharedAdjuster() {
    // The static holds a reference of its own, so the shared adjuster is not destroyed when
    // callers let go of it.
    static base::OnceValue<base::Ref<KRKeyboardAdjuster>> shared;
    return *shared.get([] { return init(); });
}

KRKeyboardAdjuster::KRKeyboardAdjuster() {
    base::NotificationCenter& center = base::NotificationCenter::defaultCenter();
    m_keyboardObservers.push_back(
        center.addObserver(tk::KeyboardWillShowNotification, nullptr,
                           [this](const base::Notification& notification) { keyboardWillChange(notification, true); }));
    m_keyboardObservers.push_back(
        center.addObserver(tk::KeyboardWillHideNotification, nullptr,
                           [this](const base::Notification& notification) { keyboardWillChange(notification, false); }));
}

// Matches by view identity. The pointer returned is borrowed from m_records and is good only while
// the record stays in that list.
KRAdjusterRecord* KRKeyboardAdjuster::recordForScrollView(const tk::ScrollView* view) const {
    if (!view) return nullptr;
    auto found = std::find_if(m_records.begin(), m_records.end(),
                              [view](const base::Ref<KRAdjusterRecord>& r) { return r->scrollView() == view; });
    return found == m_records.end() ? nullptr : found->ptr();
}

void KRKeyboardAdjuster::addScrollView(tk::ScrollView* view) {
    if (!view) return;
    // Activation comes before the duplicate check, so adding a view already registered still turns
    // an adjuster switched off through setActive back on.
    setActive(true);
    if (!containsScrollView(view)) m_records.push_back(KRAdjusterRecord::initWithScrollView(*view));
}

void KRKeyboardAdjuster::removeScrollView(tk::ScrollView* view) {
    KRAdjusterRecord* record = recordForScrollView(view);
    if (!record) return;
    // Cancelled while the record is certainly alive: the erase below may drop its last reference,
    // after which the pointer serves only for comparison.
    record->cancelDelayedScroll();
    std::erase_if(m_records, [record](const base::Ref<KRAdjusterRecord>& r) { return r.ptr() == record; });
    if (m_records.empty()) setActive(false);
}

void KRKeyboardAdjuster::cancelDelayedAdjustmentsForView(const tk::ScrollView* view) {
    if (KRAdjusterRecord* record = recordForScrollView(view)) record->cancelDelayedScroll();
}

void KRKeyboardAdjuster::setActive(bool active) {
    if (active == m_active) return;
    // Dropping the tokens is the only step that ends the editing observers, so it has to run on
    // the way to inactive as well as before a new set is added.
    m_editingObservers.clear();
    // Set ahead of the early return: with the automatic keyboard on, the adjuster still counts as
    // active and keyboardWillChange goes on adjusting insets; only the editing observers are left
    // out.
    m_active = active;
    // With the automatic keyboard on, the platform shows and hides it by itself.
    if (!m_active || tk::Keyboard::shared().automaticAppearanceEnabled()) return;
    base::NotificationCenter& center = base::NotificationCenter::defaultCenter();
    const std::pair<const char*, bool> editing[] = {
        {tk::TextFieldTextDidBeginEditingNotification, true}, {tk::TextFieldTextDidEndEditingNotification, false},
        {tk::TextViewTextDidBeginEditingNotification, true},  {tk::TextViewTextDidEndEditingNotification, false},
        {KRDateFieldDateDidBeginEditingNotification, true},   {KRDateFieldDateDidEndEditingNotification, false},
    };
    for (auto [name, began] : editing)
        m_editingObservers.push_back(
            center.addObserver(name, nullptr, [this, began = began](const base::Notification& notification) {
                editingDidChange(notification, began);
            }));
}

void KRKeyboardAdjuster::manuallyAdjustEdgeInsets_force(tk::EdgeInsets insets, bool force) {
    for (const base::Ref<KRAdjusterRecord>& record : m_records) {
        // Without force, views the keyboard has adjusted since are skipped, because
        // adjustEveryRecord clears this flag.
        if (!force && !record->manuallyAdjusted()) continue;
        record->scrollView()->setContentInset(insets);
        record->scrollView()->setScrollIndicatorInsets(insets);
        // With a bottom inset of 216, the record holds 216, and the next keyboard change starts
        // from 216 instead of adding the full overlap again.
        record->setAdjustment(insets.bottom);
        record->setManuallyAdjusted(true);
    }
}

// As long as an adjustment for a keyboard that names no duration.
constexpr double kResetAnimationDuration = 0.3;

void KRKeyboardAdjuster::resetAdjustment() {
    if (!tk::Keyboard::shared().isVisible()) return;
    // Each view's bottom insets lose what the keyboard added, as if it had gone.
    for (const base::Ref<KRAdjusterRecord>& record : std::vector<base::Ref<KRAdjusterRecord>>(m_records)) {
        // Read before the record is zeroed, since the animation needs the old amount.
        const float adjustment = record->adjustment();
        record->setAdjustment(0);
        record->setManuallyAdjusted(false);
        if (adjustment == 0) continue;
        base::Ref<tk::ScrollView> view(*record->scrollView());
        tk::View::animateWithDuration_delay_options_animations_completion(
            kResetAnimationDuration, 0, tk::ViewAnimationOptionBeginFromCurrentState,
            [&view, adjustment] {
                tk::EdgeInsets content = view->contentInset();
                // Subtracts instead of restoring a saved value, so the rest of the inset stays: a
                // bottom of 260 with 216 recorded becomes 44.
                content.bottom -= adjustment;
                view->setContentInset(content);
                tk::EdgeInsets indicators = view->scrollIndicatorInsets();
                indicators.bottom -= adjustment;
                view->setScrollIndicatorInsets(indicators);
            },
            nullptr);
    }
}

bool KRKeyboardAdjuster::shouldForceAutomaticKeyboardForView(const tk::View* view) const {
    if (!view) return false;
    return std::any_of(m_records.begin(), m_records.end(), [view](const base::Ref<KRAdjusterRecord>& r) {
        return view->isDescendantOfView(r->scrollView());
    });
}

void KRKeyboardAdjuster::adjustEveryRecord(const base::Dictionary& keyboardInfo) {
    for (const base::Ref<KRAdjusterRecord>& record : std::vector<base::Ref<KRAdjusterRecord>>(m_records)) {
        // Goes in as the amount applied last time; whatever the variable holds after the call
        // becomes the record's new adjustment.
        float adjustment = record->adjustment();
        ScrollView_KRKeyboardAdjuster::kr_adjustForAutomaticKeyboardInfo_lastAdjustment(*record->scrollView(),
                                                                                        keyboardInfo, adjustment);
        record->setAdjustment(adjustment);
        record->setManuallyAdjusted(false);
    }
}

void KRKeyboardAdjuster::keyboardWillChange(const base::Notification& notification, bool show) {
    // Observers of the posts below run arbitrary code and could release the adjuster, so a
    // reference is held until the last post.
    base::Ref<KRKeyboardAdjuster> keep(*this);
    base::NotificationCenter& center = base::NotificationCenter::defaultCenter();
    center.post(show ? KRKeyboardAdjusterWillAdjustOnKeyboardWillShowNotification
                     : KRKeyboardAdjusterWillAdjustOnKeyboardWillHideNotification,
                this, notification.userInfo);
    // Tested after the first post, so an observer that adds or removes views there decides whether
    // this change is applied. Both posts go out even when inactive.
    if (m_active) adjustEveryRecord(notification.userInfo);
    center.post(show ? KRKeyboardAdjusterDidAdjustOnKeyboardWillShowNotification
                     : KRKeyboardAdjusterDidAdjustOnKeyboardWillHideNotification,
                this, notification.userInfo);
}

void KRKeyboardAdjuster::editingDidChange(const base::Notification& notification, bool began) {
    tk::Keyboard& keyboard = tk::Keyboard::shared();
    // Asked again here because the setting may have been turned on after the observers were added.
    if (keyboard.automaticAppearanceEnabled()) return;
    // A sender that is not a view casts to null, for which the check answers false, so the
    // keyboard is left alone.
    if (!shouldForceAutomaticKeyboardForView(dynamic_cast<const tk::View*>(notification.sender))) return;
    if (began) keyboard.orderInWithDuration(tk::Keyboard::kAnimationDuration);
    else keyboard.orderOutWithDuration(tk::Keyboard::kAnimationDuration);
}
