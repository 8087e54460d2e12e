/*
 * Shows rows grouped in sections, asking a data source for counts and cells and a delegate for
 * heights, views and decisions, and holding cells just for rows that cross the viewport. A load
 * reads the counts, a layout step turns them into vertical positions, and a final pass recycles
 * cells that left the viewport and fetches those that entered; scrolling repeats just that last
 * pass. Batched edits are gathered, checked against the counts before and after, and then used to
 * renumber the shown cells and the selection. Row counts, section geometry and the map of visible
 * cells must agree, so counts change first, geometry is rebuilt from them, and cells are placed
 * last. Queries such as the number of rows or the visible cells run a pending load before they
 * answer.
 */
#include "Toolkit/TableView.h"

#include "Toolkit/GraphicsContext.h"
#include "Toolkit/TextDrawing.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/NotificationCenter.h"
#include "Toolkit/MenuController.h"
#include "Toolkit/Recorder.h"

#include <algorithm>
#include <utility>

namespace tk {

namespace {
// Each path becomes a two-element array of section and row, in the ascending order of the set, so
// equal updates are recorded equally.
base::Array pathsValue(const std::set<IndexPath>& paths) {
    base::Array out;
    for (const auto& p : paths) out.push_back(base::Value(base::Array{base::Value(p.section), base::Value(p.row)}));
    return out;
}
base::Array sectionsValue(const std::set<int64_t>& sections) {
    base::Array out;
    for (int64_t s : sections) out.push_back(base::Value(s));
    return out;
}
}  // namespace

// The style picks the starting heights for sections whose height the delegate does not give: a
// plain table starts with headers of 22 and footers of 0, a grouped one with 10 for both.
TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame), m_style(style), m_headerHeight(style == TableViewStyleGrouped ? 10 : 22),
      m_footerHeight(style == TableViewStyleGrouped ? 10 : 0) {}

TableView::~TableView() = default;

base::Ref<TableView> TableView::initWithFrame_style(const Rect& frame, TableViewStyle style) {
    return base::adoptRef(new TableView(frame, style));
}

// Defers the work: nothing is asked of the data source until the next layout pass, or an earlier
// query, reaches ensureLoaded. Use reloadData when the new contents are needed at once.
void TableView::setNeedsReload() {
    m_needsReload = true;
    setNeedsLayout();
}

// The old view leaves the table before the new one is stored; null simply removes it. While a
// reload is pending the positions are left alone, because ensureLoaded computes them afresh
// anyway.
void TableView::setTableHeaderView(base::RefPtr<View> v) {
    if (m_tableHeader) m_tableHeader->removeFromSuperview();
    m_tableHeader = std::move(v);
    if (m_tableHeader) addSubview(m_tableHeader.get());
    if (!m_needsReload) placeVisibleViews();
}

void TableView::setTableFooterView(base::RefPtr<View> v) {
    if (m_tableFooter) m_tableFooter->removeFromSuperview();
    m_tableFooter = std::move(v);
    if (m_tableFooter) addSubview(m_tableFooter.get());
    if (!m_needsReload) placeVisibleViews();
}

// Changes just the height, then moves everything below to match. The view's width needs no care
// here, since computeLayout stretches it to the width of the table.
void TableView::setHeightOfHeaderOrFooter(View* view, float height) {
    if (!view) return;
    Rect frame = view->frame();
    frame.size.height = height;
    view->setFrame(frame);
    if (!m_needsReload) placeVisibleViews();
}

void TableView::setTableHeaderViewHeight(float height) { setHeightOfHeaderOrFooter(m_tableHeader.get(), height); }
void TableView::setTableFooterViewHeight(float height) { setHeightOfHeaderOrFooter(m_tableFooter.get(), height); }

// Data -----------------------------------------------------------------------------------

void TableView::loadCounts() {
    // Cleared before the data source is looked up, so a table whose data source is gone ends up
    // with zero sections instead of stale counts.
    m_rowCounts.clear();
    auto ds = m_dataSource.lock();
    if (!ds) return;
    // A data source that does not implement the optional section count gets one section.
    int64_t sections = 1;
    if (auto* n = ds.optional<TableViewDataSource::Opt_numberOfSectionsInTableView>())
        sections = n->numberOfSectionsInTableView(this);
    for (int64_t s = 0; s < sections; ++s) m_rowCounts.push_back(ds->tableView_numberOfRowsInSection(this, s));
}

// Walks down the table with a running y and stores where each header, row and section end lies.
// For example, in a plain table with a table header of 50 and one titled section of three rows of
// 44, headerY is 50, the rows start at 72, 116 and 160, and endY is 204. It visits every row, so
// its cost grows with the whole table, not with the visible part.
void TableView::computeLayout() {
    auto ds = m_dataSource.lock();
    auto dl = m_delegate.lock();
    // Starts from blank sections, because rowY and rowHeight are appended to below and would
    // otherwise keep entries from the previous layout.
    m_sections.assign(m_rowCounts.size(), SectionLayout{});
    float y = m_tableHeader ? m_tableHeader->frame().size.height : 0;
    float width = bounds().size.width;
    if (m_tableHeader) m_tableHeader->setFrame(makeRect(0, 0, width, m_tableHeader->frame().size.height));
    for (size_t s = 0; s < m_rowCounts.size(); ++s) {
        SectionLayout& L = m_sections[s];
        int64_t section = int64_t(s);
        if (ds) {
            if (auto* t = ds.optional<TableViewDataSource::Opt_tableView_titleForHeaderInSection>())
                L.headerTitle = t->tableView_titleForHeaderInSection(this, section);
            if (auto* t = ds.optional<TableViewDataSource::Opt_tableView_titleForFooterInSection>())
                L.footerTitle = t->tableView_titleForFooterInSection(this, section);
        }
        bool hasHeaderView = dl && dl.optional<TableViewDelegate::Opt_tableView_viewForHeaderInSection>();
        // The default height applies if there is something to show or the style is grouped;
        // otherwise the header takes no space. A delegate that implements the height method
        // overrides this in either case, even for a section without a title.
        L.headerHeight =
            (!L.headerTitle.empty() || hasHeaderView || m_style == TableViewStyleGrouped) ? m_headerHeight : 0;
        if (dl)
            if (auto* h = dl.optional<TableViewDelegate::Opt_tableView_heightForHeaderInSection>())
                L.headerHeight = h->tableView_heightForHeaderInSection(this, section);
        bool hasFooterView = dl && dl.optional<TableViewDelegate::Opt_tableView_viewForFooterInSection>();
        // Follows the same rule as the header: default height when there is a title, a view method
        // or the grouped style, and the delegate's own height over that.
        L.footerHeight =
            (!L.footerTitle.empty() || hasFooterView || m_style == TableViewStyleGrouped) ? m_footerHeight : 0;
        if (dl)
            if (auto* h = dl.optional<TableViewDelegate::Opt_tableView_heightForFooterInSection>())
                L.footerHeight = h->tableView_heightForFooterInSection(this, section);
        L.headerY = y;
        y += L.headerHeight;
        // Looked up once per section rather than per row; when it is null all rows of the section
        // take m_rowHeight.
        auto* heightQuery = dl ? dl.optional<TableViewDelegate::Opt_tableView_heightForRowAtIndexPath>() : nullptr;
        for (int64_t r = 0; r < m_rowCounts[s]; ++r) {
            float h =
                heightQuery ? heightQuery->tableView_heightForRowAtIndexPath(this, IndexPath{section, r}) : m_rowHeight;
            L.rowY.push_back(y);
            L.rowHeight.push_back(h);
            y += h;
        }
        y += L.footerHeight;
        L.endY = y;
    }
    // The table footer follows the last section, so it can be placed only after all rows are
    // measured. It keeps its own height and adds it to the content.
    if (m_tableFooter) {
        m_tableFooter->setFrame(makeRect(0, y, width, m_tableFooter->frame().size.height));
        y += m_tableFooter->frame().size.height;
    }
    setContentSize(Size{width, y});
}

