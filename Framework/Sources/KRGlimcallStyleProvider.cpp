/*
 * Answers the questions a contacts interface asks about its look when the video-call style is in
 * use: colours, images, fonts, cell decoration and presentation flags. Many answers are constants,
 * while some depend on the host application, the device idiom or blur support at the time of the
 * call. Cell decoration turns on a style number: the table questions return 1 or 2, and the
 * shadow, separator, footer, chevron and background methods take such a number. Several methods
 * delegate to a few basic answers such as memberNameSelectedColor, so changing one of those
 * changes a whole family. The tone picker answers reuse the card's, but the two picker objects at
 * the end use fixed values.
 */
#include "KRGlimcallStyleProvider.h"

#include "KRChameleonCellBackgroundView.h"
#include "KRDividerView.h"
#include "KRBlurSupport.h"
#include "KRHostSwitches.h"
#include "KRStyleProviderSupport.h"
#include "Categories/Color+KRGlimcallColors.h"

#include "Toolkit/Color.h"
#include "Toolkit/View.h"

namespace {

// The host check is cached by KRUIIsGlimcall, so it can be asked again for each colour at little
// cost, and the answers of one process agree with each other.
bool inGlimcall() { return KRUIIsGlimcall(); }
// Transparent black, which is not the same answer as null: this is a colour to apply, while null
// hands the caller no colour at all.
KRColorRef clear() { return krWhite(0, 0); }

// Gives a named image a left cap of 9 and a top cap of 8, the parts that keep their size when a
// button stretches it. If the name yields no image the result is null, and the cap method is not
// called on a null reference.
KRImageRef stretchable(const char* name) {
    KRImageRef image = krImageNamed(name);
    return image ? KRImageRef(image->stretchableImageWithLeftCapWidth_topCapHeight(9, 8)) : nullptr;
}

}  // namespace

// --- Cell styles and table decoration --------------------------------------

KRInt KRGlimcallStyleProvider::krCellStyleForGroupsTableGrouped() { return 1; }
KRInt KRGlimcallStyleProvider::krCellStyleForGroupsTablePlain() { return 2; }
// Style 1 is the grouped look and style 2 the plain one. Style 1 means no separators, no footer
// line and the grouped background; style 2 means separator style 1, a dark separator colour, a
// footer line and the etched background. Changing the number here therefore changes all of these
// for the table at once.
KRInt KRGlimcallStyleProvider::krCellStyleForMembersTable() { return 2; }
// The editing flag is ignored, so the card keeps style 1 when editing starts or ends. The tone
// picker methods further down take their cell style from this call as well.
KRInt KRGlimcallStyleProvider::krCellStyleForCardTableWhenEditing(bool) { return 1; }
KRInt KRGlimcallStyleProvider::krCellStyleForCardTableLinkingUI() { return 1; }
KRColorRef KRGlimcallStyleProvider::shadowColorForCellStyle(KRInt cellStyle) {
    // Only style 1 answers null. Styles 0 and 2, and numbers not known here, get the transparent
    // colour.
    return cellStyle == 1 ? nullptr : clear();
}
// Goes together with separatorColorForCellStyle: style 2 has both separator style 1 and a colour,
// any other style has 0 and null. Change the two conditions together, or separators could be on
// with no colour given.
KRInt KRGlimcallStyleProvider::separatorStyleForCellStyle(KRInt cellStyle) { return cellStyle == 2 ? 1 : 0; }

KRColorRef KRGlimcallStyleProvider::separatorColorForCellStyle(KRInt cellStyle) {
    return cellStyle == 2 ? KRColorRef(KRGlimcallColors::glimcallDarkSeparatorColor()) : nullptr;
}

KRImageRef KRGlimcallStyleProvider::_accessoryDisclosureIndicatorImage() {
    return KR_KEPT(krImageNamed("vc~KRBlueChevron"));
}
KRImageRef KRGlimcallStyleProvider::_accessoryDisclosureIndicatorHighlightedImage() {
    return KR_KEPT(krImageNamed("vc~KRBlueChevronPressed"));
}
KRImageRef KRGlimcallStyleProvider::_accessoryDisclosureIndicatorImageShadowed() {
    return KR_KEPT(krImageNamed("vc~KRBlueChevronShadowed"));
}
KRImageRef KRGlimcallStyleProvider::_accessoryDisclosureIndicatorHighlightedImageShadowed() {
    return KR_KEPT(krImageNamed("vc~KRBlueChevronShadowedPressed"));
}

