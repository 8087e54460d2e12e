#pragma once
// One row of the contact list: the person's name with the piece the list
// sorts by in bold, a placeholder for a person without a name, the "me"
// marker on the user's own card, the row background and the separator. The
// only subview of a member cell's content view. Fonts and attributes come
// from the process-wide KRMemberNameViewCache.
//
// A name whose pieces are joined by exactly one space is roman: it is drawn
// plain with only the sort piece bold. Any other delimiter (scripts written
// without spaces) draws the whole name bold. A name view that takes no touches
// draws in the disabled colours. A name too wide for the row loses one
// user-perceived character at a time before a trailing "…".

#include "Base/Value.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"
#include "Toolkit/TableViewCell.h"
#include "Toolkit/View.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A stretch of text and its attributes (font and foreground colour).
struct KRMemberNameRun {
    std::string text;
    base::Dictionary attributes;
    friend bool operator==(const KRMemberNameRun&, const KRMemberNameRun&) = default;
};
using KRMemberNameRuns = std::vector<KRMemberNameRun>;

// A name as a list row reads it: the pieces in display order, the delimiter
// between them and the piece the list sorts by (-1 for none).
struct KRMemberNamePieces {
    std::vector<std::string> pieces;
    std::string delimiter;
    int sortPieceIndex = -1;
};

class KRMemberNameView : public tk::View {
public:
    static base::Ref<KRMemberNameView> initWithCell_styleProvider(tk::TableViewCell* cell,
                                                                  KRStyleProviderProtocol* styleProvider);

    KRUIPerson* person() const { return m_person.get(); }
    void setPerson(KRUIPerson* person);
    // Pieces given here are drawn in place of the person's name (a row known
    // only by what a search read for it); nothing draws the person's again.
    const std::optional<KRMemberNamePieces>& namePieces() const { return m_namePieces; }
    void setNamePieces(std::optional<KRMemberNamePieces> name);
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    bool isMeCard() const { return m_isMeCard; }
    void setIsMeCard(bool isMeCard) { m_isMeCard = isMeCard; }
    tk::TableViewCell* cell() const { return m_cell.get().get(); }
    void setCell(tk::TableViewCell* cell) { m_cell = cell; }
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(KRStyleProviderProtocol* styleProvider) { m_styleProvider = styleProvider; }

    void drawRect(const tk::Rect& rect) override;

    // The pieces in order, the piece at `highlightedIndex` in the bold
    // attributes and the rest, with the delimiter between pieces, in the
    // base attributes (plain for a roman name, else bold).
    KRMemberNameRuns _attributedNameWithNameComponents_delimiter_highlightedIndex_romanName(
        const std::vector<std::string>& pieces, const std::string& delimiter, long highlightedIndex, bool romanName);
    // What drawRect draws at the text origin: the name, shortened to the
    // text frame, or the placeholder.
    KRMemberNameRuns _displayedName();
    // The bounds inset by the provider's left inset on both sides, less the
    // me marker's width and the right inset when the marker is shown.
    tk::Rect _textFrame();
    // The runs shortened to `width`: the longest run of whole user-perceived
    // characters from the start, at least two of them given up, that fits with
    // a trailing "…"; down to the "…" alone. Widths are measured with
    // `measure` (the runs' drawn width), about log2(characters) times.
    using WidthMeasure = std::function<float(const KRMemberNameRuns&)>;
    static KRMemberNameRuns _shortenedName_toFitWidth(const KRMemberNameRuns& name, float width,
                                                      const WidthMeasure& measure = _widthOfName);
    static float _widthOfName(const KRMemberNameRuns& name);

    base::Ref<tk::Font> _cachedMemberNameRegularFont();
    base::Dictionary _cachedBoldTextAttributes();
    base::Dictionary _cachedRegularTextAttributes();
    base::Dictionary _cachedPlaceholderTextAttributes();
    base::Dictionary _cachedDisabledRegularTextAttributes();
    base::Dictionary _cachedDisabledBoldTextAttributes();

protected:
    KRMemberNameView(tk::TableViewCell* cell, KRStyleProviderProtocol* styleProvider);

private:
    KRStyleProviderProtocol& _provider();
    std::string _meMarkerText() const;

    bool m_highlighted = false;
    bool m_isMeCard = false;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::RefPtr<KRStyleProviderProtocol> m_defaultStyleProvider;  // when none is set
    base::RefPtr<KRUIPerson> m_person;
    std::optional<KRMemberNamePieces> m_namePieces;
    base::WeakPtr<tk::TableViewCell> m_cell;
};
