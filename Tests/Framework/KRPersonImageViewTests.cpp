#include "KRPersonImageView.h"

#include "ImageDataFixtures.h"
#include "PictureFixtures.h"

#include "KRImageAdditions.h"
#include "KRStyleProvider.h"

#include "Testing/DatabaseTest.h"
#include "Testing/WindowHarness.h"
#include "Base/DynamicLoader.h"
#include "Base/PropertyList.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Toolkit/GestureRecognizer.h"
#include "Toolkit/MenuController.h"
#include "Toolkit/Pasteboard.h"

#include <algorithm>
#include <array>

namespace {

using base::Ref;
using base::RefPtr;
using image_data_fixtures::DataSourceStandIn;
using picture_fixtures::pictureOf;
using picture_fixtures::pngOf;

const gfx::Color kPhoto{0.2f, 0.4f, 0.6f, 1};  // the colour of picture_fixtures::storePhoto
const gfx::Color kRed{1, 0, 0, 1};
const gfx::Color kGreen{0, 1, 0, 1};

// Plain pictures and no frame images, so that the framed photo shows the
// picture itself in the middle.
class PlainFrames final : public KRStyleProvider {
public:
    static Ref<PlainFrames> create() { return base::adoptRef(new PlainFrames()); }
    KRImageRef cardPhotoBackgroundImage() override { return nullptr; }
    KRImageRef cardPhotoEditMultiplePhotoBackdropImage() override { return nullptr; }
    KRImageRef cardPhotoMaskImage() override { return nullptr; }
    KRImageRef cardPhotoOverlayImage() override { return nullptr; }
    KRImageRef cardPhotoEditOverlayImage() override { return nullptr; }
    KRImageRef cardPlaceholderPersonImage() override { return pictureOf(10, 10, kRed); }
    KRImageRef cardPlaceholderCompanyImage() override { return pictureOf(10, 10, kGreen); }
    bool shouldShowCardPhotoPlaceholder() override { return placeholders; }
    // Tests flip this directly. The display test does so before it builds its view, so that the
    // view starts out with the wanted setting.
    bool placeholders = true;

private:
    PlainFrames() = default;
};

// Compares the three colour channels and ignores alpha. Each may be off by 12 of 255, which leaves
// room for small shifts from scaling or encoding: the red of kPhoto, 0.2, is 51, so 39 to 63 pass.
bool near(const gfx::Pixel& pixel, const gfx::Color& color) {
    auto close = [](uint8_t a, float b) { return std::abs(int(a) - int(std::lround(b * 255))) <= 12; };
    return close(pixel.red, color.red) && close(pixel.green, color.green) && close(pixel.blue, color.blue);
}

// A delegate that claims a photo for the shown person but gives no format.
class ClaimsAPhoto final : public base::Object, public KRPersonImageDataDelegate {
public:
    explicit ClaimsAPhoto(Ref<KRUIPerson> person) : m_person(std::move(person)) {}
    std::vector<Ref<KRUIPerson>> people() override { return {m_person}; }
    std::vector<Ref<KRUIPerson>> writablePeople() override { return {m_person}; }
    RefPtr<KRUIPerson> personForImageData() override { return m_person; }
    void setPersonForImageData(RefPtr<KRUIPerson>) override {}
    bool hasImageDataForPerson(KRUIPerson*) override { return true; }
    // Contradicts hasImageDataForPerson() on purpose: it gives no data for a person who is said to
    // have a photo, and leaves the caller's rectangle untouched.
    KRImageData imageDataWithFormat_cropRect_forPerson(int, KRRect*, KRUIPerson*) override { return nullptr; }
    void setImageData_withFormat_cropRect_forPerson(KRImageData, int, const KRRect&, KRUIPerson*) override {}
    void removeImageDataForPerson(KRUIPerson*) override {}
    void refreshImageData() override {}
    void imageWillSave() override {}
    bool hasImageChanges() override { return false; }
    void reloadImageData() override {}
    void resetImageData() override {}
    bool updateRecordImages() override { return true; }
    bool didChangePreferredPersonForImage() override { return false; }

private:
    Ref<KRUIPerson> m_person;
};

// Adds a window to the database fixture and wires the chain the view needs: source to delegate,
// delegate to view.
class KRPersonImageViewTest : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        delegate->setDataSource(source.ptr());
        view->setImageDataDelegate(delegate.ptr());
        view->setAllowsEditing(true);
        // The general pasteboard is shared by the whole process, so it is emptied before and after
        // a test. Several tests count on it being empty at the start.
        tk::Pasteboard::generalPasteboard().clear();
    }
    void TearDown() override {
        // A fresh view in place of the one the test filled.
        view->removeFromSuperview();
        // Assigning a new view releases the old one together with the person it displayed. This
        // comes before the handle and the database go away, since that person's record may belong
        // to them.
        view = KRPersonImageView::initWithFrame_styleProvider(tk::makeRect(0, 0, 80, 80), style);
        source->m_people.clear();
        source->headerPeople.clear();
        delegate->resetImageData();
        tk::Pasteboard::generalPasteboard().clear();
        handle = nullptr;
        WindowTest::TearDown();
    }

    Ref<KRUIPerson> person(const std::string& name, bool withPhoto, int kind = 0) {
        Ref<KRRecord> record = addPerson(kinroll.get(), Saving::Pending, name);
        if (withPhoto) {
            EXPECT_TRUE(picture_fixtures::storePhoto(record.ptr(), 80, {0, 0, 80, 80}));
        }
        // Kind 0 leaves the property unset, which gives an ordinary person; the display test
        // passes 1 for an organisation.
        if (kind) {
            EXPECT_TRUE(KRRecordSetValue(record.ptr(), kKRPersonKindProperty, base::Value(kind)));
        }
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        return *KRUIPerson::personWithKRPerson(record.ptr());
    }
    // The card shows one person.
    Ref<KRUIPerson> show(Ref<KRUIPerson> shown) {
        // The source is filled first, because the delegate looks there for its people once the
        // view asks for a picture. Laying out at once brings the subviews up to date before a test
        // inspects them.
        source->m_people = {shown};
        view->setDisplayedPerson(shown);
        view->layoutIfNeeded();
        return shown;
    }
    // The person as read through a new handle.
    KRRecordRef reread(const KRUIPerson& who) {
        handle = open();
        return KRKinrollGetPersonWithRecordID(handle.get(), who.recordID());
    }
    // The image view or the empty view that the photo view shows now.
    template <typename V> V* shownSubview() const {
        // Looks at direct subviews of the wanted type and takes alpha above zero as shown. A view
        // of the right type that is faded out is skipped, and null means that none is showing.
        for (const Ref<tk::View>& subview : view->subviews())
            if (auto* found = dynamic_cast<V*>(subview.ptr()); found && subview->alpha() > 0) return found;
        return nullptr;
    }
    size_t visibleSubviewCount() const {
        return size_t(std::count_if(view->subviews().begin(), view->subviews().end(),
                                    [](const Ref<tk::View>& subview) { return subview->alpha() > 0; }));
    }
    static gfx::Pixel centreOf(tk::Image* image) {
        // Works on the bitmap after orientation is applied, so the pixel is the middle as a viewer
        // would see it.
        gfx::Bitmap bitmap = image->orientedBitmap();
        return bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2);
    }
    static void putPhotoList(const base::Value& list) {
        std::optional<std::string> text = base::PropertyList::serialize(list);
        // ASSERT_TRUE returns from the enclosing function, which is why this helper returns void.
        // On failure it leaves the pasteboard unset and the calling test goes on.
        ASSERT_TRUE(text);
        tk::Pasteboard::generalPasteboard().setItems({base::Dictionary{{tk::PasteboardImageDataKey, *text}}});
    }

    Ref<PlainFrames> style = PlainFrames::create();
    Ref<DataSourceStandIn> source = base::makeRef<DataSourceStandIn>();
    Ref<KRPersonTableViewImageDataDelegate> delegate = KRPersonTableViewImageDataDelegate::init();
    // Declared after `style` because its initializer uses it, and members are built in the order
    // of their declaration.
    Ref<KRPersonImageView> view = KRPersonImageView::initWithFrame_styleProvider(tk::makeRect(0, 0, 80, 80), style);
    RefPtr<KRKinroll> handle;
};

