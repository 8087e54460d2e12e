/*
 * Checks where a conference cell places its title and image when it lays itself out. The first
 * half sets frame, text and image before calling layoutSubviews, and then works out the expected
 * row from the resulting sizes; the second compares a cell without an image with a plain toolkit
 * cell.
 */
#include "KRConferenceCell.h"

#include "PictureFixtures.h"

#include "Testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class KRConferenceCellTest : public testing_support::KRTest {};

TEST_F(KRConferenceCellTest, TitleAndImageFormOneCentredRowWithAFivePointGap) {
    base::Ref<KRConferenceCell> cell = KRConferenceCell::initWithStyle_reuseIdentifier(0, "conference");
    cell->setFrame(tk::makeRect(0, 0, 300, 44));
    cell->textLabel()->setText("Video Call");
    cell->imageView()->setImage(picture_fixtures::pictureOf(20, 14, gfx::Color{1, 0, 0, 1}));
    cell->layoutSubviews();
    const tk::Rect text = cell->textLabel()->frame();
    const tk::Rect image = cell->imageView()->frame();
    ASSERT_GT(text.size.width, 0);
    // Title, gap and image are centred together on 150, half the cell's width. With an image 20
    // wide and a title 75 wide the row is 100, so the title starts at 100 and the image at 180.
    EXPECT_FLOAT_EQ(text.origin.x, std::floor(150 - (image.size.width + text.size.width + 5) / 2));
    EXPECT_FLOAT_EQ(image.origin.x, text.origin.x + text.size.width + 5);
    EXPECT_FLOAT_EQ(text.origin.y, std::floor(image.origin.y + image.size.height / 2 - text.size.height / 2));

    // Without an image the toolkit's layout stands.
    base::Ref<KRConferenceCell> plain = KRConferenceCell::initWithStyle_reuseIdentifier(0, "conference");
    base::Ref<tk::TableViewCell> reference = tk::TableViewCell::initWithStyle_reuseIdentifier(0, "plain");
    for (tk::TableViewCell* each : {static_cast<tk::TableViewCell*>(plain.ptr()), reference.ptr()}) {
        each->setFrame(tk::makeRect(0, 0, 300, 44));
        each->textLabel()->setText("Video Call");
        each->layoutSubviews();
    }
    EXPECT_EQ(plain->textLabel()->frame(), reference->textLabel()->frame());
    // This asks for the image view without creating one, so it also shows that layout did not
    // create it.
    EXPECT_EQ(plain->existingImageView(), nullptr);
}

}  // namespace
