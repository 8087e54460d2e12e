/*
 * Builds a person header from saved records, puts it in a window and checks where photo, name
 * block and editor land, how tall the header gets, what a repeated setter leaves alone and which
 * pixels come out. The fixture's show() does the wiring: the people go into the image data source
 * and into a name property group, the header receives both, and it is sized and laid out before a
 * test sees it. Tests then switch modes or alter the shared style provider and read the frames
 * again. Sizing has to follow a mode change, because the height depends on the mode.
 */
#include "KRPersonTableHeaderView.h"

#include "ImageDataFixtures.h"
#include "PictureFixtures.h"

#include "KRStyleProvider.h"

#include "Drawing/Image.h"
#include "Testing/DatabaseTest.h"
#include "Testing/WindowHarness.h"
#include "ContactsDatabase/KRConstants.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/Screen.h"

#include <cmath>

namespace {

using base::Ref;
using base::RefPtr;
using image_data_fixtures::DataSourceStandIn;

const gfx::Color kPhoto{0.2f, 0.4f, 0.6f, 1};  // the colour of picture_fixtures::storePhoto

// Editing margins that differ from the display ones, plain photo frames (the
// picture itself shows), and a shadow picture when asked for.
class HeaderStyle final : public KRStyleProvider {
public:
    static Ref<HeaderStyle> create() { return base::adoptRef(new HeaderStyle()); }
    // Enters two layouts: the photo's left edge while editing, and the space kept free to the
    // right of the name block in display mode.
    float cardHeaderEditingImageLeftMargin() override { return 20; }
    float cardHeaderEditingImageTopMargin() override { return 12; }
    // Read from a field on each call, so a test can change the minimum under a header that already
    // exists.
    float personViewHeaderMinimumHeight() override { return minimumHeight; }
    KRImageRef cardPhotoShadowImage() override {
        // The shadow view takes its size from this picture, hence the 70 by 8 expected in the
        // shadow test. The explicit KRImageRef gives both arms of the conditional one type.
        return withShadow ? KRImageRef(picture_fixtures::pictureOf(70, 8, gfx::Color{0, 0, 0, 1})) : nullptr;
    }
    KRImageRef cardPhotoBackgroundImage() override { return nullptr; }
    KRImageRef cardPhotoMaskImage() override { return nullptr; }
    KRImageRef cardPhotoOverlayImage() override { return nullptr; }
    KRImageRef cardPhotoEditOverlayImage() override { return nullptr; }
    KRImageRef cardPhotoEditMultiplePhotoBackdropImage() override { return nullptr; }
    float minimumHeight = 86;
    bool withShadow = false;

private:
    HeaderStyle() = default;
};

// The card's multi-cell delegate as the header sees it: it counts photo taps.
class HeaderDelegate final : public base::Object, public KRPersonTableHeaderViewDelegate {
public:
    // The view is stored as a bare pointer and compared by identity; it is not used after the
    // header has gone.
    void personTableHeaderView_imageViewWasSelected(KRPersonTableHeaderView*, KRPersonImageView* view) override {
        tappedViews.push_back(view);
    }
    std::vector<KRPersonImageView*> tappedViews;

