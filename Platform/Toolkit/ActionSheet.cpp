/*
 * Models a sheet of buttons as state, records and delegate messages. A factory fills the button
 * list, the public show methods all pass through one private show, and taps and dismissals by code
 * meet in finish. A file-wide list owns the sheets on screen, so a caller may drop its own
 * reference after showing one. The visible flag gates the cycle: show demands that it is clear,
 * and finish acts only while it is set. The last delegate message comes later, from the main run
 * loop.
 */
#include "Toolkit/ActionSheet.h"

#include "Base/Assert.h"
#include "Base/Once.h"
#include "Base/ProcessState.h"
#include "Base/RunLoop.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/Window.h"

#include <algorithm>
#include <memory>

namespace tk {

namespace {
// The sheets on screen, kept alive until dismissed; the process reset lets them go.
std::vector<base::Ref<ActionSheet>>& shownSheets() {
    static base::OnceValue<std::unique_ptr<std::vector<base::Ref<ActionSheet>>>> sheets;
    return *sheets.get([] { return std::make_unique<std::vector<base::Ref<ActionSheet>>>(); });
}
}  // namespace

base::Ref<ActionSheet> ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
    std::string title, ActionSheetDelegate* delegate, std::string cancelTitle, std::string destructiveTitle,
    std::vector<std::string> otherTitles) {
    auto sheet = base::adoptRef(new ActionSheet);
    sheet->m_title = std::move(title);
    sheet->m_delegate = delegate;
    // The order of adding fixes the indices: destructive first, then the others, cancel last. With
    // "Delete", two other titles and "Cancel", Delete is 0, the others are 1 and 2, and Cancel is
    // 3. An empty destructive or cancel title adds no button and leaves its index at -1.
    if (!destructiveTitle.empty()) sheet->m_destructiveIndex = sheet->addButtonWithTitle(destructiveTitle);
    for (const auto& t : otherTitles) sheet->addButtonWithTitle(t);
    if (!cancelTitle.empty()) sheet->m_cancelIndex = sheet->addButtonWithTitle(cancelTitle);
    return sheet;
}

// Answers the index of the entry just appended. The factory stores that result as the destructive
// or cancel index, so an override has to answer the real position.
int64_t ActionSheet::addButtonInternal(const std::string& title, const std::string& label) {
    m_buttons.push_back(ButtonEntry{title, label, nullptr});
    return int64_t(m_buttons.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int64_t index) const {
    if (index < 0 || index >= int64_t(m_buttons.size())) return {};
    return m_buttons[size_t(index)].title;
}

Button* ActionSheet::buttonAtIndex(int64_t index) {
    if (index < 0 || index >= int64_t(m_buttons.size())) return nullptr;
    ButtonEntry& entry = m_buttons[size_t(index)];
    // The button is made once and kept in its entry, so an image set on it is still there for
    // badgeImageAtIndex and for the record made by show.
    if (!entry.button) {
        entry.button = Button::buttonWithType(ButtonTypeCustom).ptr();
        entry.button->setTitle_forState(entry.title, ControlStateNormal);
    }
    return entry.button.get();
}

base::RefPtr<Image> ActionSheet::badgeImageAtIndex(int64_t index) const {
    if (index < 0 || index >= int64_t(m_buttons.size())) return nullptr;
    const ButtonEntry& entry = m_buttons[size_t(index)];
    return entry.button ? entry.button->imageForState(ControlStateNormal) : nullptr;
}

void ActionSheet::show(const char* where, const Rect& rect, View* view, bool inPopover, unsigned directions) {
    KR_ASSERT(!m_visible, "The action sheet is already shown");
    m_visible = true;
    m_directions = directions;
    m_inPopover = inPopover;
    m_shownIn = view;
    // Converting to a null view gives window coordinates. Without a view, or with one outside a
    // window, the rectangle is stored as it came.
    m_anchor = view && view->window() ? view->convertRect_toView(rect, nullptr) : rect;
    if (inPopover) m_style = 1;
    shownSheets().push_back(base::Ref<ActionSheet>(*this));
    std::vector<std::string> titles;
    base::Array badged;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        titles.push_back(m_buttons[i].title);
        // Holds positions, not titles: if only the second of three buttons has an image, the list
        // is [1].
        if (badgeImageAtIndex(int64_t(i))) badged.push_back(base::Value(int64_t(i)));
    }
    Recorder::shared().record("actionSheet.show", this,
                              {{"title", m_title},
                               {"buttons", base::Value(base::Array(titles.begin(), titles.end()))},
                               {"cancelIndex", m_cancelIndex},
                               {"destructiveIndex", m_destructiveIndex},
                               {"badged", base::Value(std::move(badged))},
                               {"where", where},
                               {"directions", int64_t(directions)},
                               {"rect", base::Value(base::Array{double(rect.origin.x), double(rect.origin.y),
                                                                double(rect.size.width), double(rect.size.height)})}});
}

