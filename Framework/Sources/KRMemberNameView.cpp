/*
 * Draws one row of a contact list. drawRect paints the background and the separator, then the me
 * marker, then the name it gets from _displayedName, which picks the pieces, turns them into runs
 * of text with attributes and shortens these to the width _textFrame leaves. Fonts and attributes
 * come from a shared cache, asked with the provider in force. The name is worked out anew at each
 * draw and its result is not kept.
 */
#include "KRMemberNameView.h"

#include "Base/StringUtilities.h"
#include "Categories/Label+TextAttributes.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "Drawing/BitmapContext.h"
#include "KRFrameworkBundles.h"
#include "KRHostSwitches.h"
#include "KRMemberNameViewCache.h"
#include "KRModel.h"
#include "KRStyleProvider.h"
#include "Toolkit/GraphicsContext.h"

namespace {

constexpr const char* kEllipsis = "\u2026";
constexpr int kCarIdiom = 3;

// Callers leave out a run whose font is null, in measuring and in drawing alike.
base::RefPtr<tk::Font> fontOf(const base::Dictionary& attributes) {
    return attributes.get(TextAttributes::kFontAttribute).asObjectOf<tk::Font>();
}

gfx::Color drawingColor(const base::Dictionary& attributes) {
    base::RefPtr<tk::Color> color = attributes.get(TextAttributes::kForegroundColorAttribute).asObjectOf<tk::Color>();
    return color ? gfx::Color(color->red(), color->green(), color->blue(), color->alpha()) : gfx::Color::black();
}

gfx::Color drawingColor(const tk::Color& color) {
    return gfx::Color(color.red(), color.green(), color.blue(), color.alpha());
}

}  // namespace

base::Ref<KRMemberNameView> KRMemberNameView::initWithCell_styleProvider(tk::TableViewCell* cell,
                                                                         KRStyleProviderProtocol* styleProvider) {
    return base::adoptRef(new KRMemberNameView(cell, styleProvider));
}

KRMemberNameView::KRMemberNameView(tk::TableViewCell* cell, KRStyleProviderProtocol* styleProvider)
    : tk::View(cell ? cell->frame() : tk::Rect{}), m_styleProvider(styleProvider), m_cell(cell) {
    // A change of bounds must draw the row again and not stretch the old picture, because the
    // shortened name depends on the width.
    setContentMode(tk::ViewContentModeRedraw);
    // Under glimcall drawRect paints no background, so the view must not claim to cover what is
    // behind it.
    setOpaque(!KRUIIsGlimcall());
}

void KRMemberNameView::setPerson(KRUIPerson* person) {
    // Compares pointers, so the same person object changed in place asks for no redraw here.
    // KRMemberCell gets one all the same, since it calls setNamePieces first.
    if (person == m_person.get()) return;
    m_person = person;
    setNeedsDisplay();
}

void KRMemberNameView::setNamePieces(std::optional<KRMemberNamePieces> name) {
    m_namePieces = std::move(name);
    setNeedsDisplay();
}

KRStyleProviderProtocol& KRMemberNameView::_provider() {
    if (m_styleProvider) return *m_styleProvider;
    // Held in a member so that the reference returned stays valid after this call.
    if (!m_defaultStyleProvider) m_defaultStyleProvider = KRStyleProvider::defaultStyleProvider();
    return *m_defaultStyleProvider;
}

// ---- Cached fonts and attributes

base::Ref<tk::Font> KRMemberNameView::_cachedMemberNameRegularFont() {
    return KRMemberNameViewCache::sharedInstance().memberNameRegularFontForStyleProvider(_provider());
}

base::Dictionary KRMemberNameView::_cachedBoldTextAttributes() {
    return KRMemberNameViewCache::sharedInstance().boldTextAttributesForStyleProvider(_provider());
}

base::Dictionary KRMemberNameView::_cachedRegularTextAttributes() {
    return KRMemberNameViewCache::sharedInstance().regularTextAttributesForStyleProvider(_provider());
}

base::Dictionary KRMemberNameView::_cachedPlaceholderTextAttributes() {
    return KRMemberNameViewCache::sharedInstance().placeholderTextAttributesForStyleProvider(_provider());
}

base::Dictionary KRMemberNameView::_cachedDisabledRegularTextAttributes() {
    return KRMemberNameViewCache::sharedInstance().disabledRegularTextAttributesForStyleProvider(_provider());
}

base::Dictionary KRMemberNameView::_cachedDisabledBoldTextAttributes() {
    return KRMemberNameViewCache::sharedInstance().disabledBoldTextAttributesForStyleProvider(_provider());
}

// ---- The name