    // The remaining callbacks are empty or give a fixed answer, so events from the editor row
    // leave no trace in tappedViews.
    void multiCellContentView_touchesBeganForView(KRMultiCellContentView*, tk::View*) override {}
    void multiCellContentView_touchesEndedForView(KRMultiCellContentView*, tk::View*) override {}
    void multiCellContentView_touchesCancelledForView(KRMultiCellContentView*, tk::View*) override {}
    bool multiCellContentView_entryFieldShouldBeginEditing(KRMultiCellContentView*, tk::View*) override { return true; }
    void multiCellContentView_entryFieldDidBeginEditing(KRMultiCellContentView*, tk::View*) override {}
    void multiCellContentView_entryField_didUpdateValue_forKey(KRMultiCellContentView*, tk::View*, const base::Value&,
                                                               const base::Value&) override {}
    void multiCellContentView_entryFieldDidEndEditing_forKey(KRMultiCellContentView*, tk::View*,
                                                             const base::Value&) override {}
    void multiCellContentViewDidEndEditing(KRMultiCellContentView*) override {}
    void multiCellContentView_willResizeAnimated(KRMultiCellContentView*, bool) override {}
    void multiCellContentView_didResizeAnimated(KRMultiCellContentView*, bool) override {}
    void multiCellContentViewWillShowDeleteConfirmation(KRMultiCellContentView*) override {}
    void multiCellContentViewWillHideDeleteConfirmation(KRMultiCellContentView*) override {}
    void KRTabToNextResponder_fromView(bool, tk::View*) override {}
    RefPtr<tk::DatePicker> datePickerForDateField(KRDateField*) override { return nullptr; }
    bool dateField_shouldPresentDatePicker(KRDateField*, tk::DatePicker*) override { return false; }
};

// Display-mode photo (9, 15, 68, 68) with the name 12 to its right; editing
// photo (20, 12, 68, 68) with the editor 14 to its right.
constexpr float kWidth = 320;
const tk::Rect kDisplayPhoto = tk::makeRect(9, 15, 68, 68);
const tk::Rect kEditingPhoto = tk::makeRect(20, 12, 68, 68);
// The photo's right edge plus the gap: 9 + 68 + 12 = 89 for the name, 20 + 68 + 14 = 102 for the
// editor.
constexpr float kNameX = 77 + 12, kEditorX = 88 + 14;

// Needs both bases: people are records in the database handle kinroll, and the header is laid out
// inside a window. The reference show() returns is good until the next show() or
// releaseTestObjects(), since the fixture's header member holds the view.
class KRPersonTableHeaderViewTest : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        images->setDataSource(source.ptr());
    }
    // Goes from the outside in: first the view, then the group it displays, then the people, then
    // the image data derived from them. The source and the image delegate stay alive as members
    // and are merely emptied.
    void releaseTestObjects() override {
        header = nullptr;
        group = nullptr;
        source->m_people.clear();
        images->resetImageData();
    }

    // The photo is stored between adding the record and saving, so one save covers both. Failures
    // are reported with EXPECT because the ASSERT macros return without a value, which a function
    // returning a Ref does not allow.
    Ref<KRUIPerson> person(const std::string& first, const std::string& last, bool withPhoto = false) {
        Ref<KRRecord> record = addPerson(kinroll.get(), Saving::Pending, first, last);
        if (withPhoto) {
            EXPECT_TRUE(picture_fixtures::storePhoto(record.ptr(), 80, {0, 0, 80, 80}));
        }
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        return *KRUIPerson::personWithKRPerson(record.ptr());
    }
    // A header in the window for these people, as the data source configures it.
    KRPersonTableHeaderView& show(std::vector<Ref<KRUIPerson>> people, float width = kWidth) {
        // Has to come before personForImageData() is asked further down, since the image delegate
        // was given this source in SetUp.
        source->m_people = people;
        group = KRNamePropertyGroup::init();
        group->setPeople(people);
        group->reloadFromModel();
        header = KRPersonTableHeaderView::initWithFrame_styleProvider(tk::makeRect(0, 0, width, 86), style);
        header->imageView()->setImageDataDelegate(images.ptr());
        header->setAllowsEditing(true);
        header->setNamePropertyGroup(group);
        header->setPersonForImageView(images->personForImageData());
        // Changes the height alone, because sizeThatFits hands back the width it was given; a
        // test's chosen width therefore survives.
        header->sizeToFit();
        window->addSubview(header.get());
        header->layoutIfNeeded();
        return *header;
    }
    // Switches without animation so that the final alphas and frames can be read at once, then
    // fits the height for the new mode before laying out.
    void setEditing(bool editing) {
        header->setEditing_animated(editing, false);
        header->sizeToFit();
        header->layoutIfNeeded();
    }

    Ref<HeaderStyle> style = HeaderStyle::create();
    // Declared before images, which is given a bare pointer to it: members are destroyed in
    // reverse order, so the source outlives the delegate that refers to it.
    Ref<DataSourceStandIn> source = base::makeRef<DataSourceStandIn>();
    Ref<KRPersonTableViewImageDataDelegate> images = KRPersonTableViewImageDataDelegate::init();
    RefPtr<KRNamePropertyGroup> group;
    RefPtr<KRPersonTableHeaderView> header;
};

