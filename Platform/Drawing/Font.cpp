#include "Drawing/Font.h"

#include "Base/Assert.h"
#include "Base/LruCache.h"
#include "Base/Once.h"
#include "Drawing/TextSupport.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace gfx {

namespace {

const char* const kFontFamily = "DejaVu Sans";
const char* const kRegularFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBoldFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Optional: without it emoji show as the fallback glyphs of the family.
const char* const kEmojiFontFile = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

PangoContext* createContext(PangoFontMap* map) {
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

// The font map sees only our two files: no system configuration, no other
// fonts, no substitution rules. Made on first use; released when the process
// exits, so that leak checkers see fontconfig's and pango's caches freed.
struct FontLibrary {
    PangoFontMap* map = nullptr;
    PangoContext* measuring = nullptr;  // measurement never depends on a device transform
    FcConfig* config = nullptr;
};

FontLibrary* g_library = nullptr;

void releaseFontLibrary() {
    if (!g_library) return;
    g_object_unref(g_library->measuring);
    g_object_unref(g_library->map);
    FcConfigDestroy(g_library->config);
    delete g_library;
    g_library = nullptr;
    // cairo's own font caches stay: resetting them at exit asserts whenever a
    // surface or scaled font of a static object is still alive.
}

FontLibrary& library() {
    if (!g_library) {
        FcConfig* config = FcConfigCreate();
        bool loaded = FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(kRegularFontFile)) &&
                      FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(kBoldFontFile));
        // The colour emoji come as bitmaps of one size; marked scalable and freed of that size, they are
        // scaled to the size of the text around them.
        static const char* const kEmojiRule =
            "<?xml version=\"1.0\"?><fontconfig><match target=\"scan\"><test name=\"family\">"
            "<string>Noto Color Emoji</string></test><edit name=\"scalable\" mode=\"assign\"><bool>true</bool>"
            "</edit><edit name=\"pixelsize\" mode=\"delete_all\"/></match></fontconfig>";
        if (loaded && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kEmojiRule), FcFalse))
            FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(kEmojiFontFile));
        if (!loaded) FcConfigDestroy(config);
        KR_ASSERT(loaded, "the DejaVu Sans font files are missing (install fonts-dejavu-core)");
        auto* made = new FontLibrary;
        made->map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(made->map), config);
        made->config = config;
        made->measuring = createContext(made->map);
        g_library = made;
        std::atexit(releaseFontLibrary);
    }
    return *g_library;
}

PangoContext* measuringContext() { return library().measuring; }

PangoFontDescription* createDescription(const Font& font) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, kFontFamily);
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description, std::max(0.0f, font.pointSize) * PANGO_SCALE);
    return description;
}

float fromPango(int units) { return float(units) / PANGO_SCALE; }

// A height from the font's tables; older tables lack cap and x heights, and
// then the top of a reference glyph gives it.
hb_position_t heightOf(hb_font_t* font, hb_ot_metrics_tag_t tag, hb_codepoint_t reference) {
    hb_position_t value = 0;
    if (hb_ot_metrics_get_position(font, tag, &value) && value > 0) return value;
    hb_codepoint_t glyph = 0;
    hb_glyph_extents_t extents{};
    if (hb_font_get_nominal_glyph(font, reference, &glyph) && hb_font_get_glyph_extents(font, glyph, &extents))
        return extents.y_bearing;
    return 0;
}

// A layout and what it needs to be shown: the horizontal shift for
// alignment the layout cannot do itself, and the height kept when a line
// limit cuts wrapped text.
struct Layout {
    PangoLayout* layout = nullptr;
    float shift = 0;
    float limitHeight = -1;
    Size size;
    ~Layout() {
        if (layout) g_object_unref(layout);
    }
};

