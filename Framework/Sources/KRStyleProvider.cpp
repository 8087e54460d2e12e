/*
 * Chooses the provider class for a style number and supplies the base class's answers. The answers
 * listed in the operations table are generated by macros, and those marked as written by hand
 * follow below. These call other answers of the same provider, so a subclass that overrides a
 * colour or font also changes the buttons and dividers built here. The member-list metrics stand
 * apart: they are static and depend on the text-size category alone, with the body font's line
 * height as the measure for accessibility sizes.
 */
#include "KRStyleProvider.h"

#include "KRDashlineStyleProvider.h"
#include "KRDividerView.h"
#include "KRGlimcallStyleProvider.h"
#include "KRMapsStyleProvider.h"
#include "KRPhoneStyleProvider.h"
#include "KRStyleProviderSupport.h"
#include "KRTabletStyleProvider.h"
#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Font+KRFonts.h"
#include "Categories/Image+Tinting.h"

#include "ContactsDatabase/KRProperties.h"
#include "Toolkit/Application.h"
#include "Toolkit/Button.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Label.h"
#include "Toolkit/TableViewCell.h"

#include <algorithm>
#include <limits>

using base::Ref;

// --- Class operations -------------------------------------------------------

Ref<KRStyleProvider> KRStyleProvider::defaultStyleProviderForStyle(KRInt style) {
    return chooseForStyle(style, [] { return Ref<KRStyleProvider>(base::adoptRef(new KRStyleProvider)); });
}

// On the tablet `receiver` is not called at all: even a subclass asked for style 0 yields a
// KRTabletStyleProvider there.
Ref<KRStyleProvider> KRStyleProvider::chooseForStyle(KRInt style, Maker receiver) {
    const bool tablet = krIsTabletIdiom();
    switch (style) {
    case 1: return base::adoptRef(new KRGlimcallStyleProvider);
    case 2:
        if (tablet) return base::adoptRef(new KRMapsTabletStyleProvider);
        return base::adoptRef(new KRMapsStyleProvider);
    case 3: return base::adoptRef(new KRPhoneStyleProvider);
    case 4: return base::adoptRef(new KRDashlineStyleProvider);
    default:
        if (tablet) return base::adoptRef(new KRTabletStyleProvider);
        return receiver();
    }
}

std::string KRStyleProvider::preferredContentSizeCategoryName() {
    // Splits by device as _fontForTextStyle does, so the metrics follow the same source of text
    // size as the fonts.
    if (krIsTabletIdiom()) return KRFonts::kr_preferredContentSizeCategoryName();
    return tk::Application::shared().preferredContentSizeCategory();
}

namespace {

// One row of the member-list metrics; a negative value stands for the row "other".
struct MemberMetrics {
    // Null only in kOtherMetrics, which memberMetric never compares; comparing a std::string with
    // a null pointer is undefined.
    const char* category;
    float rowHeight, headerRowHeight, headerTextBaseline, textBaseline;
};

// Serves categories that have no row of their own and fills the negative entries of those that do.
constexpr MemberMetrics kOtherMetrics{nullptr, 44, 22.5f, 16.5f, 27};
// Rows are found by name, so their order does not matter. A new row may use -1 for any metric that
// should stay at the common value.
constexpr MemberMetrics kMetricsByCategory[] = {
    {tk::ContentSizeCategoryExtraSmall, -1, -1, 15.5f, 26},
    {tk::ContentSizeCategorySmall, -1, -1, 16, 26.5f},
    {tk::ContentSizeCategoryLarge, -1, -1, 17, 28},
    {tk::ContentSizeCategoryExtraLarge, 47, 23.5f, 18.5f, 30},
    {tk::ContentSizeCategoryExtraExtraLarge, 49.5f, 24.5f, 19, 31.5f},
    {tk::ContentSizeCategoryExtraExtraExtraLarge, 52.5f, 27, 21, 33.5f},
};

enum class MemberMetric { RowHeight, HeaderRowHeight, HeaderTextBaseline, TextBaseline };

float pick(const MemberMetrics& m, MemberMetric which) {
    switch (which) {
    case MemberMetric::RowHeight: return m.rowHeight;
    case MemberMetric::HeaderRowHeight: return m.headerRowHeight;
    case MemberMetric::HeaderTextBaseline: return m.headerTextBaseline;
    case MemberMetric::TextBaseline: return m.textBaseline;
    }
    // Reached only by a value outside the enum.
    return 0;
}

// Looks for a row of the category first, then measures fonts if the category is an accessibility
// one, and last falls back to kOtherMetrics.
float memberMetric(MemberMetric which) {
    const std::string category = KRStyleProvider::preferredContentSizeCategoryName();
    for (const MemberMetrics& row : kMetricsByCategory) {
        if (category == row.category) {
            const float value = pick(row, which);
            // For the small category the row height is -1 and so becomes 44, while the header text
            // baseline is its own 16.
            return value < 0 ? pick(kOtherMetrics, which) : value;
        }
    }
    if (KRFonts::kr_preferredContentSizeCategoryIsAccessibilityCategory()) {
        // These sizes are scaled from the real font instead of a table: a body line height of 40
        // gives a row height of 76 and a text baseline of 52. The header metrics use the bold
        // variant's line height.
        Ref<tk::Font> body = tk::Font::preferredFontForTextStyle(krBodyTextStyle());
        const float bodyLine = krLineHeight(body);
        const float boldLine = krLineHeight(KRFonts::kr_boldFont(body));
        switch (which) {
        case MemberMetric::RowHeight: return bodyLine * 1.9f;
        case MemberMetric::HeaderRowHeight: return boldLine * 1.1f;
        case MemberMetric::HeaderTextBaseline: return boldLine * 0.8f;
        case MemberMetric::TextBaseline: return bodyLine * 1.3f;
        }
    }
    return pick(kOtherMetrics, which);
}

}  // namespace

