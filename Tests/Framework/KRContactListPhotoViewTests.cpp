// The contact-list photo view: what it frames and draws, the placeholders,
// and the process-wide cache of framed photos with its emptying on saves.

#include "PictureFixtures.h"

#include "KRContactListPhotoView.h"
#include "KRStyleProvider.h"

#include "Base/Cache.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/Screen.h"

#include <cstdlib>

using picture_fixtures::pictureOf;
using picture_fixtures::pngOf;

namespace {

// Pure colours lie far apart in at least one channel, so a pixel test can tell photo, overlay and
// the two placeholders from each other.
const gfx::Color kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1), kGreen(0, 1, 0, 1), kYellow(1, 1, 0, 1);

// A 10 x 10 frame: the mask leaves out the top-left 5 x 5 corner, the overlay
// covers the bottom two rows and the top-left 2 x 2 corner in blue; placeholders are green (person) and
// yellow (company). The overlay is wider, so that the fitting size shows
// which image it comes from.
class FrameArtwork : public KRStyleProvider {
public:
    // Without a mask the provider returns null for it, which the tests use to see what the view
    // does when it has no frame shape.
    static base::Ref<FrameArtwork> create(bool withMask = true) { return base::adoptRef(new FrameArtwork(withMask)); }
    KRImageRef memberPhotoMaskImage() override { return m_mask; }
    KRImageRef memberPhotoOverlayImage() override { return m_overlay; }
    KRImageRef memberPlaceholderPersonImage() override { return m_person; }
    KRImageRef memberPlaceholderCompanyImage() override { return m_company; }

private:
    explicit FrameArtwork(bool withMask) {
        if (withMask) {
            base::Ref<gfx::BitmapContext> mask = *gfx::BitmapContext::create(gfx::Size{10, 10}, 1);
            mask->fillRect(tk::makeRect(0, 0, 10, 10));
            // The clearing must follow the fill. What stays painted is where the photo shows; the
            // cleared corner is where it is cut away.
            mask->clearRect(tk::makeRect(0, 0, 5, 5));
            m_mask = tk::Image::imageWithCGImage_scale_orientation(mask->makeImage(), 1, tk::ImageOrientationUp);
        }
        // The overlay is 12 wide, but painting stops at column 10, so the last two columns stay
        // transparent.
        base::Ref<gfx::BitmapContext> overlay = *gfx::BitmapContext::create(gfx::Size{12, 10}, 1);
        overlay->setFillColor(kBlue);
        overlay->fillRect(tk::makeRect(0, 8, 10, 2));
        // This patch lies inside the corner that the mask leaves out, which makes it possible to
        // see that the overlay itself is not masked.
        overlay->fillRect(tk::makeRect(0, 0, 2, 2));
        m_overlay = tk::Image::imageWithCGImage_scale_orientation(overlay->makeImage(), 1, tk::ImageOrientationUp);
    }
    KRImageRef m_mask, m_overlay;
    // The placeholders are made once for each provider and handed out as the same objects, so
    // tests can compare images by pointer.
    KRImageRef m_person = pictureOf(10, 10, kGreen), m_company = pictureOf(10, 10, kYellow);
};

class KRContactListPhotoViewTest : public testing_support::DatabaseTest {
protected:
    // Leaving out the provider gives the fixture's shared artwork, whose mask fills the whole 10 x
    // 10 view.
    base::Ref<KRContactListPhotoView> makeView(base::RefPtr<KRStyleProviderProtocol> provider = nullptr) {
        return KRContactListPhotoView::initWithFrame_styleProvider(tk::makeRect(0, 0, 10, 10),
                                                                   provider ? provider : artwork);
    }
    // A saved person with a red photo.
    static base::Ref<KRRecord> addPersonWithPhoto(KRKinrollRef kinroll, const std::string& name) {
        // The person is added without saving, so the single save below writes name and photo
        // together.
        base::Ref<KRRecord> person = addPerson(kinroll, Saving::Pending, name);
        EXPECT_TRUE(KRPersonSetImageData(person.ptr(), pngOf(20, 20, kRed)));
        EXPECT_TRUE(KRKinrollSave(kinroll));
        return person;
    }
    static base::Ref<KRUIPerson> wrap(KRRecordRef record) { return *KRUIPerson::personWithKRPerson(record); }
    // The shown image's pixel under a point.
    static gfx::Pixel shownAt(const KRContactListPhotoView& view, float x, float y) {
        const tk::Image* image = view.contactImageView()->image();
        const gfx::Bitmap bitmap = image->orientedBitmap();
        // Points become pixels through the image's own scale: at a scale of 2, the point (3.5,
        // 1.5) reads pixel (7, 3).
        return bitmap.pixel(int(x * image->scale()), int(y * image->scale()));
    }
    static bool near(const gfx::Pixel& p, const gfx::Color& c) {
        // A difference of 2 out of 255 in each channel is accepted, to leave room for rounding
        // while drawing.
        const auto close = [](uint8_t v, float want) { return std::abs(int(v) - int(want * 255)) <= 2; };
        return close(p.red, c.red) && close(p.green, c.green) && close(p.blue, c.blue) && close(p.alpha, c.alpha);
    }

