// Screens compared with the pictures stored in Tests/Framework/Snapshots:
// the picker's list (with a name in a right-to-left script and one with an
// emoji) and the split address cell. Glyph
// edges may come out a few levels apart from one machine's font rendering to
// another's, so a screen matches when no more than 1% of its pixels differ by
// more than 48 levels in a channel. scripts/update-snapshots.sh runs these
// with KR_UPDATE_SNAPSHOTS set, which writes the pictures instead.

#include "KRMembersController.h"
#include "KRMembersViewController.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRSplitTextFieldCell.h"

#include "Base/Bundle.h"
#include "Base/RunLoop.h"
#include "Drawing/BitmapContext.h"
#include "Drawing/Image.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using base::Ref;
using base::RefPtr;

std::filesystem::path snapshotFolder() {
    // The framework bundle is Framework/Resources of the source tree.
    return std::filesystem::path(base::Bundle::frameworkBundle()->bundlePath()).parent_path().parent_path() / "Tests" /
           "Framework" / "Snapshots";
}

// The view drawn over white at twice the point size.
gfx::Bitmap picture(tk::View& view) {
    view.layoutIfNeeded();
    const tk::Rect frame = view.frame();
    RefPtr<gfx::BitmapContext> context = gfx::BitmapContext::create(frame.size, 2);
    context->setFillColor(gfx::Color::white());
    context->fillRect(gfx::Rect(gfx::Point{}, frame.size));
    context->translateBy(-frame.minX(), -frame.minY());
    tk::drawViewHierarchyInContext(view, *context);
    return context->bitmap();
}

void writePNG(const gfx::Bitmap& bitmap, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    const std::vector<uint8_t> png = gfx::Image::createWithBitmap(bitmap)->pngData();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

void expectMatchesSnapshot(tk::View& view, const std::string& name) {
    const gfx::Bitmap actual = picture(view);
    const std::filesystem::path stored = snapshotFolder() / (name + ".png");
    if (const char* update = std::getenv("KR_UPDATE_SNAPSHOTS"); update && *update) {
        writePNG(actual, stored);
        return;
    }
    std::ifstream file(stored, std::ios::binary);
    ASSERT_TRUE(file) << "no stored picture " << stored << " (scripts/update-snapshots.sh makes it)";
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    RefPtr<gfx::Image> expected = gfx::Image::createWithData(data);
    ASSERT_TRUE(expected);
    const gfx::Bitmap wanted = expected->bitmap();
    const std::filesystem::path seen = std::filesystem::temp_directory_path() / "kinroll-snapshots" / (name + ".png");
    ASSERT_EQ(wanted.width(), actual.width());
    ASSERT_EQ(wanted.height(), actual.height());
    size_t differing = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const uint32_t a = actual.premultiplied(x, y), b = wanted.premultiplied(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
                if (d > 48 || d < -48) {
                    ++differing;
                    break;
                }
            }
        }
    const size_t allowed = size_t(actual.width()) * size_t(actual.height()) / 100;
    if (differing > allowed) writePNG(actual, seen);
    EXPECT_LE(differing, allowed) << name << " differs from its stored picture; drawn: " << seen;
}

class ScreenSnapshotTests : public testing_support::ContactListTest {
protected:
    void SetUp() override {
        ContactListTest::SetUp();
        kinroll = open();
        // A name in a right-to-left script reads right to left; an emoji comes in colour.
        for (auto [first, last] : {std::pair{"John", "Appleseed"},
                                   {"Mary", "Jones"},
                                   {"\u05D3\u05D5\u05D3", "\u05DC\u05D5\u05D9"},
                                   {"Zo\u00EB \U0001F33B", "Park"}})
            people.push_back(addPerson(kinroll.get(), Saving::Saved, first, last));
        window = tk::Window::create();
        driver = std::make_unique<testing_support::ToolkitDriver>(*window);
    }
    void TearDown() override {
        window->endEditing(true);
        window->setRootViewController(nullptr);
        settle();
        people.clear();
        driver.reset();
        window = nullptr;
        kinroll = nullptr;
        base::RunLoop::main().reset();
        tk::Keyboard::shared().reset();
        ContactListTest::TearDown();
    }
    void settle() {
        runLoads();
        driver->settle();
        runLoads();
    }
    RefPtr<KRKinroll> kinroll;
    std::vector<Ref<KRRecord>> people;
    RefPtr<tk::Window> window;
    std::unique_ptr<testing_support::ToolkitDriver> driver;
};

TEST_F(ScreenSnapshotTests, ThePickersList) {
    Ref<KRPeoplePickerNavigationController> picker = KRPeoplePickerNavigationController::initWithKinroll(kinroll.get());
    window->setRootViewController(picker.ptr());
    window->makeKeyAndVisible();
    settle();
    expectMatchesSnapshot(*window, "picker-list");
}

TEST_F(ScreenSnapshotTests, TheSplitAddressCell) {
    Ref<KRSplitTextFieldCell> cell =
        KRSplitTextFieldCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "KRSplitTextFieldCell");
    cell->textFieldLeft()->setText("10115");
    cell->textFieldRight()->setPlaceholder("City");
    cell->setFrame(tk::Rect(0, 0, 320, 44));
    expectMatchesSnapshot(*cell, "split-cell");
}

}  // namespace
