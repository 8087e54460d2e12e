#pragma once
// Action sheets. A user tap sends clicked, then will-dismiss, then
// did-dismiss; a dismissal by code sends only the two dismiss messages, never
// clicked; a tap outside a sheet shown in a popover dismisses with index -1.
// Shown sheets are recorded with their titles and indices, and with the
// indices of the buttons that carry a badge.
//
// A button may carry a badge: the image of its button object
// (buttonAtIndex) for the normal state, drawn after its title.

#include "Base/Protocol.h"
#include "Toolkit/Button.h"
#include "Toolkit/Image.h"
#include "Toolkit/View.h"

namespace tk {

class ActionSheet;
class BarButtonItem;

inline constexpr int64_t kButtonIndexNotFound = -1;

class ActionSheetDelegate : public base::Protocol {
public:
    struct Opt_actionSheet_clickedButtonAtIndex {
        virtual ~Opt_actionSheet_clickedButtonAtIndex() = default;
        virtual void actionSheet_clickedButtonAtIndex(ActionSheet*, int64_t) = 0;
    };
    struct Opt_actionSheet_willDismissWithButtonIndex {
        virtual ~Opt_actionSheet_willDismissWithButtonIndex() = default;
        virtual void actionSheet_willDismissWithButtonIndex(ActionSheet*, int64_t) = 0;
    };
    struct Opt_actionSheet_didDismissWithButtonIndex {
        virtual ~Opt_actionSheet_didDismissWithButtonIndex() = default;
        virtual void actionSheet_didDismissWithButtonIndex(ActionSheet*, int64_t) = 0;
    };
};

class ActionSheet : public View {
public:
    // Titles: cancel and destructive may be empty (absent).
    static base::Ref<ActionSheet> initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        std::string title, ActionSheetDelegate* delegate, std::string cancelTitle, std::string destructiveTitle,
        std::vector<std::string> otherTitles);

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    void setDelegate(ActionSheetDelegate* d) { m_delegate = d; }
    ActionSheetDelegate* delegate() const { return m_delegate.unsafeGet(); }
    // Adds a button; answers its index. Both forms go through the overridable internal add.
    int64_t addButtonWithTitle(const std::string& title) { return addButtonWithTitle_label(title, ""); }
    int64_t addButtonWithTitle_label(const std::string& title, const std::string& label) {
        return addButtonInternal(title, label);
    }
    int64_t numberOfButtons() const { return int64_t(m_buttons.size()); }
    std::string buttonTitleAtIndex(int64_t index) const;
    // The button object of an index, made on first use with the title;
    // nothing for an index of no button. Its normal-state image is the badge.
    Button* buttonAtIndex(int64_t index);
    // The badge of a button: nothing without one (or for an index of no button).
    base::RefPtr<Image> badgeImageAtIndex(int64_t index) const;
    int64_t cancelButtonIndex() const { return m_cancelIndex; }
    void setCancelButtonIndex(int64_t i) { m_cancelIndex = i; }
    int64_t destructiveButtonIndex() const { return m_destructiveIndex; }
    void setDestructiveButtonIndex(int64_t i) { m_destructiveIndex = i; }
    // 1 for a sheet drawn in a popover; background style 0.
    int actionSheetStyle() const { return m_style; }
    void setActionSheetStyle(int s) { m_style = s; }

    void showInView(View* view);
    void showFromRect_inView_animated(const Rect& rect, View* view, bool animated);
    // On the tablet the sheet's popover points its arrow in one of `directions`
    // (PopoverArrowDirection bits; the plain form allows any).
    void showFromRect_inView_permittedArrowDirections_animated(const Rect& rect, View* view, unsigned directions,
                                                               bool animated);
    void showFromBarButtonItem_animated(BarButtonItem* item, bool animated);
    bool isVisible() const { return m_visible; }
    bool isInPopover() const { return m_inPopover; }
    // Where the sheet was shown: the view (nothing for a bar button item, or
    // once the view is gone) and the rectangle it came from, in window coordinates.
    base::RefPtr<View> shownInView() const { return m_shownIn.get(); }
    Rect anchorRectInWindow() const { return m_anchor; }
    unsigned arrowDirections() const { return m_directions; }

    // By code: only will/did-dismiss.
    void dismissWithClickedButtonIndex_animated(int64_t index, bool animated);
    // The user taps a button: clicked, will-dismiss, did-dismiss.
    void tapButtonAtIndex(int64_t index);
    // The user taps outside a sheet in a popover: dismissed with -1 (clicked is not sent).
    void tapOutside();

    std::vector<std::string> displayedTexts() const override;
    // Sheets on screen now, oldest first.
    static std::vector<base::Ref<ActionSheet>> visibleSheets();
    // Lets go of every shown sheet.
    static void dismissAllForTesting();

protected:
    ActionSheet() : View(Rect{}) {}
    virtual int64_t addButtonInternal(const std::string& title, const std::string& label);

private:
    void show(const char* where, const Rect& rect, View* view, bool inPopover, unsigned directions = 15);
    void finish(int64_t index, bool clicked, bool animated);
    std::string m_title;
    base::WeakDelegate<ActionSheetDelegate> m_delegate;
    struct ButtonEntry {
        std::string title, label;
        base::RefPtr<Button> button;
    };
    std::vector<ButtonEntry> m_buttons;
    int64_t m_cancelIndex = kButtonIndexNotFound, m_destructiveIndex = kButtonIndexNotFound;
    int m_style = 0;
    bool m_visible = false, m_inPopover = false;
    base::WeakPtr<View> m_shownIn;
    Rect m_anchor{};
    unsigned m_directions = 15;
};

}  // namespace tk