// Runs a pending reload, and costs almost nothing when there is none, which is why the queries can
// call it freely.
void TableView::ensureLoaded() {
    if (!m_needsReload) return;
    // Cleared before anything is asked of the data source or delegate: if one of them queries the
    // table from its callback, that query must not start a second load inside this one.
    m_needsReload = false;
    // The cells go to the reuse queues before new ones are requested, so the layout below can take
    // them again. The loop runs over a map moved out of the member, so a callback that changes
    // m_visible cannot disturb the iteration.
    for (auto& [ip, cell] : std::map<IndexPath, base::Ref<TableViewCell>>(std::move(m_visible))) recycle(cell);
    // A moved-from map has no promised contents, so it is emptied explicitly.
    m_visible.clear();
    dropHeaderViews();
    loadCounts();
    m_indexTitles.clear();
    if (auto ds = m_dataSource.lock())
        if (auto* t = ds.optional<TableViewDataSource::Opt_sectionIndexTitlesForTableView>())
            m_indexTitles = t->sectionIndexTitlesForTableView(this);
    // Needs the counts from loadCounts, and layoutVisibleRows in turn needs these positions.
    computeLayout();
    layoutVisibleRows();
}

// Reloads at once and forgets everything tied to the old index paths: the selection, the swiped
// row and the mapping of the last batch update.
void TableView::reloadData() {
    // Holds a reference for the length of the call, since data source and delegate callbacks could
    // drop the last outside reference to the table.
    base::Ref<TableView> keep(*this);
    Recorder::shared().record("table.reload", this);
    m_selected.reset();
    m_swiped.reset();
    m_lastUpdate.reset();
    m_needsReload = true;
    ensureLoaded();
}

int64_t TableView::numberOfSections() {
    ensureLoaded();
    return int64_t(m_rowCounts.size());
}

int64_t TableView::numberOfRowsInSection(int64_t section) {
    ensureLoaded();
    KR_ASSERT(section >= 0 && size_t(section) < m_rowCounts.size(), "The section is out of range");
    return m_rowCounts[size_t(section)];
}

// Returns a reference to the member, so a later load changes what the caller sees; copy it if it
// has to outlast that.
const std::vector<std::string>& TableView::sectionIndexTitles() {
    ensureLoaded();
    return m_indexTitles;
}

// Cells ------------------------------------------------------------------------------------

void TableView::registerCellFactory_forCellReuseIdentifier(CellFactory factory, std::string identifier) {
    // Registering an identifier again replaces its earlier factory.
    m_factories[std::move(identifier)] = std::move(factory);
}

// Takes the most recently queued cell for the identifier, or answers null when none is waiting;
// factories are not consulted here.
base::RefPtr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = m_reuse.find(identifier);
    if (it == m_reuse.end() || it->second.empty()) return nullptr;
    // The local reference keeps the cell alive once it is popped. It leaves the queue before
    // prepareForReuse runs, so code called from there cannot be handed the same cell.
    base::Ref<TableViewCell> cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

// Unlike the variant without an index path, this one does not answer null: when the queue is empty
// it builds a cell with the registered factory, and a missing factory is an assertion failure. The
// index path plays no part in the choice. A cell fresh from the factory does not go through
// prepareForReuse.
base::Ref<TableViewCell> TableView::dequeueReusableCellWithIdentifier_forIndexPath(const std::string& identifier,
                                                                                   IndexPath) {
    if (base::RefPtr<TableViewCell> cell = dequeueReusableCellWithIdentifier(identifier)) return cell.releaseNonNull();
    auto it = m_factories.find(identifier);
    KR_ASSERT(it != m_factories.end(),
              base::format("Unable to dequeue a cell with identifier %@: no class is registered for it", identifier));
    return it->second(identifier);
}

size_t TableView::reuseQueueSize(const std::string& identifier) const {
    auto it = m_reuse.find(identifier);
    return it == m_reuse.end() ? 0 : it->second.size();
}

// Takes a cell off the screen and clears its selection and highlight without animation, so the
// next row that gets it does not inherit them. layoutVisibleRows sets the selection again where it
// belongs.
void TableView::recycle(base::Ref<TableViewCell> cell) {
    cell->removeFromSuperview();
    cell->setSelected_animated(false, false);
    cell->setHighlighted_animated(false, false);
    enqueueReusableCell(std::move(cell));
}

void TableView::enqueueReusableCell(base::Ref<TableViewCell> cell) {
    // A cell with an empty reuse identifier could not be asked for again by kind, so it is not
    // queued and the table's reference to it ends here.
    if (!cell->reuseIdentifier().empty()) m_reuse[cell->reuseIdentifier()].push_back(std::move(cell));
}

// Empties both maps before touching the views, so the callbacks run with the table already free of
// them. With their entries gone, the next layout pass asks the delegate for section views again.
void TableView::dropHeaderViews() {
    for (auto* views : {&m_headerViews, &m_footerViews})
        for (auto& [s, v] : std::exchange(*views, {})) {
            // A null entry records that the delegate answered no view for that section.
            if (!v) continue;
            v->removeFromSuperview();
            didEndDisplayingHeaderView(v.releaseNonNull());
        }
}

// Tells a cell of a grouped table where in its section it lies. A single row is tested first
// because it would also match the first-row test; with three rows the answers are top, middle and
// bottom. The path must lie within the current counts.
void TableView::updateSectionLocation(TableViewCell* cell, IndexPath ip) const {
    if (m_style != TableViewStyleGrouped) return;
    int64_t rows = m_rowCounts[size_t(ip.section)];
    int location = rows == 1            ? TableViewCellSectionLocationSingle
                   : ip.row == 0        ? TableViewCellSectionLocationTop
                   : ip.row == rows - 1 ? TableViewCellSectionLocationBottom
                                        : TableViewCellSectionLocationMiddle;
    // Set only on a change, so calling this for cells that kept their place does not touch them.
    if (cell->sectionLocation() != location) cell->setSectionLocation(location);
}

