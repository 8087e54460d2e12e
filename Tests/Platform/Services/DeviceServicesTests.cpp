#include "Services/CarDisplay.h"
#include "Services/DeviceCapabilities.h"
#include "Services/PhotoLibrary.h"
#include "Services/ProcessAssertions.h"
#include "Services/RestrictionsService.h"

#include "Base/NotificationCenter.h"
#include "Testing/TestEnvironment.h"

#include <atomic>
#include <thread>

namespace {

using namespace svc;
using DeviceServicesTest = testing_support::KRTest;
using CarDisplayThreadedTest = testing_support::KRTest;

TEST_F(DeviceServicesTest, CapabilityAnswersAreScriptableAndEveryQuestionIsRecorded) {
    auto& fake = Capabilities::standIn();
    EXPECT_TRUE(Capabilities::get().answer(capability::kVideoCalls));
    EXPECT_FALSE(Capabilities::get().answer(capability::kAssistant));
    EXPECT_FALSE(Capabilities::get().answer("unknown-key"));
    fake.set(capability::kVideoCalls, false);
    EXPECT_FALSE(Capabilities::get().answer(capability::kVideoCalls));
    // Video calls were asked about once before and once after the answer changed, giving 2. The
    // assistant and unknown keys bring the list of asked keys to 4, so repeats are kept in it.
    EXPECT_EQ(fake.timesAsked(capability::kVideoCalls), 2);
    EXPECT_EQ(fake.keysAsked().size(), 4u);
    fake.setModelName("Kinpad");
    EXPECT_EQ(Capabilities::get().modelName(), "Kinpad");
}

TEST_F(DeviceServicesTest, RestrictionsAnswerStateAndList) {
    auto& fake = Restrictions::standIn();
    EXPECT_NE(Restrictions::get().applicationAllowListState(), kAllowListInForce);
    fake.setApplicationAllowListState(kAllowListInForce);
    fake.setEffectiveApplicationAllowList({"com.orvane.mobilephone"});
    EXPECT_EQ(Restrictions::get().effectiveApplicationAllowList(), std::vector<std::string>{"com.orvane.mobilephone"});
}

TEST_F(DeviceServicesTest, KeepRunningAssertionIsReleasedWithItsHolder) {
    auto& fake = ProcessAssertions::standIn();
    {
        // The returned object owns the assertion, and leaving the scope releases it with no
        // explicit call. It must be stored in a variable, or it would be gone before held() is
        // read.
        auto assertion =
            ProcessAssertions::get().takeKeepRunningAssertion(1, 4, "com.orvane.Kinroll.KRModelDatabaseChanged");
        EXPECT_EQ(fake.held(), 1);
    }
    EXPECT_EQ(fake.taken(), 1);
    EXPECT_EQ(fake.released(), 1);
    // The entry stays in the list after release, so the arguments can still be checked here.
    EXPECT_EQ(fake.assertions()[0],
              (FakeProcessAssertionService::Taken{1, 4, "com.orvane.Kinroll.KRModelDatabaseChanged"}));
}

TEST_F(DeviceServicesTest, SquareCropIsCentred) {
    const auto& photos = PhotoLibrary::get();
    // The side is the shorter edge and the longer edge is split evenly: 400 by 300 gives side 300
    // and x = (400 - 300) / 2 = 50. A zero edge gives an empty rectangle.
    EXPECT_EQ(photos.proposedSquareCrop(400, 300), (PixelRect{50, 0, 300, 300}));
    EXPECT_EQ(photos.proposedSquareCrop(300, 500), (PixelRect{0, 100, 300, 300}));
    EXPECT_EQ(photos.proposedSquareCrop(0, 500), PixelRect{});
}

TEST_F(DeviceServicesTest, CroppedPictureScalesBilinearly) {
    // Two columns: black and white, both opaque.
    Picture two{2, 1, {0, 0, 0, 255, 255, 255, 255, 255}};
    auto& photos = PhotoLibrary::get();
    Picture scaled = photos.croppedPicture(two, {0, 0, 2, 1}, 4);
    ASSERT_EQ(scaled.width, 4);
    std::vector<int> reds;
    for (int x = 0; x < 4; ++x) reds.push_back(scaled.pixel(x, 0)[0]);
    // Sampling works from pixel centres: output x maps to (x + 0.5) * 2 / 4 - 0.5, which is -0.25,
    // 0.25, 0.75 and 1.25. Clamped to the two columns and blended, that gives 0, 63.75, 191.25 and
    // 255 before rounding.
    EXPECT_EQ(reds, (std::vector<int>{0, 64, 191, 255}));
    // Row 3 exists although the source has one row, because the size argument sets the height as
    // well as the width.
    EXPECT_EQ(scaled.pixel(1, 3)[3], 255);

    Picture right = photos.croppedPicture(two, {1, 0, 1, 1}, 2);  // only the white column
    EXPECT_EQ(right.pixel(0, 0)[0], 255);
    EXPECT_EQ(photos.croppedPicture(two, {5, 5, 1, 1}, 2).width, 0);                // outside the picture
    // A 2 by 2 picture needs 16 bytes and this one has none, so the result is an empty picture and
    // no pixel is read.
    EXPECT_EQ(photos.croppedPicture(Picture{2, 2, {}}, {0, 0, 2, 2}, 2).width, 0);  // damaged pixels
}

TEST_F(DeviceServicesTest, PhotoLibraryCanBeMissing) {
    base::DynamicLoader::shared().setLoadable(base::framework::kPhotoLibrary, false, "no photo library");
    EXPECT_EQ(PhotoLibrary::loaded(), nullptr);
}

TEST_F(CarDisplayThreadedTest, LimitedUINoticeArrivesOnTheDeviceThread) {
    auto& car = CarDisplay::standIn();
    EXPECT_FALSE(car.hasExternalDevice());
    EXPECT_FALSE(car.limitsUserInterface());
    car.connectDevice(false, {{kCarScreenIdiom, kCarInteractionKnob, 1}});

    // Both flags are written by the handler on the device thread and read here, hence the atomics.
    std::atomic<bool> onOtherThread{false};
    std::atomic<bool> limitedSeen{false};
    auto mainThread = std::this_thread::get_id();
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        std::string(kCarLimitedUIDidChangeNotification), nullptr, [&](const base::Notification&) {
            onOtherThread = std::this_thread::get_id() != mainThread;
            // Asks the service from inside the handler, so the new limit must already be visible
            // when the notice goes out.
            limitedSeen = CarDisplay::get().limitsUserInterface();
        });
    // Does not return until the handler has run; the flags are checked next without any waiting.
    car.setLimitsUserInterfaceFromDeviceThread(true);
    EXPECT_TRUE(onOtherThread);
    EXPECT_TRUE(limitedSeen);
    EXPECT_EQ(car.screens()[0].interactionFlags, kCarInteractionKnob);
    // Disconnecting clears the limit as well as the screens, though nothing switched the limit
    // off.
    car.disconnectDevice();
    EXPECT_FALSE(car.limitsUserInterface());
    EXPECT_TRUE(car.screens().empty());
}

}  // namespace
