/*
 * Paints popovers, action sheets and alerts over one window into a bitmap. drawOverlaysOfWindow
 * walks the visible ones of each kind and picks those that belong to the window, and whatever is
 * painted later covers what came before. Sizes come first: text is measured at its final width,
 * the panel is placed from the resulting height, and the content is then drawn into it. Nothing is
 * kept between calls, so each call lays everything out afresh from the current titles, buttons and
 * window bounds.
 */
#include "Toolkit/OverlayDrawing.h"

#include "Drawing/Path.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/TextDrawing.h"
#include "Toolkit/ViewController.h"
#include "Toolkit/Window.h"

#include <algorithm>
#include <cmath>

namespace tk {

namespace {

constexpr float kCornerRadius = 13;
constexpr float kAlertWidth = 270;
constexpr float kAlertPadding = 16;
constexpr float kAlertButtonHeight = 44;
constexpr float kSheetMargin = 8;
constexpr float kSheetMaxWidth = 400;
constexpr float kSheetPopoverWidth = 272;
constexpr float kSheetButtonHeight = 57;
constexpr float kSheetTitlePadding = 14;
// Half a point, which is one pixel on a screen of scale 2.
constexpr float kSeparator = 0.5f;

const gfx::Color kDimming = gfx::Color::black().withAlpha(0.4f);
const gfx::Color kPanel(0.97f, 0.97f, 0.97f, 1);
const gfx::Color kSeparatorColor(0.8f, 0.8f, 0.8f, 1);

// The colour is translucent, so calls add up: with two alerts on screen the window behind both
// keeps 0.6 x 0.6 = 0.36 of its brightness.
void dim(gfx::BitmapContext& context, const Rect& bounds) {
    context.setFillColor(kDimming);
    context.fillRect(bounds);
}

void panel(gfx::BitmapContext& context, const Rect& rect) {
    context.setFillColor(kPanel);
    context.fillPath(gfx::Path::roundedRect(rect, kCornerRadius));
}

void separator(gfx::BitmapContext& context, const Rect& line) {
    context.setFillColor(kSeparatorColor);
    context.fillRect(line);
}

// Keeps only the addresses of the font and colour, so both must outlive the result. The drawing
// functions therefore hold them in local references until the last text is drawn; passing a
// temporary would leave dangling pointers.
TextDrawing centred(const Font& font, const Color& color) {
    TextDrawing text;
    text.font = &font;
    text.color = &color;
    text.alignment = TextAlignmentCenter;
    text.lineBreak = LineBreakByWordWrapping;
    text.numberOfLines = 0;
    return text;
}

// Measures with the same font and style the text is drawn with, so wrapped lines fit the height
// reserved for them. Empty text gives exactly 0, which callers test to drop the gap or padding
// around it.
float heightOf(const std::string& text, float width, const TextDrawing& drawing) {
    if (text.empty()) return 0;
    return gfx::measureText(text, drawing.drawingFont(), width, drawing.style()).height;
}

// Serves alerts and sheets alike. The title stays 8 points clear of either side and on one line; a
// long one is cut in the middle, so its start and end stay readable.
void button(gfx::BitmapContext& context, const std::string& title, const Rect& rect, const TextDrawing& drawing) {
    TextDrawing oneLine = drawing;
    oneLine.numberOfLines = 1;
    oneLine.lineBreak = LineBreakByTruncatingMiddle;
    drawTextCentredVertically(context, title, rect.insetBy(kAlertPadding / 2, 0), oneLine);
}

// A sheet button's title with its badge after it, 5 points apart, the two
// centred together in the button.
void badgedButton(gfx::BitmapContext& context, const std::string& title, const Image& badge, const Rect& rect,
                  const TextDrawing& drawing) {
    constexpr float kBadgeGap = 5;
    const Size image = badge.size();
    // Space left for the title once the badge, the gap and 8 points at either side are taken: a
    // 304 point button with a 20 point badge leaves 304 - 16 - 20 - 5 = 263. It stops at 0 when
    // the badge fills the button.
    const float room = std::max(0.0f, rect.width() - kAlertPadding - image.width - kBadgeGap);
    // Rounded up so that the rectangle is not a fraction narrower than the text, which could
    // truncate a title that fits.
    const float textWidth = std::min(room, std::ceil(gfx::measureText(title, drawing.drawingFont()).width));
    // Centres title, gap and badge as one block: a 100 point title and a 20 point badge make 125,
    // so in a button centred on 160 the title starts at 97.5 and the badge at 202.5.
    const float left = rect.midX() - (textWidth + kBadgeGap + image.width) / 2;
    TextDrawing oneLine = drawing;
    oneLine.numberOfLines = 1;
    oneLine.lineBreak = LineBreakByTruncatingMiddle;
    drawTextCentredVertically(context, title, Rect(left, rect.minY(), textWidth, rect.height()), oneLine);
    badge.drawInRect(context,
                     Rect(left + textWidth + kBadgeGap, rect.midY() - image.height / 2, image.width, image.height));
}

// Works out the height of the text and of the buttons before painting, because the box is centred
// on their sum. The box is 270 points wide, or less in a window narrower than 302, so that 16
// points stay free at either side.
void drawAlert(gfx::BitmapContext& context, const AlertView& alert, const Rect& bounds) {
    const float width = std::min(kAlertWidth, bounds.width() - 2 * kAlertPadding);
    const float inner = width - 2 * kAlertPadding;
    const base::Ref<Font> titleFont = Font::boldSystemFontOfSize(17), messageFont = Font::systemFontOfSize(13),
                          buttonFont = Font::systemFontOfSize(17), cancelFont = Font::boldSystemFontOfSize(17);
    const base::Ref<Color> black = Color::blackColor(), tint = Color::systemTintColor();
    const TextDrawing title = centred(*titleFont, *black), message = centred(*messageFont, *black);
    const float titleHeight = heightOf(alert.title(), inner, title);
    const float messageHeight = heightOf(alert.message(), inner, message);
    // 20 points above and below the text, and 4 between title and message only when both exist. A
    // 20 point title and a 16 point message give 40 + 20 + 16 + 4 = 80, and 124 with one row of
    // buttons.
    const float textHeight = 2 * 20 + titleHeight + messageHeight + (titleHeight > 0 && messageHeight > 0 ? 4 : 0);

    // Two buttons stand side by side; otherwise each has a row, the cancel button last.
    const int64_t count = alert.numberOfButtons();
    const bool sideBySide = count == 2;
    // Holds button indexes in drawing order. Three buttons with cancel index 0 become 1, 2, 0 in
    // three rows, 132 points high; two buttons keep their index order. A cancel index outside the
    // range moves nothing, so each button still appears once.
    std::vector<int64_t> order;
    for (int64_t i = 0; i < count; ++i)
        if (sideBySide || i != alert.cancelButtonIndex()) order.push_back(i);
    if (!sideBySide && alert.cancelButtonIndex() >= 0 && alert.cancelButtonIndex() < count)
        order.push_back(alert.cancelButtonIndex());
    const float buttonsHeight = count == 0 ? 0 : kAlertButtonHeight * float(sideBySide ? 1 : count);

    const float height = textHeight + buttonsHeight;
    const Rect box(bounds.midX() - width / 2, bounds.midY() - height / 2, width, height);
    panel(context, box);
    float y = box.minY() + 20;
    drawText(context, alert.title(), Rect(box.minX() + kAlertPadding, y, inner, titleHeight), title);
    if (titleHeight > 0) y += titleHeight + 4;
    drawText(context, alert.message(), Rect(box.minX() + kAlertPadding, y, inner, messageHeight), message);

    // Restarts from the reserved text height, since y now depends on whether there was a title.
    y = box.minY() + textHeight;
    const float buttonWidth = sideBySide ? width / 2 : width;
    for (size_t n = 0; n < order.size(); ++n) {
        const Rect r = sideBySide ? Rect(box.minX() + buttonWidth * float(n), y, buttonWidth, kAlertButtonHeight)
                                  : Rect(box.minX(), y + kAlertButtonHeight * float(n), width, kAlertButtonHeight);
        separator(context, Rect(box.minX(), r.minY(), width, kSeparator));
        if (sideBySide && n == 1) separator(context, Rect(r.minX(), r.minY(), kSeparator, r.height()));
        // Compares the button's index and not its place in the row, because the order may have
        // been rearranged.
        const bool cancel = order[n] == alert.cancelButtonIndex();
        button(context, alert.buttonTitleAtIndex(order[n]), r, centred(cancel ? *cancelFont : *buttonFont, *tint));
    }
}

// The sheet's title and its buttons but the cancel one, top down in `width`,
// from `top`; answers the height. Draws only when `draw` is set.
float sheetGroup(gfx::BitmapContext& context, const ActionSheet& sheet, float left, float top, float width,
                 bool withCancel, bool draw) {
    const base::Ref<Font> titleFont = Font::systemFontOfSize(13), buttonFont = Font::systemFontOfSize(20);
    const base::Ref<Color> grey = Color::grayColor(), tint = Color::systemTintColor(),
                           destructive = Color::destructiveTintColor();
    const TextDrawing title = centred(*titleFont, *grey);
    const float inner = width - 2 * kAlertPadding;
    const float titleHeight = heightOf(sheet.title(), inner, title);
    // Every step below moves y whether or not it draws, so a measuring pass and a drawing pass of
    // the same width agree. A change to the layout must keep the two in step.
    float y = top;
    if (titleHeight > 0) {
        if (draw)
            drawText(context, sheet.title(), Rect(left + kAlertPadding, y + kSheetTitlePadding, inner, titleHeight),
                     title);
        y += titleHeight + 2 * kSheetTitlePadding;
    }
    for (int64_t i = 0; i < sheet.numberOfButtons(); ++i) {
        // Skipped before y moves, so the missing button leaves no empty row.
        if (i == sheet.cancelButtonIndex() && !withCancel) continue;
        const Rect r(left, y, width, kSheetButtonHeight);
        if (draw) {
            // Without a title the first button starts at the top, where a line would only trace
            // the panel's edge.
            if (y > top) separator(context, Rect(left, y, width, kSeparator));
            const bool isDestructive = i == sheet.destructiveButtonIndex();
            const TextDrawing drawing = centred(*buttonFont, isDestructive ? *destructive : *tint);
            if (base::RefPtr<Image> badge = sheet.badgeImageAtIndex(i))
                badgedButton(context, sheet.buttonTitleAtIndex(i), *badge, r, drawing);
            else button(context, sheet.buttonTitleAtIndex(i), r, drawing);
        }
        y += kSheetButtonHeight;
    }
    return y - top;
}

// A popover's framed panel of the size (limited to the window) beside the
// rectangle it came from: below it when there is room, else above; answers the panel.
Rect popoverPanel(gfx::BitmapContext& context, const Rect& anchor, Size size, const Rect& bounds) {
    size.width = std::min(size.width, bounds.width() - 2 * kSheetMargin);
    size.height = std::min(size.height, bounds.height() - 2 * kSheetMargin);
    // Centred on the anchor, then pushed inside the margins. In a window 320 wide, a 272 point
    // panel for an anchor centred on 300 would start at 164 but is held at 320 - 8 - 272 = 40. The
    // inner max keeps the upper limit from falling below the lower one, which std::clamp requires.
    const float left = std::clamp(anchor.midX() - size.width / 2, bounds.minX() + kSheetMargin,
                                  std::max(bounds.minX() + kSheetMargin, bounds.maxX() - kSheetMargin - size.width));
    float top = anchor.maxY() + kSheetMargin;
    // In a window 480 high, a 200 point panel under an anchor spanning 360 to 400 would end at
    // 608, past 472, so it goes above and starts at 360 - 8 - 200 = 152.
    if (top + size.height > bounds.maxY() - kSheetMargin)
        top = std::max(bounds.minY() + kSheetMargin, anchor.minY() - kSheetMargin - size.height);
    const Rect box(Point(left, top), size);
    // A shape one point larger on every side is filled first; the panel then covers all but a thin
    // rim, which forms the frame.
    context.setFillColor(kSeparatorColor);
    context.fillPath(gfx::Path::roundedRect(box.insetBy(-1, -1), kCornerRadius + 1));
    panel(context, box);
    return box;
}

// The content controller's view in the popover's panel, at the view's own
// size (the popover's content size while it has none). A view not loaded yet
// is not loaded for a picture: the panel stays empty.
void drawPopover(gfx::BitmapContext& context, PopoverController& popover, const Rect& bounds) {
    ViewController* controller = popover.contentViewController();
    View* content = controller->isViewLoaded() ? controller->view() : nullptr;
    const Size size = content && !content->frame().isEmpty() ? content->frame().size : popover.popoverContentSize();
    const Rect box = popoverPanel(context, popover.anchorRect(), size, bounds);
    if (!content) return;
    // The clip and the shift apply to this popover alone; without the restore they would carry
    // over to whatever is drawn next.
    context.saveGState();
    context.clipToPath(gfx::Path::roundedRect(box, kCornerRadius));
    // Takes the content's own origin out: with the panel at (40, 152) and a frame starting at (0,
    // 20), the shift is (40, 132), which puts the frame's corner on the panel's corner.
    context.translateBy(box.minX() - content->frame().minX(), box.minY() - content->frame().minY());
    drawViewHierarchyInContext(*content, context);
    context.restoreGState();
}

void drawSheet(gfx::BitmapContext& context, const ActionSheet& sheet, const Rect& bounds) {
    if (sheet.isInPopover()) {
        // No cancel button: a tap outside the popover cancels.
        const float width = std::min(kSheetPopoverWidth, bounds.width() - 2 * kSheetMargin);
        const float height = sheetGroup(context, sheet, 0, 0, width, false, false);
        const Rect box = popoverPanel(context, sheet.anchorRectInWindow(), Size(width, height), bounds);
        sheetGroup(context, sheet, box.minX(), box.minY(), box.width(), false, true);
        return;
    }
    dim(context, bounds);
    const float width = std::min(kSheetMaxWidth, bounds.width() - 2 * kSheetMargin);
    const float left = bounds.midX() - width / 2;
    // The lower edge of what is still to be placed; it moves up as panels are added. In a 320 x
    // 480 window the cancel panel spans 415 to 472 and the next one ends at 407.
    float bottom = bounds.maxY() - kSheetMargin;
    const int64_t cancel = sheet.cancelButtonIndex();
    if (cancel >= 0 && cancel < sheet.numberOfButtons()) {
        const Rect r(left, bottom - kSheetButtonHeight, width, kSheetButtonHeight);
        panel(context, r);
        const base::Ref<Font> font = Font::boldSystemFontOfSize(20);
        const base::Ref<Color> tint = Color::systemTintColor();
        button(context, sheet.buttonTitleAtIndex(cancel), r, centred(*font, *tint));
        bottom = r.minY() - kSheetMargin;
    }
    // Measured from a top of 0, as the height does not depend on the position; two plain buttons
    // without a title give 114.
    const float height = sheetGroup(context, sheet, left, 0, width, false, false);
    // A sheet with neither a title nor a button besides cancel gets no second, empty panel.
    if (height <= 0) return;
    panel(context, Rect(left, bottom - height, width, height));
    sheetGroup(context, sheet, left, bottom - height, width, false, true);
}

}  // namespace

void drawOverlaysOfWindow(Window& window, gfx::BitmapContext& context) {
    const Rect bounds = window.bounds();
    const bool key = window.isKeyWindow();
    if (key)
        for (const base::Ref<PopoverController>& popover : PopoverController::visiblePopovers())
            drawPopover(context, *popover, bounds);
    for (const base::Ref<ActionSheet>& sheet : ActionSheet::visibleSheets()) {
        const base::RefPtr<View> shownIn = sheet->shownInView();
        // A sheet shown in a view follows that view's window, even when another window is key.
        // Only a sheet without such a view falls to the key window.
        if (shownIn ? shownIn->window() == &window : key) drawSheet(context, *sheet, bounds);
    }
    if (!key) return;
    for (const base::Ref<AlertView>& alert : AlertView::visibleAlerts()) {
        // Dims once per alert, so that each one also darkens the alerts and sheets beneath it.
        dim(context, bounds);
        drawAlert(context, *alert, bounds);
    }
}

}  // namespace tk
