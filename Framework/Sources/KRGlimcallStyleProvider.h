/*
 * Declares the provider that answers style questions for the video-call look, and two small
 * objects that answer only picker questions. The provider overrides what differs from the tablet
 * look and leaves other questions to its base class. Picker methods are not written out: an
 * operations list is included three times, each time with KR_TONE_STYLE_OP defined differently, so
 * the provider and both objects stay in step with the same list. The provider takes its picker
 * answers from its card, while the small objects hold fixed ones.
 */
#pragma once
// The video-call application's look (style 1). A tablet provider on every
// idiom. Several answers depend on whether the host is the video-call
// application itself, since other hosts may pass style 1 too. It also answers
// the tone and vibration pickers' style questions from its card answers.

#include "KRTabletStyleProvider.h"
#include "KRTonePickerStyle.h"

// Inherits the full set of style questions from the tablet provider and adds the two picker
// interfaces, so one object can be handed to a card, a tone picker or a vibration picker.
// Overrides call each other through virtual methods: a subclass that replaces
// memberNameSelectedColor, for example, also changes the highlighted card values and group names.
class KRGlimcallStyleProvider : public KRTabletStyleProvider, public KRTonePickerStyle, public KRVibrationPickerStyle {
public:
    KR_STYLE_PROVIDER_FACTORIES(KRGlimcallStyleProvider)

    // Cell styles and table decoration
    KRInt krCellStyleForGroupsTableGrouped() override;
    KRInt krCellStyleForGroupsTablePlain() override;
    KRInt krCellStyleForMembersTable() override;
    KRInt krCellStyleForCardTableWhenEditing(bool editing) override;
    KRInt krCellStyleForCardTableLinkingUI() override;
    // The style number passed to this and the following methods is expected to be one that the
    // krCellStyle methods above return. Other numbers are accepted and get each method's fallback,
    // which may be null.
    KRColorRef shadowColorForCellStyle(KRInt cellStyle) override;
    KRInt separatorStyleForCellStyle(KRInt cellStyle) override;
    KRColorRef separatorColorForCellStyle(KRInt cellStyle) override;
    KRViewRef newAccessoryDisclosureIndicatorForCellStyle(KRInt cellStyle) override;
    KRViewRef newTableFooterViewForCellStyle(KRInt cellStyle) override;
    // Null for an unselected cell with an unknown style. Callers own the view they get, and a new
    // one is made on each call.
    KRViewRef newBackgroundViewForCellStyle_selected(KRInt cellStyle, bool selected) override;

    // Member list and groups list
    KRColorRef membersHeaderContentViewBackgroundColor() override;
    // The only answer in this class that depends on blur support, so ask again when accessibility
    // settings may have changed.
    KRColorRef membersHeaderBackgroundColor() override;
    KRViewRef memberHeaderBackgroundView() override;
    KRColorRef membersBackgroundColor() override;
    KRColorRef memberNameTextColor() override;
    KRColorRef memberNameMeCardTextColor() override;
    KRColorRef memberNameSelectedColor() override;
    KRColorRef memberNameShadowColor() override;
    KRColorRef memberNameSelectedShadowColor() override;
    KRColorRef memberSearchFieldBackgroundColor() override;
    KRInt membersSelectionStyle() override;
    float membersIndexMaximumHeight() override;
    KRColorRef membersIndexTextColor() override;
    KRColorRef membersIndexTrackingBackgroundColor() override;
    KRImageRef memberSectionListHeaderImage() override;
    KRImageRef memberPhotoMaskImage() override;
    KRImageRef memberPhotoOverlayImage() override;
    KRImageRef memberPlaceholderPersonImage() override;
    KRImageRef memberPlaceholderCompanyImage() override;
    bool groupsTableShouldRemoveBackgroundView() override;
    // Null outside the video-call application, as are groupHeaderBackgroudColor and
    // groupAccountNameColor; a caller in another host must have its own fallback for these.
    KRColorRef groupsTableBackgroundColor() override;
    KRColorRef groupCellBackgroundColor() override;
    KRColorRef groupHeaderBackgroudColor() override;
    KRColorRef groupCellTextColor() override;
    KRColorRef groupCellHighlightedTextColor() override;
    KRColorRef groupCellShadowColor() override;
    KRColorRef groupAccountNameShadowColor() override;
    KRInt groupCellSelectionStyle() override;
    KRColorRef groupAccountNameColor() override;

