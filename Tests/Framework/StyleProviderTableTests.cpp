// Every operation of every style provider against the answers it should give.
// The operations come from the one list the providers are built from; the
// answers are written out here, the base provider's in full and each
// variant's as the differences from the class it derives from.

#include "AppearanceTestSupport.h"

#include "KRDashlineStyleProvider.h"
#include "KRGlimcallStyleProvider.h"
#include "KRLQZActionButtonsStyleProvider.h"
#include "KRMapsStyleProvider.h"
#include "KRPhoneStyleProvider.h"
#include "KRTabletStyleProvider.h"

#include "Toolkit/Color.h"

#include <functional>
#include <limits>
#include <map>

using namespace appearance_testing;

namespace {

// One row of the checked list. A result of whatever type, a colour, a font, a view or a flag, is
// turned into text by the answer closure, so that a single string comparison serves all of them
// and a failure prints both sides readably. Operations that take arguments are called once for
// each argument value the macros below choose, and those results are joined into one string.
struct Operation {
    // Spelled exactly as the method, since it is also the key into Answers.
    std::string name;
    std::function<std::string(KRStyleProvider&)> answer;
};

// These macros turn a row into an Operation: #name makes the key and p.name() the call out of the
// same token, so the two cannot drift apart. KR_TEST_OP_NONE(cardLabelWidth) pushes the name
// "cardLabelWidth" with a closure that renders p.cardLabelWidth(), which the base table expects to
// be "80". Those that push need a vector called ops in scope where they expand.
#define KR_TEST_OP_NONE(name) ops.push_back({#name, [](KRStyleProvider& p) { return render(p.name()); }});
// Asks for cell styles 0 to 3 in that order, so the place in the joined string tells the style.
// The base answer each({"2", "0", "2", "2"}) for separatorStyleForCellStyle therefore says that
// style 1 is the one that gives 0. A further style would go unchecked until it is added here and
// to the answers.
#define KR_TEST_OP_CELL(name)                                                                                     \
    ops.push_back({#name, [](KRStyleProvider& p) {                                                                \
                       return each({render(p.name(0)), render(p.name(1)), render(p.name(2)), render(p.name(3))}); \
                   }});
// False comes first and true second. In krCellStyleForCardTableWhenEditing, for example, the first
// entry is the answer when not editing.
#define KR_TEST_OP_EDIT(name) \
    ops.push_back({#name, [](KRStyleProvider& p) { return each({render(p.name(false)), render(p.name(true))}); }});
// The flag means vertical here instead of editing, but the order is the same: false, the
// horizontal case, then true. That is why the answer for newCardDividerViewVertical starts with
// Divider(H and goes on to Divider(V.
#define KR_TEST_OP_VERT KR_TEST_OP_EDIT
// Runs through orientations 1 to 5. The base answer YES, NO, YES, YES, NO means that 2 and 5 are
// refused, while the tablet answer accepts all five.
#define KR_TEST_OP_ORIENT(name)                                                                                 \
    ops.push_back({#name, [](KRStyleProvider& p) {                                                              \
                       return each({render(p.name(1)), render(p.name(2)), render(p.name(3)), render(p.name(4)), \
                                    render(p.name(5))});                                                        \
                   }});
// Covers the eight pairs of four cell styles and two selection states, with the selection changing
// fastest: a pair stands at position style * 2 + selected, so style 2 selected is entry 5,
// counting from 0. The text is joined by hand, and its separator has to be the one each() puts
// between its items, because the expected strings for this shape are built with each(). The first
// item gets no separator in front, as out is still empty then.
#define KR_TEST_OP_CELLSEL(name)                                                                    \
    ops.push_back({#name, [](KRStyleProvider& p) {                                                  \
                       std::string out;                                                             \
                       for (KRInt style = 0; style < 4; ++style)                                    \
                           for (bool selected : {false, true})                                      \
                               out += (out.empty() ? "" : " ; ") + render(p.name(style, selected)); \
                       return out;                                                                  \
                   }});
// Expands to nothing, so a row of this shape adds no entry and the test below does not ask about
// it. The definition is still needed, because pasting the shape onto KR_TEST_OP_ would otherwise
// leave an unknown name in the function body.
#define KR_TEST_OP_OWN(name)

// Builds the list by including the operations file inside the function body: the four KR_STYLE
// macros are defined first, a row then expands to a push_back statement, and the shape named in
// the row picks the macro that knows which arguments to pass. An operation added to that file thus
// joins the list without a change here, provided its shape is one of those above.
std::vector<Operation> operations() {
    std::vector<Operation> ops;
// Only name and S matter here; the other parameters are there because the row has them. ## pastes
// S as written, so a row with the shape CELL becomes KR_TEST_OP_CELL(name).
#define KR_STYLE_OP(T, name, P, A, S, answer) KR_TEST_OP_##S(name)
#define KR_STYLE_OP_HAND(T, name, P, A, S) KR_TEST_OP_##S(name)
// Class operations are called on the instance as well, which C++ allows for static member
// functions, so they need no closure of their own.
#define KR_STYLE_CLASS_OP(T, name, P, A, S, answer) KR_TEST_OP_##S(name)
#define KR_STYLE_CLASS_OP_HAND(T, name, P, A, S) KR_TEST_OP_##S(name)
#include "KRStyleProviderOperations.inc"
#undef KR_STYLE_OP
#undef KR_STYLE_OP_HAND
    return ops;
}

using Answers = std::map<std::string, std::string>;

const std::string kAll4Nil = each({kNil, kNil, kNil, kNil});
// Eight entries, four cell styles times two selection states, to match KR_TEST_OP_CELLSEL.
const std::string kCellSelNil = each({kNil, kNil, kNil, kNil, kNil, kNil, kNil, kNil});