KRViewRef KRGlimcallStyleProvider::newAccessoryDisclosureIndicatorForCellStyle(KRInt cellStyle) {
    // Style 1 takes the plain chevrons; any other number, 0 included, falls through to the
    // shadowed ones. The normal and highlighted images must come from the same pair, or the shadow
    // would change while the row is pressed.
    if (cellStyle == 1)
        return krImageViewWithImages(_accessoryDisclosureIndicatorImage(),
                                     _accessoryDisclosureIndicatorHighlightedImage());
    return krImageViewWithImages(_accessoryDisclosureIndicatorImageShadowed(),
                                 _accessoryDisclosureIndicatorHighlightedImageShadowed());
}

KRViewRef KRGlimcallStyleProvider::newTableFooterViewForCellStyle(KRInt cellStyle) {
    // Null means no footer, so callers have to accept it for every style but 2.
    if (cellStyle != 2) return nullptr;
    // The footer is a line of height 1 that closes the plain list. Its width starts at 0, so
    // nothing shows until the view is given a width.
    base::Ref<tk::View> footer = tk::View::initWithFrame(tk::makeRect(0, 0, 0, 1));
    footer->setBackgroundColor(KRGlimcallColors::glimcallLightSeparatorColor());
    return footer;
}

KRViewRef KRGlimcallStyleProvider::newBackgroundViewForCellStyle_selected(KRInt cellStyle, bool selected) {
    KRViewRef view;
    // Selection is tested before the style, so a selected cell of any style gets an empty view
    // with no fill. Selection then shows through the text, which turns to memberNameSelectedColor
    // in the lists.
    if (selected) {
        view = tk::View::create();
    } else if (cellStyle == 2) {
        view = KRTabulaGlimcallEtchedPlainCellBackgroundView::create();
    } else if (cellStyle == 0 || cellStyle == 1) {
        // Kept under its concrete type until the style is set, because the general view reference
        // used for the result is not the type this setter is called on.
        base::Ref<KRTabulaGlimcallGroupedCellBackgroundView> grouped =
            KRTabulaGlimcallGroupedCellBackgroundView::create();
        // Only 0 or 1 can arrive here, so narrowing to 32 bits loses nothing.
        grouped->setKrCellStyle(static_cast<int32_t>(cellStyle));
        view = grouped;
    }
    // An unselected cell with a style outside 0 to 2 has no view at this point, hence the test;
    // null is then the result. The other paths share this one clear background, so that what lies
    // behind the table can show through.
    if (view) view->setBackgroundColor(clear());
    return view;
}

// --- Member list and groups list -------------------------------------------

KRColorRef KRGlimcallStyleProvider::membersHeaderContentViewBackgroundColor() {
    // Blur support follows accessibility settings that are asked on each call, so this answer can
    // change while the process runs and should not be stored. With blur, black at a quarter
    // opacity tints the blurred content; without it, an opaque dark grey keeps the rows scrolling
    // underneath from showing through the header.
    if (KRUIIsBlurSupported()) return krWhite(0, 0.25f);
    return tk::Color::colorWithRed_green_blue_alpha(0.25f, 0.25f, 0.25f, 1);
}
KRColorRef KRGlimcallStyleProvider::membersHeaderBackgroundColor() { return nullptr; }

KRViewRef KRGlimcallStyleProvider::memberHeaderBackgroundView() {
    // Inside the video-call application each call builds a new view, whose background is the null
    // colour of membersHeaderBackgroundColor. Other hosts get no view at all.
    if (!inGlimcall()) return nullptr;
    base::Ref<tk::View> view = tk::View::create();
    view->setBackgroundColor(membersHeaderBackgroundColor());
    return view;
}