TEST_F(KRPersonTableHeaderViewTest, BothModesPlaceThePhotoAndTheNameByTheirOwnMargins) {
    KRPersonTableHeaderView& view = show({person("Ada", "Lovelace")});
    // Display: the name block beside the photo, the editor faded out.
    EXPECT_EQ(view.imageView()->frame(), kDisplayPhoto);
    // The block starts level with the photo's top at y 15. Its width is what the header leaves
    // over: 320 - 89 - 20 = 211.
    const tk::Rect name = view.displayView()->frame();
    EXPECT_EQ(name.origin, tk::Point(kNameX, kDisplayPhoto.origin.y));
    // The editing left margin is the name block's right margin.
    EXPECT_FLOAT_EQ(name.size.width, kWidth - kNameX - 20);
    EXPECT_FLOAT_EQ(view.displayView()->alpha(), 1);
    EXPECT_FLOAT_EQ(view.editorContainer()->alpha(), 0);
    EXPECT_EQ(view.displayView()->headlineLabel()->text(), "Ada Lovelace");

    // Editing: the photo moves to the editing margins, the one-row editor takes the name's place.
    setEditing(true);
    EXPECT_EQ(view.imageView()->frame(), kEditingPhoto);
    EXPECT_TRUE(view.imageView()->isEditing());
    EXPECT_TRUE(view.editingView()->isEditing());
    EXPECT_FLOAT_EQ(view.displayView()->alpha(), 0);
    EXPECT_FLOAT_EQ(view.editorContainer()->alpha(), 1);
    // The right margin is 9, as wide as the photo's left margin in display mode: 320 - 102 - 9 =
    // 209.
    const float editorWidth = kWidth - kEditorX - 9;
    // The expected height comes from the row itself, so the test does not depend on font metrics.
    // The assertion after it rules out a zero height, with which the frame comparison would prove
    // little.
    const float editorHeight = view.editingView()->sizeThatFits(tk::Size(editorWidth, 0)).height;
    ASSERT_GT(editorHeight, 0);
    // The table is one point larger than the row to the left, right and in height by two, but its
    // top stays on the margin: x 101, y 12, width 211.
    EXPECT_EQ(view.editorContainer()->frame(), tk::makeRect(kEditorX - 1, 12, editorWidth + 2, editorHeight + 2));
    // The editor's only row fills its table but for the outset.
    tk::TableView* editor = view.editorContainer();
    // The table makes its cell during layout, so this comes before cellForRowAtIndexPath is asked
    // for one.
    editor->layoutIfNeeded();
    ASSERT_EQ(editor->numberOfSections(), 1);
    ASSERT_EQ(editor->numberOfRowsInSection(0), 1);
    EXPECT_FLOAT_EQ(editor->rectForRowAtIndexPath({0, 0}).size.height, editorHeight);
    // The cell hosts the very view that editingView() returns, not a copy; values typed into the
    // row are therefore the header's own.
    EXPECT_EQ(editor->cellForRowAtIndexPath({0, 0})->contentView()->subviews().front().ptr(), view.editingView());
    EXPECT_NE(view.entryFieldForRow(0), nullptr);

    setEditing(false);
    EXPECT_EQ(view.imageView()->frame(), kDisplayPhoto);
    EXPECT_FLOAT_EQ(view.displayView()->alpha(), 1);
}