void TableView::layoutVisibleRows() {
    // The callbacks below can scroll or query the table and so lead back here. A nested call does
    // nothing, and the pass already running goes on with the viewport it read at its start.
    if (m_inLayout) return;
    m_inLayout = true;
    base::Ref<TableView> keep(*this);
    // The origin of the bounds is the scroll offset, so this rectangle is in the same coordinates
    // as rowY and headerY.
    Rect viewport = bounds();
    float width = viewport.size.width;
    // Rows that left the viewport go back to their queues first, so that new ones can reuse them.
    // They are all taken out before any is recycled: a cell leaving the window
    // may end editing in it, and what that changes in the table (even rows
    // deleted) must not pull the visible rows from under this loop.
    std::vector<base::Ref<TableViewCell>> gone;
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        // This asserts that the path exists in the current layout, so the keys of m_visible must
        // be brought to the new numbering before this pass runs after an update.
        Rect r = rectForRowAtIndexPath(it->first);
        if (rectIntersectsRect(r, viewport)) {
            ++it;
            continue;
        }
        gone.push_back(it->second);
        it = m_visible.erase(it);
    }
    for (base::Ref<TableViewCell>& cell : gone) recycle(cell);
    auto ds = m_dataSource.lock();
    auto dl = m_delegate.lock();
    for (size_t s = 0; s < m_sections.size() && ds; ++s) {
        const SectionLayout& L = m_sections[s];
        // A section that merely touches an edge of the viewport is skipped: one ending at 200 is
        // not visible when the viewport starts at 200.
        if (L.endY <= minY(viewport) || L.headerY >= maxY(viewport)) continue;
        // Header views of visible sections.
        if (L.headerHeight > 0 && !m_headerViews.count(int64_t(s)) && dl) {
            if (auto* q = dl.optional<TableViewDelegate::Opt_tableView_viewForHeaderInSection>()) {
                base::RefPtr<View> header = q->tableView_viewForHeaderInSection(this, int64_t(s));
                if (header) {
                    header->setFrame(makeRect(0, L.headerY, width, L.headerHeight));
                    addSubview(header.get());
                }
                // Stored even when null, so the delegate is asked once and not again on each
                // scroll step. The entry stays until dropHeaderViews clears it.
                m_headerViews[int64_t(s)] = header;
            }
        }
        // Footer views of visible sections.
        if (L.footerHeight > 0 && !m_footerViews.count(int64_t(s)) && dl) {
            if (auto* q = dl.optional<TableViewDelegate::Opt_tableView_viewForFooterInSection>()) {
                base::RefPtr<View> footer = q->tableView_viewForFooterInSection(this, int64_t(s));
                if (footer) {
                    // The footer is measured back from the end of the section: with endY 300 and a
                    // height of 20 it starts at 280.
                    footer->setFrame(makeRect(0, L.endY - L.footerHeight, width, L.footerHeight));
                    addSubview(footer.get());
                }
                m_footerViews[int64_t(s)] = footer;
            }
        }
        // The first row at or below the top of the viewport, by binary search.
        auto first = std::upper_bound(L.rowY.begin(), L.rowY.end(), minY(viewport));
        // upper_bound finds the first row that starts below the top edge, so the row before it is
        // the one that may cross the edge. With rows at 22, 66 and 110 and the top at 70 it finds
        // 110, and the loop starts at index 1, the row at 66. If no row starts at or above the
        // top, as when the edge lies in the section header, it starts at 0.
        size_t r = first == L.rowY.begin() ? 0 : size_t(first - L.rowY.begin() - 1);
        for (; r < L.rowY.size() && L.rowY[r] < maxY(viewport); ++r) {
            IndexPath ip{int64_t(s), int64_t(r)};
            // Skips a row that ends exactly at the top edge and rows without height, for which no
            // cell is requested.
            if (L.rowY[r] + L.rowHeight[r] <= minY(viewport) || L.rowHeight[r] <= 0) continue;
            // A row that stayed in view keeps its cell, so the data source is asked just for rows
            // that came in.
            if (m_visible.count(ip)) continue;
            base::RefPtr<TableViewCell> cell = ds->tableView_cellForRowAtIndexPath(this, ip);
            KR_ASSERT(cell, "The table's data source must answer a cell from tableView:cellForRowAtIndexPath:");
            cell->setFrame(makeRect(0, L.rowY[r], width, L.rowHeight[r]));
            cell->setNeedsLayout();  // a cell shown is laid out, whatever size it had
            updateSectionLocation(cell.get(), ip);
            // A cell from a queue may date from before the editing mode changed; it is brought in
            // line without animation because it is only now appearing.
            if (cell->isEditing() != m_editing) cell->setEditing_animated(m_editing, false);
            // Recycling cleared the selected state, and the row may have been selected while it
            // had no cell, so the state is restored from m_selected.
            if (m_selected && *m_selected == ip) cell->setSelected_animated(true, false);
            // Index 0 puts the cell behind the existing subviews, so header and footer views stay
            // in front of rows.
            insertSubview_atIndex(cell.get(), 0);
            // Entered in the map before the delegate is told, so a delegate that looks the row up
            // finds its cell. The local pointer gives up its reference here, which is why the call
            // below reads the cell from the map.
            m_visible.emplace(ip, cell.releaseNonNull());
            if (dl)
                if (auto* w = dl.optional<TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath>())
                    w->tableView_willDisplayCell_forRowAtIndexPath(this, m_visible.at(ip).ptr(), ip);
        }
    }
    m_inLayout = false;
}

void TableView::layoutSubviews() {
    ensureLoaded();
    // Needed even when nothing was loaded, since the bounds may have changed since the last pass.
    layoutVisibleRows();
}

// A new size changes the width of the rows and which of them fit. With a reload pending there is
// no valid layout to adjust, and the load will use the new size.
void TableView::boundsSizeDidChange(const Size& oldSize) {
    ScrollView::boundsSizeDidChange(oldSize);
    if (!m_needsReload) placeVisibleViews();
}

// Recomputes the geometry for unchanged row counts: heights are asked again, but counts are not,
// and rows that stay visible keep their cells. The final layout pass then handles rows that moved
// into or out of the viewport.
void TableView::placeVisibleViews() {
    computeLayout();
    // The keys must still be valid in the new layout, which holds because computeLayout worked
    // from the same counts.
    for (auto& [ip, cell] : m_visible) cell->setFrame(rectForRowAtIndexPath(ip));
    const float width = bounds().size.width;
    for (auto& [s, header] : m_headerViews)
        if (header && size_t(s) < m_sections.size())
            header->setFrame(makeRect(0, m_sections[size_t(s)].headerY, width, m_sections[size_t(s)].headerHeight));
    layoutVisibleRows();
}

// The index is a strip 16 wide at the right edge. It is built from the bounds, so it moves with
// the scroll offset and stays put on screen. Without titles the frame is empty.
Rect TableView::sectionIndexFrame() const {
    constexpr float kIndexWidth = 16;
    const Rect b = bounds();
    if (m_indexTitles.empty()) return Rect();
    return Rect(b.maxX() - kIndexWidth, b.minY(), kIndexWidth, b.height());
}

// Paints the background and the section titles that have no view of their own; rows are subviews
// and draw themselves.
void TableView::drawRect(const Rect& rect) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context) return;
    // A table without a background colour of its own is opaque white, grouped ones light grey.
    if (!backgroundColor()) {
        context->setFillColor(m_style == TableViewStyleGrouped ? gfx::Color::gray(0.94f, 1) : gfx::Color::white());
        context->fillRect(rect);
    }
    auto dl = m_delegate.lock();
    const bool hasHeaderViews = dl && dl.optional<TableViewDelegate::Opt_tableView_viewForHeaderInSection>();
    const bool grouped = m_style == TableViewStyleGrouped;
    base::Ref<Font> headerFont = grouped ? Font::systemFontOfSize(13) : Font::boldSystemFontOfSize(15);
    base::Ref<Color> headerColour = Color::colorWithWhite_alpha(grouped ? 0.43f : 0.2f, 1);
    TextDrawing title;
    title.font = headerFont.ptr();
    title.color = headerColour.ptr();
    title.rightToLeftLayout = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirectionRightToLeft;
    const float width = bounds().width();
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const SectionLayout& L = m_sections[s];
        // Sections wholly outside the area to be drawn are skipped.
        if (L.endY < rect.minY() || L.headerY > rect.maxY()) continue;
        // The title gives way only to a view that actually exists. If the delegate answered null
        // for this section, the map holds a null entry and the title is drawn.
        const bool drawsHeader = !L.headerTitle.empty() &&
                                 !(hasHeaderViews && m_headerViews.count(int64_t(s)) && m_headerViews.at(int64_t(s)));
        if (drawsHeader && L.headerHeight > 0) {
            const Rect band(0, L.headerY, width, L.headerHeight);
            // Plain headers get a light band behind the text; grouped ones are drawn straight on
            // the background.
            if (!grouped) {
                context->setFillColor(gfx::Color::gray(0.95f, 1));
                context->fillRect(band);
            }
            drawTextCentredVertically(*context, L.headerTitle, band.insetBy(15, 0), title);
        }
        if (!L.footerTitle.empty() && L.footerHeight > 0) {
            TextDrawing footer = title;
            base::Ref<Font> footerFont = Font::systemFontOfSize(13);
            footer.font = footerFont.ptr();
            footer.numberOfLines = 0;
            // The text starts 6 below the top of the footer and is inset 15 on both sides. A
            // footer of 30 that ends at 300 gives a text area from 276 with a height of 24.
            drawText(*context, L.footerTitle, Rect(15, L.endY - L.footerHeight + 6, width - 30, L.footerHeight - 6),
                     footer);
        }
    }
}