float KRStyleProvider::memberRowHeight() { return memberMetric(MemberMetric::RowHeight); }
float KRStyleProvider::memberHeaderRowHeight() { return memberMetric(MemberMetric::HeaderRowHeight); }
float KRStyleProvider::memberHeaderTextBaseline() { return memberMetric(MemberMetric::HeaderTextBaseline); }
float KRStyleProvider::memberTextBaseline() { return memberMetric(MemberMetric::TextBaseline); }

// --- The answers of the table -----------------------------------------------

#define KR_STYLE_OP(T, name, P, A, S, answer) \
    T KRStyleProvider::name P {               \
        krIgnore A;                           \
        return answer;                        \
    }
// Expands to nothing, so each operation marked this way needs a definition below. Class operations
// get the same generated body as ordinary ones.
#define KR_STYLE_OP_HAND(T, name, P, A, S)
#define KR_STYLE_CLASS_OP KR_STYLE_OP
#include "KRStyleProviderOperations.inc"
#undef KR_STYLE_OP
#undef KR_STYLE_OP_HAND

// --- Answers written out ----------------------------------------------------

KRStringRef KRStyleProvider::copyLocalizedLabel(const KRStringRef& label) {
    // A missing label is passed on as nullopt, which keeps it distinct from an empty one.
    return KRKinrollCopyLocalizedLabel(label ? std::optional<std::string_view>(*label) : std::nullopt);
}

KRStringRef KRStyleProvider::copyLocalizedPropertyName_lowercase(KRPropertyID property, bool lowercase) {
    return lowercase ? KRPersonCopyLocalizedLowercasePropertyName(property) : KRPersonCopyLocalizedPropertyName(property);
}

KRButtonRef KRStyleProvider::newCardActionButton() {
    Ref<tk::Button> button = tk::Button::buttonWithType(static_cast<tk::ButtonType>(cardActionButtonType()));
    button->setTitleColor_forState(personActionColor(), tk::ControlStateNormal);
    // Without a highlighted colour the button keeps its own default for that state.
    if (KRColorRef highlighted = personActionHighlightedColor())
        button->setTitleColor_forState(highlighted, tk::ControlStateHighlighted);
    tk::Label* title = button->titleLabel();
    if (title) {
        if (KRFontRef font = personActionFont()) title->setFont(*font);
    }
    button->setTitleShadowColor_forState(personActionShadowColor(), tk::ControlStateNormal);
    if (title) {
        title->setShadowOffset(personActionShadowOffset());
        title->setLineBreakMode(tk::LineBreakByWordWrapping);
        button->setContentEdgeInsets(krInsets(0, 2, 0, 2));
        title->setTextAlignment(tk::TextAlignmentCenter);
        title->setMinimumFontSize(krPointSize(personLabelFont()));
        // Reads the font after personActionFont has been applied above; done earlier, the spacing
        // would follow the old font. The cast drops the fraction: a line height of 21.5 gives
        // 20.5, then 20.
        title->setLineSpacing(static_cast<float>(static_cast<int>(krLineHeight(KRFontRef(title->font())) - 1)));
    }
    button->setBackgroundImage_forState(cardActionButtonBackgroundNormal(), tk::ControlStateNormal);
    button->setBackgroundImage_forState(cardActionButtonBackgroundHighlighted(), tk::ControlStateHighlighted);
    button->setFrame(tk::makeRect(0, 0, 100, cardActionButtonHeight()));
    return button;
}

// Both states are written on each call, so passing false clears the icons that an earlier call set
// on the same button.
void KRStyleProvider::setIndicatesGlimcallHistory_onActionButton(bool indicates, tk::Button* button) {
    if (!button) return;
    button->setImage_forState(indicates ? cardActionConferenceIcon() : nullptr, tk::ControlStateNormal);
    button->setImage_forState(indicates ? cardActionConferenceIconPressed() : nullptr, tk::ControlStateHighlighted);
}

// Null, meaning no shadow, unless the divider is horizontal and the editing table's separator
// style is 2. The cell style's top shadow colour is preferred, with white at 0.75 alpha as the
// fallback.
KRColorRef KRStyleProvider::cardCellDividerShadowColorVertical(bool vertical) {
    const KRInt cellStyle = krCellStyleForCardTableWhenEditing(true);
    if (separatorStyleForCellStyle(cellStyle) != 2 || vertical) return nullptr;
    if (KRColorRef top = separatorTopShadowColorForCellStyle(cellStyle)) return top;
    return krWhite(1, 0.75f);
}

KRViewRef KRStyleProvider::newCardDividerViewVertical(bool vertical) {
    // Starts with an empty frame, so the caller has to size it.
    Ref<KRDividerView> divider = KRDividerView::initWithFrame(tk::Rect{});
    divider->setVertical(vertical);
    divider->setDefaultColor(cardCellDividerColorVertical(vertical));
    divider->setShadowColor(cardCellDividerShadowColorVertical(vertical));
    return divider;
}

KRFontRef KRStyleProvider::_fontForTextStyle(const std::string& textStyle) {
    if (krIsTabletIdiom()) return KRFonts::kr_preferredFontForTextStyle(textStyle);
    return tk::Font::preferredFontForTextStyle(textStyle);
}
