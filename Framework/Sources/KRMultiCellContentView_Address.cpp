/*
 * Shows one address as a grid of text fields while editing, with lines and parts taken from the
 * property group's line infos and the street spread over one field per text line plus a blank one.
 * reload builds the fields, dividers and per-row view lists, the refresh fills them in the same
 * order, and the layout function either measures from the item or places what was built. Typing in
 * the last street field adds a row, and leaving an earlier one blank removes it, both moving views
 * directly. The street range, field list, divider list and row list must change together, since
 * indices into one are derived from another.
 */
#include "KRMultiCellContentView_Address.h"

#include "KRAddressFormatting.h"
#include "KRPropertyGroup.h"

#include "Base/Assert.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"

#include <algorithm>
#include <cmath>

namespace {

// The names tell the two animations apart when one stops; only the removal has work left to do at
// its end.
constexpr const char* kStreetInsertAnimation = "com.orvane.kinroll.streetAnimationInsert";
constexpr const char* kStreetRemoveAnimation = "com.orvane.kinroll.streetAnimationRemove";
constexpr double kStreetAnimationDuration = 0.3;

const base::Array* partsOfLine(const base::Value& line) { return line.asArray(); }

// A part that is no dictionary, or has no key entry, answers an empty key, which then matches none
// of the address keys.
std::string keyOfPart(const base::Value& part) {
    const base::Dictionary* fields = part.asDictionary();
    return fields ? fields->get(kKRAddressPartPropertyKey).stringOr() : std::string();
}

// The share of the value column's width that a part takes; a part without a weight takes the whole
// width.
float weightOfPart(const base::Value& part) {
    const base::Dictionary* fields = part.asDictionary();
    return fields ? float(fields->get(kKRAddressPartLayoutWeightKey).asReal().value_or(1)) : 1;
}

// An empty street counts as no lines, whatever split would answer for it, so that an empty address
// ends up with one street row and not two.
std::vector<std::string> streetLines(const std::string& street) {
    return street.empty() ? std::vector<std::string>() : base::split(street, "\n");
}

}  // namespace

// Class operations.

base::Ref<KRMultiCellContentView> KRMultiCellContentView_Address::make(const tk::Rect& frame, KRPropertyID property) {
    return base::adoptRef(new KRMultiCellContentView_Address(frame, property));
}

const KRMultiCellContentViewClass& KRMultiCellContentView_Address::rowClass() {
    static const KRMultiCellContentViewClass address{
        "KRMultiCellContentView_Address", &KRMultiCellContentView_Address::make,
        &KRMultiCellContentView_Address::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing};
    return address;
}

// Without a value group or an info there are no lines, which callers treat as an empty grid.
base::Array KRMultiCellContentView_Address::lineInfosForPropertyGroup_info(KRAbstractPropertyGroup* group,
                                                                           const base::Dictionary* info) {
    auto* values = dynamic_cast<KRPropertyGroup*>(group);
    if (!values || !info) return {};
    return values->lineInfosForInfo(*info).value_or(base::Array());
}

std::string KRMultiCellContentView_Address::streetTextForPropertyGroup_info(KRAbstractPropertyGroup* group,
                                                                            const base::Dictionary* info) {
    auto* values = dynamic_cast<KRPropertyGroup*>(group);
    if (!values || !info) return {};
    // The value is kept in a local because the dictionary pointer below points into it.
    const base::Value address = values->propertyValueForInfo(*info);
    const base::Dictionary* entries = address.asDictionary();
    return entries ? entries->get(kKRPersonAddressStreetKey).stringOr() : std::string();
}

// One field per line of text and a blank one to type the next line into: an empty street gives 1
// row, "a\nb" gives 3. The answer is at least 1, so a street line has a field to start from.
int64_t KRMultiCellContentView_Address::calculateStreetRowsForText(const std::string& text) {
    return int64_t(streetLines(text).size()) + 1;
}

int64_t KRMultiCellContentView_Address::rowsForPropertyGroup_info(KRAbstractPropertyGroup* group,
                                                                  const base::Dictionary* info) {
    return int64_t(lineInfosForPropertyGroup_info(group, info).size());
}

// Finds the line that may grow. Only a line with the street as its single part qualifies; a street
// sharing its line with another part is treated as an ordinary one-row field. The first match
// wins, so at most one line spans several rows.
std::optional<size_t> KRMultiCellContentView_Address::streetLineIndex(const base::Array& lineInfos) {
    for (size_t i = 0; i < lineInfos.size(); ++i) {
        const base::Array* parts = partsOfLine(lineInfos[i]);
        if (parts && parts->size() == 1 && keyOfPart(parts->front()) == kKRPersonAddressStreetKey) return i;
    }
    return std::nullopt;
}

