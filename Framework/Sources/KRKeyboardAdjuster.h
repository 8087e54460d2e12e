#pragma once
// Keeps what the on-screen keyboard covers of registered scroll views
// reachable. When the keyboard is about to show or hide, the bottom content
// and indicator insets of every registered view change by the change in
// overlap with the keyboard, with the keyboard's own timing; a table then
// scrolls the row holding the first responder back into view on the next
// turn of the run loop, respecting the caret of a text view. While the
// platform's automatic keyboard is off, editing a field inside a registered
// view forces the keyboard in and out. One shared instance serves the
// process; the scroll-view and table-view steps are in the categories
// ScrollView+KRKeyboardAdjuster and TableView+KRKeyboardAdjuster.

#include "KRAdjusterRecord.h"

#include "Base/NotificationCenter.h"
#include "Toolkit/Geometry.h"

#include <vector>

namespace tk {
class View;
}

// Posted with the adjuster as object and the keyboard notification's user information.
inline constexpr const char* KRKeyboardAdjusterWillAdjustOnKeyboardWillShowNotification =
    "KRKeyboardAdjusterWillAdjustOnKeyboardWillShowNotification";
inline constexpr const char* KRKeyboardAdjusterDidAdjustOnKeyboardWillShowNotification =
    "KRKeyboardAdjusterDidAdjustOnKeyboardWillShowNotification";
inline constexpr const char* KRKeyboardAdjusterWillAdjustOnKeyboardWillHideNotification =
    "KRKeyboardAdjusterWillAdjustOnKeyboardWillHideNotification";
inline constexpr const char* KRKeyboardAdjusterDidAdjustOnKeyboardWillHideNotification =
    "KRKeyboardAdjusterDidAdjustOnKeyboardWillHideNotification";

// Whether the visible keyboard's frame meets the key window on screen.
bool KRKeyboardIsActiveAndIntesectsScreen();

class KRKeyboardAdjuster final : public base::Object {
public:
    static KRKeyboardAdjuster& sharedAdjuster();
    // No views yet; observes the keyboard from now on.
    static base::Ref<KRKeyboardAdjuster> init() { return base::adoptRef(new KRKeyboardAdjuster); }

    // Registers a view once; the adjuster turns active.
    void addScrollView(tk::ScrollView* view);
    // Drops the view's record (and its deferred scroll); the last one turns the adjuster inactive.
    void removeScrollView(tk::ScrollView* view);
    bool containsScrollView(const tk::ScrollView* view) const { return recordForScrollView(view) != nullptr; }
    KRAdjusterRecord* recordForScrollView(const tk::ScrollView* view) const;
    void cancelDelayedAdjustmentsForView(const tk::ScrollView* view);

    // On while at least one view is registered.
    bool active() const { return m_active; }
    void setActive(bool active);

    // Sets the content and indicator insets of every view whose insets were
    // last set by hand (or of every view when forced) and counts the bottom
    // inset as the adjustment already made.
    void manuallyAdjustEdgeInsets_force(tk::EdgeInsets insets, bool force);
    // While the keyboard is on screen, takes each view's recorded adjustment
    // off its bottom insets and records none.
    void resetAdjustment();
    // Whether the view is a registered view or inside one.
    bool shouldForceAutomaticKeyboardForView(const tk::View* view) const;

private:
    KRKeyboardAdjuster();
    void keyboardWillChange(const base::Notification& notification, bool show);
    void adjustEveryRecord(const base::Dictionary& keyboardInfo);
    void editingDidChange(const base::Notification& notification, bool began);

    std::vector<base::Ref<KRAdjusterRecord>> m_records;
    bool m_active = false;
    std::vector<base::ObserverToken> m_keyboardObservers, m_editingObservers;
};