    // Card (legacy and current)
    bool shouldUseCardContentProviderWhenAvailable() override;
    float personViewHeaderImageWidth() override;
    float personViewHeaderImageHeight() override;
    bool cardTableShouldRemoveBackgroundView() override;
    KRColorRef cardTableCellBorderColor() override;
    KRColorRef cardHeadlineTextColor() override;
    KRColorRef cardTaglineTextColor() override;
    KRColorRef cardHeaderDefaultLabelTextColor() override;
    KRColorRef personHeaderShadowColor() override;
    KROffset personHeaderShadowOffset() override;
    KRColorRef personHeaderPasteboardColor() override;
    KRColorRef cardValueTextColor() override;
    KRColorRef cardValueHighlightedTextColor() override;
    KRImageRef cardValueClearButtonImage() override;
    bool cardValueHighlightsWhenTouched() override;
    KRColorRef cardLabelTextColor() override;
    KRColorRef personLabelColor() override;
    KRColorRef editorViewColor() override;
    KRColorRef cardLabelSelectedBackgroundColor() override;
    KRColorRef cardLabelHighlightedTextColor() override;
    KRColorRef personLabelHighlightedColor() override;
    KRColorRef personValueEmphasizedColor() override;
    KRColorRef cardLabelEmphasizedHighlightedTextColor() override;
    KRColorRef personValueImportantHighlightColor() override;
    KRColorRef personValueEmphasizedHighlightColor() override;
    KRColorRef personValueImportantColor() override;
    KRColorRef personLabelShadowColor() override;
    KRFontRef personActionFont() override;
    KRColorRef personActionColor() override;
    KRColorRef personActionHighlightedColor() override;
    KRColorRef personActionShadowColor() override;
    KROffset personActionShadowOffset() override;
    KRInt cardActionButtonType() override;
    KRImageRef cardActionButtonBackgroundNormal() override;
    KRImageRef cardActionButtonBackgroundHighlighted() override;
    KRImageRef cardActionConferenceIcon() override;
    KRImageRef cardActionConferenceIconPressed() override;
    bool cardActionsAllowVoiceFavorites() override;
    bool cardActionsAllowGlimcallFavorites() override;
    // Required by the inherited interface, but it has no effect on the button in this style.
    void setIndicatesGlimcallHistory_onActionButton(bool indicates, tk::Button* button) override;
    KRColorRef cardCellBackgroundColor() override;
    // Also supplies the background of a selected card label, so a new divider colour shows up
    // there as well.
    KRColorRef cardCellDividerColorVertical(bool vertical) override;
    KRColorRef cardCellDividerShadowColorVertical(bool vertical) override;
    KRViewRef newCardDividerViewVertical(bool vertical) override;
    KRImageRef cardDeleteButtonImage() override;
    KRImageRef cardDeleteButtonImagePressed() override;
    bool cardTableUsesRowFadeAnimation() override;
    bool cardShouldUseSeparateSectionsForUnknownCardActions() override;
    bool cardSectionAlwaysWantsHeader() override;
    bool cardSectionDrawsDefaultTopShadow() override;
    KRImageRef personViewGetFavoritesBadge() override;
    KRImageRef personViewGetFavoritesBadgeHighlighted() override;
    KRImageRef cardPhotoBackgroundImage() override;
    KRImageRef cardPhotoFacebookAttributionImage() override;
    float cardPhotoFrameBorderSize() override;
    KROffset cardPhotoOffset() override;
    KRImageRef cardPhotoMaskImage() override;
    KRImageRef cardPhotoOverlayImage() override;
    KRImageRef cardPhotoEditOverlayImage() override;
    KRImageRef cardPhotoShadowImage() override;
    KROffset cardPhotoShadowOffset() override;
    KRImageRef cardPlaceholderPersonImage() override;
    KRImageRef cardPlaceholderCompanyImage() override;
    KRImageRef cardPhotoEditPlaceholderImage() override;
    bool cardPlaceholderImageShouldApplyMaskAndOverlay() override;
    KRColorRef cardClippingImageLabelColor() override;
    KRColorRef cardClippingImageLabelBevelColor() override;