// For an operation with a flag that makes no difference to the answer: both("150") is the same
// text as each({"150", "150"}).
std::string both(const std::string& a) { return each({a, a}); }
// The text form of an image view with a normal and a highlighted image. It also serves for the
// video badge, and the highlighted part may be kNil, as in the video-call answers.
std::string favoritesBadge(const std::string& normal, const std::string& highlighted) {
    return "ImageView(" + normal + "|" + highlighted + ")";
}
// Size 17 is fixed here, matching the base answer for memberNameFontSize. A variant with another
// size has to spell out its fonts, as dashlineAnswers does with 34.
std::string bodyFont(const char* kind) { return font(kind, 17); }

// The plain phone look, on a phone, in a host that is not the video-call application.
Answers baseAnswers() {
    // This table has to be complete: the test stops at an operation without an entry, and with()
    // reports a change whose name is missing here. The values toolkit and line-height are markers,
    // not answers; the test replaces them with what toolkitAnswer works out. A name written twice
    // would leave one of its two entries in the map without any complaint, so look for an existing
    // entry before adding one.
    return {
        {"krCellStyleForGroupsTableGrouped", "0"},
        {"krCellStyleForGroupsTablePlain", "1"},
        {"krCellStyleForMembersTable", "1"},
        {"krCellStyleForCardTableWhenEditing", each({"0", "0"})},
        {"krCellStyleForCardTableLinkingUI", "0"},
        {"shadowColorForCellStyle", kAll4Nil},
        {"separatorStyleForCellStyle", each({"2", "0", "2", "2"})},
        {"separatorColorForCellStyle", kAll4Nil},
        {"separatorTopShadowColorForCellStyle", kAll4Nil},
        {"separatorBottomShadowColorForCellStyle", kAll4Nil},
        {"newAccessoryDisclosureIndicatorForCellStyle", kAll4Nil},
        {"newTableFooterViewForCellStyle", kAll4Nil},
        {"newBackgroundViewForCellStyle_selected", kCellSelNil},
        {"accessoryViewForMailVIPBadge",
         favoritesBadge(img("KRFavoriteBadge.png"), img("KRFavoriteBadgeHighlighted.png"))},
        {"accessoryViewForFavoritesBadge",
         favoritesBadge(img("KRFavoriteBadge.png"), img("KRFavoriteBadgeHighlighted.png"))},
        {"accessoryViewForVideoBadge", favoritesBadge(img("KRVideoAction"), img("KRVideoActionPressed"))},
        {"accessoryButtonForRelatedNames",
         "Button(0," + img("KRTableNextButton") + "|" + img("KRTableNextButtonPressed") + ")"},
        {"personViewGetFavoritesBadge", img("KRFavoriteBadge.png")},
        {"personViewGetFavoritesBadgeHighlighted", img("KRFavoriteBadgeHighlighted.png")},
        {"personViewGetNameViewAccessoryImage", "toolkit"},
        {"personViewGetNameViewAccessoryImageSelected", "toolkit"},
        {"personViewHeaderRightMargin", "9"},
        {"personViewHeaderMinimumHeight", "86"},
        {"personViewVerticalSpacing", "15"},
        {"personViewHeaderImageWidth", "56"},
        {"personViewHeaderImageHeight", "56"},
        {"personViewHeaderNameViewTextHorizontalInset", "10"},
        {"personViewHeaderNameViewTextVerticalInset", "0"},
        {"personHeaderPasteboardColor", rgb(24, 96, 225)},
        {"personHeaderShadowColor", white(1)},
        {"personHeaderShadowOffset", off(0, 1)},
        {"personViewRowHeightWhenEditing", each({"44", "44"})},
        {"personViewHorizontalCellInset", "9"},
        {"personLabelFontMinSize", "10"},
        {"personLabelFont", font("bold", 13)},
        {"personLabelColor", rgb(81, 102, 145)},
        {"personLabelHighlightedColor", white(1)},
        {"personLabelShadowColor", kNil},
        {"personLabelShadowOffset", off(0, 1)},
        {"personValueFontMinSize", "10"},
        {"personValueFont", font("bold", 15)},
        {"personValueColor", white(0)},
        {"personValueHighlightColor", white(1)},
        {"personValueEmphasizedColor", rgb(40, 108, 214)},
        {"personValueEmphasizedHighlightColor", white(1)},
        {"personValueImportantHighlightColor", white(1)},
        {"personValueImportantColor", rgb(140, 16, 5)},
        {"cardValueInsetsWhenEditing", each({ins(12, 3, 11, 5), ins(12, 3, 11, 5)})},
        {"personNoValueLabelFont", font("bold", 23)},
        {"personNoValueLabelTextColor", rgb(51, 65, 94, 0.4f)},
        {"personNoValueLabelShadowColor", white(1, 0.27f)},
        {"personNoValueLabelShadowOffset", off(0, 1)},
        {"personActionFont", font("bold", 13)},
        {"personActionColor", rgb(81, 102, 145)},
        {"personActionHighlightedColor", kNil},
        {"personActionShadowColor", kNil},
        {"personActionShadowOffset", off(0, 1)},
        {"personEditorFieldVerticalInset", "11"},
        {"editorViewLargeFont", font("sys", 35)},
        {"editorViewSmallFont", font("sys", 17)},
        {"editorViewColor", rgb(50, 79, 133)},
        {"shouldAutorotateToInterfaceOrientation", each({YES, NO, YES, YES, NO})},
        {"newCardActionButton", "Button(113,nil|nil)"},
        {"cardNotesMinimumHeightWhenEditing", both("0")},
        {"cardMaxHeightForSwellTextViewWhenEditing", both("150")},
        {"cardTableViewSectionHeaderHeightWhenEditing", both("0")},
        {"cardTableViewSectionFooterHeightWhenEditing", both("15")},
        {"cardTableViewLinkingHeaderTopPaddingWhenEditing", both("10")},
        {"cardTableViewLinkingHeaderBottomPaddingWhenEditing", both("8")},
        {"cardHeaderSpacingFromCardBodyWhenEditing", both("15")},
        {"personTableHeaderViewScrollsWhenEditing", both(YES)},
        {"cardCellDividerColorVertical", both(white(0.8f))},
        {"cardCellDividerShadowColorVertical", each({white(1, 0.75f), kNil})},
        {"newCardDividerViewVertical",
         each({"Divider(H," + white(0.8f) + "," + white(1, 0.75f) + ",YES)", "Divider(V," + white(0.8f) + ",nil,YES)"})},
        {"cardCellBackgroundInsetsWhenEditing", both(ins(0, 0, 0, 0))},
        {"cardDeleteButtonHeight", "44"},
        {"cardDeleteButtonInsets", ins(0, 9, 15, 9)},
        {"cardDeleteButtonImage", kNil},
        {"cardDeleteButtonImagePressed", kNil},
        {"dialogStyleForDeleteConfirmation", "2"},
        {"customCardCellClass", "\"\""},
        {"customCardActionCellClass", "\"\""},
        {"newCustomCardTableScrollingBackgroundView", kNil},
        {"refreshTinyActionCell", YES},
        {"reloadCallAction", NO},
        {"cardTableShouldRemoveBackgroundView", NO},
        {"cardTableShouldAdjustForKeyboard", YES},
        {"letterpressStyle", kNil},
        {"shouldUseCardContentProviderWhenAvailable", YES},
        {"cardTableCellBorderColor", render(KRColorRef(tk::Color::tableSeparatorDarkColor()))},
        {"cardHeadlineTextColor", white(0)},
        {"cardHeadlineShadowColor", white(1, 0.7f)},
        {"cardTaglineShadowColor", white(1, 0.7f)},
        {"cardHeadlineTextFont", font("bold", 18)},
        {"cardTaglineTextColor", rgb(76, 86, 108)},
        {"cardTaglineTextFont", font("sys", 14)},
        {"cardNameNumberOfLines", "0"},
        {"cardTagNumberOfLines", "0"},
        {"cardHeaderDefaultLabelTextColor", white(0)},
        {"cardHeaderNameViewAlignOnBottom", NO},
        {"shouldShowCardPhotoPlaceholder", YES},
        {"cardPlaceholderImageShouldApplyMaskAndOverlay", NO},
        {"cardPlaceholderPersonImage", img("KRPicturePerson")},
        {"cardPlaceholderCompanyImage", img("KRPictureOrganization")},
        {"cardPhotoBackgroundImage", img("KRPictureBackground")},
        {"cardPhotoOverlayImage", img("KRPictureOverlay")},
        {"cardPhotoShouldApplyOverlayImageWhenPersonImagePresent", YES},
        {"cardPhotoShouldApplyOverlayImageWhenLabelPresent", YES},
        {"shouldApplyMaskImage", YES},
        {"cardPhotoFrameBorderSize", "6"},
        {"cardPhotoOffset", off(0, 2)},
        {"cardPhotoMaskImage", img("KRPictureMask")},
        {"cardPhotoShadowImage", kNil},
        {"cardPhotoShadowOffset", off(0, 1)},
        {"cardPhotoEditPlaceholderImage", img("KRPictureDropWell")},
        {"cardPhotoEditOverlayImage", img("KRPictureEditOverlay")},
        {"cardPhotoEditMultipleOverlayImage", img("KRPictureEditOverlay")},
        {"cardPhotoEditMultiplePhotoBackdropImage", img("KRPictureEditMultiplePhotoBackdrop")},
        {"cardPhotoMaskMultipleImage", img("KRPictureMask")},
        {"cardPhotoPasteboardMaskImage", img("KRPicturePasteboardMask")},
        {"cardPhotoFacebookAttributionImage", img("KRPictureFacebookAttribution")},
        {"cardClippingImageLabelColor", rgb(81, 102, 145)},
        {"cardClippingImageLabelBevelColor", white(1, 0.27f)},
        {"cardHeaderImageNameSpacing", "12"},
        {"cardHeaderImageNameEditorSpacing", "14"},
        {"cardHeaderBackgroundColor", white(1)},
        {"cardHeaderViewTopMargin", "15"},
        {"cardHeaderViewLeftMargin", "9"},
        {"cardHeaderDisplayImageTopMargin", "15"},
        {"cardHeaderDisplayImageLeftMargin", "9"},
        {"cardHeaderEditingImageTopMargin", "15"},
        {"cardHeaderEditingImageLeftMargin", "9"},
        {"cardTableBackgroundColor", kNil},
        {"cardLabelSelectedBackgroundColor", kNil},
        {"cardLabelTextColor", rgb(81, 102, 145)},
        {"cardLabelDisabledTextColor", rgb(81, 102, 145, 0.4f)},
        {"cardLabelEditingTextColor", rgb(81, 102, 145)},
        {"cardLabelHighlightedTextColor", white(1)},
        {"cardLabelEmphasizedHighlightedTextColor", white(1)},
        {"cardLabelImportantHighlightedTextColor", white(1)},
        {"cardLabelShadowColor", kNil},
        {"cardLabelHighlightedShadowColor", kNil},
        {"cardLabelShadowOffset", off(0, 1)},
        {"cardLabelTextFont", font("sys", 13)},
        {"cardLabelEditingTextFont", font("sys", 13)},
        {"cardLabelWidth", "80"},
        {"cardLabelBackgroundColor", white(0, 0)},
        {"cardLabelInsets", ins(14, 5, 11, 3)},
        {"cardValueTextColor", white(0)},
        {"cardValueDisabledTextColor", white(0.6f)},
        {"cardValueTextFont", font("bold", 15)},
        {"cardValueBackgroundColor", white(0, 0)},
        {"cardValueHighlightedTextColor", white(1)},
        {"cardValueShadowColor", kNil},
        {"cardValueHighlightedShadowColor", kNil},
        {"cardValueShadowOffset", off(0, 1)},
        {"cardValueHighlightsWhenTouched", YES},
        {"cardValueInsets", ins(12, 3, 11, 5)},
        {"cardValueEditingInsets", ins(12, 3, 11, 5)},
        {"cardValueTappableColor", white(0)},
        {"cardValueClearButtonImage", kNil},
        {"cardSectionAlwaysWantsHeader", NO},
        {"cardSectionHeaderFont", kNil},
        {"cardSectionHeaderTextColor", kNil},
        {"cardSectionHeaderShadowColor", kNil},
        {"cardSectionHeaderShadowOffset", off(0, 1)},
        {"cardSectionHeaderHorizontalPadding", "19"},
        {"cardSectionDrawsDefaultTopShadow", YES},
        {"cardSectionHeaderHeightForBottomActions", "0"},
        {"cardSectionHeaderHeightForFirstCardActions", "0"},
        {"cardSectionHeaderHeightForFollowingCardActions", "0"},
        {"cardShouldUseSeparateSectionsForUnknownCardActions", NO},
        {"cardCellAccessoryType", "0"},
        {"cardCellAccessoryTypeEdit", "0"},
        {"cardCellAccessoryTypeRingtone", "1"},
        {"cardCellAccessoryTypeEditRingtone", "1"},
        {"cardCellBadgePaddingLeft", "4"},
        {"cardCellFacebookBadge", img("FacebookCellBadge")},
        {"cardCellVerticalSpacingBetweenAlertsOfSimilarType", "line-height"},
        {"cardActionButtonType", "113"},
        {"cardActionButtonBackgroundNormal", kNil},
        {"cardActionButtonBackgroundHighlighted", kNil},
        {"cardActionButtonTitleSingleLineInsets", ins(2, 0, 0, 0)},
        {"cardActionButtonTitleDoubleLineInsets", ins(-1, 0, -1, 0)},
        {"cardActionButtonImageInsets", ins(0, 0, 0, 0)},
        {"cardActionButtonSpacing", "0"},
        {"cardActionButtonHeight", "44"},
        {"cardActionConferenceIcon", img("KRVideoAction")},
        {"cardActionConferenceIconPressed", img("KRVideoActionPressed")},
        {"cardActionButtonsInsets", ins(0, 0, 0, 0)},
        {"cardActionsAllowGlimcallFavorites", YES},
        {"cardActionsAllowVoiceFavorites", YES},
        {"cardContentOccluderDefaultTopFadingHeight", "0"},
        {"cardContentOccluderDefaultBottomFadingHeight", "0"},
        {"cardCellBackgroundColor", white(1)},
        {"cardCellDisabledBackgroundColor", rgb(241, 241, 244)},
        {"cardCellSelectionStyle", "1"},
        {"cardAlwaysShowsNotes", NO},
        {"cardNotesLabelIncludesSource", NO},
        {"cardNotesHeaderViewHeight", "0"},
        {"cardNotesHeaderView", kNil},
        {"linkedCardsShouldAllowDeletion", YES},
        {"cardLinkingHeaderLabelHeight", "20"},
        {"linkedPhotoPickerIncludesCurrentPhoto", NO},
        {"linkedPhotoLabelStringsDescribeSourceOnly", NO},
        {"cardTableUsesRowFadeAnimation", NO},
        {"datePickerHasNavigationTitle", NO},
        {"labelPickerShouldPushCustomLabelCreator", NO},
        {"labelPickerUsesOpaqueBackground", YES},
        {"memberNameRegularFont", bodyFont("sys")},
        {"memberNameRegularFontForSectionHeader", bodyFont("sys")},
        {"memberNamePlaceholderFont", bodyFont("italic")},
        {"memberNameBoldFont", bodyFont("bold")},
        {"memberNameBoldFontForSectionHeader", bodyFont("bold")},
        {"memberNameInterComponentSpacing", "8"},
        {"memberNameTextColor", white(0)},
        {"memberNameDisabledTextColor", white(0.56f)},
        {"memberNameSelectedColor", white(1)},
        {"memberNameMeCardTextColor", rgb(200, 200, 200)},
        {"memberNameMeCardShadowColor", kNil},
        {"memberNameShadowColor", kNil},
        {"memberNameSelectedShadowColor", kNil},
        {"memberNameMeCardImage", img("contacts-list-me-card")},
        {"memberNameMeCardDisabledImage", img("contacts-list-me-card")},
        {"memberNameMeCardSelectedImage", img("contacts-list-me-card")},
        {"memberSearchFieldBackgroundColor", kNil},
        {"memberNameShadowOffset", off(0, 1)},
        {"memberNameInsets", ins(0, 15, 0, 15)},
        {"memberShowContactPhoto", NO},
        {"memberPhotoMaskImage", img("KRMembersPhotoMask")},
        {"memberPhotoOverlayImage", img("KRMembersPhotoOverlay")},
        {"memberPlaceholderPersonImage", img("KRMembersPlaceholder-person")},
        {"memberPlaceholderCompanyImage", img("KRMembersPlaceholder-organization")},
        {"memberScrollBarInset", "0"},
        {"memberSelectedBackgroundColor", kNil},
        {"searchIsAlwaysActive", NO},
        {"serverSearchNavigationBarHidingEnabled", YES},
        {"searchControllerForceKeyboardDisplayEnabled", YES},
        {"memberSectionListHeaderImage", "toolkit"},
        {"membersSelectionStyle", "1"},
        {"membersCountToShowSections", "6"},
        {"membersCountToShowIndex", "6"},
        {"membersSearchBarIsInTableHeader", YES},
        {"membersIndexMaximumHeight", num(std::numeric_limits<float>::max())},
        {"membersIndexTextColor", kNil},
        {"membersIndexTrackingBackgroundColor", kNil},
        {"membersHeaderContentViewBackgroundColor", kNil},
        {"membersHeaderBackgroundColor", rgb(226, 231, 237)},
        {"memberHeaderBackgroundView", kNil},
        {"membersBackgroundColor", white(1)},
        {"shouldPropagateStylesThroughUnknownPersonActions", YES},
        {"shouldPropagateStylesToPickers", YES},
        {"pickerTransitionStyle", "0"},
        {"shouldDefinePickerTransitionStyle", NO},
        {"composeModalPresentationStyle", "0"},
        {"unknownModalPresentationStyle", "3"},
        {"presentModalViewInPopover", NO},
        {"presentNewContactsControllersInPopover", NO},
        {"presentDatePickerInPopover", NO},
        {"shouldUsePeoplePickerBarStyle", NO},
        {"peoplePickerBarStyle", "0"},
        {"peoplePickerBarStyleIsTranslucent", NO},
        {"groupsTableShouldRemoveBackgroundView", NO},
        {"groupsTableBackgroundColor", kNil},
        {"groupSectionHeaderHeight", "37"},
        {"groupSectionHeaderHorizontalPadding", "19"},
        {"groupSectionDrawsDefaultTopShadow", YES},
        {"groupAccountNameFont", kNil},
        {"groupAccountNameColor", kNil},
        {"groupAccountNameShadowColor", kNil},
        {"groupAccountNameShadowOffset", off(0, 1)},
        {"groupCellShadowOffset", off(0, 1)},
        {"groupCellBackgroundColor", kNil},
        {"groupHeaderBackgroudColor", kNil},
        {"groupCellTextColor", kNil},
        {"groupCellHighlightedTextColor", kNil},
        {"groupCellShadowColor", kNil},
        {"groupCellSelectionStyle", "1"},
        {"memberNameFontSize", "17"},
        {"cardNameDividerColor", white(0.8f)},
        {"usesPhoneCardMetrics", YES},
        {"personViewDefaultRowHeight", "44"},
        {"personViewVerticalCellInset", "9"},
        {"personValueBackgroundColor", white(1)},
        {"newBackgroundViewsForChameleonCell", kNil},
    };
}

