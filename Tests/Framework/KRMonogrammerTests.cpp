/*
 * Exercises KRMonogrammer from its size and initials rules up to finished images, and judges
 * results in three ways. What was drawn is read back as pixels through the fixture's helpers,
 * reuse of a cached image is shown by comparing pointers, and separately drawn images are compared
 * by their PNG bytes. For a record the choice runs from picture to initials to silhouette, and the
 * tests walk it by changing names, kind and picture. The last test asks for a silhouette from a
 * second thread, so the main thread must keep serving its queue until the worker is done.
 */
#include "KRMonogrammer.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRRecord.h"
#include "Drawing/BitmapContext.h"
#include "Testing/TestEnvironment.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace {

using gfx::Pixel;

class KRMonogrammerTest : public testing_support::KRTest {
protected:
    // A null image is recorded as a failure and becomes an empty bitmap, so the test goes on
    // instead of dereferencing null.
    static gfx::Bitmap pixels(const base::RefPtr<gfx::Image>& image) {
        EXPECT_TRUE(image);
        return image ? image->bitmap() : gfx::Bitmap();
    }
    // The pixel under a point of an image drawn at the screen's scale.
    static Pixel at(const gfx::Bitmap& b, gfx::Point p) {
        const float scale = KRMonogrammer::screenScale();
        // The product is cut down to a whole pixel: at a scale of 2, {20, 3} reads pixel (40, 6)
        // and {0.5, 0.5} reads (1, 1).
        return b.pixel(int(p.x * scale), int(p.y * scale));
    }
    // A small opaque PNG of one colour.
    static std::vector<uint8_t> solidPNG(gfx::Color color) {
        // At scale 1 the 4 by 4 fill covers the whole bitmap, so no transparent edge can show up
        // in a photo disc made from it.
        auto context = gfx::BitmapContext::create({4, 4}, 1);
        context->setFillColor(color);
        context->fillRect({0, 0, 4, 4});
        return context->pngData();
    }
    // How many pixels of the bitmap are fully transparent inside the disc's
    // central square (where the initials are drawn).
    static int transparentInCentre(const gfx::Bitmap& b) {
        int count = 0;
        // The square runs from a quarter to three quarters of each side, for example 10 to 29 in a
        // 40 pixel bitmap. Its corners lie about 0.35 of the side from the centre, inside the
        // radius of 0.5, so a clear pixel found here is a hole in the disc and not the area around
        // it.
        for (int y = b.height() / 4; y < 3 * b.height() / 4; ++y)
            for (int x = b.width() / 4; x < 3 * b.width() / 4; ++x) count += b.alpha(x, y) == 0;
        return count;
    }
    // Counts exact matches in all four channels, so blended pixels at the edge of a glyph are left
    // out.
    static int pixelsOfColour(const gfx::Bitmap& b, Pixel colour) {
        int count = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) count += b.pixel(x, y) == colour;
        return count;
    }
};

TEST_F(KRMonogrammerTest, SizesChosenByDiameter) {
    struct Case {
        float diameter;
        float pointSize;
        const char* image;
    };
    // 45 and 45.5 stand on either side of the step from medium to large, which shows that 45
    // itself still counts as medium. 10 shows that diameters well below 32 share the small size.
    for (const Case& c : {Case{32, 14, "silhouette-small"}, Case{45, 17, "silhouette-medium"},
                          Case{45.5f, 24, "silhouette-large"}, Case{10, 14, "silhouette-small"}}) {
        SCOPED_TRACE(c.diameter);
        auto m = KRMonogrammer::initWithStyle_diameter(0, c.diameter);
        EXPECT_EQ(m->font().pointSize, c.pointSize);
        EXPECT_EQ(m->silhouetteImageName(), c.image);
        EXPECT_EQ(m->innerBorderWidth(), 1);
    }
    // Without a style and diameter the object stays at zero sizes with no silhouette name, and the
    // advice to use the other initialiser is logged.
    auto plain = KRMonogrammer::init();
    EXPECT_EQ(plain->diameter(), 0);
    EXPECT_EQ(plain->silhouetteImageName(), "");
    EXPECT_EQ(plain->innerBorderWidth(), 0);
    EXPECT_TRUE(logs().contains("Please switch to initWithStyle:diameter: when creating KRMonogrammer objects"));
    // Style 7 is outside the styles 0 to 3 used elsewhere here: the object is still made, but
    // without colours and with knockout off.
    auto odd = KRMonogrammer::initWithStyle_diameter(7, 40);
    EXPECT_FALSE(odd->backgroundColor());
    EXPECT_FALSE(odd->textColor());
    EXPECT_FALSE(odd->textKnockout());
}

