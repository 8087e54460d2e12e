/*
 * Lays out, draws and tracks the state of one table row. Layout gives the content view the width
 * the accessory or delete button leaves, through the layout manager when there is one, then places
 * image and labels inside it by style. Drawing paints the selection and the accessory glyph under
 * the subviews. Selection, highlighting, editing and the state mask are separate pieces of state,
 * and a change to editing goes through the mask, so that the will and did hooks run around it.
 */
#include "Toolkit/TableViewCell.h"

#include "Base/Format.h"
#include "Drawing/Path.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/TextDrawing.h"

#include <algorithm>

#include <functional>

namespace tk {

// The 320 by 44 frames are only a starting size: the flexible mask lets the content view follow
// the cell, and layoutSubviews sets its exact frame later.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(makeRect(0, 0, 320, 44)), m_style(style), m_reuseIdentifier(std::move(reuseIdentifier)),
      m_contentView(View::initWithFrame(makeRect(0, 0, 320, 44))) {
    m_contentView->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    addSubview(m_contentView.ptr());
}

TableViewCell::~TableViewCell() = default;

namespace {
constexpr float kCellInset = 15;
}  // namespace

// Works from the outside in: the accessory view and the content view get their frames first,
// because the space for the image and the labels is measured from the content view's new width.
void TableViewCell::layoutSubviews() {
    const Rect b = bounds();
    // While editing, the editing accessory view wins only if one is set; otherwise the ordinary
    // one keeps its place. accessoryRoomForCell_editing makes the same choice, and the two must
    // agree or the content would run under the accessory.
    View* accessoryView = m_editing && m_editingAccessoryView ? m_editingAccessoryView.get() : m_accessoryView.get();
    if (accessoryView) {
        Size s = accessoryView->frame().size;
        // In a 320 by 44 cell a 20 by 20 view lands at x 290, y 12. The gap of 10 equals
        // kAccessoryViewMargin in the layout manager, so the standard content also ends at 290.
        accessoryView->setFrame(Rect(b.maxX() - s.width - 10, (b.height() - s.height) / 2, s.width, s.height));
    }
    // The counted reference keeps the manager alive through the calls below, even if an override
    // installs another one on this cell.
    base::RefPtr<TableViewCellLayoutManager> manager = m_layoutManager;
    if (m_backgroundView)
        m_backgroundView->setFrame(manager ? manager->backgroundEndingRectForCell_forNewEditingState(this, m_editing)
                                           : TableViewCellLayoutManager::standardBackgroundRectForCell(*this));
    m_contentView->setFrame(manager ? manager->contentEndingRectForCell_forNewEditingState(this, m_editing)
                                    : TableViewCellLayoutManager::standardContentRectForCell_editing(*this, m_editing));
    const float contentWidth = m_contentView->frame().width();
    float x = kCellInset;
    if (m_imageView && m_imageView->image()) {
        Size s = m_imageView->image()->size();
        m_imageView->setFrame(Rect(x, (b.height() - s.height) / 2, s.width, s.height));
        x += s.width + kCellInset;
    }
    // Width left between x and the right inset. A content width of 320 gives 290 without an image;
    // a 20 wide image moves x from 15 to 50 and leaves 255. Narrow cells stop at zero.
    const float room = std::max(0.0f, contentWidth - x - kCellInset);
    auto fit = [](Label* label) { return label ? label->intrinsicContentSize() : Size(); };
    // Both sizes are taken before the placed labels are dropped below, so a label a subclass
    // positioned still counts when its neighbour is placed.
    Size text = fit(m_textLabel.get()), detail = fit(m_detailLabel.get());
    // Labels a subclass placed itself keep their frames: only unplaced ones are put by the style.
    base::RefPtr<Label> textLabel = m_textLabel, detailLabel = m_detailLabel;
    if (textLabel && !textLabel->frame().isEmpty()) textLabel = nullptr;
    if (detailLabel && !detailLabel->frame().isEmpty()) detailLabel = nullptr;
    switch (m_style) {
    // The detail text is served first, against the right inset, and the text label gets the rest
    // less a gap of 8. With x 15, room 290 and a detail 60 wide, the detail spans 245 to 305 and
    // the text 15 to 237.
    case TableViewCellStyleValue1:
        if (detailLabel) {
            detail.width = std::min(detail.width, room);
            detailLabel->setFrame(
                Rect(x + room - detail.width, (b.height() - detail.height) / 2, detail.width, detail.height));
        }
        if (textLabel)
            textLabel->setFrame(
                Rect(x, (b.height() - text.height) / 2, std::max(0.0f, room - detail.width - 8), text.height));
        break;
    // A fixed 70 wide text column, a gap of 6, then the detail in what remains: with room 290 it
    // is 214 wide.
    case TableViewCellStyleValue2:
        if (textLabel) textLabel->setFrame(Rect(x, (b.height() - text.height) / 2, 70, text.height));
        if (detailLabel)
            detailLabel->setFrame(
                Rect(x + 76, (b.height() - detail.height) / 2, std::max(0.0f, room - 76), detail.height));
        break;
    case TableViewCellStyleSubtitle: {
        // The two labels are centred as one block. Heights of 20 and 16 in a 44 high cell give a
        // top of 4, with the detail starting at 24.
        const float top = (b.height() - text.height - detail.height) / 2;
        if (textLabel) textLabel->setFrame(Rect(x, top, room, text.height));
        if (detailLabel) detailLabel->setFrame(Rect(x, top + text.height, room, detail.height));
        break;
    }
    default:
        if (textLabel) textLabel->setFrame(Rect(x, (b.height() - text.height) / 2, room, text.height));
        break;
    }
}

void TableViewCell::drawRect(const Rect&) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context) return;
    const Rect b = bounds();
    // Either flag paints the same grey, and the blue and gray selection styles are not told apart
    // here.
    if ((m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyleNone) {
        context->setFillColor(gfx::Color::gray(0.85f, 1));
        context->fillRect(b);
    }
    // Unlike the accessory view, the editing type has no fallback: a checkmark cell whose editing
    // accessory is none shows no glyph while it is being edited.
    const TableViewCellAccessoryType accessory = m_editing ? m_editingAccessory : m_accessory;
    const gfx::Color grey = gfx::Color::gray(0.78f, 1);
    // Both disclosure types draw the same chevron. In a 320 by 44 cell it runs from (296, 15)
    // through (303, 22) to (296, 29), inside the 30 the standard layout keeps free for a glyph.
    if (accessory == TableViewCellAccessoryDisclosureIndicator ||
        accessory == TableViewCellAccessoryDetailDisclosureButton) {
        gfx::Path chevron;
        const float x = b.maxX() - 20, y = b.midY();
        chevron.moveTo(Point(x - 4, y - 7));
        chevron.lineTo(Point(x + 3, y));
        chevron.lineTo(Point(x - 4, y + 7));
        context->setStrokeColor(grey);
        context->setLineWidth(2);
        context->strokePath(chevron);
    } else if (accessory == TableViewCellAccessoryCheckmark) {
        gfx::Path check;
        const float x = b.maxX() - 24, y = b.midY();
        check.moveTo(Point(x - 6, y));
        check.lineTo(Point(x - 1, y + 5));
        check.lineTo(Point(x + 8, y - 6));
        context->setStrokeColor(drawingColorOf(*tintColor()));
        context->setLineWidth(2);
        context->strokePath(check);
    }
}