// Lays the changes over a full table and returns the result. answers is taken by value, so the
// caller's table stays as it was and tables can build on one another: base, then tablet, then
// video-call. A change may repeat the value already there, as memberNameTextColor does in
// glimcallAnswers; it then has no effect on the result.
Answers with(Answers answers, const Answers& changes) {
    for (const auto& [name, answer] : changes) {
        // Has to run before the assignment, because operator[] inserts a missing name and the
        // check would then pass. A misspelt name would otherwise stay unnoticed: the test walks
        // the operations, not the table, so an extra entry is never looked at. EXPECT rather than
        // ASSERT, as GoogleTest's ASSERT macros need a function returning void.
        EXPECT_TRUE(answers.count(name)) << name << " is not an operation";
        // Replaces the whole string, so a change to one entry of an each() list must repeat the
        // other entries too.
        answers[name] = answer;
    }
    return answers;
}

// The video-call and the tablet maps answers start from this table, so they pick up a change made
// here.
Answers tabletAnswers() {
    // In separatorStyleForCellStyle only style 1 differs from the base table, "1" instead of "0";
    // the other three are repeated because with() swaps complete strings. Related colours do not
    // follow one another either: personLabelColor changes here, while cardLabelTextColor keeps its
    // base value.
    return with(baseAnswers(), {
                                   {"separatorStyleForCellStyle", each({"2", "1", "2", "2"})},
                                   {"searchIsAlwaysActive", YES},
                                   {"serverSearchNavigationBarHidingEnabled", NO},
                                   {"searchControllerForceKeyboardDisplayEnabled", NO},
                                   {"membersSearchBarIsInTableHeader", NO},
                                   {"membersHeaderBackgroundColor", white(1)},
                                   {"cardTableCellBorderColor", white(0.71f)},
                                   {"composeModalPresentationStyle", "1"},
                                   {"shouldAutorotateToInterfaceOrientation", each({YES, YES, YES, YES, YES})},
                                   {"personLabelColor", rgb(51, 66, 95)},
                                   {"cardClippingImageLabelColor", rgb(51, 66, 95)},
                                   {"personValueColor", rgb(31, 40, 57)},
                                   {"labelPickerShouldPushCustomLabelCreator", YES},
                                   {"cardActionButtonTitleSingleLineInsets", ins(0, 0, 0, 0)},
                                   {"cardActionButtonImageInsets", ins(-1, 0, 0, 0)},
                               });
}