TEST_F(KRMonogrammerTest, InitialsByTheNamesRule) {
    using Names = std::pair<std::optional<std::string>, std::optional<std::string>>;
    struct Case {
        Names names;
        std::optional<std::string> initials;
    };
    // An expected nullopt means no initials at all, which is what sends a monogram to the
    // silhouette. In the escaped names the letter after a hex escape must not be a hex digit, or
    // the compiler would read it as part of the escape.
    const Case cases[] = {
        {{"anna", std::nullopt}, "A"},
        {{std::nullopt, "smith"}, "S"},
        {{"anna", "smith"}, "AS"},
        {{"", ""}, std::nullopt},
        {{std::nullopt, std::nullopt}, std::nullopt},
        {{"Иван", "Smith"}, std::nullopt},                                     // a non-Latin first name spoils both
        {{"Anna \xF0\x9F\x98\x80", "Smith"}, std::nullopt},                    // so does an emoji
        {{"e\xCC\x81lodie", "o\xCC\x88ztu\xCC\x88rk"}, "E\xCC\x81O\xCC\x88"},  // combining marks stay with their letter
        {{"\xC3\xA9mile", "zola"}, "\xC3\x89Z"},
    };
    for (const Case& c : cases) {
        // The placeholder tells an absent name from an empty one in a failure message.
        SCOPED_TRACE(c.names.first.value_or("<none>") + " " + c.names.second.value_or("<none>"));
        EXPECT_EQ(KRMonogrammer::_initialsForFirstName_lastName(c.names.first, c.names.second), c.initials);
    }
    // The record rule: organisations get no initials, whatever their names.
    base::Ref<KRRecord> person = KRPersonCreate();
    // With a last name alone the single initial is used, as in the table above.
    KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty, base::Value("smith"));
    EXPECT_EQ(KRMonogrammer::_initialsForPerson(person.ptr()), "S");
    KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("anna"));
    // Both names are set by now, so the missing initials that follow can come from the kind alone.
    KRRecordSetValue(person.ptr(), kKRPersonKindProperty, base::Value(int64_t(kKRPersonKindOrganization)));
    EXPECT_EQ(KRMonogrammer::_initialsForPerson(person.ptr()), std::nullopt);
    EXPECT_EQ(KRMonogrammer::_initialsForPerson(nullptr), std::nullopt);

    // An absent name passes as Roman; otherwise a person with one name would lose the initial of
    // the other.
    EXPECT_TRUE(_isRomanName(std::nullopt));
    EXPECT_TRUE(_isRomanName("Zoë"));
    EXPECT_FALSE(_isRomanName("山田"));
    EXPECT_FALSE(_isRomanName("Anna \xF0\x9F\x98\x80"));
}

TEST_F(KRMonogrammerTest, InitialsAreHolesInTheDiscOrPrintedOnIt) {
    const float d = 40;
    // Style 0: a light grey disc; the initials are transparent holes.
    auto grey = KRMonogrammer::initWithStyle_diameter(0, d);
    gfx::Bitmap knocked = pixels(grey->monogramForPersonWithFirstName_lastName("anna", "smith"));
    // Stops the test on a wrong size, since the points read below assume a disc that fills the
    // bitmap.
    ASSERT_EQ(knocked.width(), int(d * KRMonogrammer::screenScale()));
    // The centre is {20, 20} and the radius 20: {20, 3} is 17 away and so on the disc, while {1,
    // 1} is about 27 away and outside.
    EXPECT_EQ(at(knocked, {d / 2, 3}), (Pixel{199, 199, 204, 255}));  // on the disc, above the text
    EXPECT_EQ(at(knocked, {1, 1}).alpha, 0);                          // outside the circle
    EXPECT_GT(transparentInCentre(knocked), 50);

    // Style 1: black text on a white disc; nothing inside the disc is transparent.
    auto white = KRMonogrammer::initWithStyle_diameter(1, d);
    gfx::Bitmap printed = pixels(white->monogramForPersonWithFirstName_lastName("anna", "smith"));
    EXPECT_EQ(transparentInCentre(printed), 0);
    // Requires a fair number of fully black pixels, so a stray dark dot does not pass for printed
    // text.
    EXPECT_GT(pixelsOfColour(printed, Pixel{0, 0, 0, 255}), 50);
    EXPECT_EQ(at(printed, {d / 2, 3}), (Pixel{255, 255, 255, 255}));

    // Styles 2 and 3: a translucent disc with holes.
    for (int style : {2, 3}) {
        SCOPED_TRACE(style);
        auto translucent = KRMonogrammer::initWithStyle_diameter(style, d);
        gfx::Bitmap b = pixels(translucent->monogramForPersonWithFirstName_lastName("anna", "smith"));
        // The expected alphas are about 0.30 and 0.65 of 255; the margin of 1 allows for rounding.
        EXPECT_NEAR(at(b, {d / 2, 3}).alpha, style == 2 ? 77 : 166, 1);
        EXPECT_GT(transparentInCentre(b), 50);
    }
}