void ActionSheet::showInView(View* view) {
    KR_ASSERT(view, "An action sheet needs a view to show in");
    show("view", view->bounds(), view, false);
}

void ActionSheet::showFromRect_inView_animated(const Rect& rect, View* view, bool) {
    KR_ASSERT(view, "An action sheet needs a view to show in");
    show("rect", rect, view, Device::current().userInterfaceIdiom() == UserInterfaceIdiomTablet);
}

void ActionSheet::showFromRect_inView_permittedArrowDirections_animated(const Rect& rect, View* view, unsigned directions,
                                                                        bool) {
    KR_ASSERT(view, "An action sheet needs a view to show in");
    show("rect", rect, view, Device::current().userInterfaceIdiom() == UserInterfaceIdiomTablet, directions);
}

void ActionSheet::showFromBarButtonItem_animated(BarButtonItem*, bool) {
    show("barButtonItem", Rect{}, nullptr, Device::current().userInterfaceIdiom() == UserInterfaceIdiomTablet);
}

void ActionSheet::finish(int64_t index, bool clicked, bool animated) {
    if (!m_visible) return;
    // Erasing the list entry may drop the last other reference, so this one keeps the sheet alive
    // to the end of the call.
    base::Ref<ActionSheet> keep(*this);
    // Cleared before the delegate is called, so a dismissal made from inside a handler returns at
    // the check above and sends no second set of messages.
    m_visible = false;
    Recorder::shared().record("actionSheet.dismiss", this,
                              {{"index", index}, {"clicked", clicked}, {"animated", animated}});
    {
        auto d = m_delegate.lock();
        if (clicked)
            if (auto* c = d.optional<ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex>())
                c->actionSheet_clickedButtonAtIndex(this, index);
    }
    {
        // The delegate is looked up again for each message, so one replaced or cleared during the
        // clicked call is respected here.
        auto d = m_delegate.lock();
        if (auto* w = d.optional<ActionSheetDelegate::Opt_actionSheet_willDismissWithButtonIndex>())
            w->actionSheet_willDismissWithButtonIndex(this, index);
    }
    auto& list = shownSheets();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& s) { return s.ptr() == this; }), list.end());
    // The captured reference keeps the sheet until did-dismiss has run, 0.3 seconds later when
    // animated.
    base::RunLoop::main().schedule(animated ? 0.3 : 0, [keep, index] {
        auto d = keep->m_delegate.lock();
        if (auto* did = d.optional<ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex>())
            did->actionSheet_didDismissWithButtonIndex(keep.ptr(), index);
    });
}

void ActionSheet::dismissWithClickedButtonIndex_animated(int64_t index, bool animated) { finish(index, false, animated); }

void ActionSheet::tapButtonAtIndex(int64_t index) {
    KR_ASSERT(m_visible, "The action sheet is not shown");
    KR_ASSERT(index >= 0 && index < int64_t(m_buttons.size()), "The button index is out of range");
    finish(index, true, true);
}

void ActionSheet::tapOutside() {
    KR_ASSERT(m_visible, "The action sheet is not shown");
    // Outside a popover the tap counts as cancel, so the index sent is the cancel index, itself -1
    // if none was set.
    finish(m_inPopover ? -1 : m_cancelIndex, false, true);
}

std::vector<std::string> ActionSheet::displayedTexts() const {
    std::vector<std::string> out;
    if (!m_title.empty()) out.push_back(m_title);
    for (const auto& b : m_buttons) out.push_back(b.title);
    return out;
}

std::vector<base::Ref<ActionSheet>> ActionSheet::visibleSheets() { return shownSheets(); }

// Sends no delegate messages and records nothing, unlike finish.
void ActionSheet::dismissAllForTesting() { shownSheets().clear(); }

}  // namespace tk