void configure(Layout& out, PangoContext* context, const std::string& text, const Font& font, float width,
               const TextStyle& style, const std::vector<TextRun>* runs = nullptr) {
    out.layout = pango_layout_new(context);
    PangoLayout* layout = out.layout;
    PangoFontDescription* description = createDescription(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    // Text comes from outside (names, addresses): bad UTF-8 becomes U+FFFD.
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        pango_layout_set_text(layout, text.data(), int(text.size()));
    } else {
        gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
        pango_layout_set_text(layout, valid, -1);
        g_free(valid);
    }
    if (runs) {
        // Each run's font and colour over its bytes of the joined text.
        PangoAttrList* attributes = pango_attr_list_new();
        guint start = 0;
        for (const TextRun& run : *runs) {
            const guint end = start + guint(run.text.size());
            PangoFontDescription* runFont = createDescription(run.font);
            PangoAttribute* fontAttribute = pango_attr_font_desc_new(runFont);
            pango_font_description_free(runFont);
            auto channel = [](float c) { return guint16(std::lround(std::clamp(c, 0.0f, 1.0f) * 65535)); };
            const Color& c = run.color;
            PangoAttribute* colour = pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue));
            PangoAttribute* alpha = pango_attr_foreground_alpha_new(channel(c.alpha));
            for (PangoAttribute* a : {fontAttribute, colour, alpha}) {
                a->start_index = start;
                a->end_index = end;
                pango_attr_list_insert(attributes, a);
            }
            start = end;
        }
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    PangoAlignment alignment = style.alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                               : style.alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout, alignment);
    if (style.lineSpacing != 0) pango_layout_set_spacing(layout, int(std::lround(style.lineSpacing * PANGO_SCALE)));

    bool truncates = style.lineBreak == LineBreakMode::TruncateHead || style.lineBreak == LineBreakMode::TruncateTail ||
                     style.lineBreak == LineBreakMode::TruncateMiddle;
    bool limited = width > 0 && style.lineBreak != LineBreakMode::Clip;
    if (limited) {
        pango_layout_set_width(layout, int(std::lround(width * PANGO_SCALE)));
        pango_layout_set_wrap(layout,
                              style.lineBreak == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    }
    if (limited && truncates) {
        pango_layout_set_ellipsize(layout, style.lineBreak == LineBreakMode::TruncateHead     ? PANGO_ELLIPSIZE_START
                                           : style.lineBreak == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                              : PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout, -std::max(1, style.numberOfLines));
    }

    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    out.size = Size(fromPango(logical.width), fromPango(logical.height));

    // A line limit on wrapped text: keep the first lines only.
    if (limited && !truncates && style.numberOfLines > 0 && pango_layout_get_line_count(layout) > style.numberOfLines) {
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        float kept = 0, widest = 0;
        for (int line = 0; line < style.numberOfLines; ++line) {
            PangoRectangle lineRect;
            pango_layout_iter_get_line_extents(iter, nullptr, &lineRect);
            kept = fromPango(lineRect.y + lineRect.height);
            widest = std::max(widest, fromPango(lineRect.width));
            pango_layout_iter_next_line(iter);
        }
        pango_layout_iter_free(iter);
        out.limitHeight = kept;
        out.size = Size(widest, kept);
    }
    // Without a layout width the block is as wide as its longest line; align
    // that block inside the given width ourselves.
    if (!limited && width > 0) {
        float room = width - out.size.width;
        const bool rightToLeft = pango_layout_get_direction(layout, 0) == PANGO_DIRECTION_RTL;
        out.shift = style.alignment == TextAlignment::Center                   ? room / 2
                    : style.alignment == TextAlignment::Right                  ? room
                    : style.alignment == TextAlignment::Natural && rightToLeft ? room
                                                                               : 0;
    }
}

// Metrics and measured sizes depend on nothing but the font, the text and
// the layout asked for (the font files, options and measuring context never
// change), and the toolkit asks for the same ones over and over as it lays
// out: they are kept, the ones used last, keyed on all of that. Sizes are
// compared by their bits, so that every key equals itself.
constexpr size_t kKeptMetrics = 64;
constexpr size_t kKeptSizes = 2048;

uint32_t bitsOf(float value) { return std::bit_cast<uint32_t>(value); }

size_t mixed(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

struct FontKey {
    uint32_t pointSize;
    bool bold;
    explicit FontKey(const Font& font) : pointSize(bitsOf(font.pointSize)), bold(font.bold) {}
    friend bool operator==(const FontKey&, const FontKey&) = default;
    size_t hash() const { return mixed(pointSize, bold); }
};

struct FontKeyHash {
    size_t operator()(const FontKey& key) const { return key.hash(); }
};

struct MeasureKey {
    std::string text;
    FontKey font;
    uint32_t width;
    TextAlignment alignment;
    LineBreakMode lineBreak;
    int numberOfLines;
    uint32_t lineSpacing;
    friend bool operator==(const MeasureKey&, const MeasureKey&) = default;
};

struct MeasureKeyHash {
    size_t operator()(const MeasureKey& key) const {
        size_t h = mixed(std::hash<std::string>()(key.text), key.font.hash());
        h = mixed(h, key.width);
        h = mixed(h, size_t(key.alignment) << 8 | size_t(key.lineBreak));
        h = mixed(h, size_t(key.numberOfLines));
        return mixed(h, key.lineSpacing);
    }
};

struct KeptMeasurements {
    base::LruCache<FontKey, FontMetrics, FontKeyHash> metrics{kKeptMetrics};
    base::LruCache<MeasureKey, Size, MeasureKeyHash> sizes{kKeptSizes};
};

KeptMeasurements& kept() {
    static base::OnceValue<std::unique_ptr<KeptMeasurements>> measurements;
    return *measurements.get([] { return std::make_unique<KeptMeasurements>(); });
}

FontMetrics loadMetrics(const Font& font) {
    PangoContext* context = measuringContext();
    PangoFontDescription* description = createDescription(font);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, description, nullptr);
    FontMetrics result;
    result.ascender = fromPango(pango_font_metrics_get_ascent(metrics));
    result.descender = -fromPango(pango_font_metrics_get_descent(metrics));
    result.lineHeight = fromPango(pango_font_metrics_get_height(metrics));
    result.leading = std::max(0.0f, result.lineHeight - (result.ascender - result.descender));
    pango_font_metrics_unref(metrics);

    PangoFont* loaded = pango_context_load_font(context, description);
    if (loaded) {
        hb_font_t* hb = pango_font_get_hb_font(loaded);
        result.capHeight = fromPango(heightOf(hb, HB_OT_METRICS_TAG_CAP_HEIGHT, 'H'));
        result.xHeight = fromPango(heightOf(hb, HB_OT_METRICS_TAG_X_HEIGHT, 'x'));
        g_object_unref(loaded);
    }
    pango_font_description_free(description);
    return result;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define KR_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KR_LEAK_CHECKED 1
#endif
#endif
#ifdef KR_LEAK_CHECKED
// fontconfig and cairo keep the patterns, faces and character sets of the
// fonts they have matched for the life of the process (fontconfig stores them
// as offsets, which the leak checker cannot follow). They are bounded by the
// two font files; everything of ours is released at exit above.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libcairo.so\nleak:libpangoft2\nleak:libharfbuzz.so\n";
}
#endif