// Expected for selected, highlighted, emphasized and important text in the video-call look, and
// for its pasteboard colour.
const std::string kBabyBlue = rgb(88, 138, 189);
// Takes over where emphasized or important text, already in kBabyBlue, is highlighted.
const std::string kLightBabyBlue = rgb(99, 170, 234);
const std::string kDarkSeparator = white(1, 0.15f);
// An opaque grey, used beside kDarkSeparator as the divider's shadow and for the thin table footer
// of cell style 2.
const std::string kLightSeparator = rgb(133, 133, 133);
// A colour that is there but fully transparent. It is not the same answer as kNil, no colour at
// all: memberNameShadowColor is kNil in the base table and kClear in the video-call one.
const std::string kClear = white(0, 0);

// The video-call provider in a host that is not the video-call application, on a phone.
Answers glimcallAnswers() {
    // The disclosure image without a shadow belongs to cell style 1 alone; styles 0, 2 and 3
    // expect the shadowed one.
    const std::string chevron = "ImageView(" + img("vc~KRBlueChevron") + "|" + img("vc~KRBlueChevronPressed") + ")";
    const std::string shadowed =
        "ImageView(" + img("vc~KRBlueChevronShadowed") + "|" + img("vc~KRBlueChevronShadowedPressed") + ")";
    // Expected for styles 0 and 1 when not selected. The text gives the view's class, its
    // background colour and its size; a selected cell gets the plain view below in all four
    // styles.
    const std::string grouped = "KRTabulaGlimcallGroupedCellBackgroundView(" + kClear + ",0x0)";
    const std::string plain = "View(" + kClear + ",0x0)";
    // Used for style 2 when not selected, entry 4 of the eight, counting from 0. Style 3 when not
    // selected has no background view at all, hence the kNil in entry 6.
    const std::string etched = "KRTabulaGlimcallEtchedPlainCellBackgroundView(" + kClear + ",0x0)";
    // Starts from the tablet table even though the provider is tested on a phone, because a
    // variant's answers are written against the class it derives from. What is not listed keeps
    // the tablet answer, such as searchIsAlwaysActive YES and autorotation to all five
    // orientations.
    return with(tabletAnswers(),
                {
                    {"krCellStyleForGroupsTableGrouped", "1"},
                    {"krCellStyleForGroupsTablePlain", "2"},
                    {"krCellStyleForMembersTable", "2"},
                    {"krCellStyleForCardTableWhenEditing", both("1")},
                    {"krCellStyleForCardTableLinkingUI", "1"},
                    {"shadowColorForCellStyle", each({kClear, kNil, kClear, kClear})},
                    {"separatorStyleForCellStyle", each({"0", "0", "1", "0"})},
                    {"separatorColorForCellStyle", each({kNil, kNil, kDarkSeparator, kNil})},
                    {"newAccessoryDisclosureIndicatorForCellStyle", each({shadowed, chevron, shadowed, shadowed})},
                    {"newTableFooterViewForCellStyle", each({kNil, kNil, "View(" + kLightSeparator + ",0x1)", kNil})},
                    {"newBackgroundViewForCellStyle_selected",
                     each({grouped, plain, grouped, plain, etched, plain, kNil, plain})},
                    {"membersHeaderContentViewBackgroundColor", white(0, 0.25f)},
                    {"membersHeaderBackgroundColor", kNil},
                    {"memberHeaderBackgroundView", kNil},
                    {"membersBackgroundColor", kClear},
                    {"memberNameTextColor", white(0)},
                    {"memberNameMeCardTextColor", white(0)},
                    {"memberNameSelectedColor", kBabyBlue},
                    {"memberNameShadowColor", kClear},
                    {"memberNameSelectedShadowColor", kClear},
                    {"memberNameMeCardShadowColor", kClear},
                    {"memberSearchFieldBackgroundColor", white(1, 0.4f)},
                    {"membersIndexMaximumHeight", "574"},
                    {"membersIndexTextColor", white(168.0f / 255)},
                    {"membersIndexTrackingBackgroundColor", white(150.0f / 255, 0.3f)},
                    {"memberSectionListHeaderImage", img("vc~KRSectionListHeaderBackgroundDark")},
                    {"memberPhotoMaskImage", img("vc~KRMembersPhotoMask")},
                    {"memberPhotoOverlayImage", img("vc~KRMembersPhotoOverlay")},
                    {"memberPlaceholderPersonImage", img("vc~KRMembersPlaceholder-person")},
                    {"memberPlaceholderCompanyImage", img("vc~KRMembersPlaceholder-organization")},
                    {"groupsTableShouldRemoveBackgroundView", YES},
                    {"groupCellBackgroundColor", kClear},
                    {"groupCellTextColor", white(1)},
                    {"groupCellHighlightedTextColor", kBabyBlue},
                    {"groupCellShadowColor", kClear},
                    {"groupAccountNameShadowColor", kClear},
                    {"cardSectionHeaderShadowColor", kClear},
                    {"shouldUseCardContentProviderWhenAvailable", NO},
                    {"personViewHeaderImageWidth", "64"},
                    {"personViewHeaderImageHeight", "64"},
                    {"cardTableShouldRemoveBackgroundView", YES},
                    {"cardTableCellBorderColor", kNil},
                    {"cardHeadlineTextColor", white(1)},
                    {"cardTaglineTextColor", white(1)},
                    {"cardHeaderDefaultLabelTextColor", white(1)},
                    {"personHeaderShadowColor", kClear},
                    {"personHeaderShadowOffset", off(0, -1)},
                    {"personLabelShadowOffset", off(0, -1)},
                    {"personActionShadowOffset", off(0, -1)},
                    {"cardLabelShadowOffset", off(0, -1)},
                    {"cardValueShadowOffset", off(0, -1)},
                    {"memberNameShadowOffset", off(0, -1)},
                    {"groupAccountNameShadowOffset", off(0, -1)},
                    {"groupCellShadowOffset", off(0, -1)},
                    {"cardSectionHeaderShadowOffset", off(0, -1)},
                    {"personHeaderPasteboardColor", kBabyBlue},
                    {"cardValueTextColor", white(0)},
                    {"cardValueTappableColor", white(0)},
                    {"cardValueHighlightedTextColor", kBabyBlue},
                    {"cardValueClearButtonImage", img("vc~KRTextFieldClearButtonWhite")},
                    {"cardValueHighlightsWhenTouched", NO},
                    {"cardLabelTextColor", white(1)},
                    {"cardLabelEditingTextColor", white(1)},
                    {"personLabelColor", white(1)},
                    {"editorViewColor", white(1)},
                    {"cardLabelSelectedBackgroundColor", kDarkSeparator},
                    {"cardLabelHighlightedTextColor", kBabyBlue},
                    {"personLabelHighlightedColor", kBabyBlue},
                    {"personValueEmphasizedColor", kBabyBlue},
                    {"personValueImportantColor", kBabyBlue},
                    {"personValueEmphasizedHighlightColor", kLightBabyBlue},
                    {"personValueImportantHighlightColor", kLightBabyBlue},
                    {"cardLabelEmphasizedHighlightedTextColor", kLightBabyBlue},
                    {"cardLabelImportantHighlightedTextColor", kLightBabyBlue},
                    {"personLabelShadowColor", kClear},
                    {"personActionFont", font("bold", 15)},
                    {"personActionColor", white(1)},
                    {"personActionHighlightedColor", white(125.0f / 255)},
                    {"personActionShadowColor", white(0)},
                    {"cardActionButtonType", "0"},
                    {"newCardActionButton", "Button(0,nil|nil)"},
                    {"cardActionButtonBackgroundNormal", img("vc~KRBlackButton") + "~stretch"},
                    {"cardActionButtonBackgroundHighlighted", img("vc~KRBlackButtonPressed") + "~stretch"},
                    {"cardActionConferenceIcon", img("vc~KRVideoActionBlue")},
                    {"cardActionConferenceIconPressed", kNil},
                    {"accessoryViewForVideoBadge", favoritesBadge(img("vc~KRVideoActionBlue"), kNil)},
                    {"cardActionsAllowVoiceFavorites", NO},
                    {"cardCellBackgroundColor", kClear},
                    {"cardCellDividerColorVertical", both(kDarkSeparator)},
                    {"cardNameDividerColor", kDarkSeparator},
                    {"cardCellDividerShadowColorVertical", each({kLightSeparator, kNil})},
                    {"newCardDividerViewVertical", each({"Divider(H," + kDarkSeparator + "," + kLightSeparator + ",NO)",
                                                         "Divider(V," + kDarkSeparator + ",nil,NO)"})},
                    {"cardDeleteButtonImage", "toolkit"},
                    {"cardDeleteButtonImagePressed", "toolkit"},
                    {"cardTableUsesRowFadeAnimation", YES},
                    {"cardShouldUseSeparateSectionsForUnknownCardActions", YES},
                    {"cardSectionAlwaysWantsHeader", YES},
                    {"cardSectionDrawsDefaultTopShadow", NO},
                    {"groupSectionDrawsDefaultTopShadow", NO},
                    {"personViewGetFavoritesBadge", img("vc~KRFavoriteBadgeBlue")},
                    {"personViewGetFavoritesBadgeHighlighted", kNil},
                    {"accessoryViewForFavoritesBadge", favoritesBadge(img("vc~KRFavoriteBadgeBlue"), kNil)},
                    {"accessoryViewForMailVIPBadge", favoritesBadge(img("vc~KRFavoriteBadgeBlue"), kNil)},
                    {"cardPhotoBackgroundImage", kNil},
                    {"cardPhotoFacebookAttributionImage", kNil},
                    {"cardPhotoFrameBorderSize", "0"},
                    {"cardPhotoOffset", off(0, 0)},
                    {"cardPhotoMaskImage", img("BookPictureMask")},
                    {"cardPhotoMaskMultipleImage", img("BookPictureMask")},
                    {"cardPhotoOverlayImage", img("vc~KRPictureOutlineBlack")},
                    {"cardPhotoEditOverlayImage", img("vc~KRPictureEditOverlay")},
                    {"cardPhotoEditMultipleOverlayImage", img("vc~KRPictureEditOverlay")},
                    {"cardPhotoShadowImage", img("vc~KRPictureDropShadow")},
                    {"cardPhotoShadowOffset", off(0, -2)},
                    {"cardPlaceholderPersonImage", img("vc~KRPicturePersonBlack")},
                    {"cardPlaceholderCompanyImage", img("vc~KRPictureOrganizationBlack")},
                    {"cardPhotoEditPlaceholderImage", img("vc~KRPictureDropWellBlack")},
                    {"cardPlaceholderImageShouldApplyMaskAndOverlay", YES},
                    {"cardClippingImageLabelColor", white(0.2f)},
                    {"cardClippingImageLabelBevelColor", white(1)},
                    {"membersSelectionStyle", "1"},
                    {"groupCellSelectionStyle", "1"},
                    {"datePickerHasNavigationTitle", YES},
                    {"shouldPropagateStylesToPickers", YES},
                    {"labelPickerUsesOpaqueBackground", NO},
                    {"presentDatePickerInPopover", NO},
                    {"presentModalViewInPopover", NO},
                    {"pickerTransitionStyle", "14"},
                    {"shouldDefinePickerTransitionStyle", YES},
                    {"dialogStyleForDeleteConfirmation", "0"},
                    {"shouldUsePeoplePickerBarStyle", YES},
                    {"peoplePickerBarStyleIsTranslucent", YES},
                    {"peoplePickerBarStyle", "0"},
                });
}