TEST_F(KRPersonImageViewTest, DisplayEditingAndPlaceholderPictures) {
    struct Case {
        const char* what;
        bool photo;
        int kind;
        bool placeholders;
        bool editing;
        // What the shown view holds: the photo colour, a placeholder's, or the empty view.
        std::optional<gfx::Color> centre;
        bool showsEmptyView;
    };
    const Case cases[] = {
        {"a photo in display", true, 0, true, false, kPhoto, false},
        {"a photo while editing", true, 0, true, true, kPhoto, false},
        {"a person without one", false, 0, true, false, kRed, false},
        {"an organisation without one", false, 1, true, false, kGreen, false},
        {"placeholders off", false, 0, false, false, std::nullopt, false},
        {"editing without a photo", false, 1, true, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        style->placeholders = c.placeholders;
        // A new view for each case, so that no picture or mode is carried over from the one
        // before.
        view = KRPersonImageView::initWithFrame_styleProvider(tk::makeRect(0, 0, 80, 80), style);
        view->setImageDataDelegate(delegate.ptr());
        // Creates another Anna each time, with the photo and kind of this case.
        show(person("Anna", c.photo, c.kind));
        // Interaction follows the mode once it has been switched.
        view->setIsEditing_animate(!c.editing, true);
        view->setIsEditing_animate(c.editing, true);
        EXPECT_EQ(view->isUserInteractionEnabled(), c.editing);

        tk::ImageView* shown = shownSubview<tk::ImageView>();
        KRClippingImageView* empty = shownSubview<KRClippingImageView>();
        // Exactly one subview may be visible. This catches a mode switch that shows the new view
        // but forgets to hide the old one.
        ASSERT_EQ(visibleSubviewCount(), 1u);
        ASSERT_EQ(empty != nullptr, c.showsEmptyView);
        if (!c.showsEmptyView) {
            ASSERT_TRUE(shown);
            // Display and editing have separate image views, so the right picture in the wrong one
            // must fail too.
            EXPECT_EQ(shown, c.editing ? view->editingImageView() : view->displayImageView());
        }
        // The empty-view case has no centre colour, so `shown`, which may be null there, is not
        // dereferenced.
        if (c.centre) {
            ASSERT_TRUE(shown->image());
            EXPECT_TRUE(near(centreOf(shown->image()), *c.centre));
        }
        // With placeholders off, the image view is the visible one but holds no picture; while
        // editing without a photo, the empty view with its label takes its place.
        if (c.showsEmptyView) {
            EXPECT_EQ(empty->labelLines(), std::vector<std::string>{"add photo"});
        } else if (!c.centre) {
            EXPECT_FALSE(shown->image());
        }
        source->m_people.clear();
    }
}

TEST_F(KRPersonImageViewTest, TheEditLabelIsDrawnOnlyWhileEditingAPhoto) {
    show(person("Anna", true));
    gfx::Bitmap display = view->displayImageView()->image()->orientedBitmap();
    view->setIsEditing_animate(true, false);
    gfx::Bitmap editing = view->editingImageView()->image()->orientedBitmap();
    ASSERT_EQ(display.height(), editing.height());
    ASSERT_EQ(display.width(), editing.width());
    // Counts pixels whose red rises by more than 60 from display to editing. The photo's red is
    // about 51, so over plain photo a pixel must exceed 111, which a light label reaches and a
    // small drawing difference does not.
    int whiter = 0;
    for (int y = 0; y < editing.height(); ++y)
        for (int x = 0; x < editing.width(); ++x)
            if (editing.pixel(x, y).red > display.pixel(x, y).red + 60) ++whiter;
    EXPECT_GT(whiter, 0);
    // The label must stay clear of the middle, where the photo still shows its own colour.
    EXPECT_TRUE(near(centreOf(view->editingImageView()->image()), kPhoto));
}

TEST_F(KRPersonImageViewTest, CopyPrefersTheOriginalButListsTheFormatsInOrder) {
    // The sizes differ so that the encoded bytes differ, which lets the test tell which format was
    // copied.
    const base::Data f0 = pngOf(10, 10, kRed), f1 = pngOf(11, 11, kRed), f2 = pngOf(12, 12, kRed),
                     f4 = pngOf(14, 14, kRed);
    struct Case {
        const char* what;
        std::vector<std::pair<int, base::Data>> formats;
        // The data expected as the plain picture. The cases show format 2 going before 0, 4 before
        // 1, and 1 before 0.
        base::Data plain;
    };
    const Case cases[] = {
        {"format 0 alone", {{0, f0}}, f0},
        {"formats 0 and 2", {{0, f0}, {2, f2}}, f2},
        {"formats 1 and 4", {{1, f1}, {4, f4}}, f4},
        {"format 1 before 0", {{0, f0}, {1, f1}}, f1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<KRUIPerson> anna = show(person("Anna", false));
        delegate->resetImageData();
        // Marks all formats as removed before the case sets its own, so that those it does not
        // name are absent.
        delegate->markImagesWith_forPerson(base::Value::null(), anna.ptr());
        for (const auto& [format, data] : c.formats)
            delegate->setImageData_withFormat_cropRect_forPerson(KRMakeImageData(data), format,
                                                                 tk::makeRect(1.5f, 2, 3, 4), anna.ptr());
        ASSERT_TRUE(view->canPerformAction_withSender("copy", nullptr));
        view->copy(nullptr);

        const auto& items = tk::Pasteboard::generalPasteboard().items();
        // The first item holds one plain picture for other programs, the second a property list
        // with all formats and their crops.
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].get(tk::PasteboardTypeJPEG), base::Value(c.plain));
        std::optional<base::Value> list = base::PropertyList::parse(items[1].get(tk::PasteboardImageDataKey).stringOr());
        ASSERT_TRUE(list && list->asDictionary());
        std::vector<std::string> expectedKeys;
        // Builds the keys in the order the list must have, whatever order the case gives. Formats
        // 1 and 4 yield "1", "1-cropRect", "4", "4-cropRect".
        for (int format : {0, 1, 2, 4})
            for (const auto& entry : c.formats)
                if (entry.first == format) {
                    expectedKeys.push_back(std::to_string(format));
                    expectedKeys.push_back(std::to_string(format) + "-cropRect");
                }
        EXPECT_EQ(list->asDictionary()->keys(), expectedKeys);
        // The crop keeps its fraction, 1.5, on the pasteboard; cutting down to whole numbers
        // happens when a photo is stored.
        EXPECT_EQ(KRImageAdditions::rectFromDictionary(*list->asDictionary()->get(expectedKeys[1]).asDictionary()),
                  tk::makeRect(1.5f, 2, 3, 4));
    }

    // A delegate that claims a photo but gives none copies nothing either.
    tk::Pasteboard::generalPasteboard().setString("kept");
    Ref<ClaimsAPhoto> claims = base::makeRef<ClaimsAPhoto>(person("Cleo", false));
    view->setImageDataDelegate(claims.ptr());
    // The action is offered because the delegate claims a photo, so copy() itself must notice that
    // no data arrives and leave the pasteboard as it was.
    ASSERT_TRUE(view->canPerformAction_withSender("copy", nullptr));
    view->copy(nullptr);
    EXPECT_EQ(tk::Pasteboard::generalPasteboard().string(), "kept");
    // The view goes back to the fixture's delegate, because `claims` lives only as long as this
    // test body.
    view->setImageDataDelegate(delegate.ptr());

    // A person without any photo copies nothing.
    tk::Pasteboard::generalPasteboard().setString("kept");
    show(person("Bert", false));
    // Drops the pending pictures and the person chosen in the cases above, so that Bert is judged
    // by his own record.
    delegate->resetImageData();
    EXPECT_FALSE(view->canPerformAction_withSender("copy", nullptr));
    view->copy(nullptr);
    EXPECT_EQ(tk::Pasteboard::generalPasteboard().string(), "kept");
}

