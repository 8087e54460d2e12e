// The style providers' behaviour beyond single answers: the factory's
// choice, aliases that follow a subclass's overrides, kept objects, answers
// that depend on the host and the idiom, the member-list metrics and the
// custom appearance provider.

#include "AppearanceTestSupport.h"

#include "KRBlurSupport.h"
#include "KRCustomAppearanceProvider.h"
#include "KRDashlineStyleProvider.h"
#include "KRGlimcallStyleProvider.h"
#include "KRLQZActionButtonsStyleProvider.h"
#include "KRMapsStyleProvider.h"
#include "KRPhoneStyleProvider.h"
#include "KRTabletStyleProvider.h"

#include "Base/Preferences.h"
#include "ContactsDatabase/KRConstants.h"
#include "Toolkit/Accessibility.h"
#include "Toolkit/Application.h"
#include "Categories/Image+Tinting.h"

#include "Toolkit/Button.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Label.h"
#include "Toolkit/TableViewCell.h"

#include <functional>

using namespace appearance_testing;

namespace {

// Idiom numbers handed to setIdiom. The factory table also uses a bare 3, an idiom that is neither
// of these, to show that style 4 gives the same class under it as on the phone.
constexpr int kPhone = 0;
// Lets a test work out an expected metric from the font in use, so the expectation holds whatever
// line height that font reports.
float lineHeight(const tk::Font& f) { return f.lineHeight(); }
constexpr int kTablet = 1;
// Given to setHostIdentifier by the test that places the video-call provider inside its own
// application. Tests that leave it out see the answers for another host.
const char* kGlimcallHost = "com.orvane.glimcall";

// Adds nothing to the base fixture but a suite name. The tests change the idiom, host,
// preferences, text size category and accessibility state and mostly leave them changed, so they
// depend on the fixture to start them from a known state.
class StyleProviderTest : public AppearanceTest {};

// --- Factory ---------------------------------------------------------------------

TEST_F(StyleProviderTest, FactoryChoosesByStyleAndIdiom) {
    using Factory = std::function<base::Ref<KRStyleProvider>(KRInt)>;
    // The factory is a static function, so the class it is called through is part of the question.
    // Each lambda fixes one receiving class, and the table can then treat the three alike. For
    // style 0 on the phone the base class gives KRStyleProvider, while the glimcall class gives
    // itself.
    const Factory base = [](KRInt s) { return KRStyleProvider::defaultStyleProviderForStyle(s); };
    const Factory glimcall = [](KRInt s) { return KRGlimcallStyleProvider::defaultStyleProviderForStyle(s); };
    const Factory phone = [](KRInt s) { return KRPhoneStyleProvider::defaultStyleProviderForStyle(s); };
    // A row reads as receiver, style and idiom in, class name out. Styles 7, -1 and 9 match no
    // provider and fall back to the receiver's own class on the phone. For style 0, and for 7 on
    // the base class, the tablet idiom gives KRTabletStyleProvider. Style 1 ignores the idiom, and
    // style 2 has a class for each. A known style wins over the receiver: the phone class asked
    // for style 2 gives KRMapsStyleProvider.
    struct Case {
        const char* receiver;
        Factory factory;
        KRInt style;
        int idiom;
        const char* expected;
    } cases[] = {
        {"base", base, 0, kPhone, "KRStyleProvider"},
        {"base", base, 7, kPhone, "KRStyleProvider"},
        {"base", base, -1, kPhone, "KRStyleProvider"},
        {"base", base, 7, kTablet, "KRTabletStyleProvider"},
        {"base", base, 0, kTablet, "KRTabletStyleProvider"},
        {"base", base, 1, kPhone, "KRGlimcallStyleProvider"},
        {"base", base, 1, kTablet, "KRGlimcallStyleProvider"},
        {"base", base, 2, kPhone, "KRMapsStyleProvider"},
        {"base", base, 2, kTablet, "KRMapsTabletStyleProvider"},
        {"base", base, 3, kTablet, "KRPhoneStyleProvider"},
        {"base", base, 4, kPhone, "KRDashlineStyleProvider"},
        {"base", base, 4, 3, "KRDashlineStyleProvider"},
        {"glimcall", glimcall, 0, kPhone, "KRGlimcallStyleProvider"},
        {"glimcall", glimcall, 0, kTablet, "KRTabletStyleProvider"},
        {"phone", phone, 9, kPhone, "KRPhoneStyleProvider"},
        {"phone", phone, 2, kPhone, "KRMapsStyleProvider"},
    };
    for (const Case& c : cases) {
        // The idiom has to be in place before the factory runs, because the class is chosen during
        // that call.
        setIdiom(c.idiom);
        base::Ref<KRStyleProvider> provider = c.factory(c.style);
        EXPECT_EQ(provider->className(), c.expected) << c.receiver << " style " << c.style << " idiom " << c.idiom;
        // A count of one means that the returned reference is the sole owner: the factory neither
        // keeps the provider for later nor leaves an extra reference that would leak it.
        EXPECT_EQ(provider->retainCount(), 1);
    }
    // Both temporaries live until the comparison is done, so the second provider cannot take the
    // address of a freed first one. Different pointers therefore prove two objects.
    EXPECT_NE(KRStyleProvider::defaultStyleProvider().ptr(), KRStyleProvider::defaultStyleProvider().ptr());
    // The last row leaves the phone idiom set, and this expectation is made under it. With style 0
    // on the tablet the same receiver gives KRTabletStyleProvider.
    EXPECT_EQ(KRGlimcallStyleProvider::defaultStyleProvider()->className(), "KRGlimcallStyleProvider");
}

// --- Aliases ---------------------------------------------------------------------

// Overrides the operations others are defined as, with values no provider gives.
class AliasProbe : public KRStyleProvider {
public:
    static base::Ref<AliasProbe> create() { return base::adoptRef(new AliasProbe); }
    // The answers differ from one another within a kind, so an alias that asks the wrong operation
    // is caught by its value. Keep a new override's value distinct from those already here.
    KROffset personHeaderShadowOffset() override { return {7, 8}; }
    KRColorRef cardValueHighlightedTextColor() override { return krProbeColor(1); }
    KRColorRef cardLabelTextColor() override { return krProbeColor(2); }
    KRColorRef cardValueTextColor() override { return krProbeColor(3); }
    KRColorRef personLabelColor() override { return krProbeColor(4); }
    KRColorRef groupAccountNameColor() override { return krProbeColor(5); }
    KRColorRef groupAccountNameShadowColor() override { return krProbeColor(6); }
    // Puts the cell style into the colour. With members cell style 3 from the next override the
    // red is 10 + 3 = 13, so an answer of 13 proves both that the shadow colour was asked for and
    // with which style.
    KRColorRef shadowColorForCellStyle(KRInt cellStyle) override { return krProbeColor(10 + float(cellStyle)); }
    KRInt krCellStyleForMembersTable() override { return 3; }
    // The two directions differ, so the name divider's expected 21 shows that it asks for the
    // divider that is not vertical.
    KRColorRef cardCellDividerColorVertical(bool vertical) override { return krProbeColor(vertical ? 20 : 21); }
    KRFontRef groupAccountNameFont() override { return tk::Font::systemFontOfSize(61); }
    KRFontRef cardLabelTextFont() override { return tk::Font::systemFontOfSize(62); }
    KRInsets cardValueInsets() override { return {1, 2, 3, 4}; }
    KRInsets cardValueEditingInsets() override { return {5, 6, 7, 8}; }
    float cardHeaderViewTopMargin() override { return 71; }
    float cardHeaderViewLeftMargin() override { return 72; }
    float groupSectionHeaderHorizontalPadding() override { return 73; }
    // Tells the two button heights apart: the delete button takes the editing height, 81, and the
    // action button the other one, 82.
    float personViewRowHeightWhenEditing(bool editing) override { return editing ? 81 : 82; }
    // Units here and tens in the footer make a sum readable. The header spacing is 4 + 40 = 44
    // when not editing and 3 + 30 = 33 when editing, and a mix of the two states would give 34 or
    // 43. The 33 also turns up as the third value of the delete button's insets.
    float cardTableViewSectionHeaderHeightWhenEditing(bool editing) override { return editing ? 3 : 4; }
    float cardTableViewSectionFooterHeightWhenEditing(bool editing) override { return editing ? 30 : 40; }
    bool cardSectionDrawsDefaultTopShadow() override { return false; }
    KRInt cardCellAccessoryType() override { return 9; }
    KRInt cardCellAccessoryTypeRingtone() override { return 8; }
    KRInt membersCountToShowSections() override { return 60; }
    // Uses a different picture from the mask override below, so the aliases for several photos
    // cannot swap overlay and mask unnoticed.
    KRImageRef cardPhotoEditOverlayImage() override { return krFrameworkTestImage("KRPicturePerson"); }
    KRImageRef cardPhotoMaskImage() override { return krFrameworkTestImage("KRPictureOrganization"); }
    // Reads the field on each call, which lets a test change the size after the probe has been
    // made.
    KRFontRef memberNameRegularFont() override { return tk::Font::systemFontOfSize(m_bodySize); }
    // Starts above the limit of 32 that memberNameFontSize applies, so that the limit shows.
    float m_bodySize = 40;

private:
    // Takes red on the 0 to 255 scale and divides it, which keeps the probe numbers small and
    // whole. The test's own color lambda must use the same arithmetic, or the rendered strings
    // would not match.
    static KRColorRef krProbeColor(float red) { return tk::Color::colorWithRed_green_blue_alpha(red / 255, 0, 0, 1); }
    static KRImageRef krFrameworkTestImage(const char* name) { return Tinting::kr_imageNamed(name); }
};

// Asks one probe for operations it does not override and expects the values of those it does. This
// holds only if the base class reaches the other operation by a virtual call, also through chains
// of two or three aliases, instead of repeating its value.
TEST_F(StyleProviderTest, AliasesFollowTheOverridesOfASubclass) {
    base::Ref<AliasProbe> probe = AliasProbe::create();
    // Repeats the probe's colour arithmetic, because krProbeColor is private to the probe.
    auto color = [](float red) {
        return render(KRColorRef(tk::Color::colorWithRed_green_blue_alpha(red / 255, 0, 0, 1)));
    };
    // Offsets, colours, fonts, insets, numbers and images are compared as rendered text, so one
    // table can hold them together and a failure prints something readable.
    struct Case {
        const char* alias;
        // Filled in while the table is built, before m_bodySize changes below. The font size row
        // therefore sees a body size of 40 and expects 32.
        std::string answer;
        std::string expected;
    } cases[] = {
        {"personLabelShadowOffset", render(probe->personLabelShadowOffset()), off(7, 8)},
        {"personActionShadowOffset", render(probe->personActionShadowOffset()), off(7, 8)},
        {"cardLabelShadowOffset", render(probe->cardLabelShadowOffset()), off(7, 8)},
        {"cardValueShadowOffset", render(probe->cardValueShadowOffset()), off(7, 8)},
        {"cardPhotoShadowOffset (through cardValueShadowOffset)", render(probe->cardPhotoShadowOffset()), off(7, 8)},
        {"memberNameShadowOffset", render(probe->memberNameShadowOffset()), off(7, 8)},
        {"groupAccountNameShadowOffset", render(probe->groupAccountNameShadowOffset()), off(7, 8)},
        {"groupCellShadowOffset", render(probe->groupCellShadowOffset()), off(7, 8)},
        {"cardSectionHeaderShadowOffset (through groups)", render(probe->cardSectionHeaderShadowOffset()), off(7, 8)},
        {"personValueEmphasizedHighlightColor", render(probe->personValueEmphasizedHighlightColor()), color(1)},
        {"personValueImportantHighlightColor", render(probe->personValueImportantHighlightColor()), color(1)},
        {"cardLabelImportantHighlightedTextColor (a chain of three)",
         render(probe->cardLabelImportantHighlightedTextColor()), color(1)},
        {"cardLabelEditingTextColor", render(probe->cardLabelEditingTextColor()), color(2)},
        {"cardValueTappableColor", render(probe->cardValueTappableColor()), color(3)},
        {"cardClippingImageLabelColor", render(probe->cardClippingImageLabelColor()), color(4)},
        {"cardSectionHeaderTextColor", render(probe->cardSectionHeaderTextColor()), color(5)},
        {"cardSectionHeaderShadowColor", render(probe->cardSectionHeaderShadowColor()), color(6)},
        {"memberNameShadowColor (members cell style)", render(probe->memberNameShadowColor()), color(13)},
        {"memberNameMeCardShadowColor", render(probe->memberNameMeCardShadowColor()), color(13)},
        {"cardNameDividerColor", render(probe->cardNameDividerColor()), color(21)},
        {"cardSectionHeaderFont", render(probe->cardSectionHeaderFont()), font("sys", 61)},
        {"cardLabelEditingTextFont", render(probe->cardLabelEditingTextFont()), font("sys", 62)},
        {"cardValueInsetsWhenEditing",
         each({render(probe->cardValueInsetsWhenEditing(false)), render(probe->cardValueInsetsWhenEditing(true))}),
         each({ins(1, 2, 3, 4), ins(5, 6, 7, 8)})},
        {"cardHeaderEditingImageTopMargin (a chain of two)", render(probe->cardHeaderEditingImageTopMargin()), "71"},
        {"cardHeaderEditingImageLeftMargin", render(probe->cardHeaderEditingImageLeftMargin()), "72"},
        {"cardSectionHeaderHorizontalPadding", render(probe->cardSectionHeaderHorizontalPadding()), "73"},
        {"cardDeleteButtonHeight", render(probe->cardDeleteButtonHeight()), "81"},
        {"cardActionButtonHeight", render(probe->cardActionButtonHeight()), "82"},
        {"cardHeaderSpacingFromCardBodyWhenEditing",
         each({render(probe->cardHeaderSpacingFromCardBodyWhenEditing(false)),
               render(probe->cardHeaderSpacingFromCardBodyWhenEditing(true))}),
         each({"44", "33"})},
        {"cardDeleteButtonInsets", render(probe->cardDeleteButtonInsets()), ins(0, 9, 33, 9)},
        {"groupSectionDrawsDefaultTopShadow", render(probe->groupSectionDrawsDefaultTopShadow()), NO},
        {"cardCellAccessoryTypeEdit", render(probe->cardCellAccessoryTypeEdit()), "9"},
        {"cardCellAccessoryTypeEditRingtone", render(probe->cardCellAccessoryTypeEditRingtone()), "8"},
        {"membersCountToShowIndex", render(probe->membersCountToShowIndex()), "60"},
        {"cardPhotoEditMultipleOverlayImage", render(probe->cardPhotoEditMultipleOverlayImage()),
         render(probe->cardPhotoEditOverlayImage())},
        {"cardPhotoMaskMultipleImage", render(probe->cardPhotoMaskMultipleImage()), render(probe->cardPhotoMaskImage())},
        {"memberNameFontSize (at most 32)", render(probe->memberNameFontSize()), "32"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer, c.expected) << c.alias;
    // Below the limit the size passes through unchanged: 17 stays 17, where 40 was cut to 32. The
    // pair shows a maximum and not a fixed size.
    probe->m_bodySize = 17;
    EXPECT_EQ(probe->memberNameFontSize(), 17);
}

TEST_F(StyleProviderTest, DividerShadowColourFollowsTheEditingCellStyle) {
    // An editing cell style without the etched separator has no shadow; one
    // with a top shadow colour gives that colour.
    class Plain : public KRStyleProvider {
    public:
        // Answers 1 for whatever style is asked, so the result does not depend on which cell style
        // the editing card uses.
        KRInt separatorStyleForCellStyle(KRInt) override { return 1; }
    };
    class TopShadow : public KRStyleProvider {
    public:
        // Gives a colour for style 0 alone. The red expected below then also proves that the
        // divider asks with style 0, since another style would give null.
        KRColorRef separatorTopShadowColorForCellStyle(KRInt style) override {
            return style == 0 ? KRColorRef(tk::Color::redColor()) : nullptr;
        }
    };
    base::Ref<Plain> plain = base::adoptRef(new Plain);
    base::Ref<TopShadow> top = base::adoptRef(new TopShadow);
    EXPECT_EQ(plain->cardCellDividerShadowColorVertical(false), nullptr);
    EXPECT_EQ(render(top->cardCellDividerShadowColorVertical(false)), rgb(255, 0, 0));
    // A vertical divider has no shadow even when the cell style has a top shadow colour.
    EXPECT_EQ(top->cardCellDividerShadowColorVertical(true), nullptr);
}

// --- Kept objects ----------------------------------------------------------------

TEST_F(StyleProviderTest, KeptImagesAndColoursAreTheSameObjectOnEveryCall) {
    using Getter = std::function<base::RefPtr<base::Object>(KRStyleProvider&)>;
    // The getter returns the common object base, so images and colours, which have different
    // types, fit into one table and can be compared by address.
    struct Case {
        const char* name;
        KRInt style;
        Getter get;
    };
// Turns the operation into both a name for the failure message and a lambda that calls it. The
// operation is written with its arguments, as in cardCellDividerColorVertical(true), and it has to
// be callable through the base class.
#define KEPT(style, op)                                                                  \
    Case {                                                                               \
#op, style, [](KRStyleProvider & p) { return base::RefPtr<base::Object>(p.op); } \
    }
    // Style 1 repeats several operations listed under style 0 because the video-call provider may
    // answer them with images of its own, which have to be kept as well.
    const Case cases[] = {
        KEPT(0, personViewGetFavoritesBadge()),
        KEPT(0, personViewGetFavoritesBadgeHighlighted()),
        KEPT(0, cardPlaceholderPersonImage()),
        KEPT(0, cardPlaceholderCompanyImage()),
        KEPT(0, cardPhotoBackgroundImage()),
        KEPT(0, cardPhotoOverlayImage()),
        KEPT(0, cardPhotoMaskImage()),
        KEPT(0, cardPhotoMaskMultipleImage()),
        KEPT(0, cardPhotoEditPlaceholderImage()),
        KEPT(0, cardPhotoEditOverlayImage()),
        KEPT(0, cardPhotoEditMultiplePhotoBackdropImage()),
        KEPT(0, cardPhotoPasteboardMaskImage()),
        KEPT(0, cardPhotoFacebookAttributionImage()),
        KEPT(0, memberPhotoMaskImage()),
        KEPT(0, memberPhotoOverlayImage()),
        KEPT(0, memberPlaceholderPersonImage()),
        KEPT(0, memberPlaceholderCompanyImage()),
        KEPT(0, cardCellDividerColorVertical(false)),
        KEPT(0, cardCellDividerColorVertical(true)),
        KEPT(0, memberNameMeCardTextColor()),
        KEPT(3, personViewGetFavoritesBadge()),
        KEPT(1, personViewGetFavoritesBadge()),
        KEPT(1, memberPhotoMaskImage()),
        KEPT(1, memberPlaceholderPersonImage()),
        KEPT(1, cardPhotoMaskImage()),
        KEPT(1, cardPhotoOverlayImage()),
        KEPT(1, cardPhotoEditOverlayImage()),
        KEPT(1, cardPhotoShadowImage()),
        KEPT(1, cardPlaceholderPersonImage()),
        KEPT(1, cardPhotoEditPlaceholderImage()),
        KEPT(1, cardActionButtonBackgroundNormal()),
        KEPT(1, cardActionButtonBackgroundHighlighted()),
    };
#undef KEPT
    for (const Case& c : cases) {
        // Two separate providers are asked, so an object held by a single provider would not pass.
        // The kept object has to outlive the instance and be shared between instances of the
        // class.
        base::Ref<KRStyleProvider> first = KRStyleProvider::defaultStyleProviderForStyle(c.style);
        base::Ref<KRStyleProvider> second = KRStyleProvider::defaultStyleProviderForStyle(c.style);
        // Holding both results keeps the first alive while the second is fetched. Otherwise a new
        // object could land at the old address and look like the same one.
        base::RefPtr<base::Object> a = c.get(first), b = c.get(second);
        // Two nulls would compare as equal, so a missing image or colour must stop the test before
        // the comparison.
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a.get(), b.get()) << c.name << " of style " << c.style;
    }
    // Set before the provider is made, since the default provider's class depends on the idiom. It
    // stays set for the rest of the test, which does no harm to style 1 because that style ignores
    // the idiom.
    setIdiom(kTablet);
    base::Ref<KRStyleProvider> tablet = KRStyleProvider::defaultStyleProvider();
    // Asks one provider twice, unlike the table above, so it shows nothing about sharing between
    // two tablet providers.
    EXPECT_EQ(tablet->cardTableCellBorderColor().get(), tablet->cardTableCellBorderColor().get());
    // The video-call chevrons are kept too: two indicators share their images.
    base::Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProviderForStyle(1);
    // The indicator images are not part of the base class. A cast to a reference throws if the
    // factory returned another class, so the test fails here instead of reading a wrong object.
    auto& glimcall = dynamic_cast<KRGlimcallStyleProvider&>(*provider);
    // Rules out null before the next line compares two answers, as two nulls would be equal.
    EXPECT_TRUE(glimcall._accessoryDisclosureIndicatorImage());
    EXPECT_EQ(glimcall._accessoryDisclosureIndicatorImage().get(), glimcall._accessoryDisclosureIndicatorImage().get());
    EXPECT_EQ(glimcall._accessoryDisclosureIndicatorHighlightedImageShadowed().get(),
              glimcall._accessoryDisclosureIndicatorHighlightedImageShadowed().get());
}

// The counterpart of the kept objects: these answers are made afresh, so a caller that changes one
// does not change what the next caller gets. Both temporaries in a comparison are alive together,
// so the addresses cannot coincide by reuse.
TEST_F(StyleProviderTest, OtherAnswersAreNewObjectsOnEachCall) {
    base::Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    EXPECT_NE(provider->cardActionConferenceIcon().get(), provider->cardActionConferenceIcon().get());
    EXPECT_NE(provider->cardCellFacebookBadge().get(), provider->cardCellFacebookBadge().get());
    EXPECT_NE(provider->personLabelColor().get(), provider->personLabelColor().get());
    EXPECT_NE(provider->accessoryViewForFavoritesBadge().get(), provider->accessoryViewForFavoritesBadge().get());
    // The new view arrives with a single reference, so it goes away when the caller lets go of it.
    EXPECT_EQ(provider->accessoryViewForFavoritesBadge()->retainCount(), 1);
}

// --- Host and idiom ----------------------------------------------------------------

TEST_F(StyleProviderTest, VideoCallProviderInsideTheVideoCallApplication) {
    // Set before the provider is created, so the expectations hold whether the host is read at
    // creation or at the time of an answer.
    setHostIdentifier(kGlimcallHost);
    base::Ref<KRStyleProvider> p = KRStyleProvider::defaultStyleProviderForStyle(1);
    EXPECT_EQ(render(p->memberNameTextColor()), white(1));
    EXPECT_EQ(render(p->memberNameMeCardTextColor()), white(1));
    EXPECT_EQ(render(p->cardValueTextColor()), white(1));
    // Black with an alpha of zero, so the table draws no background of its own, unlike the header,
    // whose dark grey is fully opaque.
    EXPECT_EQ(render(p->groupsTableBackgroundColor()), white(0, 0));
    EXPECT_EQ(render(p->groupHeaderBackgroudColor()),
              render(KRColorRef(tk::Color::colorWithRed_green_blue_alpha(0.25f, 0.25f, 0.25f, 1))));
    EXPECT_EQ(render(p->groupAccountNameColor()), white(1));
    EXPECT_EQ(render(p->cardSectionHeaderTextColor()), white(1));
    EXPECT_EQ(p->peoplePickerBarStyle(), 1);
    EXPECT_EQ(render(p->cardCellDividerColorVertical(true)), rgb(133, 133, 133));
    // The header background view takes the (absent) header background colour.
    EXPECT_EQ(render(p->memberHeaderBackgroundView()), "View(nil,0x0)");
}

// Goes through three states with one provider: blur available, reduced motion, and a backdrop with
// no blur radius. That the same object changes its answer shows that the colour is worked out on
// each call and not kept.
TEST_F(StyleProviderTest, VideoCallHeaderContentColourDependsOnBlur) {
    base::Ref<KRStyleProvider> p = KRStyleProvider::defaultStyleProviderForStyle(1);
    // With blur the header is a quarter-opaque black, which lets the blurred content behind show
    // through.
    EXPECT_EQ(render(p->membersHeaderContentViewBackgroundColor()), white(0, 0.25f));
    // Reduced motion counts as no blur here, so the answer becomes an opaque dark grey. A
    // see-through colour without blur behind it would leave the list readable through the header
    // text.
    tk::Accessibility::setReduceMotionEnabled(true);
    const std::string opaque = render(KRColorRef(tk::Color::colorWithRed_green_blue_alpha(0.25f, 0.25f, 0.25f, 1)));
    EXPECT_EQ(render(p->membersHeaderContentViewBackgroundColor()), opaque);
    // Puts motion back to its default, so that the last expectation can come from the backdrop
    // alone.
    tk::Accessibility::reset();
    // A backdrop that cannot blur at all (asked once per process).
    freshProcess();
    // Answers a radius of zero for whatever argument it is called with. It has to follow
    // freshProcess, since an answer remembered from the first expectation would otherwise still
    // say that blur works.
    KRUISetBackdropBlurRadiusSource([](int) { return 0.0f; });
    EXPECT_EQ(render(p->membersHeaderContentViewBackgroundColor()), opaque);
}

TEST_F(StyleProviderTest, IdiomDependentAnswers) {
    // The search column is true in both rows on purpose: that answer must not depend on the idiom,
    // while the other five flip between phone and tablet.
    struct Case {
        int idiom;
        bool propagates, opaqueLabelPicker, datePopover, modalPopover, lqzPopover, searchActive;
    } cases[] = {
        {kPhone, true, false, false, false, false, true},
        {kTablet, false, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        setIdiom(c.idiom);
        // Made anew after setIdiom in each round, so neither row depends on a provider that was
        // created under the other idiom.
        base::Ref<KRStyleProvider> p = KRGlimcallStyleProvider::defaultStyleProviderForStyle(1);
        EXPECT_EQ(p->shouldPropagateStylesToPickers(), c.propagates) << c.idiom;
        EXPECT_EQ(p->labelPickerUsesOpaqueBackground(), c.opaqueLabelPicker) << c.idiom;
        EXPECT_EQ(p->presentDatePickerInPopover(), c.datePopover) << c.idiom;
        EXPECT_EQ(p->presentModalViewInPopover(), c.modalPopover) << c.idiom;
        EXPECT_EQ(p->searchIsAlwaysActive(), c.searchActive) << c.idiom;
        // This provider is created directly and not through the factory, and it must come to the
        // same popover decision from the idiom on its own.
        EXPECT_EQ(KRLQZActionButtonsStyleProvider::create()->presentModalViewInPopover(), c.lqzPopover) << c.idiom;
    }
}

TEST_F(StyleProviderTest, CarDisplayShowsTheIndexAlwaysWhenAKnobDrivesIt) {
    // The idiom is left alone because style 4 gives this provider whatever the idiom, as the
    // factory table shows.
    base::Ref<KRStyleProvider> p = KRStyleProvider::defaultStyleProviderForStyle(4);
    EXPECT_EQ(p->membersCountToShowIndex(), 6);
    // Changed while the provider is already alive. The answer drops from 6 to 0 on the same
    // object, so the preference is read at each question, and a threshold of 0 is met by a list of
    // any length.
    base::Preferences::hostDefaults()->setBool("DashlineForceHardwareInterface", true);
    EXPECT_EQ(p->membersCountToShowIndex(), 0);
    // Asked through the base type, yet it gives the car display's own 88. The static
    // memberRowHeight cannot do this, as it is bound to the class named in the call:
    // KRStyleProvider's gives 44 at the large category.
    EXPECT_EQ(p->classMemberRowHeight(), 88);
}

// --- Member-list metrics ------------------------------------------------------------

TEST_F(StyleProviderTest, MemberMetricsFollowTheTextSizeCategory) {
    // The row height stays at 44 up to the large category and grows from there, while the
    // baselines already move at the small sizes. The expected numbers are multiples of one half,
    // which a float holds exactly, so plain equality is enough.
    struct Case {
        const char* category;
        float row, header, headerBaseline, baseline;
    } cases[] = {
        {tk::ContentSizeCategoryExtraSmall, 44, 22.5f, 15.5f, 26},
        {tk::ContentSizeCategorySmall, 44, 22.5f, 16, 26.5f},
        {tk::ContentSizeCategoryMedium, 44, 22.5f, 16.5f, 27},
        {tk::ContentSizeCategoryLarge, 44, 22.5f, 17, 28},
        {tk::ContentSizeCategoryExtraLarge, 47, 23.5f, 18.5f, 30},
        {tk::ContentSizeCategoryExtraExtraLarge, 49.5f, 24.5f, 19, 31.5f},
        {tk::ContentSizeCategoryExtraExtraExtraLarge, 52.5f, 27, 21, 33.5f},
    };
    for (const Case& c : cases) {
        // The metrics are static, so there is no provider to recreate: a new category has to show
        // in the very next call.
        tk::Application::shared().setPreferredContentSizeCategory(c.category);
        EXPECT_EQ(KRStyleProvider::memberRowHeight(), c.row) << c.category;
        EXPECT_EQ(KRStyleProvider::memberHeaderRowHeight(), c.header) << c.category;
        EXPECT_EQ(KRStyleProvider::memberHeaderTextBaseline(), c.headerBaseline) << c.category;
        EXPECT_EQ(KRStyleProvider::memberTextBaseline(), c.baseline) << c.category;
        // The car display hides the base class's static function with its own, which stays at 88
        // through these categories.
        EXPECT_EQ(KRDashlineStyleProvider::memberRowHeight(), 88) << c.category;
    }
}

// At an accessibility size the metrics come from the body font's line height instead of the table
// of categories: 1.9 line heights for a row and 1.3 for the baseline. With a line height of 40
// that would be a row of 76 and a baseline of 52.
TEST_F(StyleProviderTest, AccessibilitySizesScaleTheBodyFontOnPhonesOnly) {
    tk::Application::shared().setPreferredContentSizeCategory(tk::ContentSizeCategoryAccessibilityLarge);
    base::Ref<tk::Font> body = tk::Font::preferredFontForTextStyle(tk::FontTextStyleBody);
    // The product of a line height and 1.9 is rounded, so the comparison allows for a few units in
    // the last place instead of asking for equality.
    EXPECT_FLOAT_EQ(KRStyleProvider::memberRowHeight(), lineHeight(*body) * 1.9f);
    EXPECT_FLOAT_EQ(KRStyleProvider::memberTextBaseline(), lineHeight(*body) * 1.3f);
    setIdiom(kTablet);
    // On the tablet the category counts as "other", and without user font
    // sizes it is the large category anyway.
    EXPECT_EQ(KRStyleProvider::memberRowHeight(), 44);
    // Turning on user font sizes lets the real category through, but on the tablet an
    // accessibility category still gives 44 and not the scaled font height.
    base::Preferences::anyApplication()->setBool("KRUserFontSizesEnabled", true);
    EXPECT_EQ(KRStyleProvider::memberRowHeight(), 44);
}

// --- Action buttons ---------------------------------------------------------------

TEST_F(StyleProviderTest, CardActionButtonIsBuiltFromTheProvidersAnswers) {
    base::Ref<KRStyleProvider> p = KRStyleProvider::defaultStyleProvider();
    // The caller receives a finished button. The expectations below cover type, colour, frame,
    // insets and title, which the provider has to set up before it returns.
    KRButtonRef button = p->newCardActionButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->retainCount(), 1);
    EXPECT_EQ(button->buttonType(), 113);
    EXPECT_EQ(render(button->titleColorForState(tk::ControlStateNormal)), rgb(81, 102, 145));
    EXPECT_EQ(button->frame(), tk::makeRect(0, 0, 100, 44));
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(button->contentEdgeInsets(), (tk::EdgeInsets{0, 2, 0, 2}));
    tk::Label* title = button->titleLabel();
    EXPECT_EQ(render(KRFontRef(title->font())), font("bold", 13));
    // Equal to the size of the font itself, so the title has no room to shrink; word wrapping
    // takes care of a long one.
    EXPECT_EQ(title->minimumFontSize(), 13);
    EXPECT_EQ(title->lineBreakMode(), tk::LineBreakByWordWrapping);
    // One point less than the line height, with the fraction cut off: a line height of 15.5 would
    // give int(14.5) = 14. The cast must come after the subtraction and before the comparison, as
    // in the provider's answer.
    EXPECT_EQ(title->lineSpacing(), float(int(lineHeight(*title->font()) - 1)));

    base::Ref<KRStyleProvider> glimcall = KRStyleProvider::defaultStyleProviderForStyle(1);
    // The same method on the video-call provider gives a custom button with a background image, so
    // the type, colours and images come from the provider's own overrides.
    KRButtonRef dark = glimcall->newCardActionButton();
    EXPECT_EQ(dark->buttonType(), 0);
    EXPECT_EQ(render(dark->titleColorForState(tk::ControlStateHighlighted)), white(125.0f / 255));
    EXPECT_EQ(render(dark->backgroundImageForState(tk::ControlStateNormal)), img("vc~KRBlackButton") + "~stretch");
}

// The indicator is made of two images, one for the normal and one for the highlighted state. Both
// must be set and cleared together, or a pressed button would show a stale picture.
TEST_F(StyleProviderTest, VideoCallHistoryIndicatorSetsAndClearsTheButtonImages) {
    base::Ref<KRStyleProvider> p = KRStyleProvider::defaultStyleProvider();
    base::Ref<tk::Button> button = tk::Button::buttonWithType(tk::ButtonTypeCustom);
    p->setIndicatesGlimcallHistory_onActionButton(true, button.ptr());
    EXPECT_EQ(render(button->imageForState(tk::ControlStateNormal)), img("KRVideoAction"));
    EXPECT_EQ(render(button->imageForState(tk::ControlStateHighlighted)), img("KRVideoActionPressed"));
    p->setIndicatesGlimcallHistory_onActionButton(false, button.ptr());
    EXPECT_EQ(button->imageForState(tk::ControlStateNormal), nullptr);
    EXPECT_EQ(button->imageForState(tk::ControlStateHighlighted), nullptr);
    // The video-call provider leaves the button alone.
    p->setIndicatesGlimcallHistory_onActionButton(true, button.ptr());
    // Passes false, the value that makes the default provider clear the images, so images that are
    // still there prove that this override does nothing.
    KRStyleProvider::defaultStyleProviderForStyle(1)->setIndicatesGlimcallHistory_onActionButton(false, button.ptr());
    EXPECT_EQ(render(button->imageForState(tk::ControlStateNormal)), img("KRVideoAction"));
}

TEST_F(StyleProviderTest, HooksWithArgumentsAnswerTheirBaseValues) {
    base::Ref<KRStyleProvider> p = KRStyleProvider::defaultStyleProvider();
    base::Ref<tk::TableViewCell> cell = tk::TableViewCell::initWithStyle_reuseIdentifier(0, "cell");
    // The cell that comes back is the one passed in, not a replacement. The null table also shows
    // that the base version answers without looking at the table.
    EXPECT_EQ(p->cardTableView_prepareCell_forRowAtIndexPath(nullptr, cell.ptr(), tk::IndexPath{0, 0}), cell.ptr());
    EXPECT_FALSE(p->cardTableView_wantsHeaderForProperty_inSection_whenEditing(nullptr, 3, 0, true));
    EXPECT_TRUE(p->shouldAdjustTableView_forKeyboardOrdering(nullptr, 1));
}

// --- Tone and vibration pickers -------------------------------------------------------

TEST_F(StyleProviderTest, VideoCallProviderAnswersThePickersFromItsCardAnswers) {
    base::Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProviderForStyle(1);
    // The factory returns the base type, which knows nothing of the picker interfaces, so the
    // provider has to be cast to its own class first.
    auto& p = dynamic_cast<KRGlimcallStyleProvider&>(*provider);
    // One object seen through two interfaces. The picker questions must lead back to the
    // provider's card answers, so the expectations compare with those answers or with the values
    // they give.
    KRTonePickerStyle& tone = p;
    KRVibrationPickerStyle& vibration = p;
    EXPECT_EQ(tone.tonePickerUsesOpaqueBackground(), p.labelPickerUsesOpaqueBackground());
    EXPECT_EQ(tone.tonePickerTableViewSeparatorStyle(), 0);  // card cell style 1 has no separators
    EXPECT_EQ(render(tone.tonePickerCellTextFont()), font("bold", 15));
    EXPECT_EQ(render(tone.tonePickerCellHighlightedTextColor()), rgb(88, 138, 189));
    EXPECT_EQ(render(tone.newBackgroundViewForSelectedTonePickerCell(false)),
              "KRTabulaGlimcallGroupedCellBackgroundView(" + white(0, 0) + ",0x0)");
    EXPECT_EQ(tone.tonePickerHeaderTextPaddingInsets(), (tk::EdgeInsets{10, 19, 8, 19}));
    EXPECT_EQ(render(tone.tonePickerHeaderTextShadowOffset()), off(0, -1));
    // Compared with the tone picker's answers instead of fixed values: on this provider the two
    // pickers have to look alike, whatever the colour is.
    EXPECT_EQ(render(vibration.vibrationPickerHeaderTextColor()), render(tone.tonePickerHeaderTextColor()));
    EXPECT_EQ(vibration.vibrationPickerHeaderTextPaddingInsets(), tone.tonePickerHeaderTextPaddingInsets());

    // The two standalone objects give answers of their own and not the card's. Their separator
    // style is 1, where the provider gives 0, and their header colours differ from each other:
    // opaque white for tones and fully transparent for vibrations.
    base::Ref<KRGlimcallTonePickerStyleProvider> toneObject = KRGlimcallTonePickerStyleProvider::create();
    base::Ref<KRGlimcallVibrationPickerStyleProvider> vibrationObject = KRGlimcallVibrationPickerStyleProvider::create();
    EXPECT_EQ(render(toneObject->tonePickerHeaderTextColor()), white(1));
    EXPECT_EQ(render(vibrationObject->vibrationPickerHeaderTextColor()), white(0, 0));
    EXPECT_EQ(toneObject->tonePickerTableViewSeparatorStyle(), 1);
    EXPECT_EQ(render(vibrationObject->vibrationPickerCellTextColor()), white(1));
    // Null means that no font is given, so a caller must be ready to choose one itself.
    EXPECT_EQ(vibrationObject->vibrationPickerCellTextFont(), nullptr);
    EXPECT_TRUE(vibrationObject->wantsCustomVibrationPickerHeaderView());
}

// --- Labels and property names ----------------------------------------------------------

TEST_F(StyleProviderTest, LabelsAndPropertyNamesComeFromTheDatabasesTables) {
    base::Ref<KRStyleProvider> base = KRStyleProvider::defaultStyleProvider();
    // Stands beside the base provider so that each label and property name is asked of both and
    // has to come out the same.
    base::Ref<KRCustomAppearanceProvider> custom = KRCustomAppearanceProvider::init();
    struct Label {
        // Optional strings, because a missing label has to stay missing and not turn into an empty
        // text. A built-in form is translated or unwrapped, so the wrapped WorkFAX becomes \"work
        // fax\".
        KRStringRef label, shown;
    } labels[] = {
        {"_$!<Home>!$_", "home"},     {"_$!<WorkFAX>!$_", "work fax"},
        {"_$!<Boat>!$_", "Boat"},  // a built-in form the table does not know: its inner name
        {"Cottage", "Cottage"},    // a label of the user's own, as it is
        {std::nullopt, std::nullopt},
    };
    for (const Label& c : labels) {
        // A missing label has no text to show, so the trace needs a replacement for it.
        SCOPED_TRACE(c.label.value_or("(none)"));
        EXPECT_EQ(base->copyLocalizedLabel(c.label), c.shown);
        // Asked through the protocol, so the proxy has to pass on both the question and its
        // argument, including a missing label.
        EXPECT_EQ(static_cast<KRStyleProviderProtocol&>(*custom).copyLocalizedLabel(c.label), c.shown) << "forwarded";
    }
    struct Name {
        // The number 9999 belongs to no property and gives no name with either flag, so the
        // lowercase path has to cope with a missing name before it changes any letters.
        KRPropertyID property;
        bool lowercase;
        KRStringRef shown;
    } names[] = {
        {kKRPersonPhoneProperty, false, "Phone"},
        {kKRPersonPhoneProperty, true, "phone"},
        {kKRPersonFirstNameProperty, false, "First name"},
        {kKRPersonFirstNameProperty, true, "first name"},
        {9999, false, std::nullopt},
        {9999, true, std::nullopt},
    };
    for (const Name& c : names) {
        SCOPED_TRACE(::testing::Message() << c.property << (c.lowercase ? " lowercase" : ""));
        EXPECT_EQ(base->copyLocalizedPropertyName_lowercase(c.property, c.lowercase), c.shown);
        EXPECT_EQ(
            static_cast<KRStyleProviderProtocol&>(*custom).copyLocalizedPropertyName_lowercase(c.property, c.lowercase),
            c.shown);
    }
}

// --- Custom appearance provider --------------------------------------------------------

class HostAppearance : public KRCustomAppearanceProvider {
public:
    // Stands for a host application's subclass: it overrides two hooks with values and one with a
    // recorder, and leaves the others alone to show their defaults.
    static base::Ref<HostAppearance> create() { return base::adoptRef(new HostAppearance); }
    // Comes out of the protocol as customCardCellClass, so the two names have to stay connected in
    // the proxy.
    KRClassName propertyCellClass() override { return "HostPropertyCell"; }
    // The protocol has no such question. The proxy uses the value as the section footer height,
    // which is how 12 appears in the test below.
    float distanceBetweenSections() override { return 12; }
    // Records the call instead of changing the cell, which lets the test check both the flag and
    // the cell that came through.
    void setHighlighted_onPropertyCell(bool highlighted, tk::TableViewCell* cell) override {
        calls.push_back({highlighted, cell});
    }
    // Holds plain pointers and does not keep the cells alive, so the test has to hold its cell for
    // as long as it reads this list.
    std::vector<std::pair<bool, tk::TableViewCell*>> calls;
};

// The proxy has three ways to answer: a value of its own, a question passed to the held provider,
// or a hook a host may override. Going through the protocol reference is what a user of the
// provider sees.
TEST_F(StyleProviderTest, CustomAppearanceProviderForwardsWhatItDoesNotAnswer) {
    base::Ref<KRCustomAppearanceProvider> custom = KRCustomAppearanceProvider::init();
    KRStyleProviderProtocol& p = *custom;
    EXPECT_EQ(custom->heldProvider()->className(), "KRStyleProvider");
    // The proxy is the sole owner of the held provider, so the provider lives exactly as long as
    // the proxy unless someone else takes a reference.
    EXPECT_EQ(custom->heldProvider()->retainCount(), 1);
    EXPECT_EQ(render(p.cardValueTextColor()), white(0));
    EXPECT_EQ(render(p.personHeaderPasteboardColor()), rgb(24, 96, 225));
    // The footer height is the proxy's own value, 5, and not the held provider's. A host changes
    // it through distanceBetweenSections.
    EXPECT_EQ(p.cardTableViewSectionFooterHeightWhenEditing(true), 5);
    EXPECT_EQ(p.cardTableViewSectionHeaderHeightWhenEditing(false), 0);
    EXPECT_EQ(p.unknownModalPresentationStyle(), 3);
    EXPECT_FALSE(p.shouldUseCardContentProviderWhenAvailable());
    EXPECT_FALSE(p.shouldPropagateStylesToPickers());
    EXPECT_FALSE(p.shouldPropagateStylesThroughUnknownPersonActions());
    // The proxy offers no action button, while the default provider builds one, so a caller has to
    // allow for null.
    EXPECT_EQ(p.newCardActionButton(), nullptr);
    // An empty name means that the host has given no cell class.
    EXPECT_EQ(p.customCardCellClass(), "");
    // A forwarded question is answered by the held provider with its own
    // answers, not the proxy's.
    EXPECT_EQ(p.cardHeaderSpacingFromCardBodyWhenEditing(true), 15);

    base::Ref<tk::Button> button = tk::Button::buttonWithType(tk::ButtonTypeCustom);
    // The default provider would set KRVideoAction here. The image stays null, so the proxy does
    // not pass this call on.
    p.setIndicatesGlimcallHistory_onActionButton(true, button.ptr());
    EXPECT_EQ(button->imageForState(tk::ControlStateNormal), nullptr);

    // The selector check tells hooks from forwarded questions: it is true for the first two, but
    // false for cardValueTextColor, although the proxy answers that one by forwarding. A false
    // answer therefore does not mean that the question cannot be asked.
    EXPECT_TRUE(KRCustomAppearanceProvider::respondsToSelector("customCardCellClass"));
    EXPECT_TRUE(KRCustomAppearanceProvider::respondsToSelector("distanceBetweenSections"));
    EXPECT_FALSE(KRCustomAppearanceProvider::respondsToSelector("cardValueTextColor"));
}

// Checks the path from a protocol question through the proxy to a host's override, and that a hook
// the host leaves out keeps its default.
TEST_F(StyleProviderTest, HostSubclassOfTheCustomProviderChangesItsHooks) {
    base::Ref<HostAppearance> host = HostAppearance::create();
    KRStyleProviderProtocol& p = *host;
    base::Ref<tk::TableViewCell> cell = tk::TableViewCell::initWithStyle_reuseIdentifier(0, "cell");
    EXPECT_EQ(p.customCardCellClass(), "HostPropertyCell");
    // Not overridden by HostAppearance, so the default empty name remains; one hook does not
    // change its neighbour.
    EXPECT_EQ(p.customCardActionCellClass(), "");
    EXPECT_EQ(p.cardTableViewSectionFooterHeightWhenEditing(false), 12);
    // Emphasis on the protocol side arrives at the host as setHighlighted_onPropertyCell, with the
    // flag and the cell unchanged.
    p.customSetEmphasized_onCell(true, cell.ptr());
    // Has to stop the test on failure, since reading the first entry of an empty list is
    // undefined.
    ASSERT_EQ(host->calls.size(), 1u);
    EXPECT_EQ(host->calls[0], std::make_pair(true, cell.ptr()));
}

}  // namespace