// Shares the strip among the titles, at most 14 each, and centres the column. With a height of 276
// and 26 titles, (276 - 16) / 26 gives a step of 10, so the column is 260 high and starts 8 below
// the top. touchesEnded repeats this arithmetic to find the title under a finger, so both must
// change together.
void TableView::drawSectionIndex(gfx::BitmapContext& context) {
    const Rect frame = sectionIndexFrame();
    // The test for no titles also guards the division by their number below.
    if (m_indexTitles.empty() || frame.height() <= 0) return;
    const float step = std::min(14.0f, (frame.height() - 16) / float(m_indexTitles.size()));
    // A strip no taller than the 16 held back for margins has no room, so nothing is drawn.
    if (step <= 0) return;
    // The font shrinks with the step, so letters do not grow taller than their slots: a step of 10
    // gives size 10, a step of 14 the maximum of 11.
    base::Ref<Font> font = Font::boldSystemFontOfSize(std::min(11.0f, step));
    TextDrawing text;
    text.font = font.ptr();
    base::Ref<Color> tint = tintColor();
    text.color = tint.ptr();
    text.alignment = TextAlignmentCenter;
    float y = frame.minY() + (frame.height() - step * float(m_indexTitles.size())) / 2;
    for (const std::string& t : m_indexTitles) {
        drawTextCentredVertically(context, t, Rect(frame.minX(), y, frame.width(), step), text);
        y += step;
    }
}

// Treats the first touch as a tap, either on the section index or on a row. The index is tested
// first because it lies over the rows, and a tap inside its strip is used up even if it hits no
// title.
void TableView::touchesEnded(const std::vector<Touch>& touches) {
    if (touches.empty()) return;
    // The tap can run delegate code that releases the table.
    base::Ref keep(*this);
    const Point point = convertPoint_fromView(touches.front().locationInWindow, nullptr);
    const Rect index = sectionIndexFrame();
    if (!m_indexTitles.empty() && rectContainsPoint(index, point)) {
        const float step = std::min(14.0f, (index.height() - 16) / float(m_indexTitles.size()));
        const float top = index.minY() + (index.height() - step * float(m_indexTitles.size())) / 2;
        // Rounding down matters above the first title: half a step too high gives -0.5, which
        // floor turns into -1 and the check rejects, while plain truncation would give 0 and
        // choose the first title. With a top of 8 and a step of 10, a touch 35 below the strip's
        // top gives 2.7, so index 2.
        const auto at = int64_t(std::floor((point.y - top) / step));
        if (at >= 0 && size_t(at) < m_indexTitles.size()) tapSectionIndexTitleAtIndex(at);
        return;
    }
    if (std::optional<IndexPath> ip = indexPathForRowAtPoint(point)) tapRowAtIndexPath(*ip);
}

void TableView::didScroll() {
    // Rows are brought up to date before the delegate hears of the scroll, so it sees the cells
    // for the new offset. A pending reload is left to the next layout pass.
    if (!m_needsReload) layoutVisibleRows();
    if (auto dl = m_delegate.lock())
        if (auto* d = dl.optional<TableViewDelegate::Opt_scrollViewDidScroll>()) d->scrollViewDidScroll(this);
}

void TableView::willBeginDragging() {
    if (auto dl = m_delegate.lock())
        if (auto* d = dl.optional<TableViewDelegate::Opt_scrollViewWillBeginDragging>())
            d->scrollViewWillBeginDragging(this);
}

// Answers null for a row that is not on screen. The pointer does not own the cell, which may be
// recycled by the next scroll or update.
TableViewCell* TableView::cellForRowAtIndexPath(IndexPath ip) {
    ensureLoaded();
    auto it = m_visible.find(ip);
    return it == m_visible.end() ? nullptr : it->second.ptr();
}

// Compares cells by identity and does not run a pending load, so the path is the one under which
// the cell is currently held.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    for (const auto& [ip, c] : m_visible)
        if (c.ptr() == cell) return ip;
    return std::nullopt;
}

// The map is ordered by index path, so the cells come out in that order, not in the order they
// were created.
std::vector<TableViewCell*> TableView::visibleCells() {
    ensureLoaded();
    std::vector<TableViewCell*> out;
    for (auto& [ip, c] : m_visible) out.push_back(c.ptr());
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    ensureLoaded();
    std::vector<IndexPath> out;
    for (auto& [ip, c] : m_visible) out.push_back(ip);
    return out;
}

// Looks only at y. The upper edge of a row belongs to it and the lower edge to the next: with rows
// at 22 and 66, a y of 66 hits the second. Points over headers, footers or empty space give no
// path.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(const Point& point) {
    ensureLoaded();
    for (size_t s = 0; s < m_sections.size(); ++s)
        for (size_t r = 0; r < m_sections[s].rowY.size(); ++r)
            if (point.y >= m_sections[s].rowY[r] && point.y < m_sections[s].rowY[r] + m_sections[s].rowHeight[r])
                return IndexPath{int64_t(s), int64_t(r)};
    return std::nullopt;
}

// Does not load by itself, so callers outside the layout code run ensureLoaded first. Several of
// them call it just for the range check and ignore the rectangle.
Rect TableView::rectForRowAtIndexPath(IndexPath ip) {
    KR_ASSERT(ip.section >= 0 && size_t(ip.section) < m_sections.size() && ip.row >= 0 &&
                  size_t(ip.row) < m_sections[size_t(ip.section)].rowY.size(),
              "The index path is out of range");
    const SectionLayout& L = m_sections[size_t(ip.section)];
    return makeRect(0, L.rowY[size_t(ip.row)], bounds().size.width, L.rowHeight[size_t(ip.row)]);
}

// Covers the header, all rows and the footer of the section.
Rect TableView::rectForSection(int64_t section) {
    ensureLoaded();
    KR_ASSERT(section >= 0 && size_t(section) < m_sections.size(), "The section is out of range");
    const SectionLayout& L = m_sections[size_t(section)];
    return makeRect(0, L.headerY, bounds().size.width, L.endY - L.headerY);
}

Rect TableView::rectForHeaderInSection(int64_t section) {
    ensureLoaded();
    KR_ASSERT(section >= 0 && size_t(section) < m_sections.size(), "The section is out of range");
    const SectionLayout& L = m_sections[size_t(section)];
    return makeRect(0, L.headerY, bounds().size.width, L.headerHeight);
}

// Null can mean that the section has not been in view since the views were last dropped, or that
// the delegate gave no view for it.
View* TableView::headerViewForSection(int64_t section) {
    ensureLoaded();
    auto it = m_headerViews.find(section);
    return it == m_headerViews.end() ? nullptr : it->second.get();
}

View* TableView::footerViewForSection(int64_t section) {
    ensureLoaded();
    auto it = m_footerViews.find(section);
    return it == m_footerViews.end() ? nullptr : it->second.get();
}

// Selection and scrolling ------------------------------------------------------------------