// The street line is already counted once among the lines, hence the minus one: four lines with a
// street of 3 rows make 4 + 3 - 1 = 6 rows.
int64_t KRMultiCellContentView_Address::editorRowsForLineInfos_streetRows(const base::Array& lineInfos,
                                                                          int64_t streetRows) {
    const int64_t lines = int64_t(lineInfos.size());
    return streetLineIndex(lineInfos) ? lines + streetRows - 1 : lines;
}

// With no view this only measures; with one it also places the fields, dividers, label and value
// view. The height answered is a whole number of row heights either way.
tk::Size KRMultiCellContentView_Address::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
    KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
    KRStyleProviderProtocol* styleProvider, bool editing) {
    // Display mode uses the stacked rows' arithmetic. The row counter is named with its class
    // because this class has one of the same name that counts the editor's lines.
    if (!editing)
        return layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing_rows(
            view, size, group, info, styleProvider, false, &KRMultiCellContentView_Rows::rowsForPropertyGroup_info);
    // The inherited layout covers a single row only, so its size is dropped here and the label and
    // value frames are stretched to the full height at the end.
    KRMultiCellContentView::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
        view, size, group, info, styleProvider, true);
    const float height = rowHeightWithStyleProvider_whenEditing(styleProvider, true);
    auto* row = dynamic_cast<KRMultiCellContentView_Address*>(view);
    // A built grid is counted by the rows it really has, so a street row just added or removed
    // counts whatever the item's text says.
    int64_t rows = row ? int64_t(row->m_lineSubviews.size()) : 0;
    // Measuring, or a row whose grid is still to be built: the item's own layout.
    if (rows == 0)
        rows =
            editorRowsForLineInfos_streetRows(lineInfosForPropertyGroup_info(group, info),
                                              calculateStreetRowsForText(streetTextForPropertyGroup_info(group, info)));
    // An item without line infos still takes the height of one row.
    rows = std::max<int64_t>(rows, 1);
    const float total = height * float(rows);
    if (!row) return tk::Size(size.width, total);

    const tk::Rect value = row->valueViewRect();
    const KRInsets insets = valueInsetsWithStyleProvider_whenEditing(styleProvider, true);
    const float valueWidth = value.size.width;
    tk::Rect field = firstValueFrameForValueViewFrame_styleProvider_whenEditing(value, styleProvider, true);
    // The divider frame starts one step above the first boundary, as each placement moves it down
    // a row height before using it.
    tk::Rect divider = zerothHorizontalDividerFrameForValueViewRect(value);
    const auto& fields = row->entryFields();
    const auto& horizontal = row->horizontalDividers();
    const auto& vertical = row->m_verticalDividers;
    size_t nextField = 0, nextHorizontal = 0, nextVertical = 0;
    // Dividers go one row height apart, whichever line made them.
    auto placeNextHorizontalDivider = [&] {
        divider.origin.y += height;
        if (nextHorizontal >= horizontal.size()) return;
        if (tk::View* line = horizontal[nextHorizontal].get()) line->setFrame(divider);
        // A missing divider still uses up its slot, which keeps entry n of the list on the
        // boundary below row n.
        ++nextHorizontal;
    };
    auto placeNextField = [&](const tk::Rect& frame) {
        if (nextField < fields.size()) fields[nextField++]->setFrame(frame);
    };
    // The range's location is an index into the line infos here, and its length is the number of
    // fields that line takes.
    const base::Range street = row->m_streetRange;
    for (size_t i = 0; i < row->m_lineInfos.size(); ++i) {
        const bool streetLine = street.found() && i == street.location;
        float x = field.origin.x;
        const float rowTop = field.origin.y - insets.top;
        if (const base::Array* parts = partsOfLine(row->m_lineInfos[i]))
            for (size_t j = 0; j < parts->size(); ++j) {
                // The insets are taken off after the column width is rounded down, and put back
                // when x moves on. With a value width of 200, a weight of 0.5 and side insets of
                // 10, the field is 80 wide and the next column starts 100 further right.
                const float width = std::floor(valueWidth * weightOfPart((*parts)[j])) - insets.left - insets.right;
                if (streetLine) {
                    for (size_t k = 0; k < street.length; ++k) {
                        placeNextField(tk::Rect(x, field.origin.y, width, field.size.height));
                        // The step down after the last street row is left to the end of the line
                        // loop, which makes it for every line.
                        if (k + 1 < street.length) {
                            field.origin.y += height;
                            placeNextHorizontalDivider();
                        }
                    }
                } else {
                    // A vertical divider stands on the left edge of each part but the first, so a
                    // line of n parts uses n - 1 of them, in the order reload made them.
                    if (j > 0 && nextVertical < vertical.size()) {
                        if (tk::View* line = vertical[nextVertical].get())
                            line->setFrame(tk::Rect(x - insets.left, rowTop, 1, height));
                        ++nextVertical;
                    }
                    placeNextField(tk::Rect(x, field.origin.y, width, field.size.height));
                }
                x += width + insets.left + insets.right;
            }
        // The street has placed its inner dividers itself. In a layout without a street the call
        // for the last line finds no divider left and only moves the frame.
        if (!streetLine) placeNextHorizontalDivider();
        field.origin.y += height;
    }

    tk::Rect labelFrame, valueFrame;
    computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(&labelFrame, &valueFrame, size, styleProvider,
                                                                           true);
    labelFrame.size.height = total;
    valueFrame.size.height = total;
    applyLayout(*row, labelFrame, valueFrame, true);
    row->layoutLabel();
    return tk::Size(size.width, total);
}