    base::Ref<FrameArtwork> artwork = FrameArtwork::create();
};

TEST_F(KRContactListPhotoViewTest, ImageViewTakesTheMaskSizeAndStartsOnThePersonPlaceholder) {
    base::Ref<KRContactListPhotoView> view = makeView();
    ASSERT_NE(view->contactImageView(), nullptr);
    EXPECT_EQ(view->contactImageView()->frame(), tk::makeRect(0, 0, 10, 10));
    EXPECT_EQ(view->contactImageView()->image(), artwork->memberPlaceholderPersonImage().get());
    EXPECT_EQ(view->contactImageView()->superview(), view.ptr());
    EXPECT_EQ(view->backgroundColor()->alpha(), 0);

    // The image view gets its size from the mask and not from the view's frame, so without a mask
    // it is empty.
    base::Ref<KRContactListPhotoView> unmasked = makeView(FrameArtwork::create(false));
    EXPECT_EQ(unmasked->contactImageView()->frame(), tk::Rect{});

    // The plain initialiser sets up no provider and so no image view either. Fitting then gives an
    // empty size instead of failing.
    base::Ref<KRContactListPhotoView> plain = KRContactListPhotoView::initWithFrame(tk::makeRect(0, 0, 5, 5));
    EXPECT_EQ(plain->contactImageView(), nullptr);
    EXPECT_EQ(plain->styleProvider(), nullptr);
    EXPECT_EQ(plain->sizeThatFits(tk::Size{40, 40}), tk::Size{});
}

TEST_F(KRContactListPhotoViewTest, FramingWithoutAStyleProviderIsAProgrammingError) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRRecord> ann = addPerson(kinroll.ptr(), Saving::Saved, "Ann");
    // Work left over from the save is run first, so the loop run expected to assert holds the
    // framing task.
    runUntilIdle();
    base::Ref<KRContactListPhotoView> plain = KRContactListPhotoView::initWithFrame(tk::makeRect(0, 0, 5, 5));
    // Setting the record does not fail by itself; the assertion comes from the framing task on the
    // next run of the loop.
    plain->setRecord(ann.ptr());
    EXPECT_ASSERTION(runUntilIdle(), "a photo is framed only with a style provider");
}

TEST_F(KRContactListPhotoViewTest, FitsTheOverlayWhateverIsOffered) {
    base::Ref<KRContactListPhotoView> view = makeView();
    // The offered sizes include an empty and a negative one, and none of them matters. The width
    // of 12 comes from the overlay; the mask would have given 10.
    for (tk::Size offered : {tk::Size{}, tk::Size{1, 1}, tk::Size{500, 40}, tk::Size{-3, 9}})
        EXPECT_EQ(view->sizeThatFits(offered), (tk::Size{12, 10})) << offered.width << "x" << offered.height;
    EXPECT_EQ(view->intrinsicContentSize(), (tk::Size{12, 10}));
}

TEST_F(KRContactListPhotoViewTest, StyleNumberChoosesTheDefaultProvider) {
    base::Ref<KRContactListPhotoView> view = KRContactListPhotoView::initWithFrame_style(tk::makeRect(0, 0, 10, 10), 1);
    ASSERT_NE(view->styleProvider(), nullptr);
    // The two providers are compared by class name, so the test does not depend on getting the
    // same object twice.
    EXPECT_EQ(view->styleProvider()->className(), KRStyleProvider::defaultStyleProviderForStyle(1)->className());
}