TEST_F(KRPersonTableHeaderViewTest, TheHeightUsesTheEditingTopMarginInBothModesAndNeverFallsBelowTheMinimum) {
    KRPersonTableHeaderView& view = show({person("Ada", "Lovelace")});
    const float photo = kDisplayPhoto.size.height;
    // Taken from the provider rather than written as a number, since HeaderStyle inherits it. In
    // display mode the header comes to 12 + 68 = 80 plus this spacing.
    const float bodySpacing = style->cardHeaderSpacingFromCardBodyWhenEditing(false);
    struct Case {
        const char* what;
        bool editing;
        float minimum;
        float width;
        float height;
    };
    // The 2 is the table's outset, which counts towards the height when the editor is taller than
    // the photo.
    const float editorHeight =
        view.editingView()->sizeThatFits(tk::Size(view.nameEditorWidthForWidth(kWidth), 0)).height + 2;
    const Case cases[] = {
        {"display: top margin 12, not the display photo's 15", false, 0, kWidth, 12 + photo + bodySpacing},
        {"editing: the taller of photo and editor", true, 0, kWidth,
         12 + std::max(photo, editorHeight) + style->cardHeaderSpacingFromCardBodyWhenEditing(true)},
        {"below the minimum: the minimum", false, 400, kWidth, 400},
        {"the width asked for comes back unchanged", false, 0, 400.5f, 12 + photo + bodySpacing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changing the provider in place is enough: the header asks for the minimum each time it
        // is sized.
        style->minimumHeight = c.minimum;
        view.setEditing_animated(c.editing, false);
        // The offered height of 1000 must have no influence; the result follows from the content
        // and the minimum.
        const tk::Size fitted = view.sizeThatFits(tk::Size(c.width, 1000));
        EXPECT_FLOAT_EQ(fitted.width, c.width);
        EXPECT_FLOAT_EQ(fitted.height, c.height);
    }

    // A host's view below adds its height and the spacing, indented like the photo or like the cells.
    view.setEditing_animated(false, false);
    style->minimumHeight = 0;
    Ref<tk::View> extra = tk::View::initWithFrame(tk::makeRect(0, 0, 50, 40));
    view.setExtraHeaderView(extra);
    // The last two terms belong to the extra view: its height of 40 and a gap of 15, together 55
    // more than without it.
    EXPECT_FLOAT_EQ(view.sizeThatFits(tk::Size(kWidth, 0)).height, 12 + photo + bodySpacing + 40 + 15);
    view.setNeedsLayout();
    view.layoutIfNeeded();
    // The vertical position is measured from the bottom of the name block, not of the photo, and
    // the view keeps its own 50 by 40 size.
    EXPECT_EQ(extra->frame(), tk::makeRect(9, tk::maxY(view.displayView()->frame()) + 15, 50, 40));
    view.setExtraHeaderViewAlignsToImage(false);
    // Called directly, so the new indent is applied whether or not the setter marked the header as
    // needing layout.
    view.layoutSubviews();
    EXPECT_FLOAT_EQ(extra->frame().origin.x, style->personViewHorizontalCellInset());
}

TEST_F(KRPersonTableHeaderViewTest, ANarrowHeaderClampsTheEditorButNotTheNameBlock) {
    KRPersonTableHeaderView& view = show({person("Ada", "Lovelace")}, 50);
    // Nothing stops this width from going below zero: 50 - 89 - 20 = -59. The editor would get 50
    // - 102 - 9 = -61 and is held at 0, leaving its container with just the outset of 2.
    EXPECT_FLOAT_EQ(view.nameDisplayFrameForWidth(50).size.width, 50 - kNameX - 20);
    EXPECT_FLOAT_EQ(view.nameEditorWidthForWidth(50), 0);
    EXPECT_FLOAT_EQ(view.nameEditorContainerFrameForWidth(50).size.width, 2);

    // Made at width 0, the editor's table is built for the screen's width.
    Ref<KRPersonTableHeaderView> zero = KRPersonTableHeaderView::initWithFrame_styleProvider(tk::Rect(), style);
    const float screen = tk::Screen::mainScreen().bounds().size.width;
    // Guards the expectation below: the screen must be wider than 111 points, or the editor's
    // width would be clamped and the formula would not apply.
    ASSERT_GT(screen, kEditorX + 9);
    EXPECT_FLOAT_EQ(zero->editorContainer()->frame().size.width, screen - kEditorX - 9 + 2);
}

TEST_F(KRPersonTableHeaderViewTest, TheShadowFollowsTheStyleProviderAndSettingTheSameThingsAgainChangesNothing) {
    KRPersonTableHeaderView& view = show({person("Ada", "Lovelace")});
    EXPECT_EQ(view.imageShadowView(), nullptr);

    Ref<HeaderStyle> shadowed = HeaderStyle::create();
    shadowed->withShadow = true;
    // Kept for an address comparison alone; replacing the provider makes the header build another
    // table.
    tk::TableView* oldEditor = view.editorContainer();
    view.setStyleProvider(shadowed);
    EXPECT_NE(view.editorContainer(), oldEditor);
    EXPECT_EQ(view.editorContainer()->superview(), &view);
    // The shadow view is created during layout, when the provider is asked for its picture, so a
    // pass is requested before looking for it.
    view.setNeedsLayout();
    view.layoutIfNeeded();
    ASSERT_NE(view.imageShadowView(), nullptr);
    const KROffset offset = shadowed->cardPhotoShadowOffset();
    // The photo ends at 15 + 68 = 83; the provider's offset is added to that and to the photo's
    // left edge of 9.
    EXPECT_EQ(view.imageShadowView()->frame(),
              tk::makeRect(9 + offset.width, tk::maxY(kDisplayPhoto) + offset.height, 70, 8));
    // Directly below the photo.
    const auto& subviews = view.subviews();
    // Subviews are ordered back to front, so the one after the shadow is drawn directly over it.
    // Writing i + 1 < size keeps the successor in range.
    for (size_t i = 0; i + 1 < subviews.size(); ++i)
        if (subviews[i].ptr() == view.imageShadowView()) {
            EXPECT_EQ(subviews[i + 1].ptr(), view.imageView());
        }

    // The same provider, group, delegate and mode again: nothing is remade.
    tk::TableView* editor = view.editorContainer();
    KRMultiCellContentView* row = view.editingView();
    tk::ImageView* shadow = view.imageShadowView();
    Ref<HeaderDelegate> delegate = base::makeRef<HeaderDelegate>();
    // Set once here so that the second call below, after the provider and group, really is a
    // repetition.
    view.setDelegate(delegate.ptr());
    view.setStyleProvider(shadowed);
    view.setNamePropertyGroup(group);
    view.setDelegate(delegate.ptr());
    // Counted after the setters, so the comparison covers the repeated mode change alone.
    const int layouts = view.layoutCount();
    view.setEditing_animated(false, false);
    EXPECT_FALSE(view.needsLayout());
    EXPECT_EQ(view.layoutCount(), layouts);
    EXPECT_EQ(view.editorContainer(), editor);
    EXPECT_EQ(view.editingView(), row);
    EXPECT_EQ(view.imageShadowView(), shadow);
    // The header passes its delegate on to the editor row, and clearing it later must clear the
    // row's as well.
    EXPECT_EQ(view.editingView()->updateDelegate(), delegate.ptr());

    // Another provider drops the shadow until the next layout asks it again.
    view.setStyleProvider(style);
    EXPECT_EQ(view.imageShadowView(), nullptr);
    view.setDelegate(nullptr);
    EXPECT_EQ(view.editingView()->updateDelegate(), nullptr);
}

TEST_F(KRPersonTableHeaderViewTest, ATapOnThePhotoReachesTheDelegate) {
    KRPersonTableHeaderView& view = show({person("Ada", "Lovelace")});
    Ref<HeaderDelegate> delegate = base::makeRef<HeaderDelegate>();
    view.setDelegate(delegate.ptr());
    // Sends the control event straight to the image view, which skips hit testing; the vector
    // comparison then demands exactly one report, for this view.
    view.imageView()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->tappedViews, std::vector<KRPersonImageView*>{view.imageView()});
}