// Keys without a tag answer 0, which propertyKeyForTag does not map back. The two functions must
// be changed together, as pickerView finds the country field by its tag.
int64_t KRMultiCellContentView_Address::tagForPropertyKey(std::string_view key) {
    if (key == kKRPersonAddressStreetKey) return 1;
    if (key == kKRPersonAddressCityKey) return 2;
    if (key == kKRPersonAddressStateKey) return 3;
    if (key == kKRPersonAddressZIPKey) return 4;
    if (key == kKRPersonAddressCountryKey) return 5;
    return 0;
}

std::optional<std::string> KRMultiCellContentView_Address::propertyKeyForTag(int64_t tag) {
    switch (tag) {
    case 1: return std::string(kKRPersonAddressStreetKey);
    case 2: return std::string(kKRPersonAddressCityKey);
    case 3: return std::string(kKRPersonAddressStateKey);
    case 4: return std::string(kKRPersonAddressZIPKey);
    case 5: return std::string(kKRPersonAddressCountryKey);
    default: return std::nullopt;
    }
}

// The row.

KRMultiCellContentView_Address::~KRMultiCellContentView_Address() {
    // Fields still fading out have already left the entry fields, so their delegate, this row, is
    // cleared through the pending removals.
    for (const std::unique_ptr<StreetRemoval>& removal : m_pendingRemovals) clearTextFieldDelegates(*removal->field);
}

base::Value KRMultiCellContentView_Address::keyForField(const tk::TextField& field) const {
    // Fields keep the key of their line info: a key without a tag of its own
    // (the second street line of some layouts) is still the field's key.
    if (auto found = m_fieldKeys.find(&field); found != m_fieldKeys.end()) return base::Value(found->second);
    if (std::optional<std::string> key = propertyKeyForTag(field.tag())) return base::Value(*key);
    return base::Value();
}

// Answers none without a style provider, so callers check before adding the divider or moving it.
base::RefPtr<tk::View> KRMultiCellContentView_Address::newHorizontalDivider() {
    base::RefPtr<tk::View> divider = styleProvider() ? styleProvider()->newCardDividerViewVertical(false) : nullptr;
    if (divider) divider->setAlpha(isEditing() ? 1 : 0);
    return divider;
}

base::Ref<KRHighlightingTextField> KRMultiCellContentView_Address::newField(const std::string& key) {
    base::Ref<KRHighlightingTextField> field = newTextFieldWithFrame_tag_keyboardSettings_delegate(
        tk::Rect::zero(), tagForPropertyKey(key), keyboardSettingsForKey(base::Value(key)), this);
    // The token ends the text notices when it is destroyed, so taking the entry out of the list is
    // all it takes to stop observing a field.
    m_observations.emplace_back(field.ptr(), observeTextChanges(*field));
    m_fieldKeys[field.ptr()] = key;
    field->setAlpha(isEditing() ? 1 : 0);
    return field;
}

