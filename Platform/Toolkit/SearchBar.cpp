/*
 * Wraps a text field and turns its callbacks into search messages for the bar's delegate and, when
 * one is attached, the display controller. Optional delegate methods are looked up at each call,
 * and a missing should-method counts as yes. Layout places the field, and drawing reads the
 * field's frame, so the painted well and Cancel label follow the last layout.
 */
#include "Toolkit/SearchBar.h"

#include "Base/Format.h"
#include "Drawing/Path.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/SearchDisplayController.h"
#include "Toolkit/TextDrawing.h"
#include "Toolkit/Window.h"

namespace tk {

SearchBar::SearchBar(const Rect& frame) : View(frame), m_field(TextField::create()) {
    // The bar hears about editing as the field's delegate but about text changes as an action
    // target, so both connections are needed.
    m_field->setDelegate(this);
    m_field->setClearButtonMode(TextFieldViewModeWhileEditing);
    m_field->inputTraits().returnKeyType = ReturnKeySearch;
    m_field->addTarget_action_forControlEvents(this, TK_SELECTOR(SearchBar, fieldTextChanged),
                                               ControlEventEditingChanged);
    addSubview(m_field.ptr());
    setNeedsLayout();
}

void SearchBar::setShowsCancelButton_animated(bool shows, bool) {
    if (shows == m_showsCancel) return;
    m_showsCancel = shows;
    // The field's width depends on whether Cancel shows.
    setNeedsLayout();
}

bool SearchBar::cancelButtonTapped() {
    if (!m_showsCancel) return false;
    // The delegate may release the bar while handling the click, and m_displayController is still
    // read afterwards.
    base::Ref<SearchBar> keep(*this);
    if (auto d = m_delegate.lock())
        if (auto* c = d.optional<SearchBarDelegate::Opt_searchBarCancelButtonClicked>())
            c->searchBarCancelButtonClicked(this);
    // Told after the delegate, so the delegate's handler sees the state from before the controller
    // reacts.
    if (m_displayController) m_displayController->searchBarCancelled();
    return true;
}

void SearchBar::searchButtonTapped() {
    base::Ref<SearchBar> keep(*this);
    if (auto d = m_delegate.lock())
        if (auto* s = d.optional<SearchBarDelegate::Opt_searchBarSearchButtonClicked>())
            s->searchBarSearchButtonClicked(this);
}

void SearchBar::fieldTextChanged() {
    base::Ref<SearchBar> keep(*this);
    if (auto d = m_delegate.lock())
        if (auto* c = d.optional<SearchBarDelegate::Opt_searchBar_textDidChange>())
            c->searchBar_textDidChange(this, text());
    if (m_displayController) m_displayController->searchTextChanged();
}

bool SearchBar::textFieldShouldBeginEditing(TextField*) {
    auto d = m_delegate.lock();
    if (auto* s = d.optional<SearchBarDelegate::Opt_searchBarShouldBeginEditing>())
        return s->searchBarShouldBeginEditing(this);
    return true;
}

void SearchBar::textFieldDidBeginEditing(TextField*) {
    base::Ref<SearchBar> keep(*this);
    // Here the display controller goes first, the reverse of cancelling and text changes, so the
    // delegate hears of editing once the controller has handled it.
    if (m_displayController) m_displayController->searchBarBeganEditing();
    if (auto d = m_delegate.lock())
        if (auto* s = d.optional<SearchBarDelegate::Opt_searchBarTextDidBeginEditing>())
            s->searchBarTextDidBeginEditing(this);
}

bool SearchBar::textFieldShouldEndEditing(TextField*) {
    auto d = m_delegate.lock();
    if (auto* s = d.optional<SearchBarDelegate::Opt_searchBarShouldEndEditing>())
        return s->searchBarShouldEndEditing(this);
    return true;
}

void SearchBar::textFieldDidEndEditing(TextField*) {
    if (auto d = m_delegate.lock())
        if (auto* s = d.optional<SearchBarDelegate::Opt_searchBarTextDidEndEditing>())
            s->searchBarTextDidEndEditing(this);
}

// The keyboard's return key counts as the search button.
bool SearchBar::textFieldShouldReturn(TextField*) {
    searchButtonTapped();
    return true;
}

Size SearchBar::sizeThatFits(const Size& size) const {
    // A width of zero or less means unconstrained and falls back to the main screen's width.
    float width = size.width > 0 ? size.width : Screen::mainScreen().bounds().size.width;
    return Size(width, kHeight + (m_prompt.empty() ? 0 : 30));
}

void SearchBar::layoutSubviews() {
    Rect b = bounds();
    float cancelWidth = m_showsCancel ? 60 : 0;
    // Measured from the bottom edge, so a prompt's extra 30 points stay free above the field. For
    // a bar 320 wide the field gets 304, or 320 - 16 - 60 = 244 with Cancel showing; max keeps a
    // very narrow bar from giving a negative width.
    m_field->setFrame(Rect(8, b.size.height - kHeight + 8, std::max(0.0f, b.size.width - 16 - cancelWidth), 28));
    m_field->setBorderStyle(TextBorderStyleNone);
}

void SearchBar::drawRect(const Rect&) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context) return;
    const Rect b = bounds();
    const bool dark = m_barStyle == 1;
    // The style's grey is painted only when no background colour has been set.
    if (!backgroundColor()) {
        context->setFillColor(gfx::Color::gray(dark ? 0.15f : 0.79f, 1));
        context->fillRect(b);
    }
    // The field's rounded white well.
    const Rect field = m_field->frame();
    context->setFillColor(dark ? gfx::Color::gray(0.3f, 1) : gfx::Color::white());
    context->fillPath(gfx::Path::roundedRect(field, 6));
    base::Ref<Color> tint = tintColor();
    if (!m_prompt.empty()) {
        base::Ref<Font> font = Font::systemFontOfSize(13);
        TextDrawing prompt;
        prompt.font = font.ptr();
        prompt.alignment = TextAlignmentCenter;
        // Uses the top 30 points, the same height that sizeThatFits adds for a prompt.
        drawTextCentredVertically(*context, m_prompt, Rect(b.minX(), b.minY(), b.width(), 30), prompt);
    }
    if (m_showsCancel) {
        base::Ref<Font> font = Font::systemFontOfSize(17);
        TextDrawing cancel;
        cancel.font = font.ptr();
        cancel.color = tint.ptr();
        cancel.alignment = TextAlignmentCenter;
        // Fills the space right of the field: in a bar 320 wide the field ends at 252, leaving 68,
        // which is the 60 reserved plus the 8 margin.
        drawTextCentredVertically(*context, "Cancel",
                                  Rect(field.maxX(), field.minY(), b.maxX() - field.maxX(), field.height()), cancel);
    }
}

// The prompt and Cancel are painted rather than being subviews, so they are listed here by hand,
// under the same conditions as in drawRect.
std::vector<std::string> SearchBar::displayedTexts() const {
    std::vector<std::string> out;
    if (!m_prompt.empty()) out.push_back(m_prompt);
    if (m_showsCancel) out.push_back("Cancel");
    return out;
}

std::string SearchBar::debugState() const {
    std::string out = View::debugState();
    if (m_showsCancel) out += " cancel";
    return out + base::format(" style=%@", m_barStyle);
}

}  // namespace tk