TEST_F(KRPersonTableHeaderViewTest, TheMultiplePhotoBackdropNeedsEditingLinkedPeopleAndTwoStoredPhotos) {
    struct Case {
        const char* what;
        bool linked, editing;
        // One entry for each person to create, so the length also sets how many people the header
        // represents.
        std::vector<bool> photos;
        bool backdrop;
    };
    const Case cases[] = {
        {"two linked people with photos, editing", true, true, {true, true}, true},
        {"display mode", true, false, {true, true}, false},
        {"not representing linked people", false, true, {true, true}, false},
        {"one person", true, true, {true}, false},
        {"only one of two has a photo", true, true, {true, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ref<KRUIPerson>> people;
        for (bool photo : c.photos) people.push_back(person("Ada", "Lovelace", photo));
        KRPersonTableHeaderView& view = show(people);
        view.setRepresentsLinkedPeople(c.linked);
        view.setEditing_animated(c.editing, false);
        // Reloaded after both flags are set, since show() had already configured the image with
        // the defaults.
        view.reloadImageData();
        EXPECT_EQ(view.showsMultiplePhotoBackdrop(), c.backdrop);
        // Checks that the header's own answer has also reached the image view that draws the
        // backdrop.
        EXPECT_EQ(view.imageView()->multiplePhotoBackdropEnabled(), c.backdrop);
        // The next show() replaces just the fixture's reference; without this the window would
        // keep the earlier header as a subview.
        view.removeFromSuperview();
    }
}

// The header as a person sees it: the rendered PNG shows the photo inside its
// frame and the name's text beside it, in display mode and while editing.
TEST_F(KRPersonTableHeaderViewTest, TheRenderedHeaderShowsThePhotoInItsFrameAndTheName) {
    KRPersonTableHeaderView& view = show({person("Ada", "Lovelace", true)});
    view.setBackgroundColor(tk::Color::whiteColor());
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        setEditing(editing);
        // At scale 1 a point is a pixel, so frame coordinates can index the bitmap directly.
        const gfx::Bitmap drawn = tk::renderViewHierarchy(view, 1);
        // Encodes and decodes once, so the pixels examined are those a PNG file would hold.
        const RefPtr<gfx::Image> png = gfx::Image::createWithData(gfx::Image::createWithBitmap(drawn)->pngData());
        ASSERT_TRUE(png);
        const gfx::Bitmap pixels = png->bitmap();
        const tk::Rect photo = editing ? kEditingPhoto : kDisplayPhoto;
        auto near = [](const gfx::Pixel& p, const gfx::Color& c) {
            // Compares in 8-bit steps with a tolerance of 12 for colour conversion and scaling.
            // kPhoto becomes 51, 102, 153, so a red value from 39 to 63 passes.
            auto close = [](uint8_t a, float b) { return std::abs(int(a) - int(std::lround(b * 255))) <= 12; };
            return close(p.red, c.red) && close(p.green, c.green) && close(p.blue, c.blue);
        };
        // The photo fills its frame; outside it, left of it, the header's white.
        EXPECT_TRUE(near(pixels.pixel(int(photo.midX()), int(photo.midY())), kPhoto));
        // Three pixels outside the frame: x 6 in display mode, x 17 while editing.
        EXPECT_TRUE(near(pixels.pixel(int(photo.minX()) - 3, int(photo.midY())), gfx::Color::white()));
        // Skipped while editing, when the name block has alpha 0 and leaves no text to find.
        if (!editing) {
            // Dark text pixels in the name block beside the photo.
            const tk::Rect name = view.displayView()->frame();
            // Counts pixels instead of matching glyphs, so the check holds for different fonts.
            // More than 20 are required, so a few stray dark ones do not pass for a name.
            int dark = 0;
            for (int y = int(name.minY()); y < int(name.maxY()); ++y)
                for (int x = int(name.minX()); x < int(name.maxX()); ++x)
                    if (pixels.pixel(x, y).red < 100) ++dark;
            EXPECT_GT(dark, 20);
        }
    }
}

}  // namespace