void KRMultiCellContentView_Address::stopObserving(const tk::TextField& field) {
    std::erase_if(m_observations, [&](const auto& observation) { return observation.first == &field; });
    m_fieldKeys.erase(&field);
}

// Observations and keys go first: both are stored by raw field pointer and must not outlast the
// fields. The street range and first street index stay as they were; reload sets them anew right
// after.
void KRMultiCellContentView_Address::dropGrid() {
    m_observations.clear();
    m_fieldKeys.clear();
    dropFields();
    for (const base::RefPtr<tk::View>& divider : m_verticalDividers)
        if (divider) divider->removeFromSuperview();
    m_verticalDividers.clear();
    m_lineInfos.clear();
    m_lineSubviews.clear();
}

// Answers whether the built fields can be reused for these lines: the same number of lines and
// parts, the same keys in the same places, and a street at the same line with the same number of
// rows. Texts alone do not count, so changing "a" to "b" keeps the grid, while "a" to "a\nb" needs
// one more row.
bool KRMultiCellContentView_Address::shapeDiffersFrom(const base::Array& lineInfos, int64_t streetRows) const {
    if (lineInfos.size() != m_lineInfos.size()) return true;
    for (size_t i = 0; i < lineInfos.size(); ++i) {
        const base::Array* now = partsOfLine(lineInfos[i]);
        const base::Array* shown = partsOfLine(m_lineInfos[i]);
        // A line that is no array counts as having no parts, so the key comparison goes through
        // the two pointers only when both are there.
        const size_t nowCount = now ? now->size() : 0, shownCount = shown ? shown->size() : 0;
        if (nowCount != shownCount) return true;
        // The fields keep their keys, so a layout of other keys needs other fields.
        for (size_t j = 0; j < nowCount; ++j)
            if (keyOfPart((*now)[j]) != keyOfPart((*shown)[j])) return true;
    }
    const std::optional<size_t> streetLine = streetLineIndex(lineInfos);
    if (!streetLine) return m_streetRange.found();
    return !m_streetRange.found() || m_streetRange.location != *streetLine || int64_t(m_streetRange.length) != streetRows;
}

void KRMultiCellContentView_Address::setPropertyGroupInfo(std::optional<base::Dictionary> info) {
    // Compared before the call below, which moves the new info away and replaces the old one.
    const bool changes = info != propertyGroupInfo();
    KRMultiCellContentView_DisplayAlternate::setPropertyGroupInfo(std::move(info));
    if (!changes || needsReload()) return;
    const base::Dictionary* bound = propertyGroupInfoOrNull();
    // Only marks the row; the grid is rebuilt by the next reload or refresh that includes the
    // rows.
    if (shapeDiffersFrom(lineInfosForPropertyGroup_info(propertyGroup(), bound),
                         calculateStreetRowsForText(streetTextForPropertyGroup_info(propertyGroup(), bound))))
        setNeedsReload(true);
}

void KRMultiCellContentView_Address::setEditing_animated(bool editing, bool animated) {
    KRMultiCellContentView_DisplayAlternate::setEditing_animated(editing, animated);
    // The vertical dividers are kept by this class alone, so their fading is done here.
    for (const base::RefPtr<tk::View>& divider : m_verticalDividers)
        if (divider) divider->setAlpha(editing ? 1 : 0);
}

