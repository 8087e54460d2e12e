// Speed of the contacts database: bulk insert of 100k people with three values
// each in one save, a single-person save, and, in the same run, bare SQLite
// insert loops of the same data for comparison; the save of people with photos.
#include "Base/ImageCodec.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "Testing/ImageFixtures.h"

#include "ScratchDirectory.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace {

// Shared by the database benchmark and both bare SQLite loops, so that their people per second can
// be compared directly.
constexpr int kBulkPeople = 100000;

using bench_support::ScratchDirectory;

// Adds one person without saving; the caller decides how many go into a save. The number 1000000 +
// i has seven digits for the indexes used here, so person 0 gets "+1 555 1000000" and person 99999
// gets "+1 555 1099999". The bare loops build the same texts.
void addPerson(KRKinrollRef db, int i) {
    base::Ref<KRRecord> person = KRPersonCreate();
    base::Ref<KRMultiValue> phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    KRMultiValueAddValueAndLabel(phones.ptr(), base::Value("+1 555 " + std::to_string(1000000 + i)),
                                 kKRPersonPhoneMobileLabel, nullptr);
    KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("First" + std::to_string(i)));
    KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty, base::Value("Last" + std::to_string(i)));
    KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, base::Value(base::RefPtr<base::Object>(phones.ptr())));
    KRKinrollAddRecord(db, person.ptr());
}

// Times adding all the people and the single save that writes them. Making the directory and
// opening the database are kept out by pausing the timer.
void BM_BulkInsertOneSave(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the database so that it is destroyed after it, at the end of each
        // iteration; every iteration starts with a new directory.
        ScratchDirectory dir;
        base::Ref<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(dir.path()).releaseNonNull();
        state.ResumeTiming();
        for (int i = 0; i < kBulkPeople; ++i) addPerson(db.ptr(), i);
        if (!KRKinrollSave(db.ptr())) state.SkipWithError("save failed");
        state.PauseTiming();
        db = KRKinrollCreateWithDatabaseDirectory(dir.path()).releaseNonNull();  // drop the cache outside the timing
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBulkPeople);
}
BENCHMARK(BM_BulkInsertOneSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times one added person and one save in a database that already holds 1000. It grows by a person
// per iteration, so later saves meet a slightly larger database.
void BM_SinglePersonSave(benchmark::State& state) {
    ScratchDirectory dir;
    base::Ref<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(dir.path()).releaseNonNull();
    for (int i = 0; i < 1000; ++i) addPerson(db.ptr(), i);
    KRKinrollSave(db.ptr());
    // Carries on after the last index used in the set-up, which keeps every name and number
    // distinct.
    int i = 1000;
    for (auto _ : state) {
        addPerson(db.ptr(), i++);
        if (!KRKinrollSave(db.ptr())) state.SkipWithError("save failed");
    }
    base::RunLoop::main().reset();  // the local callbacks nobody listens to
}
BENCHMARK(BM_SinglePersonSave)->Unit(benchmark::kMicrosecond);

// The bare loops: same pragmas, prepared statements, one transaction.
sqlite3* openBare(const std::string& dir, const char* schema) {
    sqlite3* db = nullptr;
    sqlite3_open((dir + "/bare.sqlite").c_str(), &db);
    // In WAL mode, NORMAL leaves out the sync at each commit and syncs at checkpoints. Foreign
    // keys are off by default in SQLite and are switched on per connection, so this has to run for
    // every handle opened.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;", nullptr,
                 nullptr, nullptr);
    // sqlite3_exec runs every statement in the string, which lets a caller pass several CREATE
    // TABLE commands at once. The caller owns the returned handle and closes it.
    sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
    return db;
}

