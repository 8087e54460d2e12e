// The card header of every contact: its name and tagline as the display
// header shows them, and its photo view drawn into header-ID.png. A contact
// without a photo lends its monogram as one for the picture, in memory only:
// nothing is saved.
#include "ExampleDemos.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRRecord.h"
#include "Drawing/BitmapContext.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRContactHeaderView.h"
#include "KRMonogrammer.h"
#include "Toolkit/GraphicsContext.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace demos {

namespace {

// Works on its own copy of the text. Each search resumes where the last replacement began, and the
// replacement holds no line break, so the loop ends: "a\nb" comes out as "a / b".
std::string oneLine(std::string text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, " / ");
    return text;
}

}  // namespace

// Stops with false at the first picture that cannot be drawn or written, while a person that
// yields no contact is only skipped. A database without people still gives true, with just the
// heading printed.
bool cardHeaderDemo(const std::string& databaseDirectory, const std::string& folder) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Tests the error code, not the call's result, because create_directories also returns false
    // when the folder already exists.
    if (error) {
        std::fprintf(stderr, "Cannot make the folder %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    std::printf("Card headers (photos in %s)\n", folder.c_str());
    base::Ref<KRMonogrammer> monogrammer = KRMonogrammer::initWithStyle_diameter(0, 120);
    for (const auto& person : KRKinrollCopyArrayOfAllPeople(db.get())) {
        base::RefPtr<KPContact> contact = KPContact::initWithRecord(person.ptr());
        if (!contact) continue;
        base::Ref<KRContactHeaderView> header =
            KRContactHeaderView::initWithContact_withEditingGroups_personHeaderView_frame(contact, {}, nullptr,
                                                                                          tk::makeRect(0, 0, 320, 0));
        // The header starts with zero height. It is measured at 320 wide, with 10000 as ample
        // room, and must have its final frame before the layout runs.
        header->setFrame(tk::Rect(tk::Point{}, header->sizeThatFits(tk::Size{320, 10000})));
        header->layoutIfNeeded();
        // Lets work already queued on the main loop finish before the photo view's state is read.
        base::RunLoop::main().runUntilIdle();

        KRContactPhotoView* photo = header->photoView();
        // Read before the branch below unhides the view, since the printed line still needs the
        // original answer.
        const bool hasPhoto = !photo->isHidden();
        if (!hasPhoto) {
            bool isPhoto = false;
            base::RefPtr<gfx::Image> monogram = monogrammer->monogramForPerson_isPersonImage(person.ptr(), &isPhoto);
            // The image goes onto the record itself, so the header has to reload to pick it up.
            if (monogram) KRPersonSetImageData(person.ptr(), monogram->pngData());
            header->reloadData();
            photo->setHidden(false);
        }
        // Drawn at its frame's origin: the picture holds the photo view alone.
        photo->setFrame(tk::Rect(tk::Point{}, photo->frame().size));
        base::RefPtr<gfx::BitmapContext> context = gfx::BitmapContext::create(photo->bounds().size, 2);
        if (!context) return false;
        tk::drawViewHierarchyInContext(*photo, *context);
        const std::vector<uint8_t> png = context->pngData();
        // Record 7 gives header-7.png; the prefix keeps it apart from the host's 7.png and
        // list-7.png in the same folder.
        const auto path =
            std::filesystem::path(folder) / ("header-" + std::to_string(KRRecordGetRecordID(person.ptr())) + ".png");
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        // Writing zero bytes leaves the stream good, so an empty encoding needs its own test.
        if (png.empty() || !file) {
            std::fprintf(stderr, "Cannot write %s\n", path.string().c_str());
            return false;
        }
        std::printf("  %4d  %s | %s  (%.0f points tall, %s)\n", KRRecordGetRecordID(person.ptr()),
                    header->nameLabel()->text().c_str(), oneLine(header->taglineLabel()->text()).c_str(),
                    double(header->frame().size.height), hasPhoto ? "photo" : "no photo: monogram lent");
    }
    // Discards the lent monograms, which are still unsaved changes on the records of this
    // database.
    KRKinrollRevert(db.get());
    return true;
}

}  // namespace demos
