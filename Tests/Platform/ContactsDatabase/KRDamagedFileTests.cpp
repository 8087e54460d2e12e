// A database file with one page zeroed, as a failing disk or a torn copy
// leaves it: every read either gives the answer the sound file gives, or says
// that it failed (the handle's last read error, or a refused open). None may
// answer less than is stored and call it the whole.
#include "Testing/DatabaseTest.h"

#include "Base/ImageCodec.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRPersonList.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRSearchOperation.h"
#include "ContactsDatabase/KRVCardExporter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

using base::Ref;
using base::RefPtr;
using base::Value;

namespace {

// The loops number people 0 to 399. The export test compares the length of a list with this figure
// and looks for the note of person 399.
constexpr int kPeople = 400;
// pageCount divides the file length by this, so it has to match the page size the database is
// written with. A larger figure would end the page loops early, a smaller one would run them past
// the end of the file.
constexpr size_t kPageSize = 4096;

// A value that is not a string becomes "-", so a missing name or note shows up in an answer and
// differs from an empty one.
std::string text(const Value& value) { return value.stringOr("-"); }

// Each entry becomes value/label followed by a comma, so person 3 has "+44 20 7000 3/Boat," among
// the phones. A property with no list adds nothing, which makes a lost list visible when answers
// are compared.
std::string listed(KRRecordRef person, KRPropertyID property) {
    std::string out;
    if (auto list = KRRecordCopyValue(person, property).asObjectOf<KRMultiValue>())
        for (int64_t i = 0; i < KRMultiValueGetCount(list.get()); ++i)
            out += text(KRMultiValueCopyValueAtIndex(list.get(), i)) + "/" +
                   KRMultiValueCopyLabelAtIndex(list.get(), i).value_or("-") + ",";
    return out;
}

// One way the screens read the database, answering a text that holds all it read.
struct ReadKind {
    // Serves as the key into m_expected and as part of a damaged copy's folder name, so it has to
    // be unique among the kinds.
    const char* name;
    // Returns what it could read, even when that is short. It does not look at the handle's read
    // error; the caller asks for that afterwards.
    std::function<std::string(KRKinrollRef)> read;
};

// Fetches the list of people first and then the values of each one, so a failure can come at
// either stage. TheReadErrorStaysUntilCleared runs it just to provoke such a failure and ignores
// the text.
std::string everyone(KRKinrollRef kinroll) {
    std::string out;
    for (const auto& person : KRKinrollCopyArrayOfAllPeople(kinroll))
        out += std::to_string(KRRecordGetRecordID(person.ptr())) + ":" +
               text(KRRecordCopyValue(person.ptr(), kKRPersonFirstNameProperty)) + " " +
               text(KRRecordCopyValue(person.ptr(), kKRPersonLastNameProperty)) + " " +
               listed(person.ptr(), kKRPersonPhoneProperty) + listed(person.ptr(), kKRPersonEmailProperty) +
               text(KRRecordCopyValue(person.ptr(), kKRPersonNoteProperty)) + "\n";
    return out;
}

// Built once and shared. The readers capture nothing, so the same code runs over the sound handle
// and over each damaged one, and a difference in text comes from the file.
const std::vector<ReadKind>& readKinds() {
    static const std::vector<ReadKind> kinds = {
        {"list",
         [](KRKinrollRef kinroll) {
             std::string out;
             auto offsets = KRCopyArrayOfSectionListOffsets(kinroll, 1);
             // This text cannot match the sound answer, so missing offsets pass only if the handle
             // also reports an error.
             if (!offsets) return std::string("no offsets");
             int64_t rows = 0;
             for (int64_t count : offsets->rowCounts) rows += count;
             out += std::to_string(rows) + " rows\n";
             // Reads in windows of 100 rows, as a scrolling list would: 400 rows give offsets 0,
             // 100, 200 and 300. The step must equal the window size or rows would be skipped or
             // repeated.
             for (int64_t offset = 0; offset < rows; offset += 100)
                 for (const auto& person : KRCCopyArrayOfPreferredNamePeopleForRowsAtOffset(kinroll, offset, 100, 1))
                     out += text(KRRecordCopyValue(person.ptr(), kKRPersonLastNameProperty)) + ",";
             return out;
         }},
        {"people", everyone},
        {"count", [](KRKinrollRef kinroll) { return std::to_string(KRKinrollGetPersonCount(kinroll)); }},
        {"search",
         [](KRKinrollRef kinroll) {
             std::string out;
             for (KRRecordID id : KRCCopyPeopleAndIdentifiersMatchingName(kinroll, "Smith", 1).identifiers)
                 out += std::to_string(id) + ",";
             return out;
         }},
        {"labels",
         [](KRKinrollRef kinroll) {
             std::string out;
             for (const std::string& label : KRKinrollCopyAllLabels(kinroll)) out += label + ",";
             return out;
         }},
        {"pictures and tones",
         [](KRKinrollRef kinroll) {
             std::string out;
             for (const auto& person : KRKinrollCopyArrayOfAllPeople(kinroll)) {
                 std::optional<base::Data> picture = KRPersonCopyImageData(person.ptr());
                 // The picture counts by its size in bytes, with 0 for none. A person with neither
                 // picture nor tone gives "0/-,".
                 out += std::to_string(picture ? picture->size() : 0) + "/" +
                        KRPersonCopySoundIdentifierForMultiValueIdentifier(person.ptr(), kKRPersonRingtoneSoundSlot)
                            .value_or("-") +
                        ",";
             }
             return out;
         }},
    };
    return kinds;
}

// Each test first calls makeSoundFile, then works on copies of that file and leaves the original
// intact. The expected answers come from the handle that wrote the data, before it is let go.
class DamagedFileTest : public testing_support::DatabaseTest {
protected:
    // The sound file: people with names, numbers, addresses, notes, some with
    // a small picture and a ringtone, saved and closed so that every page is
    // in the main file.
    void makeSoundFile() {
        Ref<KRKinroll> kinroll = open();
        base::RGBAImage image{8, 8, {}};
        // 64 pixels of four bytes each fill the 8 by 8 image with 256 bytes.
        for (int i = 0; i < 64; ++i) image.pixels.insert(image.pixels.end(), {200, 40, 40, 255});
        const base::Data picture = base::ImageCodec::encodePNG(image);
        for (int i = 0; i < kPeople; ++i) {
            const std::string n = std::to_string(i);
            // Every seventh person, starting with number 0, is a Smith: 7 gives "Smith7" and 8
            // gives "Last8". The search reader therefore has matches spread over the whole file.
            Ref<KRRecord> person =
                addPerson(kinroll.ptr(), Saving::Pending, "First" + n, i % 7 == 0 ? "Smith" + n : "Last" + n);
            // Named strings, because multiString is handed their c_str pointers, which must stay
            // valid during the calls below. The number in each value ties it to its person, so a
            // mixed-up row changes the answer.
            const std::string mobile = "+44 20 7946 " + n, boat = "+44 20 7000 " + n, mail = "p" + n + "@example.com";
            ASSERT_TRUE(KRRecordSetValue(
                person.ptr(), kKRPersonPhoneProperty,
                asValue(multiString({{mobile.c_str(), kKRPersonPhoneMobileLabel.data()}, {boat.c_str(), "Boat"}}))));
            ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonEmailProperty,
                                         asValue(multiString({{mail.c_str(), kKRWorkLabel.data()}}))));
            ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonNoteProperty, string("Note of person " + n)));
            // True for 0, 25 and so on up to 375, which makes 16 people with a picture and a tone.
            if (i % 25 == 0) {
                ASSERT_TRUE(KRPersonSetImageData(person.ptr(), picture));
                ASSERT_TRUE(
                    KRPersonSetSoundIdentifierForMultiValueIdentifier(person.ptr(), kKRPersonRingtoneSoundSlot, "bell"));
            }
        }
        ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
        for (const ReadKind& kind : readKinds()) m_expected[kind.name] = kind.read(kinroll.ptr());
        // An answer taken during a failed read would be no measure for the damaged copies.
        ASSERT_EQ(KRKinrollCopyLastReadError(kinroll.ptr()), nullptr);
    }

    // damagedCopy gives its copy the same file name, since a database is opened by folder and not
    // by file.
    std::filesystem::path soundFile() const { return std::filesystem::path(directory()) / "Kinroll.sqlitedb"; }
    size_t pageCount() const { return std::filesystem::file_size(soundFile()) / kPageSize; }

    // A copy of the sound file with page `page` (counted from 1) zeroed, in a
    // folder of its own.
    std::string damagedCopy(size_t page, const std::string& name) {
        std::filesystem::path folder = tempDir().path() / name;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(soundFile(), folder / "Kinroll.sqlitedb",
                                   std::filesystem::copy_options::overwrite_existing);
        // The zeroing happens in the copy, so the next page starts again from sound data.
        zeroPage(folder.string(), page);
        return folder.string();
    }

    std::map<std::string, std::string> m_expected;
};