// SQLITE_TRANSIENT makes SQLite take its own copy. Callers pass temporary strings that are gone
// before sqlite3_step runs, so a pointer merely kept would dangle.
void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// One row per person, three text columns.
void BM_BareSQLiteRowPerPerson(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ScratchDirectory dir;
        sqlite3* db =
            openBare(dir.path(), "CREATE TABLE people (id INTEGER PRIMARY KEY, first TEXT, last TEXT, phone TEXT)");
        sqlite3_stmt* insert = nullptr;
        // Prepared once, outside the timing, and reused for every row, so the loop pays for
        // binding and stepping but not for parsing SQL.
        sqlite3_prepare_v2(db, "INSERT INTO people (first, last, phone) VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
        state.ResumeTiming();
        // Without an explicit transaction each insert would commit by itself, and the loop would
        // no longer match a single save.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kBulkPeople; ++i) {
            bindText(insert, 1, "First" + std::to_string(i));
            bindText(insert, 2, "Last" + std::to_string(i));
            bindText(insert, 3, "+1 555 " + std::to_string(1000000 + i));
            sqlite3_step(insert);
            // A statement has to be reset before it can be stepped again. Its bindings survive the
            // reset and are replaced on the next turn.
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        // sqlite3_close refuses to close a connection that still has unfinalized statements, so
        // they go first.
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBulkPeople);
}
BENCHMARK(BM_BareSQLiteRowPerPerson)->Unit(benchmark::kMillisecond)->Iterations(3);