void TableView::selectRowAtIndexPath_animated_scrollPosition(std::optional<IndexPath> ip, bool animated,
                                                             TableViewScrollPosition position) {
    ensureLoaded();
    // The old cell is switched off first. When the same row is selected again its cell goes off
    // and then on, ending up selected. No delegate method is called from here; tapRowAtIndexPath
    // adds those for user taps.
    if (m_selected)
        if (TableViewCell* old = cellForRowAtIndexPath(*m_selected)) old->setSelected_animated(false, animated);
    // Stored before any scrolling, so that if the row first gets its cell during the scroll,
    // layoutVisibleRows already shows it selected.
    m_selected = ip;
    if (!ip) return;
    // Called for its range check.
    rectForRowAtIndexPath(*ip);
    Recorder::shared().record("table.select", this, {{"section", ip->section}, {"row", ip->row}, {"animated", animated}});
    if (position != TableViewScrollPositionNone)
        scrollToRowAtIndexPath_atScrollPosition_animated(*ip, position, animated);
    // There may be no cell if the row is off screen; it then gets its selected look when it is
    // scrolled in.
    if (TableViewCell* cell = cellForRowAtIndexPath(*ip)) cell->setSelected_animated(true, animated);
}

void TableView::deselectRowAtIndexPath_animated(IndexPath ip, bool animated) {
    // Asking to deselect a row other than the selected one has no effect and leaves no record.
    if (!m_selected || *m_selected != ip) return;
    m_selected.reset();
    Recorder::shared().record("table.deselect", this, {{"section", ip.section}, {"row", ip.row}, {"animated", animated}});
    if (TableViewCell* cell = cellForRowAtIndexPath(ip)) cell->setSelected_animated(false, animated);
}

void TableView::scrollToRowAtIndexPath_atScrollPosition_animated(IndexPath ip, TableViewScrollPosition position,
                                                                 bool animated) {
    ensureLoaded();
    Rect row = rectForRowAtIndexPath(ip);
    Rect b = bounds();
    // Positions are taken within the part the insets leave uncovered.
    Rect visible = visibleContentRect();
    // An offset of -top puts the start of the content just below the top inset, so each case below
    // subtracts the inset. With a top inset of 20, an uncovered height of 460 and a row from 600
    // to 644, top gives 580, middle gives 622 - 230 - 20 = 372 and bottom gives 644 - 460 - 20 =
    // 164.
    float top = contentInset().top;
    float y = b.origin.y;
    switch (position) {
    case TableViewScrollPositionTop: y = minY(row) - top; break;
    case TableViewScrollPositionMiddle: y = midY(row) - visible.size.height / 2 - top; break;
    case TableViewScrollPositionBottom: y = maxY(row) - visible.size.height - top; break;
    default:
        // Scrolls no further than needed to bring the row in, and leaves the offset alone when the
        // row is already fully uncovered.
        if (minY(row) < minY(visible)) y = minY(row) - top;
        else if (maxY(row) > maxY(visible)) y = maxY(row) - visible.size.height - top;
        break;
    }
    // Content shorter than the view would give a limit below -top. Raising it to -top keeps the
    // range for clamp in order, as clamp requires, and pins such content at the top. Content of
    // 1000 in a view of 480 without insets allows offsets up to 520.
    float maxOffset = std::max(-top, contentSize().height + contentInset().bottom - b.size.height);
    y = std::clamp(y, -top, maxOffset);
    Recorder::shared().record(
        "table.scroll", this,
        {{"section", ip.section}, {"row", ip.row}, {"position", int(position)}, {"animated", animated}});
    setContentOffset_animated(Point{b.origin.x, y}, animated);
}

// Editing ---------------------------------------------------------------------------------------

void TableView::setEditing_animated(bool editing, bool animated) {
    if (editing == m_editing) return;
    m_editing = editing;
    // A delete confirmation from a swipe does not carry over into the other mode.
    m_swiped.reset();
    // Works on a copy, since a cell changing its mode may run code that alters m_visible. Rows
    // without a cell pick up the mode when layoutVisibleRows shows them.
    for (auto& [ip, cell] : std::map<IndexPath, base::Ref<TableViewCell>>(m_visible))
        cell->setEditing_animated(editing, animated);
}

std::string TableView::deleteConfirmationTitleForRowAtIndexPath(IndexPath ip) {
    if (auto dl = m_delegate.lock())
        if (auto* t = dl.optional<TableViewDelegate::Opt_tableView_titleForDeleteConfirmationButtonForRowAtIndexPath>())
            return t->tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(this, ip);
    return "Delete";
}

// Opens the delete confirmation for a row; nothing is deleted until tapDeleteConfirmationButton.
// It answers false if the data source cannot commit edits, if it refuses this row, or if the
// delegate picks a style other than delete.
bool TableView::swipeToDeleteRowAtIndexPath(IndexPath ip) {
    ensureLoaded();
    rectForRowAtIndexPath(ip);
    base::Ref<TableView> keep(*this);
    auto ds = m_dataSource.lock();
    auto dl = m_delegate.lock();
    if (!ds || !ds.optional<TableViewDataSource::Opt_tableView_commitEditingStyle_forRowAtIndexPath>()) return false;
    // Rows count as editable when the data source does not implement this question.
    if (auto* can = ds.optional<TableViewDataSource::Opt_tableView_canEditRowAtIndexPath>())
        if (!can->tableView_canEditRowAtIndexPath(this, ip)) return false;
    TableViewCellEditingStyle style = TableViewCellEditingStyleDelete;
    if (dl)
        if (auto* q = dl.optional<TableViewDelegate::Opt_tableView_editingStyleForRowAtIndexPath>())
            style = q->tableView_editingStyleForRowAtIndexPath(this, ip);
    if (style != TableViewCellEditingStyleDelete) return false;
    if (dl)
        if (auto* w = dl.optional<TableViewDelegate::Opt_tableView_willBeginEditingRowAtIndexPath>())
            w->tableView_willBeginEditingRowAtIndexPath(this, ip);
    // Set after the delegate's callback, because a reload or update made there clears m_swiped.
    // The row stays remembered even if it has no cell to show the button.
    m_swiped = ip;
    if (TableViewCell* cell = cellForRowAtIndexPath(ip))
        cell->transitionToState(cell->stateMask() | TableViewCellStateShowingDeleteConfirmation);
    return true;
}

bool TableView::tapDeleteConfirmationButton() {
    if (!m_swiped) return false;
    base::Ref<TableView> keep(*this);
    IndexPath ip = *m_swiped;
    // Cleared before the commit, so the same swipe cannot be committed twice, even if the data
    // source calls back into the table.
    m_swiped.reset();
    if (TableViewCell* cell = cellForRowAtIndexPath(ip))
        cell->transitionToState(cell->stateMask() & ~unsigned(TableViewCellStateShowingDeleteConfirmation));
    // The data source is expected to change its data and tell the table about it here; the table
    // removes no row on its own.
    if (auto ds = m_dataSource.lock())
        if (auto* commit = ds.optional<TableViewDataSource::Opt_tableView_commitEditingStyle_forRowAtIndexPath>())
            commit->tableView_commitEditingStyle_forRowAtIndexPath(this, TableViewCellEditingStyleDelete, ip);
    // The path is the one from before the commit, so the row it names may be gone or may now be a
    // different one.
    if (auto dl = m_delegate.lock())
        if (auto* d = dl.optional<TableViewDelegate::Opt_tableView_didEndEditingRowAtIndexPath>())
            d->tableView_didEndEditingRowAtIndexPath(this, ip);
    return true;
}

// User actions --------------------------------------------------------------------------------------