std::string fontFilePath(bool bold) { return bold ? kBoldFontFile : kRegularFontFile; }

FontMetrics fontMetrics(const Font& font) {
    return kept().metrics.valueForKey(FontKey(font), [&] { return loadMetrics(font); });
}

Size measureText(const std::string& text, const Font& font) { return measureText(text, font, 0, TextStyle()); }

Size measureText(const std::string& text, const Font& font, float width, const TextStyle& style) {
    MeasureKey key{text,
                   FontKey(font),
                   bitsOf(width),
                   style.alignment,
                   style.lineBreak,
                   style.numberOfLines,
                   bitsOf(style.lineSpacing)};
    return kept().sizes.valueForKey(key, [&] {
        Layout layout;
        configure(layout, measuringContext(), text, font, width, style);
        return layout.size;
    });
}

Point caretPosition(const std::string& text, const Font& font, float width, const TextStyle& style, size_t index) {
    Layout layout;
    configure(layout, measuringContext(), text, font, width, style);
    // The layout's text is the given one made valid: the index is kept inside it, on a character's first byte.
    const std::string_view shown = pango_layout_get_text(layout.layout);
    index = std::min(index, shown.size());
    while (index > 0 && index < shown.size() && (static_cast<unsigned char>(shown[index]) & 0xC0) == 0x80) --index;
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout.layout, int(index), &strong, nullptr);
    return Point(layout.shift + fromPango(strong.x), fromPango(strong.y));
}

Size measureTextRuns(const std::vector<TextRun>& runs, float width, const TextStyle& style) {
    std::string joined;
    for (const TextRun& run : runs) joined += run.text;
    if (runs.empty()) return Size();
    Layout layout;
    configure(layout, measuringContext(), joined, runs.front().font, width, style, &runs);
    return layout.size;
}

namespace detail {

namespace {
// Lays out the text (with the runs' fonts and colours when there are runs) and shows it at `origin`.
void showLayout(cairo_t* cr, const std::string& text, const Font& font, Point origin, float width, const TextStyle& style,
                const std::vector<TextRun>* runs) {
    PangoContext* context = createContext(library().map);
    pango_cairo_update_context(cr, context);
    {
        Layout layout;
        configure(layout, context, text, font, width, style, runs);
        cairo_save(cr);
        if (layout.limitHeight >= 0) {
            double x0, y0, x1, y1;
            cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
            cairo_rectangle(cr, x0, origin.y, x1 - x0, layout.limitHeight);
            cairo_clip(cr);
        }
        cairo_move_to(cr, origin.x + layout.shift, origin.y);
        pango_cairo_show_layout(cr, layout.layout);
        cairo_restore(cr);
    }
    g_object_unref(context);
}
}  // namespace

void showText(cairo_t* cr, const std::string& text, const Font& font, Point origin, float width, const TextStyle& style) {
    showLayout(cr, text, font, origin, width, style, nullptr);
}

void showTextRuns(cairo_t* cr, const std::vector<TextRun>& runs, Point origin, float width, const TextStyle& style) {
    if (runs.empty()) return;
    std::string joined;
    for (const TextRun& run : runs) joined += run.text;
    // Valid UTF-8 only: the runs' byte ranges must stay those of the text.
    if (!g_utf8_validate(joined.data(), gssize(joined.size()), nullptr)) return;
    showLayout(cr, joined, runs.front().font, origin, width, style, &runs);
}

}  // namespace detail

}  // namespace gfx