KRMemberNameRuns KRMemberNameView::_attributedNameWithNameComponents_delimiter_highlightedIndex_romanName(
    const std::vector<std::string>& pieces, const std::string& delimiter, long highlightedIndex, bool romanName) {
    const bool enabled = isUserInteractionEnabled();
    const base::Dictionary bold = enabled ? _cachedBoldTextAttributes() : _cachedDisabledBoldTextAttributes();
    const base::Dictionary plain = enabled ? _cachedRegularTextAttributes() : _cachedDisabledRegularTextAttributes();
    const base::Dictionary& base = romanName ? plain : bold;
    KRMemberNameRuns name;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0 && !delimiter.empty()) name.push_back({delimiter, base});
        // Roman pieces "A" and "B" with index 1 give plain "A", plain " " and bold "B". An index
        // of -1 matches no piece.
        name.push_back({pieces[i], long(i) == highlightedIndex ? bold : base});
    }
    return name;
}

float KRMemberNameView::_widthOfName(const KRMemberNameRuns& name) {
    // Adds up runs measured one by one, while drawRect measures them together as one paragraph, so
    // the two widths can differ slightly.
    float width = 0;
    for (const KRMemberNameRun& run : name)
        if (base::RefPtr<tk::Font> font = fontOf(run.attributes)) width += font->sizeOfString(run.text).width;
    return width;
}