// Takes the starting table as a parameter, because the same maps look is checked twice, over the
// base answers and over the tablet ones.
Answers mapsChanges(Answers answers) {
    // The components are fractions that are not whole 255ths (0.2627 * 255 is about 66.99), so the
    // expected text is rendered from a real colour, as the provider's own answer is, instead of
    // being written with rgb(), which the other tables use with whole numbers.
    const std::string grey = render(KRColorRef(tk::Color::colorWithRed_green_blue_alpha(0.2627f, 0.2706f, 0.2863f, 1)));
    // Only the normal image of the video badge differs from the base; the pressed one is named
    // again since the badge is one string. In the same way cardActionConferenceIcon changes and
    // cardActionConferenceIconPressed does not.
    return with(std::move(answers), {
                                        {"cardLabelTextColor", grey},
                                        {"cardLabelEditingTextColor", grey},
                                        {"personActionColor", grey},
                                        {"cardActionConferenceIcon", img("LocationCardVideoAction.png")},
                                        {"accessoryViewForVideoBadge",
                                         favoritesBadge(img("LocationCardVideoAction.png"), img("KRVideoActionPressed"))},
                                    });
}

// Changes the member list alone, with large white type; the card answers stay those of the base
// table.
Answers dashlineAnswers() {
    // memberNameFontSize and three fonts double from 17 to 34, but the two fonts for section
    // headers are not listed and so stay at 17. The two external display colours are fetched from
    // the toolkit at run time, which keeps this table in step with it and spares writing their
    // components here.
    return with(baseAnswers(),
                {
                    {"memberNameFontSize", "34"},
                    {"memberNameRegularFont", font("sys", 34)},
                    {"memberNameBoldFont", font("bold", 34)},
                    {"memberNamePlaceholderFont", font("italic", 34)},
                    {"memberNameTextColor", white(1)},
                    {"memberNameDisabledTextColor", render(KRColorRef(tk::Color::externalDisplayGrayColor()))},
                    {"membersBackgroundColor", render(KRColorRef(tk::Color::externalDisplayExtraDarkGrayColor()))},
                });
}

