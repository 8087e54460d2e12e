/*
 * Tests the tone catalogue, user vibrations and the pickers built from them. Adding a user
 * vibration does not show in lookups until the library is refreshed, and observers hear of it
 * later from the main queue. Pickers turn the catalogue into rows, with optional default and none
 * rows around them. Without the tone library no picker can be made.
 */
#include "Services/ToneLibrary.h"
#include "Testing/TestEnvironment.h"

#include <algorithm>

namespace {

using namespace svc;
using ToneLibraryTest = testing_support::KRTest;

// Has no behaviour of its own; it is there to be referenced and released.
class StyleProvider final : public base::Object {};

struct NoticeCounter {
    int count = 0;
    // The library passes back the pointer given at registration, so that pointer must be a
    // NoticeCounter that is still alive.
    static void callback(void* observer) { ++static_cast<NoticeCounter*>(observer)->count; }
};

TEST_F(ToneLibraryTest, CatalogueAnswersIdentifiersAndNames) {
    const auto& tones = Tones::get();
    // Guards the loops below, which would pass without checking a single call tone if the list
    // were empty.
    ASSERT_FALSE(tones.tones(AlertType::Calls).empty());
    for (AlertType type : {AlertType::Calls, AlertType::Texts})
        for (const auto& tone : tones.tones(type)) {
            EXPECT_TRUE(tones.toneExists(tone.identifier));
            EXPECT_EQ(tones.toneName(tone.identifier), tone.name);
        }
    EXPECT_FALSE(tones.toneExists("ringtone:Gone"));
    // An unknown tone gives an empty name rather than a failure.
    EXPECT_EQ(tones.toneName("ringtone:Gone"), "");
}

TEST_F(ToneLibraryTest, UserVibrationsNeedARefreshAndTheNoticeComesLaterOnce) {
    auto& library = Tones::standIn();
    NoticeCounter a, b;
    library.addVibrationsChangedObserver(&a, &NoticeCounter::callback);
    library.addVibrationsChangedObserver(&b, &NoticeCounter::callback);

    library.addUserVibration({"user:1", "Knock"});
    EXPECT_FALSE(library.vibrationExists("user:1"));  // automatic refresh is off
    // Publishes the added vibration at once, while the notice is left on the queue; that is why
    // a.count is still 0 after the name can be read.
    library.refreshVibrations();
    EXPECT_EQ(library.vibrationName("user:1"), "Knock");
    EXPECT_EQ(a.count, 0);
    runUntilIdle();
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(b.count, 1);

    // Changes made while suspended are remembered and announced after notices are resumed, not
    // lost.
    library.setNoticesSuspended(true);
    library.addUserVibration({"user:2", "Tap"});
    library.removeUserVibration("user:1");
    runUntilIdle();
    EXPECT_EQ(a.count, 1);
    // Removed while a notice is pending, so b must stay at 1 when that notice goes out.
    library.removeVibrationsChangedObserver(&b);
    library.setNoticesSuspended(false);
    runUntilIdle();
    EXPECT_EQ(a.count, 2);  // coalesced
    EXPECT_EQ(b.count, 1);
}

TEST_F(ToneLibraryTest, PickerRowsAndOptionalContext) {
    auto picker = TonePicker::make(AlertType::Texts);
    ASSERT_TRUE(picker);
    // Taken from the catalogue so that the height check does not depend on how many tones there
    // are.
    size_t tones = Tones::get().tones(AlertType::Texts).size();
    picker->setShowsNone(true);
    picker->setShowsDefault(true);
    EXPECT_EQ(picker->rows().front(), std::string(kDefaultToneIdentifier));
    EXPECT_EQ(picker->rows().back(), std::string(kNoToneIdentifier));
    // Moves the none row ahead of the default row, which was first until now.
    picker->setShowsNoneAtTop(true);
    EXPECT_EQ(picker->rows().front(), std::string(kNoToneIdentifier));
    // The 2 stands for the default and none rows added to the tones.
    EXPECT_DOUBLE_EQ(picker->contentHeight(), double(tones + 2) * TonePicker::kRowHeight);
    EXPECT_TRUE(picker->setContextIfSupported(2));
    EXPECT_EQ(picker->context(), 2);

    // With the operation not offered, setting a context returns false and leaves the context
    // empty, so callers must check the result.
    TonePicker::setContextOperationOffered(false);
    auto older = TonePicker::make(AlertType::Calls);
    EXPECT_FALSE(older->setContextIfSupported(1));
    EXPECT_FALSE(older->context());

    {
        auto provider = base::makeRef<StyleProvider>();
        older->setStyleProvider(provider.ptr());
        EXPECT_EQ(older->styleProvider().get(), provider.ptr());
    }
    EXPECT_FALSE(older->styleProvider());  // not kept alive by the picker
}

TEST_F(ToneLibraryTest, VibrationPickerRowsAndUnloadableLibrary) {
    Tones::standIn().addUserVibration({"user:1", "Knock"});
    // Without this refresh the added vibration would not be known to the library, and row 1 would
    // not be "user:1".
    Tones::standIn().refreshVibrations();
    auto picker = VibrationPicker::make(AlertType::Calls, true, true, true);
    ASSERT_TRUE(picker);
    auto rows = picker->rows();
    EXPECT_EQ(rows[0], std::string(kDefaultToneIdentifier));
    EXPECT_EQ(rows[1], "user:1");
    EXPECT_EQ(rows.back(), std::string(kNoToneIdentifier));
    auto withoutUser = VibrationPicker::make(AlertType::Calls, false, false, false);
    auto plain = withoutUser->rows();
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "user:1"), 0);
    // The three rows that go are the default, the one user vibration and the none row.
    EXPECT_EQ(plain.size(), rows.size() - 3);
}

TEST_F(ToneLibraryTest, NoPickersWithoutTheLibrary) {
    base::DynamicLoader::shared().setLoadable(base::framework::kToneLibrary, false);
    EXPECT_FALSE(TonePicker::make(AlertType::Calls));
    EXPECT_FALSE(VibrationPicker::make(AlertType::Texts, true, true, true));
}

}  // namespace