TEST_F(KRMonogrammerTest, SilhouetteForMissingInitialsAndItsCutOut) {
    const float d = 40;
    auto m = KRMonogrammer::initWithStyle_diameter(2, d);
    auto silhouette = m->silhouetteMonogram();
    // No initials (both names empty, or a non-Latin name): the cached silhouette.
    EXPECT_EQ(m->monogramForPersonWithFirstName_lastName("", "").get(), silhouette.get());
    EXPECT_EQ(m->monogramForPersonWithFirstName_lastName("Иван", "Smith").get(), silhouette.get());

    gfx::Bitmap b = pixels(silhouette);
    // The head is probed at {20, 15.2} and the disc at {6, 20}, 14 points left of the centre and
    // still within the radius of 20.
    EXPECT_EQ(at(b, {d / 2, d * 0.38f}).alpha, 0);        // the head is cut out of the disc
    EXPECT_NEAR(at(b, {d * 0.15f, d / 2}).alpha, 77, 1);  // the disc beside it
    EXPECT_EQ(at(b, {1, 1}).alpha, 0);

    // Printed on the disc instead: the head is the artwork's white.
    auto printed = KRMonogrammer::initWithStyle_diameter(1, d);
    // Style 1 has a white disc, on which a white head could not be told apart; red separates the
    // two. It is set before the silhouette is first asked for.
    printed->setBackgroundColor(gfx::Color(1, 0, 0, 1));
    gfx::Bitmap p = pixels(printed->silhouetteMonogram());
    EXPECT_EQ(at(p, {d / 2, d * 0.38f}), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(p, {d * 0.15f, d / 2}), (Pixel{255, 0, 0, 255}));
}