// A provider to test and the table it should match. Both are functions, so that nothing is made
// until the test reaches the variant, after the fixture has been set up; building the answers also
// reads toolkit colours and runs the checks in with(), whose failures then come under the
// variant's trace.
struct Variant {
    const char* name;
    std::function<base::Ref<KRStyleProvider>()> make;
    std::function<Answers()> answers;
};

// The number passed to KRStyleProvider picks the look: 0 the base, 1 the video-call, 2 maps, 3
// phone and 4 dashline. The two tablet classes are asked directly with 0, so the same number gives
// another provider depending on the class it is called on. A new variant needs a line here with
// its own function for the answers; the test itself does not change.
std::vector<Variant> variants() {
    return {
        {"base", [] { return KRStyleProvider::defaultStyleProviderForStyle(0); }, baseAnswers},
        {"tablet", [] { return KRTabletStyleProvider::defaultStyleProviderForStyle(0); }, tabletAnswers},
        {"glimcall", [] { return KRStyleProvider::defaultStyleProviderForStyle(1); }, glimcallAnswers},
        {"maps", [] { return KRStyleProvider::defaultStyleProviderForStyle(2); },
         [] { return mapsChanges(baseAnswers()); }},
        {"mapsTablet", [] { return KRMapsTabletStyleProvider::defaultStyleProviderForStyle(0); },
         [] { return mapsChanges(tabletAnswers()); }},
        {"phone", [] { return KRStyleProvider::defaultStyleProviderForStyle(3); },
         [] {
             return with(baseAnswers(), {{"cardActionsAllowGlimcallFavorites", NO}});
         }},
        {"dashline", [] { return KRStyleProvider::defaultStyleProviderForStyle(4); }, dashlineAnswers},
        {"friendLocating", [] { return base::Ref<KRStyleProvider>(KRLQZActionButtonsStyleProvider::create()); },
         [] {
             // Two flags swap: refreshTinyActionCell goes from YES to NO and reloadCallAction from
             // NO to YES. This provider comes from its own create() and not from a style number.
             return with(baseAnswers(), {{"refreshTinyActionCell", NO}, {"reloadCallAction", YES}});
         }},
    };
}