// Throws the grid away and builds it from the bound item, then fills and lays it out. The
// inherited reload must leave the needs-reload flag down, because the refresh at the end calls
// back into reload while it is set.
void KRMultiCellContentView_Address::reload() {
    base::Ref<KRMultiCellContentView_Address> keep(*this);
    reloadIncludingRows_includingDisplayView(false, true);
    dropGrid();

    const base::Dictionary* bound = propertyGroupInfoOrNull();
    m_lineInfos = lineInfosForPropertyGroup_info(propertyGroup(), bound);
    m_streetRange = base::Range::notFound();
    m_entryFieldIndexOfFirstStreetField = base::kNotFound;
    const std::optional<size_t> streetLine = streetLineIndex(m_lineInfos);
    const int64_t streetRows = calculateStreetRowsForText(streetTextForPropertyGroup_info(propertyGroup(), bound));
    auto& fields = mutableEntryFields();
    auto& horizontal = mutableHorizontalDividers();
    std::vector<base::RefPtr<tk::View>> rowViews;
    auto addHorizontalDivider = [&] {
        base::RefPtr<tk::View> divider = newHorizontalDivider();
        if (divider) addSubview(divider.get());
        horizontal.push_back(divider);
        // Missing dividers are kept out of the row's views, which moveRowsFrom_by uses without a
        // check, but keep their slot in the divider list above.
        if (divider) rowViews.push_back(divider);
    };
    for (size_t i = 0; i < m_lineInfos.size(); ++i) {
        const base::Array* parts = partsOfLine(m_lineInfos[i]);
        if (streetLine && i == *streetLine) {
            // Every line before the street takes exactly one row, so the line index is also the
            // index of the street's first row in m_lineSubviews. The range therefore serves for
            // both.
            m_streetRange = base::Range{i, size_t(streetRows)};
            // Lines before the street may hold several fields, so the street's place among the
            // fields is kept apart from its row: after one line of two parts the street starts at
            // row 1 but at field 2.
            m_entryFieldIndexOfFirstStreetField = fields.size();
            for (int64_t k = 0; k < streetRows; ++k) {
                base::Ref<KRHighlightingTextField> field = newField(std::string(kKRPersonAddressStreetKey));
                addSubview(field.ptr());
                fields.push_back(field);
                rowViews.push_back(field.ptr());
                // The last street row gets no divider and its views are stored at the end of the
                // line loop. With a street of 3 rows among four lines that makes 2 dividers here
                // and 3 from the other lines, 5 for the boundaries between 6 rows.
                if (k + 1 == streetRows) break;
                addHorizontalDivider();
                m_lineSubviews.push_back(std::exchange(rowViews, {}));
            }
        } else if (parts) {
            for (size_t j = 0; j < parts->size(); ++j) {
                base::Ref<KRHighlightingTextField> field = newField(keyOfPart((*parts)[j]));
                addSubview(field.ptr());
                fields.push_back(field);
                rowViews.push_back(field.ptr());
                // The first part of a line has no column to its left to be divided from.
                if (j == 0) continue;
                base::RefPtr<tk::View> divider =
                    styleProvider() ? styleProvider()->newCardDividerViewVertical(true) : nullptr;
                if (divider) {
                    divider->setAlpha(isEditing() ? 1 : 0);
                    addSubview(divider.get());
                    rowViews.push_back(divider);
                }
                m_verticalDividers.push_back(divider);
            }
        }
        // One divider at every row boundary: the street's last row makes
        // none, and without a street line neither does the last line.
        if ((!streetLine || i != *streetLine) && (streetLine || i + 1 < m_lineInfos.size())) addHorizontalDivider();
        m_lineSubviews.push_back(std::exchange(rowViews, {}));
    }
    KR_ASSERT(int64_t(m_lineSubviews.size()) == editorRowsForLineInfos_streetRows(m_lineInfos, streetRows),
              "expected correct number of lines");

    updateSubviewsForNewStateAnimated(false);
    // The grid now has the shape of the bound item, so this call fills the fields and does not
    // rebuild again. The fields have empty frames until the layout asked for below.
    reloadFromModelIncludingRows(true);
    setNeedsLayout();
}

// Refreshes the texts, rebuilding first if the fields no longer fit the item. Without the rows
// only the inherited part is refreshed.
void KRMultiCellContentView_Address::reloadFromModelIncludingRows(bool includeRows) {
    if (!includeRows) {
        KRMultiCellContentView_DisplayAlternate::reloadFromModelIncludingRows(false);
        return;
    }
    const base::Dictionary* bound = propertyGroupInfoOrNull();
    const std::string street = streetTextForPropertyGroup_info(propertyGroup(), bound);
    if (needsReload() ||
        shapeDiffersFrom(lineInfosForPropertyGroup_info(propertyGroup(), bound), calculateStreetRowsForText(street))) {
        // reload calls this method again once the new grid stands, so there is nothing left to do
        // after it.
        reload();
        return;
    }
    KRMultiCellContentView_DisplayAlternate::reloadFromModelIncludingRows(false);
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    if (!values) return;
    const base::Dictionary info = propertyGroupInfo().value_or(base::Dictionary());
    const auto& fields = entryFields();
    const std::vector<std::string> streetParts = streetLines(street);
    // Runs through the fields in the order reload made them, line by line and part by part; the
    // two loops must keep the same order.
    size_t next = 0;
    for (size_t i = 0; i < m_lineInfos.size(); ++i) {
        const base::Array* parts = partsOfLine(m_lineInfos[i]);
        if (!parts) continue;
        const bool streetLine = m_streetRange.found() && i == m_streetRange.location;
        for (const base::Value& part : *parts) {
            const std::string key = keyOfPart(part);
            const std::string placeholder = values->placeholderTextForKey_info(key, info);
            if (streetLine) {
                for (size_t k = 0; k < m_streetRange.length && next < fields.size(); ++k) {
                    KRHighlightingTextField& field = *fields[next++];
                    // Rows past the end of the text are emptied: "a\nb" in three fields gives "a",
                    // "b" and a blank one.
                    field.setText(k < streetParts.size() ? streetParts[k] : std::string());
                    field.setPlaceholder(placeholder);
                }
                continue;
            }
            if (next >= fields.size()) return;
            KRHighlightingTextField& field = *fields[next++];
            field.setText(values->valueForKey_info(key, info).stringOr());
            field.setPlaceholder(placeholder);
            if (key == kKRPersonAddressCountryKey) setPickerArrowOnField(field);
        }
    }
}