TEST_F(KRContactListPhotoViewTest, RedrawsForANewProviderOrFrameOnly) {
    base::Ref<KRContactListPhotoView> view = makeView();
    const int before = view->needsDisplayCount();
    view->setStyleProvider(artwork);
    EXPECT_EQ(view->needsDisplayCount(), before);
    view->setStyleProvider(FrameArtwork::create());
    EXPECT_EQ(view->needsDisplayCount(), before + 1);
    // The frame moves but keeps its size, and that alone already counts as a new frame and asks
    // for a redraw.
    view->setFrame(tk::makeRect(4, 4, 10, 10));
    EXPECT_EQ(view->needsDisplayCount(), before + 2);
}

TEST_F(KRContactListPhotoViewTest, FramesThePhotoInTheMaskUnderTheOverlayOnALaterTurn) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRRecord> ann = addPersonWithPhoto(kinroll.ptr(), "Ann");
    base::Ref<KRContactListPhotoView> view = makeView();
    view->setRecord(ann.ptr());
    EXPECT_EQ(view->record(), ann.ptr());
    EXPECT_EQ(view->contactImageView()->image(), artwork->memberPlaceholderPersonImage().get())
        << "the placeholder stays until the framing task runs";
    runUntilIdle();

    const tk::Image* framed = view->contactImageView()->image();
    ASSERT_NE(framed, nullptr);
    // The result has the mask's size, not the overlay's 12 x 10, and is drawn at the screen's
    // scale.
    EXPECT_EQ(framed->size(), (tk::Size{10, 10}));
    EXPECT_EQ(framed->scale(), tk::Screen::mainScreen().scale());
    // This point is inside the 5 x 5 corner cut away by the mask but outside the overlay's 2 x 2
    // patch, so nothing covers it. The next point is in that patch.
    EXPECT_EQ(shownAt(*view, 3.5f, 1.5f).alpha, 0) << "the masked corner is transparent";
    EXPECT_TRUE(near(shownAt(*view, 0.5f, 0.5f), kBlue)) << "the overlay is drawn outside the mask";
    EXPECT_TRUE(near(shownAt(*view, 7, 6), kRed)) << "the photo inside the mask";
    EXPECT_TRUE(near(shownAt(*view, 1, 9), kBlue)) << "the overlay covers the photo";
    // The top right edge lies right of the cut corner and above the overlay's rows, so the photo
    // has to reach it by itself.
    EXPECT_TRUE(near(shownAt(*view, 9, 0.5f), kRed)) << "stretched over the whole mask";
    EXPECT_EQ(KRContactListPhotoView::cachedPhotoCount(), 1u);
}