KRMemberNameRuns KRMemberNameView::_shortenedName_toFitWidth(const KRMemberNameRuns& name, float width,
                                                             const WidthMeasure& measure) {
    if (measure(name) <= width) return name;
    // Where each character ends, as (run, byte offset past it in the run).
    struct CharacterEnd {
        size_t run;
        size_t end;
    };
    // Runs "ab" and "c" give (0, 1), (0, 2) and (1, 1). Cutting only at these ends keeps a
    // character made of several code points whole.
    std::vector<CharacterEnd> ends;
    for (size_t r = 0; r < name.size(); ++r)
        for (size_t end : base::graphemeBoundaries(name[r].text)) ends.push_back({r, end});
    if (ends.empty()) return name;

    // The first `kept` characters and an ellipsis with the attributes of the
    // first character it replaces.
    auto shortenedTo = [&](size_t kept) {
        KRMemberNameRuns shortened;
        // Needs kept to be below ends.size(). The search keeps to this: its upper bound is two
        // less than the size, and best starts at 0 with ends known not to be empty.
        const size_t replacedRun = ends[kept].run;
        if (kept > 0) {
            const CharacterEnd last = ends[kept - 1];
            for (size_t r = 0; r < last.run; ++r)
                if (!name[r].text.empty()) shortened.push_back(name[r]);
            shortened.push_back({name[last.run].text.substr(0, last.end), name[last.run].attributes});
        }
        const base::Dictionary& replaced = name[replacedRun].attributes;
        // With "ab" plain and "cd" bold, keeping 1 gives "a…" as one plain run. Keeping 2 gives
        // plain "ab" and a separate bold "…", because the first character lost is "c".
        if (!shortened.empty() && shortened.back().attributes == replaced) shortened.back().text += kEllipsis;
        else shortened.push_back({kEllipsis, replaced});
        return shortened;
    };

    // The ellipsis stands for at least the last two characters. Fewer kept
    // characters are never wider, so the longest that fits is found by
    // halving the candidates: [low, high] holds it, or 0 when none fits.
    size_t low = 1, high = ends.size() >= 2 ? ends.size() - 2 : 0, best = 0;
    // With six characters of which three fit, the bounds start at 1 and 4: 2 fits, 3 fits, 4 does
    // not, and best stays 3. Starting low at 1 matters because the values are unsigned: a middle
    // of 0 would make middle - 1 wrap round to a huge number.
    while (low <= high) {
        const size_t middle = low + (high - low) / 2;
        if (measure(shortenedTo(middle)) <= width) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    // When best is still 0 this is the ellipsis alone, even if that too is wider than the width.
    return shortenedTo(best);
}

std::string KRMemberNameView::_meMarkerText() const { return KRLocalizedFrameworkStringOrEmpty("ME_CELL_INDICATOR"); }

tk::Rect KRMemberNameView::_textFrame() {
    const tk::EdgeInsets insets = _provider().memberNameInsets();
    tk::Rect frame = bounds();
    frame.origin.x += insets.left;
    // A row 320 wide with a left inset of 15 leaves 290 from x = 15; a marker 20 wide and a right
    // inset of 10 bring that to 260. The top and height stay those of the bounds, and drawRect
    // adds the top inset itself.
    frame.size.width -= 2 * insets.left;
    if (m_isMeCard)
        frame.size.width -= _cachedMemberNameRegularFont()->sizeOfString(_meMarkerText()).width + insets.right;
    return frame;
}

KRMemberNameRuns KRMemberNameView::_displayedName() {
    std::vector<std::string> pieces;
    int sortPiece = -1;
    std::string delimiter;
    // Pieces win even when their list is empty: the row then shows the placeholder, not the
    // person's name.
    if (m_namePieces) {
        pieces = m_namePieces->pieces;
        sortPiece = m_namePieces->sortPieceIndex;
        delimiter = m_namePieces->delimiter;
    } else if (m_person) {
        pieces = KRCPersonCopyNamePieces(m_person->record(), static_cast<int>(KRModel::sortOrdering()), &sortPiece);
        KRPersonGetCompositeNameFormatAndDelimiterForRecord(m_person->record(), &delimiter);
    }
    if (pieces.empty()) {
        // The placeholder is returned whole, without being shortened to the text frame.
        const base::Dictionary attributes =
            isUserInteractionEnabled() ? _cachedPlaceholderTextAttributes() : _cachedDisabledBoldTextAttributes();
        return {{KRLocalizedFrameworkStringOrEmpty("NO_NAME"), attributes}};
    }
    const bool roman = delimiter == " ";
    // A name that is not roman passes -1, as its base is already bold and no piece could stand
    // out.
    KRMemberNameRuns name = _attributedNameWithNameComponents_delimiter_highlightedIndex_romanName(
        pieces, delimiter, roman ? sortPiece : -1, roman);
    return _shortenedName_toFitWidth(name, _textFrame().size.width);
}

// ---- Drawing

void KRMemberNameView::drawRect(const tk::Rect&) {
    gfx::BitmapContext* context = tk::GraphicsGetCurrentContext();
    if (!context) return;
    KRStyleProviderProtocol& provider = _provider();
    const tk::Rect b = bounds();
    const bool glimcall = KRUIIsGlimcall();

    // A highlighted row that takes touches (and any highlighted row on the car
    // display) shows the cell's selection behind the name.
    const bool takesTouches = isUserInteractionEnabled();
    // Away from the car display, a row that takes no touches therefore keeps its background when
    // highlighted.
    const bool fillsBackground = !m_highlighted || (!takesTouches && traitCollection().userInterfaceIdiom != kCarIdiom);
    if (!glimcall && fillsBackground)
        if (KRColorRef background = provider.membersBackgroundColor()) {
            context->setFillColor(drawingColor(*background));
            context->fillRect(b);
        }

    // The cell's single-line separator, along the bottom from the text's inset.
    if (!glimcall) {
        KRColorRef separator = provider.separatorColorForCellStyle(provider.krCellStyleForMembersTable());
        if (!separator) separator = tk::Color::colorWithWhite_alpha(0.78f, 1);
        // One device pixel: at scale 2 the line is 0.5 high, and in a row 44 high it starts at
        // 43.5. Raising the scale to at least 1 also rules out a division by zero.
        const float hairline = 1 / std::max(context->scale(), 1.0f);
        const float left = provider.memberNameInsets().left;
        context->setFillColor(drawingColor(*separator));
        context->fillRect(gfx::Rect{gfx::Point{b.origin.x + left, b.origin.y + b.size.height - hairline},
                                    gfx::Size{b.size.width - left, hairline}});
    }

    const tk::EdgeInsets insets = provider.memberNameInsets();
    const base::Ref<tk::Font> regular = _cachedMemberNameRegularFont();
    // This frame is as high as the row, so with a row of 44, a line height of 20 and no top inset
    // the text starts at y = 12.
    const tk::Rect textFrame = _textFrame();
    // Centred on the row: the font's line height stands for its leading.
    const tk::Point origin{textFrame.origin.x, insets.top + (textFrame.size.height - regular->lineHeight()) / 2};

    if (m_isMeCard) {
        const std::string marker = _meMarkerText();
        const tk::Size size = regular->sizeOfString(marker);
        const KRColorRef color = provider.memberNameMeCardTextColor();
        // Placed from the right edge: 320 wide, a marker of 20 and an inset of 10 give x = 290,
        // while the name's frame ends at 275, a gap equal to the left inset of 15. The height
        // comes from the shared baseline, not from the row's centre as the name's does.
        context->drawText(marker,
                          gfx::Point{frame().size.width - size.width - insets.right,
                                     KRStyleProvider::memberTextBaseline() - size.height + 3},
                          regular->drawingFont(), color ? drawingColor(*color) : gfx::Color::black());
    }

    // The pieces are laid out as one paragraph: pieces in a right-to-left
    // script read right to left, and the name stands on the row's leading side.
    std::vector<gfx::TextRun> runs;
    for (const KRMemberNameRun& run : _displayedName()) {
        base::RefPtr<tk::Font> font = fontOf(run.attributes);
        // Skipping these can leave nothing to draw, which the check after the loop catches before
        // measuring.
        if (!font || run.text.empty()) continue;
        runs.push_back(gfx::TextRun{run.text, font->drawingFont(), drawingColor(run.attributes)});
    }
    if (runs.empty()) return;
    gfx::TextStyle oneLine;
    // Clipping adds no ellipsis of its own; _displayedName has already put one in where it was
    // needed.
    oneLine.lineBreak = gfx::LineBreakMode::Clip;
    const gfx::Size measured = gfx::measureTextRuns(runs, 0, oneLine);
    // At least the frame's width, so a right-to-left name has the whole row to align in and not
    // just its own width. A paragraph that measures wider than the frame keeps its measured width.
    const float width = std::max(measured.width, textFrame.size.width);
    context->drawTextRunsInRect(runs, gfx::Rect{origin, gfx::Size{width, measured.height}}, oneLine);
}