tk::View* KRMultiCellContentView_Address::pickerView() const {
    for (const base::Ref<KRHighlightingTextField>& field : entryFields())
        if (field->tag() == tagForPropertyKey(kKRPersonAddressCountryKey)) return field.ptr();
    return nullptr;
}

// Street rows.

size_t KRMultiCellContentView_Address::streetFieldIndex(const tk::View* field) const {
    if (!m_streetRange.found() || !field) return base::kNotFound;
    const auto& fields = entryFields();
    const size_t first = m_entryFieldIndexOfFirstStreetField;
    for (size_t i = first; i < first + m_streetRange.length && i < fields.size(); ++i)
        if (fields[i].ptr() == field) return i;
    return base::kNotFound;
}

// Relies on the field being the first view of its row, which reload and addStreetFieldAnimated
// both see to.
size_t KRMultiCellContentView_Address::lineIndexOfStreetField(const tk::View* field) const {
    if (!m_streetRange.found()) return base::kNotFound;
    for (size_t i = m_streetRange.location; i < m_streetRange.end() && i < m_lineSubviews.size(); ++i)
        if (!m_lineSubviews[i].empty() && m_lineSubviews[i].front().get() == field) return i;
    return base::kNotFound;
}

tk::View* KRMultiCellContentView_Address::streetFieldAtLineIndex(size_t index) const {
    KR_ASSERT(m_streetRange.contains(index) && index < m_lineSubviews.size(),
              "expected line index to be in street range");
    return m_lineSubviews[index].empty() ? nullptr : m_lineSubviews[index].front().get();
}

// Blank fields are left out, so "a", "", "b" and the blank last row give "a\nb", and the field
// kept for the next line never shows up in the value.
std::string KRMultiCellContentView_Address::joinedStreetText() const {
    std::vector<std::string> lines;
    const auto& fields = entryFields();
    const size_t first = m_entryFieldIndexOfFirstStreetField;
    for (size_t i = first; m_streetRange.found() && i < first + m_streetRange.length && i < fields.size(); ++i)
        if (!fields[i]->text().empty()) lines.push_back(fields[i]->text());
    return base::join(lines, "\n");
}

// Shifts the built views without a layout pass, so that an animation block around it can carry
// them. The row's own height and the label divider change by the same amount; a negative dy closes
// a gap.
void KRMultiCellContentView_Address::moveRowsFrom_by(size_t firstRow, float dy) {
    for (size_t i = firstRow; i < m_lineSubviews.size(); ++i)
        for (const base::RefPtr<tk::View>& view : m_lineSubviews[i]) {
            tk::Rect moved = view->frame();
            moved.origin.y += dy;
            view->setFrame(moved);
        }
    tk::Rect grown = frame();
    grown.size.height += dy;
    setFrame(grown);
    if (tk::View* divider = labelDivider()) {
        tk::Rect line = divider->frame();
        line.size.height += dy;
        divider->setFrame(line);
    }
}