KRColorRef KRGlimcallStyleProvider::membersBackgroundColor() { return clear(); }
// White in the video-call application, black elsewhere. The own card's name delegates here, so the
// two cannot drift apart.
KRColorRef KRGlimcallStyleProvider::memberNameTextColor() { return inGlimcall() ? krWhite(1, 1) : krWhite(0, 1); }
KRColorRef KRGlimcallStyleProvider::memberNameMeCardTextColor() { return memberNameTextColor(); }
// The shared highlight colour: group names, card values, labels, emphasised values and tone picker
// cells all come back to this method. An override in a subclass would recolour them all.
KRColorRef KRGlimcallStyleProvider::memberNameSelectedColor() { return KRGlimcallColors::glimcallBabyBlueColor(); }
// Also answers for the group cells, account names, person header and person labels, which
// therefore draw no visible text shadow.
KRColorRef KRGlimcallStyleProvider::memberNameShadowColor() { return clear(); }
KRColorRef KRGlimcallStyleProvider::memberNameSelectedShadowColor() { return clear(); }
KRColorRef KRGlimcallStyleProvider::memberSearchFieldBackgroundColor() { return krWhite(1, 0.4f); }
// cardCellSelectionStyle is not overridden in this class, so the member list and the groups list
// both follow the inherited card answer.
KRInt KRGlimcallStyleProvider::membersSelectionStyle() { return cardCellSelectionStyle(); }
float KRGlimcallStyleProvider::membersIndexMaximumHeight() { return 574; }
// An 8-bit grey level given as a fraction: 168 / 255 is about 0.66, fully opaque.
KRColorRef KRGlimcallStyleProvider::membersIndexTextColor() { return krWhite(168.0f / 255, 1); }
KRColorRef KRGlimcallStyleProvider::membersIndexTrackingBackgroundColor() { return krWhite(150.0f / 255, 0.3f); }
KRImageRef KRGlimcallStyleProvider::memberSectionListHeaderImage() {
    return krImageNamed("vc~KRSectionListHeaderBackgroundDark");
}
KRImageRef KRGlimcallStyleProvider::memberPhotoMaskImage() { return KR_KEPT(krFrameworkImage("vc~KRMembersPhotoMask")); }
KRImageRef KRGlimcallStyleProvider::memberPhotoOverlayImage() {
    return KR_KEPT(krFrameworkImage("vc~KRMembersPhotoOverlay"));
}
KRImageRef KRGlimcallStyleProvider::memberPlaceholderPersonImage() {
    return KR_KEPT(krFrameworkImage("vc~KRMembersPlaceholder-person"));
}
KRImageRef KRGlimcallStyleProvider::memberPlaceholderCompanyImage() {
    return KR_KEPT(krFrameworkImage("vc~KRMembersPlaceholder-organization"));
}
bool KRGlimcallStyleProvider::groupsTableShouldRemoveBackgroundView() { return true; }
// Clear lets the video-call application's own backdrop show; null in other hosts names no colour.
KRColorRef KRGlimcallStyleProvider::groupsTableBackgroundColor() { return inGlimcall() ? clear() : nullptr; }
KRColorRef KRGlimcallStyleProvider::groupCellBackgroundColor() { return clear(); }
KRColorRef KRGlimcallStyleProvider::groupHeaderBackgroudColor() {
    // The same opaque grey that the member header uses without blur, but here blur is not
    // consulted.
    return inGlimcall() ? KRColorRef(tk::Color::colorWithRed_green_blue_alpha(0.25f, 0.25f, 0.25f, 1)) : nullptr;
}
// White in every host, unlike memberNameTextColor, which turns black outside the video-call
// application.
KRColorRef KRGlimcallStyleProvider::groupCellTextColor() { return krWhite(1, 1); }
KRColorRef KRGlimcallStyleProvider::groupCellHighlightedTextColor() { return memberNameSelectedColor(); }
KRColorRef KRGlimcallStyleProvider::groupCellShadowColor() { return memberNameShadowColor(); }
KRColorRef KRGlimcallStyleProvider::groupAccountNameShadowColor() { return memberNameShadowColor(); }
KRInt KRGlimcallStyleProvider::groupCellSelectionStyle() { return cardCellSelectionStyle(); }
KRColorRef KRGlimcallStyleProvider::groupAccountNameColor() { return inGlimcall() ? krWhite(1, 1) : nullptr; }

// --- Card --------------------------------------------------------------------

