#pragma once
// The postal-address row of the legacy card. Outside editing it shows the
// address as one formatted text; while editing, a grid of fields laid out by
// the conventions of the address's country. The property group's line infos
// give the lines, each a list of fields with the address key it edits
// ("krProperty") and its share of the value area's width
// ("krPropertyLayoutWeight"). A line whose only field is the street becomes
// the street block: one row per street line and one empty row below them.
// Typing into that last row adds a new empty row beneath it, and leaving an
// emptied row that is not the last takes it away. Each change is reported to
// the update delegate between will-resize and did-resize, and the street is
// reported as its non-empty rows joined by line breaks. A street that shares
// its line with other fields is edited as an ordinary field. The country
// field is never typed into: touching it opens the country picker through the
// update delegate.
//
// The grid is kept across a rebinding to an item of the same shape (as many
// lines, fields per line and street rows); any other item rebuilds it.

#include "KRMultiCellContentView_Rows.h"

#include "Base/Range.h"
#include "Toolkit/ViewAnimation.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class KRMultiCellContentView_Address final : public KRMultiCellContentView_DisplayAlternate,
                                             public tk::ViewAnimationDelegate,
                                             public tk::ViewAnimationDelegate::Opt_animationDidStop_finished_context {
public:
    static const KRMultiCellContentViewClass& rowClass();
    const KRMultiCellContentViewClass& viewClass() const override { return rowClass(); }

    // The group's line infos for the row info (none: no lines).
    static base::Array lineInfosForPropertyGroup_info(KRAbstractPropertyGroup* group, const base::Dictionary* info);
    // The street entry of the item's address.
    static std::string streetTextForPropertyGroup_info(KRAbstractPropertyGroup* group, const base::Dictionary* info);
    // One row per street line and an empty one below; 1 without a street.
    static int64_t calculateStreetRowsForText(const std::string& text);
    // The number of lines of the item's layout.
    static int64_t rowsForPropertyGroup_info(KRAbstractPropertyGroup* group, const base::Dictionary* info);
    // The line that holds the street block: the first line whose only field
    // is the street; none when no line is so.
    static std::optional<size_t> streetLineIndex(const base::Array& lineInfos);
    // The rows of the editor: every line one row, the street line as many as
    // the street has rows.
    static int64_t editorRowsForLineInfos_streetRows(const base::Array& lineInfos, int64_t streetRows);
    // Outside editing the display text; while editing the grid, one row height a row.
    static tk::Size layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
        KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
        KRStyleProviderProtocol* styleProvider, bool editing);

    ~KRMultiCellContentView_Address() override;

    // Street 1, city 2, state 3, ZIP 4, country 5, any other key 0.
    static int64_t tagForPropertyKey(std::string_view key);
    static std::optional<std::string> propertyKeyForTag(int64_t tag);
    // The address key the field edits, as its line info names it.
    base::Value keyForField(const tk::TextField& field) const override;

    const base::Array& lineInfos() const { return m_lineInfos; }
    // For every displayed row, top to bottom, its fields, the vertical
    // dividers between them and the horizontal divider made with it.
    const std::vector<std::vector<base::RefPtr<tk::View>>>& lineSubviews() const { return m_lineSubviews; }
    // Location: the street line (also the first street row in lineSubviews);
    // length: the street rows. Not found without a street line.
    base::Range streetRange() const { return m_streetRange; }
    size_t entryFieldIndexOfFirstStreetField() const { return m_entryFieldIndexOfFirstStreetField; }
    const std::vector<base::RefPtr<tk::View>>& verticalDividers() const { return m_verticalDividers; }

    void setPropertyGroupInfo(std::optional<base::Dictionary> info) override;
    void setEditing_animated(bool editing, bool animated) override;
    void reload() override;
    void reloadFromModelIncludingRows(bool includeRows) override;
    // The country field.
    tk::View* pickerView() const override;

    // The row in lineSubviews of a street field, or base::kNotFound.
    size_t lineIndexOfStreetField(const tk::View* field) const;
    tk::View* streetFieldAtLineIndex(size_t index) const;
    void addStreetFieldAnimated(bool animated);
    void removeStreetFieldAtIndex(size_t index, bool animated);
    // The end of an animated removal.
    void animationDidStop_finished_context(const std::string& animationID, bool finished, const void* context) override;

    void textFieldTextDidChange(tk::TextField* field) override;
    void textFieldDidEndEditing(tk::TextField* field) override;

private:
    // What a removal takes away once its animation is over.
    struct StreetRemoval {
        base::Ref<KRHighlightingTextField> field;
        base::RefPtr<tk::View> divider;
        bool animated = false;
    };

    using KRMultiCellContentView_DisplayAlternate::KRMultiCellContentView_DisplayAlternate;
    static base::Ref<KRMultiCellContentView> make(const tk::Rect& frame, KRPropertyID property);

    base::RefPtr<tk::View> newHorizontalDivider();
    base::Ref<KRHighlightingTextField> newField(const std::string& key);
    void stopObserving(const tk::TextField& field);
    void dropGrid();
    // Whether the item's layout needs another grid than the one shown.
    bool shapeDiffersFrom(const base::Array& lineInfos, int64_t streetRows) const;
    // The index in entryFields of a street field, or base::kNotFound.
    size_t streetFieldIndex(const tk::View* field) const;
    std::string joinedStreetText() const;
    // Every view of the rows from `firstRow` on moves by `dy`; the row and its label divider change height by it.
    void moveRowsFrom_by(size_t firstRow, float dy);
    void finishRemoval(const StreetRemoval* removal);

    base::Array m_lineInfos;
    std::vector<std::vector<base::RefPtr<tk::View>>> m_lineSubviews;
    base::Range m_streetRange = base::Range::notFound();
    size_t m_entryFieldIndexOfFirstStreetField = base::kNotFound;
    std::vector<base::RefPtr<tk::View>> m_verticalDividers;
    std::unordered_map<const tk::View*, std::string> m_fieldKeys;
    std::vector<std::pair<const tk::TextField*, base::ObserverToken>> m_observations;
    std::vector<std::unique_ptr<StreetRemoval>> m_pendingRemovals;
};