    // Pickers, presentation and bars
    bool datePickerHasNavigationTitle() override;
    // The opposite of the next three answers, which are YES on a tablet only. The idiom is asked
    // at run time, since this provider serves phones as well as tablets.
    bool shouldPropagateStylesToPickers() override;
    bool labelPickerUsesOpaqueBackground() override;
    bool presentDatePickerInPopover() override;
    bool presentModalViewInPopover() override;
    KRInt pickerTransitionStyle() override;
    bool shouldDefinePickerTransitionStyle() override;
    KRInt dialogStyleForDeleteConfirmation() override;
    bool shouldUsePeoplePickerBarStyle() override;
    bool peoplePickerBarStyleIsTranslucent() override;
    KRInt peoplePickerBarStyle() override;

    // Outside the protocol
    KRInt headerViewBorderStyle() { return 2; }
    // These carry no override, so they can only be reached through this class or a subclass, not
    // through a reference to the style interface.
    bool cardCellLooksDifferentWhenEditing() { return true; }
    bool cardTableViewUsesDistinctSectionHeaderFooterHeights() { return true; }
    // The four chevron images behind newAccessoryDisclosureIndicatorForCellStyle: a normal and a
    // highlighted one for style 1, and a shadowed pair for the other styles. They are not virtual,
    // so redefining one in a subclass would not change the indicator built here.
    KRImageRef _accessoryDisclosureIndicatorImage();
    KRImageRef _accessoryDisclosureIndicatorHighlightedImage();
    KRImageRef _accessoryDisclosureIndicatorImageShadowed();
    KRImageRef _accessoryDisclosureIndicatorHighlightedImageShadowed();

    // The tone and vibration pickers' questions (each vibration question
    // answers what the tone question of the same place answers).
#define KR_TONE_STYLE_OP(T, tone, vibration, P, A) \
    T tone P override;                             \
    T vibration P override { return tone A; }
#include "KRTonePickerStyleOperations.inc"
#undef KR_TONE_STYLE_OP

protected:
    // The constructor is protected, so ordinary code cannot create a provider directly;
    // KRStyleProvider is let in as a friend, and subclasses can still construct their base part.
    friend class KRStyleProvider;
    KRGlimcallStyleProvider() = default;
};

// Handed to the current card's tone and vibration pickers inside the
// video-call application: white text on clear cells.
class KRGlimcallTonePickerStyleProvider final : public base::Object, public KRTonePickerStyle {
public:
    // The only way to obtain one, because the constructor is private. The new object goes straight
    // into a counted reference, so no caller handles a raw pointer.
    static base::Ref<KRGlimcallTonePickerStyleProvider> create() {
        return base::adoptRef(new KRGlimcallTonePickerStyleProvider);
    }
// Each list entry gives a return type, the tone name, the vibration name, a parameter list and the
// matching argument list. Here only the type, tone name and parameters are used, to declare an
// override. In the provider above, the arguments serve to forward each vibration question to its
// tone counterpart. The macro must be defined before the include and removed after it, because the
// next class defines it again.
#define KR_TONE_STYLE_OP(T, tone, vibration, P, A) T tone P override;
#include "KRTonePickerStyleOperations.inc"
#undef KR_TONE_STYLE_OP

private:
    // Private together with final: no subclass or outside code can construct one. The object has
    // no data members of its own.
    KRGlimcallTonePickerStyleProvider() = default;
};

// A separate class from the tone object because it implements a different interface with different
// method names. Its answers are the same apart from the header text colour, which is transparent
// here and white there.
class KRGlimcallVibrationPickerStyleProvider final : public base::Object, public KRVibrationPickerStyle {
public:
    static base::Ref<KRGlimcallVibrationPickerStyleProvider> create() {
        return base::adoptRef(new KRGlimcallVibrationPickerStyleProvider);
    }
// The same list, this time using the vibration name. The bodies are not forwarded to tone methods,
// since this class has none; they come from the macro in the source file.
#define KR_TONE_STYLE_OP(T, tone, vibration, P, A) T vibration P override;
#include "KRTonePickerStyleOperations.inc"
#undef KR_TONE_STYLE_OP

private:
    KRGlimcallVibrationPickerStyleProvider() = default;
};