bool KRGlimcallStyleProvider::shouldUseCardContentProviderWhenAvailable() { return false; }
float KRGlimcallStyleProvider::personViewHeaderImageWidth() { return 64; }
float KRGlimcallStyleProvider::personViewHeaderImageHeight() { return 64; }
bool KRGlimcallStyleProvider::cardTableShouldRemoveBackgroundView() { return true; }
KRColorRef KRGlimcallStyleProvider::cardTableCellBorderColor() { return nullptr; }
KRColorRef KRGlimcallStyleProvider::cardHeadlineTextColor() { return krWhite(1, 1); }
KRColorRef KRGlimcallStyleProvider::cardTaglineTextColor() { return krWhite(1, 1); }
KRColorRef KRGlimcallStyleProvider::cardHeaderDefaultLabelTextColor() { return krWhite(1, 1); }
KRColorRef KRGlimcallStyleProvider::personHeaderShadowColor() { return memberNameShadowColor(); }
KROffset KRGlimcallStyleProvider::personHeaderShadowOffset() { return krOffset(0, -1); }
KRColorRef KRGlimcallStyleProvider::personHeaderPasteboardColor() { return KRGlimcallColors::glimcallBabyBlueColor(); }
// Depends on the host, while cardLabelTextColor is white everywhere. tonePickerCellTextColor reads
// this answer, so a change reaches the tone and vibration pickers too.
KRColorRef KRGlimcallStyleProvider::cardValueTextColor() { return inGlimcall() ? krWhite(1, 1) : krWhite(0, 1); }
KRColorRef KRGlimcallStyleProvider::cardValueHighlightedTextColor() { return memberNameSelectedColor(); }
KRImageRef KRGlimcallStyleProvider::cardValueClearButtonImage() { return krImageNamed("vc~KRTextFieldClearButtonWhite"); }
bool KRGlimcallStyleProvider::cardValueHighlightsWhenTouched() { return false; }
KRColorRef KRGlimcallStyleProvider::cardLabelTextColor() { return krWhite(1, 1); }
KRColorRef KRGlimcallStyleProvider::personLabelColor() { return krWhite(1, 1); }
KRColorRef KRGlimcallStyleProvider::editorViewColor() { return cardLabelTextColor(); }
// Borrows the horizontal divider's colour, so the selected label's background is the light
// separator colour in the video-call application and the dark one elsewhere.
KRColorRef KRGlimcallStyleProvider::cardLabelSelectedBackgroundColor() { return cardCellDividerColorVertical(false); }
KRColorRef KRGlimcallStyleProvider::cardLabelHighlightedTextColor() { return memberNameSelectedColor(); }
KRColorRef KRGlimcallStyleProvider::personLabelHighlightedColor() { return memberNameSelectedColor(); }
KRColorRef KRGlimcallStyleProvider::personValueEmphasizedColor() { return memberNameSelectedColor(); }
KRColorRef KRGlimcallStyleProvider::cardLabelEmphasizedHighlightedTextColor() {
    return personValueEmphasizedHighlightColor();
}
// Highlighted important values look like highlighted emphasised ones: both end at the light baby
// blue, while the unhighlighted pair ends at the plain baby blue through memberNameSelectedColor.
KRColorRef KRGlimcallStyleProvider::personValueImportantHighlightColor() { return personValueEmphasizedHighlightColor(); }
KRColorRef KRGlimcallStyleProvider::personValueEmphasizedHighlightColor() {
    return KRGlimcallColors::glimcallLightBabyBlueColor();
}
KRColorRef KRGlimcallStyleProvider::personValueImportantColor() { return personValueEmphasizedColor(); }
KRColorRef KRGlimcallStyleProvider::personLabelShadowColor() { return memberNameShadowColor(); }
KRFontRef KRGlimcallStyleProvider::personActionFont() { return krBoldSystemFont(15); }
KRColorRef KRGlimcallStyleProvider::personActionColor() { return krWhite(1, 1); }
KRColorRef KRGlimcallStyleProvider::personActionHighlightedColor() { return krWhite(125.0f / 255, 1); }
// Unlike the other text shadows here, this one is opaque black and so visible. Its offset is the
// person header's, (0, -1).
KRColorRef KRGlimcallStyleProvider::personActionShadowColor() { return krWhite(0, 1); }
KROffset KRGlimcallStyleProvider::personActionShadowOffset() { return personHeaderShadowOffset(); }
KRInt KRGlimcallStyleProvider::cardActionButtonType() { return 0; }
// Both button states go through the same caps, so the button's edges keep their place when it is
// pressed.
KRImageRef KRGlimcallStyleProvider::cardActionButtonBackgroundNormal() {
    return KR_KEPT(stretchable("vc~KRBlackButton"));
}
KRImageRef KRGlimcallStyleProvider::cardActionButtonBackgroundHighlighted() {
    return KR_KEPT(stretchable("vc~KRBlackButtonPressed"));
}
KRImageRef KRGlimcallStyleProvider::cardActionConferenceIcon() { return krImageNamed("vc~KRVideoActionBlue"); }
// Null means there is no separate pressed icon, so callers must cope without one.
KRImageRef KRGlimcallStyleProvider::cardActionConferenceIconPressed() { return nullptr; }
bool KRGlimcallStyleProvider::cardActionsAllowVoiceFavorites() { return false; }
bool KRGlimcallStyleProvider::cardActionsAllowGlimcallFavorites() { return true; }
// Deliberately empty in effect: neither argument is read, so the button keeps its look and may
// even be null.
void KRGlimcallStyleProvider::setIndicatesGlimcallHistory_onActionButton(bool, tk::Button*) {}
KRColorRef KRGlimcallStyleProvider::cardCellBackgroundColor() { return clear(); }