// A record row and one row per value, as a normalised store writes them.
void BM_BareSQLiteRowPerValue(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ScratchDirectory dir;
        // The key (record_id, property) allows one value per property of a record, and WITHOUT
        // ROWID stores the rows in that key's own tree instead of keeping a separate index.
        sqlite3* db = openBare(dir.path(),
                               "CREATE TABLE records (id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER);"
                               "CREATE TABLE record_values (record_id INTEGER REFERENCES records(id), property INTEGER, "
                               "value, PRIMARY KEY (record_id, property)) WITHOUT ROWID;");
        sqlite3_stmt* record = nullptr;
        sqlite3_stmt* value = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO records (type) VALUES (0)", -1, &record, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO record_values (record_id, property, value) VALUES (?1, ?2, ?3)", -1, &value,
                           nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kBulkPeople; ++i) {
            sqlite3_step(record);
            sqlite3_reset(record);
            // The id that SQLite gave the record just inserted; the three value rows refer to it,
            // so the record has to be written first.
            sqlite3_int64 id = sqlite3_last_insert_rowid(db);
            const std::string texts[3] = {"First" + std::to_string(i), "Last" + std::to_string(i),
                                          "+1 555 " + std::to_string(1000000 + i)};
            // p serves as both property number and index into texts: 0 is the first name, 1 the
            // last name, 2 the phone. With the record row that makes four inserts per person,
            // 400,000 in all.
            for (int p = 0; p < 3; ++p) {
                sqlite3_bind_int64(value, 1, id);
                sqlite3_bind_int(value, 2, p);
                bindText(value, 3, texts[p]);
                sqlite3_step(value);
                sqlite3_reset(value);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_finalize(record);
        sqlite3_finalize(value);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    // Counts people and not rows, in line with the other bulk benchmarks.
    state.SetItemsProcessed(state.iterations() * kBulkPeople);
}
BENCHMARK(BM_BareSQLiteRowPerValue)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ten people with a photo each (as a vCard of ten photos brings them) in one
// save, which makes every photo's derived formats. Arg 0: a 2048 x 1536 JPEG
// photo; arg 1: a JPEG of under 200 bytes declaring 10760 x 4866 pixels. The
// counter is the process's peak resident size: run one case per process.
void BM_SaveTenPeopleWithPhotos(benchmark::State& state) {
    // Made once before the loop, so that encoding or building the photo is not timed.
    base::Data photo;
    if (state.range(0) == 0) {
        base::RGBAImage image{2048, 1536, {}};
        // Four bytes per pixel, 12,582,912 in total; widening the first factor makes the product a
        // size_t.
        image.pixels.resize(size_t(image.width) * image.height * 4);
        // A row takes 2048 * 4 = 8192 bytes, so i / 4 % 2048 is the column and i / 8192 the row.
        // Every fourth byte is alpha and stays 255; the others are column plus row, times 1, 2 or
        // 3. Byte 8197, the second channel of column 1 in row 1, becomes (1 + 1) * 2 = 4.
        for (size_t i = 0; i < image.pixels.size(); ++i)  // opaque diagonal bands
            image.pixels[i] = i % 4 == 3 ? 255 : uint8_t((i / 4 % 2048 + i / 8192) * (i % 4 + 1));
        photo = base::ImageCodec::encodeJPEG(image, 90);
    } else {
        photo = testing_support::sparseProgressiveJPEG(10760, 4866);
    }
    for (auto _ : state) {
        state.PauseTiming();
        ScratchDirectory dir;
        base::Ref<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(dir.path()).releaseNonNull();
        state.ResumeTiming();
        for (int i = 0; i < 10; ++i) {
            base::Ref<KRRecord> person = KRPersonCreate();
            KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("First" + std::to_string(i)));
            KRPersonSetImageData(person.ptr(), photo);
            KRKinrollAddRecord(db.ptr(), person.ptr());
        }
        if (!KRKinrollSave(db.ptr())) state.SkipWithError("save failed");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, hence the division by 1024. The peak never falls
    // during a process, so it also covers the set-up above.
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
    state.SetItemsProcessed(state.iterations() * 10);
    base::RunLoop::main().reset();
}
BENCHMARK(BM_SaveTenPeopleWithPhotos)->Arg(0)->Arg(1)->ArgName("sparse")->Unit(benchmark::kMillisecond)->Iterations(2);

// One person given a 3-megapixel photo (2048 x 1536 JPEG), saved: the save
// makes the thumbnail, full-screen and large full-screen formats, on the
// thread that saves. Beside it, its floor: one plain decode of the same photo.
base::Data threeMegapixelPhoto() {
    base::RGBAImage image{2048, 1536, {}};
    image.pixels.resize(size_t(image.width) * image.height * 4);
    // The cast to uint8_t wraps at 256, which makes the bands repeat: where column plus row is 255
    // the colour bytes are 255, 254 and 253, and one pixel further all three are 0.
    for (size_t i = 0; i < image.pixels.size(); ++i)  // opaque diagonal bands
        image.pixels[i] = i % 4 == 3 ? 255 : uint8_t((i / 4 % 2048 + i / 8192) * (i % 4 + 1));
    return base::ImageCodec::encodeJPEG(image, 90);
}

// Each iteration adds a new person with the timer paused, then times setting the photo and saving.
// That save writes the new record along with the photo, into a database kept across the
// iterations.
void BM_SavePersonWithPhoto(benchmark::State& state) {
    const base::Data photo = threeMegapixelPhoto();
    ScratchDirectory dir;
    base::Ref<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(dir.path()).releaseNonNull();
    for (auto _ : state) {
        state.PauseTiming();
        base::Ref<KRRecord> person = KRPersonCreate();
        KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("Photo"));
        KRKinrollAddRecord(db.ptr(), person.ptr());
        state.ResumeTiming();
        KRPersonSetImageData(person.ptr(), photo);
        if (!KRKinrollSave(db.ptr())) state.SkipWithError("save failed");
    }
    base::RunLoop::main().reset();
}
BENCHMARK(BM_SavePersonWithPhoto)->Unit(benchmark::kMillisecond);

// Uses the same encoded photo as the save above and touches no database. DoNotOptimize keeps the
// compiler from dropping a decode whose result nobody reads.
void BM_SavePersonWithPhotoFloorDecode(benchmark::State& state) {
    const base::Data photo = threeMegapixelPhoto();
    for (auto _ : state) benchmark::DoNotOptimize(base::ImageCodec::decode(photo));
}
BENCHMARK(BM_SavePersonWithPhotoFloorDecode)->Unit(benchmark::kMillisecond);

}  // namespace