TEST_F(KRContactListPhotoViewTest, PeopleWithoutAPhotoShowThePlaceholderOfTheirKind) {
    base::Ref<KRKinroll> kinroll = open();
    // The three people are added pending and written by one save, after the kind and the broken
    // picture have been set.
    base::Ref<KRRecord> company = addPerson(kinroll.ptr(), Saving::Pending, "Acme");
    ASSERT_TRUE(KRRecordSetValue(company.ptr(), kKRPersonKindProperty, base::Value(int64_t(kKRPersonKindOrganization))));
    base::Ref<KRRecord> person = addPerson(kinroll.ptr(), Saving::Pending, "Ann");
    base::Ref<KRRecord> broken = addPerson(kinroll.ptr(), Saving::Pending, "Bea");
    ASSERT_TRUE(
        KRPersonSetImageData(broken.ptr(), base::Data{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    // Pictures are compared by pointer: the provider's own placeholder object must be shown, not a
    // framed copy of it.
    struct Case {
        const char* what;
        KRRecordRef record;
        KRImageRef expected;
    } cases[] = {
        {"organisation", company.ptr(), artwork->memberPlaceholderCompanyImage()},
        {"kind unset", person.ptr(), artwork->memberPlaceholderPersonImage()},
        {"undecodable picture", broken.ptr(), artwork->memberPlaceholderPersonImage()},
    };
    for (const Case& c : cases) {
        base::Ref<KRContactListPhotoView> view = makeView();
        view->setRecord(c.record);
        runUntilIdle();
        EXPECT_EQ(view->contactImageView()->image(), c.expected.get()) << c.what;
    }
    // Each of the three people has an entry, although two of them show the same placeholder.
    EXPECT_EQ(KRContactListPhotoView::cachedPhotoCount(), 3u) << "placeholders are cached like photos";
}

TEST_F(KRContactListPhotoViewTest, NoPersonFramesThePersonPlaceholderAndKeepsNothing) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRContactListPhotoView> view = makeView();
    view->setPerson(wrap(addPerson(kinroll.ptr(), Saving::Saved, "Ann").ptr()));
    runUntilIdle();
    // The image is emptied by hand, because the placeholder is already showing; its return then
    // proves that framing ran for no person.
    view->contactImageView()->setImage(nullptr);
    view->setPerson(nullptr);
    runUntilIdle();
    EXPECT_EQ(view->contactImageView()->image(), artwork->memberPlaceholderPersonImage().get());
    EXPECT_EQ(KRContactListPhotoView::cachedPhotoCount(), 1u) << "only the person's placeholder";
}

TEST_F(KRContactListPhotoViewTest, PhotoWithoutAMaskIsNotKept) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRContactListPhotoView> view = makeView(FrameArtwork::create(false));
    view->setRecord(addPersonWithPhoto(kinroll.ptr(), "Ann").ptr());
    runUntilIdle();
    // With no mask, framing gives no image: the view ends up empty, and the missing result is not
    // stored in the cache.
    EXPECT_EQ(view->contactImageView()->image(), nullptr);
    EXPECT_EQ(KRContactListPhotoView::cachedPhotoCount(), 0u);
}

TEST_F(KRContactListPhotoViewTest, EqualPersonInAnotherViewShowsTheCachedImageAtOnce) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRRecord> ann = addPersonWithPhoto(kinroll.ptr(), "Ann");
    base::Ref<KRContactListPhotoView> first = makeView();
    first->setPerson(wrap(ann.ptr()));
    runUntilIdle();
    base::RefPtr<tk::Image> framed = first->contactImageView()->image();

    base::Ref<KRContactListPhotoView> second = makeView();
    const int redraws = second->needsDisplayCount();
    // The record is wrapped a second time, so the cache must find the entry by equality and not by
    // the wrapper's address.
    second->setPerson(wrap(ann.ptr()));
    // The loop has not run since the person was set, so the image checked next can come from
    // nowhere but the cache.
    EXPECT_EQ(loop().pendingTaskCount(), 0u) << "nothing left to frame";
    EXPECT_EQ(second->contactImageView()->image(), framed.get());
    EXPECT_EQ(second->needsDisplayCount(), redraws + 1);
}

TEST_F(KRContactListPhotoViewTest, SamePersonAgainDoesNothing) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRUIPerson> ann = wrap(addPersonWithPhoto(kinroll.ptr(), "Ann").ptr());
    runUntilIdle();  // the save's change callback
    base::Ref<KRContactListPhotoView> view = makeView();
    view->setPerson(ann);
    // The first call finds nothing in the cache and queues one task. The second is recognised as
    // the same person before that task has run, so the count stays at one.
    EXPECT_EQ(loop().pendingTaskCount(), 1u);
    view->setPerson(ann);
    EXPECT_EQ(loop().pendingTaskCount(), 1u) << "no second framing task";
    runUntilIdle();
    const int redraws = view->needsDisplayCount();
    view->setPerson(ann);
    // Here the photo is already framed and shown, and setting the same person again does not even
    // cause a redraw.
    EXPECT_EQ(view->needsDisplayCount(), redraws);
}

TEST_F(KRContactListPhotoViewTest, FramingTaskFramesThePersonShownWhenItRuns) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRRecord> ann = addPersonWithPhoto(kinroll.ptr(), "Ann");
    base::Ref<KRRecord> bob = addPerson(kinroll.ptr(), Saving::Saved, "Bob");
    base::Ref<KRContactListPhotoView> view = makeView();
    view->setRecord(ann.ptr());
    // Two tasks are now waiting, one from each call. A task looks up the view's person when it
    // runs, so both find Bob and his placeholder.
    view->setRecord(bob.ptr());
    runUntilIdle();
    EXPECT_EQ(view->contactImageView()->image(), artwork->memberPlaceholderPersonImage().get());
    EXPECT_EQ(KRContactListPhotoView::cachedPhotoCount(), 1u) << "only Bob was framed, by both tasks";

    base::Ref<KRContactListPhotoView> other = makeView();
    other->setRecord(ann.ptr());
    // A waiting task means that Ann was not found in the cache; had the first task framed her,
    // this view would have shown her at once.
    EXPECT_EQ(loop().pendingTaskCount(), 1u) << "Ann was never framed";
}