// The orientation is ignored, so horizontal and vertical dividers match. The host decides between
// light and dark.
KRColorRef KRGlimcallStyleProvider::cardCellDividerColorVertical(bool) {
    return inGlimcall() ? KRGlimcallColors::glimcallLightSeparatorColor()
                        : KRGlimcallColors::glimcallDarkSeparatorColor();
}

// Only horizontal dividers have a shadow line. It is light in every host, so inside the video-call
// application it has the same colour as the divider itself.
KRColorRef KRGlimcallStyleProvider::cardCellDividerShadowColorVertical(bool vertical) {
    return vertical ? nullptr : KRColorRef(KRGlimcallColors::glimcallLightSeparatorColor());
}

KRViewRef KRGlimcallStyleProvider::newCardDividerViewVertical(bool vertical) {
    // The tablet provider builds the divider, and only its highlight behaviour is changed
    // afterwards.
    KRViewRef view = KRTabletStyleProvider::newCardDividerViewVertical(vertical);
    // The inherited method returns a general view reference, so the type is checked first. A null
    // view or a view of another class fails the cast and is returned unchanged.
    if (auto* divider = dynamic_cast<KRDividerView*>(view.get())) divider->setDisappearsOnHighlight(false);
    return view;
}

KRImageRef KRGlimcallStyleProvider::cardDeleteButtonImage() { return krToolkitDarkDeleteButtonImage(false); }
// Differs from the normal image only in the flag passed, which selects the pressed variant.
KRImageRef KRGlimcallStyleProvider::cardDeleteButtonImagePressed() { return krToolkitDarkDeleteButtonImage(true); }
bool KRGlimcallStyleProvider::cardTableUsesRowFadeAnimation() { return true; }
bool KRGlimcallStyleProvider::cardShouldUseSeparateSectionsForUnknownCardActions() { return true; }
bool KRGlimcallStyleProvider::cardSectionAlwaysWantsHeader() { return true; }
bool KRGlimcallStyleProvider::cardSectionDrawsDefaultTopShadow() { return false; }
KRImageRef KRGlimcallStyleProvider::personViewGetFavoritesBadge() {
    return KR_KEPT(krFrameworkImage("vc~KRFavoriteBadgeBlue"));
}
KRImageRef KRGlimcallStyleProvider::personViewGetFavoritesBadgeHighlighted() { return nullptr; }
KRImageRef KRGlimcallStyleProvider::cardPhotoBackgroundImage() { return nullptr; }
KRImageRef KRGlimcallStyleProvider::cardPhotoFacebookAttributionImage() { return nullptr; }
float KRGlimcallStyleProvider::cardPhotoFrameBorderSize() { return 0; }
// With no background image, a border of 0 and no offset, the photo's edge comes from the mask,
// overlay and shadow images that follow.
KROffset KRGlimcallStyleProvider::cardPhotoOffset() { return krOffset(0, 0); }
KRImageRef KRGlimcallStyleProvider::cardPhotoMaskImage() { return KR_KEPT(krFrameworkImage("BookPictureMask")); }
KRImageRef KRGlimcallStyleProvider::cardPhotoOverlayImage() {
    return KR_KEPT(krFrameworkImage("vc~KRPictureOutlineBlack"));
}
KRImageRef KRGlimcallStyleProvider::cardPhotoEditOverlayImage() {
    return KR_KEPT(krFrameworkImage("vc~KRPictureEditOverlay"));
}
KRImageRef KRGlimcallStyleProvider::cardPhotoShadowImage() { return KR_KEPT(krFrameworkImage("vc~KRPictureDropShadow")); }
KROffset KRGlimcallStyleProvider::cardPhotoShadowOffset() { return krOffset(0, -2); }
KRImageRef KRGlimcallStyleProvider::cardPlaceholderPersonImage() {
    return KR_KEPT(krFrameworkImage("vc~KRPicturePersonBlack"));
}
KRImageRef KRGlimcallStyleProvider::cardPlaceholderCompanyImage() {
    return KR_KEPT(krFrameworkImage("vc~KRPictureOrganizationBlack"));
}
KRImageRef KRGlimcallStyleProvider::cardPhotoEditPlaceholderImage() {
    return KR_KEPT(krFrameworkImage("vc~KRPictureDropWellBlack"));
}
// The placeholders go through the same mask and overlay as a real photo, so both end up with the
// same outline.
bool KRGlimcallStyleProvider::cardPlaceholderImageShouldApplyMaskAndOverlay() { return true; }
KRColorRef KRGlimcallStyleProvider::cardClippingImageLabelColor() { return krWhite(0.2f, 1); }
KRColorRef KRGlimcallStyleProvider::cardClippingImageLabelBevelColor() { return krWhite(1, 1); }