// Takes the edit menu's commands for the row it was shown at to the table's
// delegate, until the menu hides; then they go to the first responder again.
class TableView::RowMenuTarget final : public Responder {
public:
    RowMenuTarget(TableView& table, IndexPath row) : m_table(&table), m_row(row) {
        m_hidden = base::NotificationCenter::defaultCenter().addObserver(
            MenuControllerWillHideMenuNotification, nullptr, [this](const base::Notification&) {
                // Gives up the menu only if this target still holds it. A newer long press may
                // already have installed its own target, which must stay.
                MenuController& menu = MenuController::shared();
                if (menu.commandTarget() == this) menu.setCommandResponder(nullptr);
            });
    }
    bool canPerformAction_withSender(const std::string& action, base::Object* sender) const override {
        // The strong reference keeps the table alive while the delegate is asked. If the table is
        // gone, no command is offered.
        base::RefPtr<TableView> table = m_table.get();
        if (!table) return false;
        auto dl = table->m_delegate.lock();
        auto* can = dl.optional<TableViewDelegate::Opt_tableView_canPerformAction_forRowAtIndexPath_withSender>();
        return can && can->tableView_canPerformAction_forRowAtIndexPath_withSender(table.get(), action, m_row, sender);
    }
    // Each command is passed on under its own name, so the delegate tells them apart by the action
    // string.
    void cut(base::Object* sender) override { perform("cut", sender); }
    void copy(base::Object* sender) override { perform("copy", sender); }
    void paste(base::Object* sender) override { perform("paste", sender); }
    void select(base::Object* sender) override { perform("select", sender); }
    void selectAll(base::Object* sender) override { perform("selectAll", sender); }

private:
    void perform(const char* action, base::Object* sender) {
        base::RefPtr<TableView> table = m_table.get();
        if (!table) return;
        auto dl = table->m_delegate.lock();
        if (auto* p = dl.optional<TableViewDelegate::Opt_tableView_performAction_forRowAtIndexPath_withSender>())
            p->tableView_performAction_forRowAtIndexPath_withSender(table.get(), action, m_row, sender);
    }
    // Weak because the table owns this object through m_menuTarget; a strong reference back would
    // keep both alive for good.
    base::WeakPtr<TableView> m_table;
    IndexPath m_row;
    base::ObserverToken m_hidden;
};

// Shows the edit menu for a row. The delegate must implement all three menu methods, since without
// any one of them the commands could not be offered, tested or carried out.
bool TableView::longPressRowAtIndexPath(IndexPath ip) {
    ensureLoaded();
    Rect row = rectForRowAtIndexPath(ip);
    base::Ref<TableView> keep(*this);
    auto dl = m_delegate.lock();
    auto* should = dl.optional<TableViewDelegate::Opt_tableView_shouldShowMenuForRowAtIndexPath>();
    if (!should || !dl.optional<TableViewDelegate::Opt_tableView_canPerformAction_forRowAtIndexPath_withSender>() ||
        !dl.optional<TableViewDelegate::Opt_tableView_performAction_forRowAtIndexPath_withSender>())
        return false;
    if (!should->tableView_shouldShowMenuForRowAtIndexPath(this, ip)) return false;
    // The table keeps the target alive in this member while the menu works with the plain pointer
    // it is given below.
    m_menuTarget = base::adoptRef(new RowMenuTarget(*this, ip));
    MenuController& menu = MenuController::shared();
    menu.setCommandResponder(m_menuTarget.get());
    // The target has to be in place before the menu is asked what it can offer. If the delegate
    // allows no command, the target is taken out again and no empty menu appears.
    if (menu.availableCommands().empty()) {
        menu.setCommandResponder(nullptr);
        m_menuTarget = nullptr;
        return false;
    }
    menu.setTargetRect_inView(row, this);
    menu.setMenuVisible_animated(true, true);
    return true;
}

// Carries out a user's tap with the delegate calls that belong to it, in the order will select,
// did deselect, did select. The answer is the row finally selected, or nothing if selection is off
// or the delegate refuses.
std::optional<IndexPath> TableView::tapRowAtIndexPath(IndexPath ip) {
    ensureLoaded();
    rectForRowAtIndexPath(ip);
    if (!m_allowsSelection || (m_editing && !m_selectionDuringEditing)) return std::nullopt;
    base::Ref<TableView> keep(*this);
    auto dl = m_delegate.lock();
    std::optional<IndexPath> target = ip;
    if (dl)
        if (auto* will = dl.optional<TableViewDelegate::Opt_tableView_willSelectRowAtIndexPath>())
            target = will->tableView_willSelectRowAtIndexPath(this, ip);
    if (!target) return std::nullopt;
    // Tapping the row that is already selected sends no deselect message, but did select is still
    // sent for it.
    if (m_selected && *m_selected != *target) {
        IndexPath old = *m_selected;
        // The selection is gone before the delegate hears of it, so it does not find the old row
        // still selected.
        deselectRowAtIndexPath_animated(old, false);
        if (dl)
            if (auto* d = dl.optional<TableViewDelegate::Opt_tableView_didDeselectRowAtIndexPath>())
                d->tableView_didDeselectRowAtIndexPath(this, old);
    }
    // A tapped row is already in view, so no scrolling is asked for.
    selectRowAtIndexPath_animated_scrollPosition(*target, false, TableViewScrollPositionNone);
    if (dl)
        if (auto* did = dl.optional<TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath>())
            did->tableView_didSelectRowAtIndexPath(this, *target);
    return target;
}

void TableView::tapAccessoryButtonForRowAtIndexPath(IndexPath ip) {
    ensureLoaded();
    rectForRowAtIndexPath(ip);
    if (auto dl = m_delegate.lock())
        if (auto* a = dl.optional<TableViewDelegate::Opt_tableView_accessoryButtonTappedForRowWithIndexPath>())
            a->tableView_accessoryButtonTappedForRowWithIndexPath(this, ip);
}

// Jumps to the section for an index title and answers its number. Without a mapping from the data
// source, title n stands for section n; a mapped section that does not exist leaves the offset
// alone and gives no answer.
std::optional<int64_t> TableView::tapSectionIndexTitleAtIndex(int64_t index) {
    ensureLoaded();
    KR_ASSERT(index >= 0 && size_t(index) < m_indexTitles.size(), "The section index title is out of range");
    auto ds = m_dataSource.lock();
    int64_t section = index;
    if (ds)
        if (auto* q = ds.optional<TableViewDataSource::Opt_tableView_sectionForSectionIndexTitle_atIndex>())
            section = q->tableView_sectionForSectionIndexTitle_atIndex(this, m_indexTitles[size_t(index)], index);
    if (section < 0 || size_t(section) >= m_sections.size()) return std::nullopt;
    // Stops at the end of the content: with content of 1000 in a view of 480, a section at 700 is
    // shown at offset 520. Content that fits keeps the offset at 0.
    float maxOffset = std::max(0.0f, contentSize().height - bounds().size.height);
    setContentOffset(Point{0, std::min(m_sections[size_t(section)].headerY, maxOffset)});
    return section;
}

// Batch updates ------------------------------------------------------------------------------------

void TableView::beginUpdates() {
    // Fixes the counts that endUpdates will compare with, so this must run while the data source
    // still has its old contents if no load has happened yet.
    ensureLoaded();
    ++m_updateDepth;
}

void TableView::endUpdates() {
    KR_ASSERT(m_updateDepth > 0, "endUpdates without a matching beginUpdates");
    // Nested pairs join the outermost one; nothing is applied until that one ends.
    if (--m_updateDepth > 0) return;
    // The batch is taken out of the member first, so updates started by a callback during
    // applyUpdates collect in a fresh one. An empty batch is applied too, which measures the rows
    // again.
    PendingUpdates updates = std::move(m_pending);
    m_pending = PendingUpdates{};
    applyUpdates(updates, m_pendingAnimation);
}