TEST_F(KRMonogrammerTest, PhotoDiscAndPlainDisc) {
    const float d = 30;
    auto m = KRMonogrammer::initWithStyle_diameter(0, d);
    const auto red = solidPNG(gfx::Color(1, 0, 0, 1));
    gfx::Bitmap photo = pixels(m->_copyMonogramWithImageData(&red));
    EXPECT_EQ(at(photo, {d / 2, d / 2}), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(photo, {1, 1}).alpha, 0);

    // Data that does not decode gives an empty circle; no data gives nothing.
    const std::vector<uint8_t> junk{1, 2, 3};
    // pixels() also checks that an image was returned, which is what separates undecodable data
    // from the null pointer below.
    gfx::Bitmap empty = pixels(m->_copyMonogramWithImageData(&junk));
    EXPECT_EQ(at(empty, {d / 2, d / 2}).alpha, 0);
    EXPECT_FALSE(m->_copyMonogramWithImageData(nullptr));
    EXPECT_FALSE(m->_copyMonogramWithInitials(std::nullopt));

    gfx::Bitmap mask = pixels(m->maskForMonogram());
    EXPECT_EQ(at(mask, {d / 2, d / 2}), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(at(mask, {0.5f, 0.5f}).alpha, 0);
}

TEST_F(KRMonogrammerTest, MonogramOfARecord) {
    auto m = KRMonogrammer::initWithStyle_diameter(0, 40);
    bool isPhoto = true;
    // No record: the silhouette; a person's names: initials; an organisation: the silhouette.
    EXPECT_EQ(m->monogramForPerson_isPersonImage(nullptr, &isPhoto).get(), m->silhouetteMonogram().get());
    // The flag was set to true beforehand, so reading false proves that the call wrote it. It is
    // set to true again before the next call for the same reason.
    EXPECT_FALSE(isPhoto);
    EXPECT_FALSE(m->hasImageOrInitialsForPerson(nullptr));

    base::Ref<KRRecord> person = KRPersonCreate();
    KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("anna"));
    KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty, base::Value("smith"));
    isPhoto = true;
    auto initials = m->monogramForPerson_isPersonImage(person.ptr(), &isPhoto);
    EXPECT_FALSE(isPhoto);
    EXPECT_NE(initials.get(), m->silhouetteMonogram().get());
    // The two images are drawn by separate calls, so their encoded bytes are compared rather than
    // their pointers.
    EXPECT_EQ(initials->pngData(), m->monogramForPersonWithFirstName_lastName("anna", "smith")->pngData());
    EXPECT_TRUE(m->hasMonogramForPerson(person.ptr()));

    // The names stay on the record, so it is the kind that turns the result back into the
    // silhouette.
    KRRecordSetValue(person.ptr(), kKRPersonKindProperty, base::Value(int64_t(kKRPersonKindOrganization)));
    EXPECT_EQ(m->monogramForPerson(person.ptr()).get(), m->silhouetteMonogram().get());
    EXPECT_FALSE(m->hasImageOrInitialsForPerson(person.ptr()));

    // Diameter 0: records get nothing.
    m->setDiameter(0);
    // Even a null record, which gave the silhouette at diameter 40, now gives no image.
    EXPECT_FALSE(m->monogramForPerson(nullptr));
    EXPECT_FALSE(m->monogramForPerson(person.ptr()));
}