// Adds a blank street row under the last one. It starts hidden on top of that row and slides down
// while fading in.
void KRMultiCellContentView_Address::addStreetFieldAnimated(bool animated) {
    KR_ASSERT(m_streetRange.found() && m_streetRange.length > 0, "expected at least one street field exists");
    base::Ref<KRMultiCellContentView_Address> keep(*this);
    // The new row's index among the rows and, below, its index among the fields. With the street
    // at row 1, field 2 and two rows long, these are 3 and 4.
    const size_t line = m_streetRange.end();
    const size_t entry = m_entryFieldIndexOfFirstStreetField + m_streetRange.length;
    auto& fields = mutableEntryFields();
    auto& horizontal = mutableHorizontalDividers();
    const tk::Rect previous = fields[entry - 1]->frame();

    base::Ref<KRHighlightingTextField> field = newField(std::string(kKRPersonAddressStreetKey));
    if (auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup()))
        field->setPlaceholder(values->placeholderTextForKey_info(kKRPersonAddressStreetKey,
                                                                 propertyGroupInfo().value_or(base::Dictionary())));
    field->setAlpha(0);
    // Placed behind the other subviews, so it comes out from under the row above.
    insertSubview_atIndex(field.ptr(), 0);
    base::RefPtr<tk::View> divider = newHorizontalDivider();
    std::vector<base::RefPtr<tk::View>> rowViews{field.ptr()};
    if (divider) {
        divider->setAlpha(0);
        addSubview(divider.get());
        rowViews.push_back(divider);
    }

    ++m_streetRange.length;
    fields.insert(fields.begin() + std::ptrdiff_t(entry), field);
    // Taken before the insertion, as the new divider has no frame yet and could otherwise become
    // its own model.
    const base::RefPtr<tk::View> sample = horizontal.empty() ? nullptr : horizontal.front();
    // When the street is the last line there are fewer dividers than the row index, so the new one
    // goes to the end.
    horizontal.insert(line < horizontal.size() ? horizontal.begin() + std::ptrdiff_t(line) : horizontal.end(), divider);
    m_lineSubviews.insert(m_lineSubviews.begin() + std::ptrdiff_t(line), std::move(rowViews));
    // The grid has been changed by hand; the flag makes the next full refresh build it from the
    // item again.
    setNeedsReload(true);

    field->setFrame(previous);
    if (divider) {
        const tk::Rect like = sample ? sample->frame() : zerothHorizontalDividerFrameForValueViewRect(valueViewRect());
        divider->setFrame(
            tk::Rect(like.origin.x,
                     previous.maxY() + valueInsetsWithStyleProvider_whenEditing(styleProvider(), isEditing()).bottom,
                     like.size.width, like.size.height));
    }

    if (auto delegate = lockedUpdateDelegate(); delegate.get())
        delegate->multiCellContentView_willResizeAnimated(this, animated);
    if (animated) {
        beginAnimations_context(kStreetInsertAnimation, nullptr);
        setAnimationDuration(kStreetAnimationDuration);
    }
    field->setAlpha(1);
    if (divider) divider->setAlpha(1);
    // The new row is already in the row list at this index, so it moves down from its start frame
    // together with the rows below it.
    moveRowsFrom_by(line, rowHeightWithStyleProvider_whenEditing(styleProvider(), isEditing()));
    if (animated) commitAnimations();
    if (auto delegate = lockedUpdateDelegate(); delegate.get())
        delegate->multiCellContentView_didResizeAnimated(this, animated);
}

// Takes a row index, not a field index. The field and divider leave the lists at once but stay on
// screen, held by the pending removal, until the fade has ended.
void KRMultiCellContentView_Address::removeStreetFieldAtIndex(size_t index, bool animated) {
    KR_ASSERT(m_streetRange.contains(index) && index < m_lineSubviews.size(), "expected only for street fields");
    base::Ref<KRMultiCellContentView_Address> keep(*this);
    auto& fields = mutableEntryFields();
    auto& horizontal = mutableHorizontalDividers();
    // Turns the row index into a field index: with the street at row 1 and field 2, row 2 is field
    // 2 + (2 - 1) = 3.
    const size_t entry = m_entryFieldIndexOfFirstStreetField + (index - m_streetRange.location);
    auto removal = std::make_unique<StreetRemoval>(
        StreetRemoval{fields[entry], index < horizontal.size() ? horizontal[index] : nullptr, animated});
    sendSubviewToBack(removal->field.ptr());
    if (removal->divider) sendSubviewToBack(removal->divider.get());
    // The address stays the same when the owning pointer moves into the list, so it can serve as
    // the animation's context.
    const StreetRemoval* context = removal.get();
    m_pendingRemovals.push_back(std::move(removal));

    if (animated) {
        beginAnimations_context(kStreetRemoveAnimation, context);
        setAnimationDuration(kStreetAnimationDuration);
        // Held weakly: a row that goes away first is simply not told.
        setAnimationDelegate(this);
    }
    if (auto delegate = lockedUpdateDelegate(); delegate.get())
        delegate->multiCellContentView_willResizeAnimated(this, animated);
    context->field->setAlpha(0);
    if (context->divider) context->divider->setAlpha(0);
    // Done while the leaving row is still in the list, so index + 1 is the row below it and the
    // leaving row itself stays in place.
    moveRowsFrom_by(index + 1, -rowHeightWithStyleProvider_whenEditing(styleProvider(), isEditing()));

    // The length, the fields, the dividers and the row views shrink by one together; until all
    // four are done the indices do not agree.
    --m_streetRange.length;
    clearTextFieldDelegates(*context->field);
    // Nothing the leaving field does is reported any more.
    stopObserving(*context->field);
    fields.erase(fields.begin() + std::ptrdiff_t(entry));
    if (index < horizontal.size()) horizontal.erase(horizontal.begin() + std::ptrdiff_t(index));
    m_lineSubviews.erase(m_lineSubviews.begin() + std::ptrdiff_t(index));
    setNeedsReload(true);

    if (auto delegate = lockedUpdateDelegate(); delegate.get())
        delegate->multiCellContentView_didResizeAnimated(this, animated);
    // finishRemoval destroys what the context points to, so without an animation it has to come
    // last.
    if (animated) commitAnimations();
    else finishRemoval(context);
}