// --- Pickers, presentation and bars ------------------------------------------

bool KRGlimcallStyleProvider::datePickerHasNavigationTitle() { return true; }
// The idiom splits these answers in two: on a tablet, pickers appear in popovers with an opaque
// label picker and do not inherit the styles; elsewhere they inherit the styles and are neither
// opaque nor in popovers. Changing one of the four alone would mix the two arrangements.
bool KRGlimcallStyleProvider::shouldPropagateStylesToPickers() { return !krIsTabletIdiom(); }
bool KRGlimcallStyleProvider::labelPickerUsesOpaqueBackground() { return krIsTabletIdiom(); }
bool KRGlimcallStyleProvider::presentDatePickerInPopover() { return krIsTabletIdiom(); }
bool KRGlimcallStyleProvider::presentModalViewInPopover() { return krIsTabletIdiom(); }
KRInt KRGlimcallStyleProvider::pickerTransitionStyle() { return 14; }
bool KRGlimcallStyleProvider::shouldDefinePickerTransitionStyle() { return true; }
KRInt KRGlimcallStyleProvider::dialogStyleForDeleteConfirmation() { return 0; }
bool KRGlimcallStyleProvider::shouldUsePeoplePickerBarStyle() { return true; }
bool KRGlimcallStyleProvider::peoplePickerBarStyleIsTranslucent() { return true; }
// Bar style 1 applies only inside the video-call application, but the bar is reported as
// translucent in both cases.
KRInt KRGlimcallStyleProvider::peoplePickerBarStyle() { return inGlimcall() ? 1 : 0; }

// --- Tone and vibration pickers ----------------------------------------------

bool KRGlimcallStyleProvider::tonePickerUsesOpaqueBackground() { return labelPickerUsesOpaqueBackground(); }
KRInt KRGlimcallStyleProvider::tonePickerTableViewSeparatorStyle() {
    // The picker is treated as a card table that is not being edited: the cell style is 1, for
    // which the separator style is 0, so no separators are drawn.
    return separatorStyleForCellStyle(krCellStyleForCardTableWhenEditing(false));
}
KRFontRef KRGlimcallStyleProvider::tonePickerCellTextFont() { return personValueFont(); }
KRColorRef KRGlimcallStyleProvider::tonePickerCellTextColor() { return cardValueTextColor(); }
KRColorRef KRGlimcallStyleProvider::tonePickerCellSelectedTextColor() { return cardValueHighlightedTextColor(); }
KRColorRef KRGlimcallStyleProvider::tonePickerCellHighlightedTextColor() { return memberNameSelectedColor(); }
KRColorRef KRGlimcallStyleProvider::tonePickerCellBackgroundColor() { return cardCellBackgroundColor(); }
KRViewRef KRGlimcallStyleProvider::newBackgroundViewForSelectedTonePickerCell(bool selected) {
    // With cell style 1, a selected cell gets the empty clear view and an unselected one the
    // grouped background, just like a card row.
    return newBackgroundViewForCellStyle_selected(krCellStyleForCardTableWhenEditing(false), selected);
}
KRViewRef KRGlimcallStyleProvider::newAccessoryDisclosureIndicatorViewForTonePickerCell() {
    // Cell style 1 leads to the chevrons without a shadow.
    return newAccessoryDisclosureIndicatorForCellStyle(krCellStyleForCardTableWhenEditing(false));
}
bool KRGlimcallStyleProvider::wantsCustomTonePickerHeaderView() { return true; }
// The section header font, shadow and paddings used from here on are not overridden in this class,
// so the picker header follows whatever the tablet provider and its bases answer.
KRFontRef KRGlimcallStyleProvider::tonePickerHeaderTextFont() { return cardSectionHeaderFont(); }
KRColorRef KRGlimcallStyleProvider::tonePickerHeaderTextColor() { return cardHeaderDefaultLabelTextColor(); }
KRColorRef KRGlimcallStyleProvider::tonePickerHeaderTextShadowColor() { return cardSectionHeaderShadowColor(); }
KROffset KRGlimcallStyleProvider::tonePickerHeaderTextShadowOffset() { return cardSectionHeaderShadowOffset(); }
KRInsets KRGlimcallStyleProvider::tonePickerHeaderTextPaddingInsets() {
    // One horizontal padding serves as the second and fourth inset, which keeps the header text
    // centred between equal margins; the first and third are the top and bottom paddings of a card
    // that is not being edited.
    const float padding = cardSectionHeaderHorizontalPadding();
    return krInsets(cardTableViewLinkingHeaderTopPaddingWhenEditing(false), padding,
                    cardTableViewLinkingHeaderBottomPaddingWhenEditing(false), padding);
}