// Runs all six kinds of read against each page from 2 on, with a new copy each time: 41 pages
// would mean 240 copies. An outcome is accepted if the open is refused with an error, if the read
// leaves an error, or if the answer equals the sound one.
TEST_F(DamagedFileTest, EveryReadOfADamagedPageGivesTheWholeAnswerOrReportsTheFailure) {
    makeSoundFile();
    // A failed ASSERT inside makeSoundFile leaves just that helper, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    const size_t pages = pageCount();
    ASSERT_GT(pages, 40u) << "the sound file spreads over enough pages to damage each table";
    int reported = 0, unchanged = 0;
    // Every page but the header, each read on a handle of its own.
    for (size_t page = 2; page <= pages; ++page) {
        for (const ReadKind& kind : readKinds()) {
            SCOPED_TRACE("page " + std::to_string(page) + ", " + kind.name);
            std::string folder = damagedCopy(page, "page" + std::to_string(page) + "-" + kind.name);
            RefPtr<KRError> openError;
            RefPtr<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(folder, &openError);
            if (!kinroll) {
                ASSERT_TRUE(openError);
                std::filesystem::remove_all(folder);
                ++reported;
                continue;
            }
            const std::string answer = kind.read(kinroll.get());
            // Taken after the read that may set it and before the handle is released. If it is
            // set, the answer is not compared, because it may rightly be short.
            RefPtr<KRError> error = KRKinrollCopyLastReadError(kinroll.get());
            // The handle goes before its folder is deleted, so that no open database is left over
            // removed files.
            kinroll = nullptr;
            std::filesystem::remove_all(folder);
            if (error) {
                EXPECT_NE(error->errorDescription().find("malformed"), std::string::npos) << error->errorDescription();
                ++reported;
            } else {
                EXPECT_EQ(answer, m_expected[kind.name]) << "a short answer with no error";
                ++unchanged;
            }
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(reported, 0);
    EXPECT_GT(unchanged, 0) << "pages no read of this kind touches change nothing";
}

// Page 1 begins with SQLite's file header, so damage there shows at the open and leaves no handle
// to ask for a read error. The other loops leave this page out.
TEST_F(DamagedFileTest, TheHeaderPageIsRefusedAtOpenWithItsReason) {
    makeSoundFile();
    ASSERT_FALSE(HasFatalFailure());
    RefPtr<KRError> error;
    EXPECT_FALSE(KRKinrollCreateWithDatabaseDirectory(damagedCopy(1, "header"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KRErrorCode::CannotOpen);
}

// Exports over a read that failed write nothing rather than empty or short cards.
TEST_F(DamagedFileTest, AnExportOverAFailedReadIsRefused) {
    makeSoundFile();
    ASSERT_FALSE(HasFatalFailure());
    int refused = 0;
    for (size_t page = 2; page <= pageCount(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        RefPtr<KRKinroll> kinroll =
            KRKinrollCreateWithDatabaseDirectory(damagedCopy(page, "export" + std::to_string(page)));
        if (!kinroll) continue;
        std::vector<Ref<KRRecord>> people = KRKinrollCopyArrayOfAllPeople(kinroll.get());
        // Skips pages that already spoil the list. With all 400 people present and no error so
        // far, an error found after the export must come from values the export itself read.
        if (KRKinrollCopyLastReadError(kinroll.get()) || people.size() != size_t(kPeople)) continue;
        base::Data exported = KRPersonCreateVCardRepresentationWithPeople(people);
        if (KRKinrollCopyLastReadError(kinroll.get())) {
            EXPECT_TRUE(exported.empty());
            ++refused;
        } else {
            // The last person's note stands for a complete export. Its number, 399, is not the
            // beginning of another person's number, so the search cannot hit a different note.
            EXPECT_NE(std::string(exported.begin(), exported.end()).find("Note of person " + std::to_string(kPeople - 1)),
                      std::string::npos);
        }
    }
    EXPECT_GT(refused, 0) << "some page holds values the export reads after the list of people";
}

TEST_F(DamagedFileTest, TheReadErrorStaysUntilCleared) {
    makeSoundFile();
    ASSERT_FALSE(HasFatalFailure());
    // The page holding the last people's values: the first read of them fails.
    RefPtr<KRKinroll> kinroll;
    size_t page = pageCount();
    // Walks back from the last page until reading everyone fails, and leaves the loop with that
    // damaged handle still in kinroll. If no page causes a failure, page ends at 1 and the
    // assertion below stops the test.
    for (; page > 1; --page) {
        kinroll = KRKinrollCreateWithDatabaseDirectory(damagedCopy(page, "sticky" + std::to_string(page)));
        ASSERT_TRUE(kinroll);
        (void)everyone(kinroll.get());
        if (KRKinrollCopyLastReadError(kinroll.get())) break;
    }
    ASSERT_GT(page, 1u);
    (void)KRKinrollGetPersonCount(kinroll.get());
    EXPECT_TRUE(KRKinrollCopyLastReadError(kinroll.get())) << "a later read does not hide the failure";
    KRKinrollClearLastReadError(kinroll.get());
    EXPECT_FALSE(KRKinrollCopyLastReadError(kinroll.get()));
}

}  // namespace