base::Ref<TableViewCell> TableViewCell::initWithStyle_reuseIdentifier(TableViewCellStyle style, std::string id) {
    return base::adoptRef(new TableViewCell(style, std::move(id)));
}

// Makes the label on first request. The other methods test m_textLabel instead of calling this,
// since merely asking would add a label to the content view.
Label* TableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = Label::create();
        m_contentView->addSubview(m_textLabel.get());
    }
    return m_textLabel.get();
}

ImageView* TableViewCell::imageView() {
    if (!m_imageView) {
        m_imageView = ImageView::create();
        m_contentView->addSubview(m_imageView.get());
    }
    return m_imageView.get();
}

// Callers must be ready for null, which the default style gives.
Label* TableViewCell::detailTextLabel() {
    if (m_style == TableViewCellStyleDefault) return nullptr;
    if (!m_detailLabel) {
        m_detailLabel = Label::create();
        m_contentView->addSubview(m_detailLabel.get());
    }
    return m_detailLabel.get();
}

// The old view leaves the hierarchy before it is replaced, and null just removes it. Passing the
// current view again works, as the parameter holds its own reference during the removal.
void TableViewCell::setAccessoryView(base::RefPtr<View> v) {
    if (m_accessoryView) m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(v);
    if (m_accessoryView) addSubview(m_accessoryView.get());
}

void TableViewCell::setBackgroundView(base::RefPtr<View> v) {
    if (m_backgroundView) m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(v);
    // Index 0 puts it behind the content view and the accessory view.
    if (m_backgroundView) insertSubview_atIndex(m_backgroundView.get(), 0);
}

// A label stays highlighted while either flag is set, so deselecting a cell that is still pressed
// doesn't change its text back early. The animated flag has no effect here.
void TableViewCell::setSelected_animated(bool selected, bool) {
    m_selected = selected;
    if (m_textLabel) m_textLabel->setHighlighted(selected || m_highlighted);
    if (m_detailLabel) m_detailLabel->setHighlighted(selected || m_highlighted);
}