// Answers that come from the toolkit or the font metrics rather than from a
// value of the provider's own.
std::string toolkitAnswer(const std::string& name, KRStyleProvider& provider) {
    // The toolkit's own artwork.
    static const std::map<std::string, std::string> artwork = {
        {"personViewGetNameViewAccessoryImage", "tk:tkTableNextArrow"},
        {"personViewGetNameViewAccessoryImageSelected", "tk:tkTableNextArrowSelected"},
        {"memberSectionListHeaderImage", "tk:tkSectionListHeaderBackground~stretch"},
        {"cardDeleteButtonImage", "tk:tkDeleteButtonDark~stretch"},
        {"cardDeleteButtonImagePressed", "tk:tkDeleteButtonDarkPressed~stretch"},
    };
    // Reached only for answers marked toolkit or line-height, so a listed name can still have an
    // ordinary answer in some variant. The delete button images, for example, are kNil in the base
    // table and marked toolkit in the video-call one, while memberSectionListHeaderImage is marked
    // in the base table and has an image of its own in the video-call one.
    if (auto it = artwork.find(name); it != artwork.end()) return it->second;
    if (name == "cardCellVerticalSpacingBetweenAlertsOfSimilarType") {
        // Asked of the provider under test, because the spacing follows the metrics of its value
        // font and no fixed number could be written in the tables.
        KRFontRef f = provider.cardValueTextFont();
        // Three tenths of the line height: a font with a line height of 20 would give 6.
        return num(f->lineHeight() * 0.3f);
    }
    // A marker on a name with no rule above ends here, and the question mark then shows up as the
    // wanted answer in the failure.
    return "?";
}