// Whether the animation ran to its end makes no difference: the views have to go either way.
void KRMultiCellContentView_Address::animationDidStop_finished_context(const std::string& animationID, bool,
                                                                       const void* context) {
    if (animationID == kStreetRemoveAnimation) finishRemoval(static_cast<const StreetRemoval*>(context));
}

void KRMultiCellContentView_Address::finishRemoval(const StreetRemoval* removal) {
    // Only a removal this row still holds: the context is never read before it is found.
    auto found = std::find_if(m_pendingRemovals.begin(), m_pendingRemovals.end(),
                              [&](const std::unique_ptr<StreetRemoval>& pending) { return pending.get() == removal; });
    if (found == m_pendingRemovals.end()) return;
    // Taken off the list before the views are touched, so a second call for the same removal finds
    // nothing.
    std::unique_ptr<StreetRemoval> done = std::move(*found);
    m_pendingRemovals.erase(found);
    done->field->setText("");
    clearTextFieldDelegates(*done->field);
    stopObserving(*done->field);
    done->field->removeFromSuperview();
    if (done->divider) done->divider->removeFromSuperview();
}

// Typing.

void KRMultiCellContentView_Address::textFieldTextDidChange(tk::TextField* field) {
    base::Ref<KRMultiCellContentView_Address> keep(*this);
    if (streetFieldIndex(field) != base::kNotFound) {
        entryField_valueDidChange_forKey(field, base::Value(joinedStreetText()),
                                         base::Value(std::string(kKRPersonAddressStreetKey)));
        // Looked up again because the report above calls out, and the grid may have been rebuilt
        // or changed by then.
        const size_t index = streetFieldIndex(field);
        const bool last =
            index != base::kNotFound && index + 1 == m_entryFieldIndexOfFirstStreetField + m_streetRange.length;
        // Text in the last row means no blank one is left, so another is added; typing in an
        // earlier row adds none.
        if (last && !field->text().empty()) addStreetFieldAnimated(true);
        return;
    }
    // A field that is no longer among the entry fields reports nothing.
    if (indexOfField(field) < 0) return;
    entryField_valueDidChange_forKey(field, base::Value(field->text()), keyForField(*field));
}

void KRMultiCellContentView_Address::textFieldDidEndEditing(tk::TextField* field) {
    base::Ref<KRMultiCellContentView_Address> keep(*this);
    // The end is reported without a key, and before any row is removed, so the listener still sees
    // the field in its place.
    entryField_didEndEditingForKey(field, base::Value());
    const size_t index = streetFieldIndex(field);
    if (index == base::kNotFound || !field->text().empty()) return;
    // The last street row stays even when blank, as the place for the next line. This also keeps
    // the street at one row or more, which addStreetFieldAnimated asserts.
    if (index + 1 == m_entryFieldIndexOfFirstStreetField + m_streetRange.length) return;
    // The removal counts in rows while the index above counts in fields. Leaving the second of
    // "a", "", "b", "" removes row 1 of a street that starts at row 0, and "a", "b", "" remain.
    const size_t line = lineIndexOfStreetField(field);
    KR_ASSERT(line != base::kNotFound, "expected to find line index");
    removeStreetFieldAtIndex(line, true);
}