// --- The pickers' own style objects --------------------------------------------
// Tone and vibration objects differ only in the header text colour.

namespace {
// Holds the values that both picker objects share, so the macro below can expand to the same
// answers twice. Unlike the provider's own picker answers, these ask neither the host nor the
// idiom.
struct PickerStyle {
    static bool opaque() { return false; }
    static KRInt separatorStyle() { return 1; }
    static KRColorRef cellText() { return krWhite(1, 1); }
    static KRColorRef cellBackground() { return krWhite(0, 0); }
};
}  // namespace

// Defines every picker answer for one class. The prefix is needed in two spellings because pasting
// cannot change case: tone builds tonePickerCellTextFont, Tone builds
// wantsCustomTonePickerHeaderView. The class declarations come from the operations list, so an
// operation added there also needs a definition here, or the program will not link. Null answers
// leave the font, colour or view unspecified.
#define KR_PICKER_STYLE_ANSWERS(Class, prefix, Prefix, headerColor)                                   \
    bool Class::prefix##PickerUsesOpaqueBackground() { return PickerStyle::opaque(); }                \
    KRInt Class::prefix##PickerTableViewSeparatorStyle() { return PickerStyle::separatorStyle(); }    \
    KRFontRef Class::prefix##PickerCellTextFont() { return nullptr; }                                 \
    KRColorRef Class::prefix##PickerCellTextColor() { return PickerStyle::cellText(); }               \
    KRColorRef Class::prefix##PickerCellSelectedTextColor() { return nullptr; }                       \
    KRColorRef Class::prefix##PickerCellHighlightedTextColor() { return nullptr; }                    \
    KRColorRef Class::prefix##PickerCellBackgroundColor() { return PickerStyle::cellBackground(); }   \
    KRViewRef Class::newBackgroundViewForSelected##Prefix##PickerCell(bool) { return nullptr; }       \
    KRViewRef Class::newAccessoryDisclosureIndicatorViewFor##Prefix##PickerCell() { return nullptr; } \
    bool Class::wantsCustom##Prefix##PickerHeaderView() { return true; }                              \
    KRFontRef Class::prefix##PickerHeaderTextFont() { return nullptr; }                               \
    KRColorRef Class::prefix##PickerHeaderTextColor() { return headerColor; }                         \
    KRColorRef Class::prefix##PickerHeaderTextShadowColor() { return nullptr; }                       \
    KROffset Class::prefix##PickerHeaderTextShadowOffset() { return krOffset(0, 0); }                 \
    KRInsets Class::prefix##PickerHeaderTextPaddingInsets() { return krInsets(0, 0, 0, 0); }

// The comma in krWhite(1, 1) is protected by its parentheses, so it counts as one macro argument.
// The expression is pasted into the method and runs on each call. The vibration header gets a zero
// alpha, so its text is invisible although a custom header view is still requested.
KR_PICKER_STYLE_ANSWERS(KRGlimcallTonePickerStyleProvider, tone, Tone, krWhite(1, 1))
KR_PICKER_STYLE_ANSWERS(KRGlimcallVibrationPickerStyleProvider, vibration, Vibration, krWhite(0, 0))