// Adds to the open batch, or wraps itself in one when none is open. A kind other than insert or
// delete is taken as a reload, and naming the same path twice has no further effect because the
// paths are kept in sets.
void TableView::addRowOperation(const char* kind, const std::vector<IndexPath>& paths, int animation) {
    bool standalone = m_updateDepth == 0;
    if (standalone) beginUpdates();
    std::set<IndexPath>& target = std::string_view(kind) == "insert"   ? m_pending.insertedRows
                                  : std::string_view(kind) == "delete" ? m_pending.deletedRows
                                                                       : m_pending.reloadedRows;
    target.insert(paths.begin(), paths.end());
    // One animation value serves the whole batch, so the last operation that sets it decides.
    m_pendingAnimation = animation;
    if (standalone) endUpdates();
}

// Works as addRowOperation does, with whole sections.
void TableView::addSectionOperation(const char* kind, const std::set<int64_t>& sections, int animation) {
    bool standalone = m_updateDepth == 0;
    if (standalone) beginUpdates();
    std::set<int64_t>& target = std::string_view(kind) == "insert"   ? m_pending.insertedSections
                                : std::string_view(kind) == "delete" ? m_pending.deletedSections
                                                                     : m_pending.reloadedSections;
    target.insert(sections.begin(), sections.end());
    m_pendingAnimation = animation;
    if (standalone) endUpdates();
}

void TableView::insertRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& p, TableViewRowAnimation a) {
    addRowOperation("insert", p, a);
}
void TableView::deleteRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& p, TableViewRowAnimation a) {
    addRowOperation("delete", p, a);
}
void TableView::reloadRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& p, TableViewRowAnimation a) {
    addRowOperation("reload", p, a);
}
void TableView::insertSections_withRowAnimation(const std::set<int64_t>& s, TableViewRowAnimation a) {
    addSectionOperation("insert", s, a);
}
void TableView::deleteSections_withRowAnimation(const std::set<int64_t>& s, TableViewRowAnimation a) {
    addSectionOperation("delete", s, a);
}
void TableView::reloadSections_withRowAnimation(const std::set<int64_t>& s, TableViewRowAnimation a) {
    addSectionOperation("reload", s, a);
}
void TableView::moveRowAtIndexPath_toIndexPath(IndexPath from, IndexPath to) {
    bool standalone = m_updateDepth == 0;
    if (standalone) beginUpdates();
    // Moves are kept as a list rather than a set, so a row moved twice stays visible to the checks
    // in applyUpdates.
    m_pending.movedRows.emplace_back(from, to);
    if (standalone) endUpdates();
}

// The counts passed in decide the numbering: the old ones for deletions, reloads and move sources,
// the new ones for insertions and move destinations.
void TableView::checkRow(IndexPath ip, const std::vector<int64_t>& counts, const char* what) const {
    KR_ASSERT(ip.section >= 0 && size_t(ip.section) < counts.size() && ip.row >= 0 && ip.row < counts[size_t(ip.section)],
              base::format("Invalid batch update: attempt to %@ row %@ of section %@, which does not exist", what, ip.row,
                           ip.section));
}

// Finds where an old row ends up after an update, or nothing if it was deleted, reloaded or did
// not exist. For example, with row 1 deleted and a row inserted at 0 in the same section, old row
// 3 first drops to 2 and then steps past the new row 0, back to 3.
std::optional<IndexPath> TableView::mapThroughUpdate(const AppliedUpdate& applied, IndexPath ip) {
    const PendingUpdates& u = applied.updates;
    if (ip.section < 0 || ip.section >= int64_t(applied.oldCounts.size())) return std::nullopt;
    if (ip.row < 0 || ip.row >= applied.oldCounts[size_t(ip.section)]) return std::nullopt;
    int64_t ns = applied.newOfOld[size_t(ip.section)];
    // A value of -1 marks a deleted section. Reloaded rows and sections count as gone, because
    // their cells must be fetched anew.
    if (ns < 0 || u.reloadedSections.count(ip.section) || u.deletedRows.count(ip) || u.reloadedRows.count(ip))
        return std::nullopt;
    // A moved row needs no arithmetic, since its destination is already given in the new
    // numbering.
    for (const auto& [from, to] : u.movedRows)
        if (from == ip) return to;
    // Its place among the rows of its section that stay where they are ...
    int64_t row = ip.row;
    // Compared with the original ip.row, not the shrinking row, because deletions and move sources
    // are given in old positions.
    for (const IndexPath& d : u.deletedRows)
        if (d.section == ip.section && d.row < ip.row) --row;
    for (const auto& [from, to] : u.movedRows)
        if (from.section == ip.section && from.row < ip.row) --row;
    // ... then past the places inserted and moved-in rows take, in ascending order.
    std::set<int64_t> taken;
    for (const IndexPath& i : u.insertedRows)
        if (i.section == ns) taken.insert(i.row);
    for (const auto& [from, to] : u.movedRows)
        if (to.section == ns) taken.insert(to.row);
    // Ascending order is essential. With places 2 and 3 taken and row at 2, it steps to 3 and then
    // to 4; tested the other way round, 3 would be passed over and the row would end on the taken
    // place 3.
    for (int64_t t : taken)
        if (t <= row) ++row;
    return IndexPath{ns, row};
}

// Has no answer before the first batch update or after reloadData, which discards the record.
std::optional<IndexPath> TableView::lastUpdateNewIndexPathForRow(IndexPath old) const {
    if (!m_lastUpdate) return std::nullopt;
    return mapThroughUpdate(*m_lastUpdate, old);
}

// Lists the surviving rows of the last update with their new places; deleted and reloaded rows are
// missing from the map.
std::map<IndexPath, IndexPath> TableView::lastUpdateRowMap() const {
    std::map<IndexPath, IndexPath> map;
    if (!m_lastUpdate) return map;
    for (size_t s = 0; s < m_lastUpdate->oldCounts.size(); ++s)
        for (int64_t r = 0; r < m_lastUpdate->oldCounts[s]; ++r)
            if (auto moved = mapThroughUpdate(*m_lastUpdate, IndexPath{int64_t(s), r}))
                map.emplace(IndexPath{int64_t(s), r}, *moved);
    return map;
}