void TableViewCell::setHighlighted_animated(bool highlighted, bool) {
    // Leaving on an unchanged value keeps each pass that saves backgrounds paired with one that
    // restores them.
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    if (m_textLabel) m_textLabel->setHighlighted(highlighted || m_selected);
    if (m_detailLabel) m_detailLabel->setHighlighted(highlighted || m_selected);
    // Without a selection style drawRect paints no fill, so there is nothing for the backgrounds
    // to cover.
    if (m_selectionStyle == TableViewCellSelectionStyleNone) return;
    if (highlighted) {
        // The selection colour shows through: clear the content's backgrounds.
        std::function<void(View*)> clear = [&](View* v) {
            // Walks all descendants of the content view but leaves the content view's own
            // background alone. Views that are already fully transparent are not recorded, so they
            // aren't touched on the way back either.
            for (auto& sub : v->subviews()) {
                Color* c = sub->backgroundColor();
                if (c && c->alpha() > 0) {
                    // The weak pointer lets a subview go away while the cell is highlighted; the
                    // restore then skips it. The colour is held strongly because the view is about
                    // to be given another.
                    m_savedBackgrounds.emplace_back(base::WeakPtr<View>(sub.ptr()), base::RefPtr<Color>(c));
                    sub->setBackgroundColor(Color::clearColor());
                }
                clear(sub.ptr());
            }
        };
        clear(m_contentView.ptr());
    } else {
        // The member list is emptied before any colour is put back, so a highlight set off by one
        // of these calls would start a fresh list.
        auto saved = std::move(m_savedBackgrounds);
        m_savedBackgrounds.clear();
        for (auto& [weak, color] : saved)
            if (auto v = weak.get()) v->setBackgroundColor(color);
    }
}

// m_editing changes before the transition, so the hooks already see the new isEditing.
void TableViewCell::setEditing_animated(bool editing, bool animated) {
    if (editing == m_editing) return;
    base::Ref<TableViewCell> keep(*this);
    m_editing = editing;
    // Starting to edit adds bit 1 and keeps the rest; stopping clears the delete confirmation too,
    // so a mask of 3 becomes 0.
    unsigned state = editing ? (m_stateMask | TableViewCellStateShowingEditControl)
                             : (m_stateMask & ~unsigned(TableViewCellStateShowingEditControl |
                                                        TableViewCellStateShowingDeleteConfirmation));
    transitionToState(state);
    // Read after the transition, as a hook may have changed the manager.
    base::RefPtr<TableViewCellLayoutManager> manager = m_layoutManager;
    if (!manager) {
        // transitionToState asks for layout only when the mask changes, yet m_editing alone can
        // change which accessory is used.
        setNeedsLayout();
        return;
    }
    // The manager says where the background and the content start from and where they go.
    if (m_backgroundView)
        m_backgroundView->setFrame(manager->backgroundStartingRectForCell_forNewEditingState(this, editing));
    // Starting frames are set outside the animation block, so that the animation runs from them to
    // the ending ones.
    m_contentView->setFrame(manager->contentStartingRectForCell_forNewEditingState(this, editing));
    auto settle = [this, manager] {
        if (m_backgroundView)
            m_backgroundView->setFrame(manager->backgroundEndingRectForCell_forNewEditingState(this, m_editing));
        m_contentView->setFrame(manager->contentEndingRectForCell_forNewEditingState(this, m_editing));
    };
    if (animated) View::animateWithDuration_animations(0.3, settle);
    else settle();
}

// The will hook runs while stateMask still gives the old value, the did hook once it gives the new
// one. An unchanged mask calls neither. Holding the manager sends both calls to the same object,
// even if the first replaces it.
void TableViewCell::transitionToState(unsigned state) {
    if (state == m_stateMask) return;
    base::Ref<TableViewCell> keep(*this);
    base::RefPtr<TableViewCellLayoutManager> manager = m_layoutManager;
    if (manager) manager->cell_willTransitionToState(this, state);
    else willTransitionToState(state);
    m_stateMask = state;
    if (manager) manager->cell_didTransitionToState(this, state);
    else didTransitionToState(state);
    setNeedsLayout();
}

void TableViewCell::setLayoutManager(base::RefPtr<TableViewCellLayoutManager> manager) {
    if (manager == m_layoutManager) return;
    m_layoutManager = std::move(manager);
    setNeedsLayout();
}

Rect TableViewCell::deleteConfirmationRect() {
    if (base::RefPtr<TableViewCellLayoutManager> manager = m_layoutManager)
        return manager->deleteConfirmationRectForCell(this);
    return TableViewCellLayoutManager::standardDeleteConfirmationRectForCell(*this);
}

// Text first, then detail; labels never made or left empty are skipped.
std::vector<std::string> TableViewCell::displayedTexts() const {
    std::vector<std::string> out;
    if (m_textLabel && !m_textLabel->text().empty()) out.push_back(m_textLabel->text());
    if (m_detailLabel && !m_detailLabel->text().empty()) out.push_back(m_detailLabel->text());
    return out;
}

// Adds only what differs from a fresh cell, with the accessory as its number, 3 for a checkmark.
std::string TableViewCell::debugState() const {
    std::string out = View::debugState();
    if (!m_reuseIdentifier.empty()) out += base::format(" reuse='%@'", m_reuseIdentifier);
    if (m_accessory) out += base::format(" accessory=%@", int(m_accessory));
    if (m_selected) out += " selected";
    if (m_editing) out += " editing";
    if (m_sectionLocation) out += base::format(" location=%@", m_sectionLocation);
    return out;
}

}  // namespace tk