TEST_F(KRPersonImageViewTest, PasteNeedsEditingAWritablePersonAndAPicture) {
    show(person("Anna", false));
    // Refused here for want of a picture: editing is allowed and the person is writable, but
    // SetUp() emptied the pasteboard. The checks below then take away one condition at a time.
    EXPECT_FALSE(view->canPerformAction_withSender("paste", nullptr));
    tk::Pasteboard::generalPasteboard().setItems({base::Dictionary{{tk::PasteboardTypePNG, pngOf(8, 8, kRed)}}});
    EXPECT_TRUE(view->canPerformAction_withSender("paste", nullptr));
    EXPECT_FALSE(view->canPerformAction_withSender("cut", nullptr));
    view->setAllowsEditing(false);
    EXPECT_FALSE(view->canPerformAction_withSender("paste", nullptr));
    view->setAllowsEditing(true);
    // The view still displays Anna, but the delegate now has nobody who could take the photo.
    source->m_people.clear();
    EXPECT_FALSE(view->canPerformAction_withSender("paste", nullptr));
}

TEST_F(KRPersonImageViewTest, HostilePasteboardContentsAreRefused) {
    const base::Data png = pngOf(40, 40, kRed);
    // The first half of the bytes still begins like a PNG file, so a check of the signature alone
    // would let it through; the picture has to be decoded to be refused.
    const base::Data truncated(png.begin(), png.begin() + long(png.size() / 2));
    // Fits the 40-pixel picture exactly, so where it is used the refusal must come from the
    // picture and not from the crop.
    const base::Dictionary goodCrop = KRImageAdditions::newDictionaryFromRect(tk::makeRect(0, 0, 40, 40));
    struct Case {
        const char* what;
        std::vector<base::Dictionary> items;
    };
    auto listItem = [](const base::Value& list) {
        return base::Dictionary{{tk::PasteboardImageDataKey, base::PropertyList::serialize(list).value_or("")}};
    };
    // Most cases spoil one thing and leave the rest valid. The keys "3" and "2x" check that an
    // unknown number, or a number with something after it, is not taken for a format. The crop
    // cases show that a bad rectangle refuses the whole paste and is not replaced by a default.
    // The list of spaces is one byte over the cap.
    const Case cases[] = {
        {"a list that is not a property list", {base::Dictionary{{tk::PasteboardImageDataKey, "<plist><dict>"}}}},
        {"a list that is not a dictionary", {listItem(base::Array{base::Value(png)})}},
        {"data under other keys", {listItem(base::Dictionary{{"3", png}, {"2x", png}})}},
        {"a format that is not data", {listItem(base::Dictionary{{"2", "picture"}})}},
        {"data that is no picture", {listItem(base::Dictionary{{"2", base::Data{1, 2, 3, 4, 5}}})}},
        {"a picture cut short", {listItem(base::Dictionary{{"2", truncated}, {"2-cropRect", goodCrop}})}},
        {"a crop that is not numbers",
         {listItem(
             base::Dictionary{{"2", png}, {"2-cropRect", base::Dictionary{{"x", "0"}, {"y", 0}, {"w", 1}, {"h", 1}}}})}},
        {"a crop without all four numbers",
         {listItem(base::Dictionary{{"2", png}, {"2-cropRect", base::Dictionary{{"x", 0}, {"y", 0}, {"w", 1}}}})}},
        {"a crop that is not a dictionary", {listItem(base::Dictionary{{"2", png}, {"2-cropRect", "0 0 1 1"}})}},
        {"a list beyond the size cap",
         {base::Dictionary{
             {tk::PasteboardImageDataKey, std::string(KRPersonImageView::kMaximumPasteboardPhotoBytes + 1, ' ')}}}},
        {"a plain picture that does not decode", {base::Dictionary{{tk::PasteboardTypeJPEG, truncated}}}},
    };
    Ref<KRUIPerson> anna = show(person("Anna", false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tk::Pasteboard::generalPasteboard().setItems(c.items);
        EXPECT_FALSE(view->pastePhotoFromPasteboard());
        // A refusal must leave nothing behind in the record, not even a picture that was valid
        // beside a bad crop.
        EXPECT_FALSE(KRPersonHasImageData(anna->record()));
    }
    EXPECT_TRUE(source->headerPeople.empty());
}

TEST_F(KRPersonImageViewTest, APastedListIsCroppedWithinItsPictureAndSavedAtOnce) {
    Ref<KRUIPerson> anna = show(person("Anna", true));
    const base::Data original = pngOf(60, 40, kGreen);
    // The rectangle reaches past the 60 by 40 picture on both sides. Cut to the picture it is 0,
    // 10.7, 60 and 29.3, and dropping the fractions gives 0, 10, 60, 29. Truncating first would
    // have left a height of 30. Key "7" names no format and must not stop the paste.
    putPhotoList(
        base::Dictionary{{"2", original},
                         {"2-cropRect", KRImageAdditions::newDictionaryFromRect(tk::makeRect(-5.5f, 10.7f, 1e7f, 1e7f))},
                         {"7", pngOf(4, 4, kRed)}});
    view->paste(nullptr);
    // One paste gives one save notice and one header reload. The test makes no save of its own, so
    // the reread below proves that the paste saved.
    EXPECT_EQ(source->ignoredChanges, 1);
    EXPECT_EQ(source->headerPeople.size(), 1u);

    // Values no valid crop has, so numbers that were never written would show.
    int x = -1, y = -1, w = -1, h = -1;
    KRRecordRef again = reread(*anna);
    EXPECT_EQ(KRPersonCopyImageDataAndCropRect(again, kKRImageFormatOriginal, &x, &y, &w, &h), original);
    EXPECT_EQ((std::array{x, y, w, h}), (std::array{0, 10, 60, 29}));
}

TEST_F(KRPersonImageViewTest, APlainPictureGetsASquareCropWithOrWithoutThePhotoLibrary) {
    for (bool library : {true, false}) {
        SCOPED_TRACE(library ? "with the photo library" : "without it");
        // The loop runs the same paste with the framework loadable and not loadable, and expects
        // the same crop from both ways.
        base::DynamicLoader::shared().setLoadable(base::framework::kPhotoLibrary, library);
        Ref<KRUIPerson> anna = show(person("Anna", false));
        // The list without any format falls back to the plain picture beside it.
        tk::Pasteboard::generalPasteboard().setItems(
            {base::Dictionary{{tk::PasteboardTypePNG, pngOf(120, 80, kGreen)}},
             base::Dictionary{{tk::PasteboardImageDataKey, base::PropertyList::serialize(base::Dictionary{}).value()}}});
        // The first item has the plain picture and the second an empty list. The empty list counts
        // as nothing offered and not as a refusal, unlike the damaged lists above.
        ASSERT_TRUE(view->pastePhotoFromPasteboard());

        int x = -1, y = -1, w = -1, h = -1;
        KRRecordRef again = reread(*anna);
        EXPECT_TRUE(KRPersonCopyImageDataAndCropRect(again, kKRImageFormatOriginal, &x, &y, &w, &h));
        // The largest centred square: the side is the shorter edge, 80, and the 40 pixels left
        // over in width are split, so x is 20 and y is 0.
        EXPECT_EQ((std::array{x, y, w, h}), (std::array{20, 0, 80, 80}));
        // The card keeps a picture to show.
        std::optional<base::Data> thumbnail = KRPersonCopyImageDataWithFormat(again, kKRImageFormatThumbnail);
        // The pasteboard held no thumbnail, so a square one must have been made from the crop.
        ASSERT_TRUE(thumbnail);
        RefPtr<tk::Image> shown = tk::Image::imageWithData(*thumbnail);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->pixelSize().width, shown->pixelSize().height);
        EXPECT_TRUE(near(centreOf(shown.get()), kGreen));
        // The handle and the displayed person are released before the next round pastes for a new
        // Anna.
        handle = nullptr;
        view->setDisplayedPerson(nullptr);
    }
}