// Checks the batch against the old counts, asks the data source for the new ones and checks the
// rest, and only then changes the table. The order must stay: until the checks are done, cells,
// selection and layout still use the old numbering.
void TableView::applyUpdates(const PendingUpdates& u, int animation) {
    base::Ref<TableView> keep(*this);
    // A copy, because loadCounts below overwrites the member.
    const std::vector<int64_t> old = m_rowCounts;
    // Deletions, reloads and the sources of moves name old positions.
    for (int64_t s : u.deletedSections)
        KR_ASSERT(
            s >= 0 && size_t(s) < old.size(),
            base::format(
                "Invalid batch update: attempt to delete section %@, but there are only %@ sections before the update", s,
                int64_t(old.size())));
    for (int64_t s : u.reloadedSections)
        KR_ASSERT(
            s >= 0 && size_t(s) < old.size(),
            base::format(
                "Invalid batch update: attempt to reload section %@, but there are only %@ sections before the update", s,
                int64_t(old.size())));
    for (const IndexPath& ip : u.deletedRows) checkRow(ip, old, "delete");
    for (const IndexPath& ip : u.reloadedRows) checkRow(ip, old, "reload");
    std::set<IndexPath> sources;
    for (const auto& [from, to] : u.movedRows) {
        checkRow(from, old, "move");
        // The set's insert reports false for a path already in it, which is how a second move of
        // the same row is noticed.
        KR_ASSERT(sources.insert(from).second,
                  base::format("Invalid batch update: attempt to move row %@ of section %@ more than once", from.row,
                               from.section));
        KR_ASSERT(!u.deletedRows.count(from) && !u.reloadedRows.count(from) && !u.deletedSections.count(from.section) &&
                      !u.reloadedSections.count(from.section),
                  base::format("Invalid batch update: attempt to move row %@ of section %@, which is also deleted or "
                               "reloaded",
                               from.row, from.section));
    }

    // The new counts replace the old only once they pass.
    loadCounts();
    const std::vector<int64_t> now = std::move(m_rowCounts);
    m_rowCounts = old;
    // Three sections with one deleted and two inserted must come out as four.
    int64_t expectedSections =
        int64_t(old.size()) - int64_t(u.deletedSections.size()) + int64_t(u.insertedSections.size());
    KR_ASSERT(int64_t(now.size()) == expectedSections,
              base::format("Invalid batch update: invalid number of sections. There are %@ sections after the update; "
                           "there must be %@ (%@ before, %@ inserted, %@ deleted)",
                           int64_t(now.size()), expectedSections, int64_t(old.size()), int64_t(u.insertedSections.size()),
                           int64_t(u.deletedSections.size())));
    for (int64_t s : u.insertedSections)
        KR_ASSERT(
            s >= 0 && s < int64_t(now.size()),
            base::format(
                "Invalid batch update: attempt to insert section %@, but there are only %@ sections after the update", s,
                int64_t(now.size())));
    for (const IndexPath& ip : u.insertedRows) checkRow(ip, now, "insert");
    std::set<IndexPath> destinations;
    for (const auto& [from, to] : u.movedRows) {
        checkRow(to, now, "move a row to");
        // No two rows may land on one place, whether inserted or moved there; mapThroughUpdate
        // relies on this to give each surviving row its own path.
        KR_ASSERT(!u.insertedRows.count(to) && destinations.insert(to).second,
                  base::format("Invalid batch update: attempt to move a row to row %@ of section %@, where another row "
                               "is inserted or moved",
                               to.row, to.section));
    }

    // Old sections that survive, in order, become the new sections that were not inserted.
    AppliedUpdate applied{old, std::vector<int64_t>(old.size(), -1), u};
    {
        // Hands out new numbers in order, passing over those of inserted sections. With three old
        // sections, section 0 deleted and one inserted at 1, old 1 becomes 0, old 2 becomes 2, and
        // old 0 keeps its -1.
        int64_t next = 0;
        for (size_t s = 0; s < old.size(); ++s) {
            if (u.deletedSections.count(int64_t(s))) continue;
            while (u.insertedSections.count(next)) ++next;
            applied.newOfOld[s] = next++;
        }
    }
    for (size_t s = 0; s < old.size(); ++s) {
        int64_t ns = applied.newOfOld[s];
        // Deleted sections have no rows to account for, and a reloaded one may change its number
        // of rows freely.
        if (ns < 0 || u.reloadedSections.count(int64_t(s))) continue;
        int64_t deleted = 0, inserted = 0, movedOut = 0, movedIn = 0;
        // Each comparison adds 1 when it holds and 0 otherwise.
        for (const IndexPath& ip : u.deletedRows) deleted += ip.section == int64_t(s);
        for (const IndexPath& ip : u.insertedRows) inserted += ip.section == ns;
        for (const auto& [from, to] : u.movedRows) {
            movedOut += from.section == int64_t(s);
            movedIn += to.section == ns;
        }
        // Five rows with one deleted, two inserted and one moved out must leave five. A move
        // within the section counts once each way and cancels out.
        int64_t expected = old[s] - deleted - movedOut + inserted + movedIn;
        KR_ASSERT(now[size_t(ns)] == expected,
                  base::format("Invalid batch update: invalid number of rows in section %@. There are %@ rows after the "
                               "update; there must be %@ (%@ before, %@ inserted, %@ deleted%@)",
                               ns, now[size_t(ns)], expected, old[s], inserted, deleted,
                               u.movedRows.empty() ? std::string()
                                                   : base::format(", %@ moved in, %@ moved out", movedIn, movedOut)));
    }

    // From here on the new numbering holds, and what is keyed by index path has to be converted.
    m_rowCounts = now;
    // An empty batch, used to measure rows again, leaves no record.
    if (!u.empty()) {
        base::Array moves;
        for (const auto& [from, to] : u.movedRows)
            moves.push_back(base::Value(base::Array{base::Value(from.section), base::Value(from.row),
                                                    base::Value(to.section), base::Value(to.row)}));
        Recorder::shared().record("table.batch", this,
                                  {{"deletedSections", base::Value(sectionsValue(u.deletedSections))},
                                   {"insertedSections", base::Value(sectionsValue(u.insertedSections))},
                                   {"reloadedSections", base::Value(sectionsValue(u.reloadedSections))},
                                   {"deletedRows", base::Value(pathsValue(u.deletedRows))},
                                   {"insertedRows", base::Value(pathsValue(u.insertedRows))},
                                   {"reloadedRows", base::Value(pathsValue(u.reloadedRows))},
                                   {"movedRows", base::Value(moves)},
                                   {"animation", animation}});
    }

    // Keep the cells of rows that stay or move; recycle those of rows that went or were reloaded.
    std::map<IndexPath, base::Ref<TableViewCell>> kept;
    // Looped over a map moved out of the member, since the converted paths can coincide with old
    // ones that have not been handled yet.
    for (auto& [ip, cell] : std::map<IndexPath, base::Ref<TableViewCell>>(std::move(m_visible))) {
        if (auto moved = mapThroughUpdate(applied, ip)) kept.emplace(*moved, cell);
        else recycle(cell);
    }
    m_visible = std::move(kept);
    // The selection follows its row, and is lost if the row was deleted or reloaded.
    if (m_selected) m_selected = mapThroughUpdate(applied, *m_selected);
    // Moved from last, after the cells and the selection have been converted with it. It then
    // answers lastUpdateNewIndexPathForRow.
    m_lastUpdate = std::move(applied);
    // The swiped path is in old positions, and the confirmation does not outlive an update.
    m_swiped.reset();
    // The views are kept by section number, which the update may have shifted, so they are dropped
    // and asked for again by the layout pass.
    dropHeaderViews();
    // Sent before computeLayout, so heights the delegate changes in this call are the ones used.
    // Positions read from the table during it are still the old ones.
    if (auto dl = m_delegate.lock())
        if (auto* d = dl.optional<TableViewDelegate::Opt_tableView_didUpdateRows>()) d->tableView_didUpdateRows(this);
    // Heights are asked again, also by a batch with no changes (the way rows are re-measured).
    computeLayout();
    // Has to follow computeLayout, because the keys are new paths and are looked up in the new
    // sections. The neighbours of a kept cell may have changed, so its place within the group is
    // worked out again too.
    for (auto& [ip, cell] : m_visible) {
        cell->setFrame(rectForRowAtIndexPath(ip));
        updateSectionLocation(cell.ptr(), ip);
    }
    // Requests cells for inserted and reloaded rows in view and recycles kept ones that were
    // pushed out of it.
    layoutVisibleRows();
}

// Does not load, so it leaves the table as it is; with a reload pending it reports the last counts
// read.
std::string TableView::debugState() const {
    int64_t rows = 0;
    for (int64_t n : m_rowCounts) rows += n;
    return ScrollView::debugState() + base::format(" style=%@ sections=%@ rows=%@ offset=%@%@", int(m_style),
                                                   int64_t(m_rowCounts.size()), rows, double(contentOffset().y),
                                                   m_editing ? " editing" : "");
}

}  // namespace tk