TEST_F(KRContactListPhotoViewTest, FramingTaskKeepsTheViewAlive) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRRecord> ann = addPersonWithPhoto(kinroll.ptr(), "Ann");
    base::WeakPtr<KRContactListPhotoView> weak;
    {
        base::Ref<KRContactListPhotoView> view = makeView();
        view->setRecord(ann.ptr());
        // Only the weak pointer outlives this block, so a live view after it must be held by the
        // waiting task.
        weak = view;
    }
    EXPECT_NE(weak.get(), nullptr);
    runUntilIdle();
    // Once the task has run it lets go of the view, which then ends. Its framed photo stays in the
    // cache.
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(KRContactListPhotoView::cachedPhotoCount(), 1u);
}

TEST_F(KRContactListPhotoViewTest, SavingThroughAShownPersonsHandleEmptiesTheWholeCache) {
    // Two handles are opened so that one entry comes from each; the save below goes through the
    // first.
    base::Ref<KRKinroll> shown = open(), other = open();
    base::Ref<KRRecord> ann = addPersonWithPhoto(shown.ptr(), "Ann");
    base::Ref<KRRecord> bob = addPersonWithPhoto(other.ptr(), "Bob");
    base::Ref<KRContactListPhotoView> annView = makeView(), bobView = makeView();
    annView->setRecord(ann.ptr());
    bobView->setRecord(bob.ptr());
    runUntilIdle();
    ASSERT_EQ(KRContactListPhotoView::cachedPhotoCount(), 2u);

    addPerson(shown.ptr(), Saving::Saved, "Cy");
    // The change callback arrives through the loop, so the cache is emptied here and not inside
    // the save.
    runUntilIdle();
    EXPECT_EQ(KRContactListPhotoView::cachedPhotoCount(), 0u) << "every entry, whatever handle it came from";

    base::Ref<KRContactListPhotoView> again = makeView();
    again->setRecord(bob.ptr());
    // Bob's own handle has not changed, yet his entry went with the rest, so he has to be framed
    // anew.
    EXPECT_EQ(loop().pendingTaskCount(), 1u) << "framed again";
    runUntilIdle();
    EXPECT_EQ(KRContactListPhotoView::cachedPhotoCount(), 1u);
}

// The cache listens to each handle once, however many people and views have
// shown its people: a change is one clearing, and views that go leave it listening.
TEST_F(KRContactListPhotoViewTest, EachHandleIsListenedToOnceForTheProcess) {
    base::Ref<KRKinroll> kinroll = open();
    std::vector<base::Ref<KRRecord>> people;
    for (const char* name : {"Ann", "Bob", "Cy"}) people.push_back(addPersonWithPhoto(kinroll.ptr(), name));
    {
        base::Ref<KRContactListPhotoView> view = makeView(), other = makeView();
        for (const base::Ref<KRRecord>& person : people) {
            view->setRecord(person.ptr());
            other->setRecord(person.ptr());
            // The loop runs after each person, so each one is framed before the views move on.
            // Without it, the tasks would find the last person alone.
            runUntilIdle();
        }
    }
    // Two views showed three people, and they share one entry for each person.
    ASSERT_EQ(KRContactListPhotoView::cachedPhotoCount(), 3u);
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(kinroll.ptr()), 1u);

    // The counter may hold callbacks from earlier work, so the difference is compared. Both views
    // are gone by now, and the cache still hears the save.
    const int before = KRTestGetCounters().localCallbacks;
    addPerson(kinroll.ptr(), Saving::Saved, "Di");
    runUntilIdle();
    EXPECT_EQ(KRTestGetCounters().localCallbacks - before, 1) << "one registration for the handle";
    EXPECT_EQ(KRContactListPhotoView::cachedPhotoCount(), 0u);
}

TEST_F(KRContactListPhotoViewTest, MemoryPressureEmptiesTheCache) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRContactListPhotoView> view = makeView();
    view->setRecord(addPersonWithPhoto(kinroll.ptr(), "Ann").ptr());
    runUntilIdle();
    ASSERT_EQ(KRContactListPhotoView::cachedPhotoCount(), 1u);
    // The warning empties the cache within the call itself; the loop is not run before the count
    // is checked.
    base::Cache::postMemoryWarning();
    EXPECT_EQ(KRContactListPhotoView::cachedPhotoCount(), 0u);
}

}  // namespace