TEST_F(KRMonogrammerTest, AStoredPictureGivesAPhotoDisc) {
    auto kinroll = KRKinrollCreateWithDatabaseDirectory((tempDir().path() / "db").string()).releaseNonNull();
    base::Ref<KRRecord> person = KRPersonCreate();
    KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("anna"));
    // The picture is attached, the record added and the database saved in this order before the
    // monogram is asked for. A failure at any step ends the test, since the pixels would then say
    // nothing about the photo path.
    ASSERT_TRUE(KRPersonSetImageData(person.ptr(), solidPNG(gfx::Color(1, 0, 0, 1))));
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), person.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    const float d = 40;
    auto m = KRMonogrammer::initWithStyle_diameter(0, d);
    bool isPhoto = false;
    gfx::Bitmap b = pixels(m->monogramForPerson_isPersonImage(person.ptr(), &isPhoto));
    // The record also has a first name, so this shows that a picture wins over initials.
    EXPECT_TRUE(isPhoto);
    EXPECT_TRUE(m->hasImageOrInitialsForPerson(person.ptr()));
    // The picture fills the disc (no initials knocked out of it); outside the circle stays clear.
    // The thumbnail is JPEG (the picture is opaque): red within its rounding.
    const Pixel centre = at(b, {d / 2, d / 2});
    EXPECT_GE(centre.red, 245);
    EXPECT_LE(std::max(centre.green, centre.blue), 10);
    EXPECT_EQ(centre.alpha, 255);
    EXPECT_EQ(transparentInCentre(b), 0);
    EXPECT_EQ(at(b, {1, 1}).alpha, 0);

    // Without its picture the same person gets initials again.
    ASSERT_TRUE(KRPersonRemoveImageData(person.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    isPhoto = true;
    auto initials = m->monogramForPerson_isPersonImage(person.ptr(), &isPhoto);
    EXPECT_FALSE(isPhoto);
    // The record holds no last name, so the matching call passes nullopt and both images show a
    // single initial.
    EXPECT_EQ(initials->pngData(), m->monogramForPersonWithFirstName_lastName("anna", std::nullopt)->pngData());
}

TEST_F(KRMonogrammerTest, TheCacheKeepsUntilAPropertyReallyChanges) {
    auto m = KRMonogrammer::initWithStyle_diameter(0, 40);
    auto silhouette = m->silhouetteMonogram();
    auto question = m->defaultMonogram();
    auto mask = m->knockoutMaskMonogram();
    EXPECT_EQ(m->questionMarkMonogram().get(), question.get());

    // Each setter is given the value it already holds, which must not drop the cached images.
    m->setBackgroundColor(m->backgroundColor());
    m->setFont(m->font());
    m->setTextColor(m->textColor());
    m->setTextKnockout(m->textKnockout());
    m->setDiameter(m->diameter());
    EXPECT_EQ(m->silhouetteMonogram().get(), silhouette.get());

    struct Change {
        const char* what;
        std::function<void(KRMonogrammer&)> apply;
    };
    // The changes pile up on one object, so each entry has to differ from the state left by those
    // before it. Knockout, for example, starts on in style 0 and is switched off here.
    const Change changes[] = {
        {"background", [](KRMonogrammer& x) { x.setBackgroundColor(gfx::Color(1, 0, 0, 1)); }},
        {"font", [](KRMonogrammer& x) { x.setFont(gfx::Font::system(30)); }},
        {"text colour", [](KRMonogrammer& x) { x.setTextColor(gfx::Color::black()); }},
        {"knockout", [](KRMonogrammer& x) { x.setTextKnockout(false); }},
        {"diameter", [](KRMonogrammer& x) { x.setDiameter(50); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Taken anew in each round. Holding the old image also keeps its address in use, so a new
        // image cannot land there and pass for the old one.
        auto before = m->silhouetteMonogram();
        auto beforeQuestion = m->questionMarkMonogram();
        c.apply(*m);
        EXPECT_NE(m->silhouetteMonogram().get(), before.get());
        EXPECT_NE(m->questionMarkMonogram().get(), beforeQuestion.get());
    }
    EXPECT_EQ(pixels(m->silhouetteMonogram()).width(), int(50 * KRMonogrammer::screenScale()));
}

TEST_F(KRMonogrammerTest, FlatImagesMakeTheDiscOpaqueBlackExceptInStyleOne) {
    for (int style : {0, 1, 2, 3}) {
        SCOPED_TRACE(style);
        auto m = KRMonogrammer::initWithStyle_diameter(style, 40);
        const auto before = m->backgroundColor();
        // Caches an image before the switch, so that the pointers afterwards show whether the
        // cache was dropped.
        auto cached = m->knockoutMaskMonogram();
        m->monogramsAsFlatImages();
        if (style == 1) {
            // Style 1 keeps its background, and with nothing changed the cached mask stays too.
            EXPECT_EQ(m->backgroundColor(), before);
            EXPECT_EQ(m->knockoutMaskMonogram().get(), cached.get());
        } else {
            EXPECT_EQ(m->backgroundColor(), gfx::Color::black());
            EXPECT_NE(m->knockoutMaskMonogram().get(), cached.get());
            gfx::Bitmap b = pixels(m->monogramForPersonWithFirstName_lastName("anna", "smith"));
            EXPECT_EQ(at(b, {20, 3}), (Pixel{0, 0, 0, 255}));
        }
    }
}

class KRMonogrammerThreadedTest : public testing_support::KRTest {};

TEST_F(KRMonogrammerThreadedTest, SilhouetteAskedFromAnotherThreadIsMadeOnTheMainQueue) {
    auto m = KRMonogrammer::initWithStyle_diameter(0, 40);
    std::atomic<bool> done{false};
    base::RefPtr<gfx::Image> fromThread;
    std::thread worker([&] {
        fromThread = m->silhouetteMonogram();
        done = true;
    });
    // The worker waits for the main queue; the main thread keeps serving it.
    while (!done) {
        // Joining the worker before it is done would block the thread it is waiting for, and
        // neither would ever finish.
        runUntilIdle();
        std::this_thread::yield();
    }
    worker.join();
    ASSERT_TRUE(fromThread);
    EXPECT_EQ(m->silhouetteMonogram().get(), fromThread.get());

    // Once cached, another thread gets it without the main queue.
    base::RefPtr<gfx::Image> cached;
    // The main thread sits in join() and serves nothing meanwhile, so a reader that still needed
    // the main queue would hang the test here.
    std::thread reader([&] { cached = m->silhouetteMonogram(); });
    reader.join();
    EXPECT_EQ(cached.get(), fromThread.get());
}

}  // namespace