class StyleProviderTableTest : public AppearanceTest {};

// Goes through the variants and, for each, through the full list of operations, comparing the
// rendered answer with the table. The check runs from the operations to the tables, so an
// operation without a written answer is caught, whereas a table entry that matches no operation is
// simply never read.
TEST_F(StyleProviderTableTest, EveryOperationOfEveryVariantGivesItsAnswer) {
    const std::vector<Operation> ops = operations();
    for (const Variant& variant : variants()) {
        // Adds the variant's name to failures raised further down, including those from with()
        // when the answers are built two lines on.
        SCOPED_TRACE(variant.name);
        // One instance answers all the operations, so an operation that altered the provider would
        // show in the ones after it.
        base::Ref<KRStyleProvider> provider = variant.make();
        const Answers expected = variant.answers();
        for (const Operation& op : ops) {
            auto it = expected.find(op.name);
            // ASSERT because the iterator is dereferenced next, and end() must not be. It ends the
            // whole test, so later operations and variants are not compared until the answer has
            // been written.
            ASSERT_NE(it, expected.end()) << "no answer written for " << op.name;
            // Markers are resolved here, with the provider at hand, since the spacing is worked
            // out from its font. Any other text is the wanted answer as it stands.
            const std::string want =
                it->second == "toolkit" || it->second == "line-height" ? toolkitAnswer(op.name, *provider) : it->second;
            // EXPECT lets the loop go on, so one run can list many wrong answers. The message
            // reads like maps.personActionColor.
            EXPECT_EQ(op.answer(*provider), want) << variant.name << "." << op.name;
        }
    }
}

}  // namespace