TEST_F(KRPersonImageViewTest, AFailedSaveOfAPasteIsReported) {
    show(person("Anna", false));
    tk::Pasteboard::generalPasteboard().setItems({base::Dictionary{{tk::PasteboardTypePNG, pngOf(20, 20, kRed)}}});
    // Makes the save step fail while the picture itself is good, so the false below can come from
    // nothing but the save.
    KRTestFailOperation(KRTestOperation::Save);
    EXPECT_FALSE(view->pastePhotoFromPasteboard());
    KRTestClearInjectedFailures();
    // The same pasteboard contents work once saving does, so a failed paste neither uses them up
    // nor leaves the view stuck.
    EXPECT_TRUE(view->pastePhotoFromPasteboard());
}

TEST_F(KRPersonImageViewTest, ALongPressShowsTheMenuWithItsShadeAndSendsCommandsHere) {
    show(person("Anna", true));
    // The view is placed in a window before the menu is tried; TearDown() takes it out again.
    window->addSubview(view.ptr());
    tk::MenuController& menu = tk::MenuController::shared();
    ASSERT_FALSE(view->gestureRecognizers().empty());
    auto* press = dynamic_cast<tk::LongPressGestureRecognizer*>(view->gestureRecognizers()[0].ptr());
    ASSERT_TRUE(press);
    EXPECT_DOUBLE_EQ(press->minimumPressDuration(), 0.2);

    // A change that no beginning came before must not open the menu. The state that follows does.
    press->simulateState(tk::GestureRecognizerStateChanged);
    EXPECT_FALSE(menu.isMenuVisible());
    press->simulateState(tk::GestureRecognizerStateBegan);
    EXPECT_TRUE(menu.isMenuVisible());
    // The view makes itself the target of commands and lays the shade over itself while the menu
    // is up.
    EXPECT_EQ(menu.commandTarget(), view.ptr());
    EXPECT_EQ(view->copyMenuMaskView()->superview(), view.ptr());
    // Copy is offered because Anna has a photo. Paste is missing because the pasteboard is empty.
    EXPECT_EQ(menu.availableCommands(), std::vector<std::string>{"copy"});

    EXPECT_TRUE(menu.performCommand("copy"));
    // Two items, the plain picture and the list, show that the command ran the view's own copy().
    EXPECT_EQ(tk::Pasteboard::generalPasteboard().numberOfItems(), 2u);
    // Carrying out a command also ends the menu's state: the shade is gone and commands no longer
    // go to this view.
    EXPECT_FALSE(view->copyMenuMaskView()->superview());
    EXPECT_NE(menu.commandTarget(), view.ptr());
}

}  // namespace
