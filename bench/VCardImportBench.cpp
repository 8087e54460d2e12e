// Importing a vCard file into a fresh database: generated 3.0 cards (names,
// two or three phones, one or two e-mail addresses, an address, a note on
// every third card; three names in ten in Han, kana, Cyrillic or Arabic
// script), parsed, added and saved through the public interface, at 2,500,
// 5,000 and 10,000 cards. Beside it, in the same run, two floors of the same
// values written by hand into the same schema with statements prepared once,
// in one transaction: the values alone, and the values with what the list
// needs of each person (an ICU sort key per ordering and the folded name
// words, with the Pinyin reading of Han names). The machine is shared: the
// processor time (CPU) is the figure to compare; save_cpu_ms is the save's
// share of it.
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRVCardExporter.h"

#include "ScratchDirectory.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unicode/coll.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench_support::ScratchDirectory;

// One generated card's values.
struct Card {
    // The strings hold UTF-8. organization and note stay empty on many cards, and both the vCard
    // text and the hand-written rows leave an empty one out.
    std::string first, last, organization, note;
    // The first string of a pair goes into the TYPE parameter of the vCard line, and
    // BareWriter::list writes the same string as the entry's label.
    std::vector<std::pair<std::string, std::string>> phones, emails;  // (vCard type, value)
    std::string street, city, zip;
    // Set only when the name was drawn from the Han lists; writeByHand then adds the Latin reading
    // of both name parts as further tokens.
    bool han = false;
};

std::vector<Card> generatedCards(int count) {
    // The seed is a constant, so every run generates the same cards and the figures of different
    // runs compare like with like. A draw added or moved below changes all the values after it.
    uint64_t state = 0x1234ABCD5678EF01ull;
    auto next = [&] {
        // One SplitMix64 step: the state advances by a fixed odd amount and the shifts and
        // multiplications mix a copy of it. The arithmetic is unsigned 64-bit, so its overflow
        // wraps and is well defined.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    // The list is taken by reference to keep its array type; as a plain pointer it would have no
    // length for std::size.
    auto pick = [&](const auto& list) { return std::string(list[next() % std::size(list)]); };
    static const char* const latinFirst[] = {"Anna", "Jürgen", "Émile", "Olu", "Søren", "Maria", "Tom", "Lucía"};
    static const char* const latinLast[] = {"Berg", "Ångström", "Okafor", "Müller", "Rossi", "Smith", "Dubois"};
    static const char* const hanFirst[] = {"伟", "芳", "秀英", "娜", "敏", "静", "强", "磊"};
    static const char* const hanLast[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵"};
    static const char* const kanaFirst[] = {"はなこ", "たろう", "ゆき", "サクラ", "ケンジ"};
    static const char* const kanaLast[] = {"やまだ", "すずき", "タナカ", "サトウ", "いとう"};
    static const char* const cyrillicFirst[] = {"Анна", "Иван", "Ольга", "Дмитрий", "Елена"};
    static const char* const cyrillicLast[] = {"Иванова", "Петров", "Смирнова", "Кузнецов", "Попова"};
    static const char* const arabicFirst[] = {"محمد", "فاطمة", "علي", "ليلى", "عمر"};
    static const char* const arabicLast[] = {"الحسن", "العلي", "منصور", "حداد", "سعيد"};
    std::vector<Card> cards(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Card& c = cards[size_t(i)];
        switch (next() % 40) {  // 3 in 10 in another script, a quarter of them each
        case 0:
        case 1:
        case 2: c.first = pick(hanFirst), c.last = pick(hanLast), c.han = true; break;
        case 3:
        case 4:
        case 5: c.first = pick(kanaFirst), c.last = pick(kanaLast); break;
        case 6:
        case 7:
        case 8: c.first = pick(cyrillicFirst), c.last = pick(cyrillicLast); break;
        case 9:
        case 10:
        case 11: c.first = pick(arabicFirst), c.last = pick(arabicLast); break;
        // The number makes more distinct Latin last names: card 100 gets 100 % 97 = 3, for
        // instance "Berg3". The kana, Cyrillic and Arabic lists give only 5 x 5 = 25 full names
        // each, so those repeat often.
        default: c.first = pick(latinFirst), c.last = pick(latinLast) + std::to_string(i % 97); break;
        }
        if (i % 4 == 0) c.organization = "Company " + std::to_string(next() % 500);
        if (i % 3 == 0) c.note = "Met at the conference in " + std::to_string(2000 + next() % 25) + "; likes tea.";
        // Elements of a braced list are evaluated from left to right, so the two draws have a
        // fixed order. 1000 + next() % 9000 lies between 1000 and 9999 and thus has four digits.
        c.phones = {{"CELL", "+1 415 555 " + std::to_string(1000 + next() % 9000)},
                    {"WORK", "+1 650 555 " + std::to_string(1000 + next() % 9000)}};
        if (i % 2 == 0) c.phones.push_back({"HOME", "+44 20 7946 " + std::to_string(1000 + next() % 9000)});
        c.emails = {{"HOME", "person" + std::to_string(i) + "@example.com"}};
        // The remainders of i spread the optional values: card 0 has an organization, a note and a
        // third phone, card 1 has none of these but a second e-mail address.
        if (i % 3 == 1) c.emails.push_back({"WORK", "p" + std::to_string(i) + "@example.org"});
        c.street = std::to_string(1 + next() % 999) + " Main Street";
        c.city = "Springfield";
        // The range is 10000 to 99998, so the code has five digits.
        c.zip = std::to_string(10000 + next() % 89999);
    }
    return cards;
}

// Builds the whole file in memory, each line ended by CRLF. Anna Berg3 becomes "N:Berg3;Anna;;;"
// and "FN:Anna Berg3": N puts the last name first and has five parts, the unused ones left empty.
base::Data vCardFile(const std::vector<Card>& cards) {
    std::string text;
    for (const Card& c : cards) {
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        text += "N:" + c.last + ";" + c.first + ";;;\r\n";
        text += "FN:" + c.first + " " + c.last + "\r\n";
        if (!c.organization.empty()) text += "ORG:" + c.organization + "\r\n";
        for (const auto& [type, value] : c.phones) text += "TEL;TYPE=" + type + ":" + value + "\r\n";
        for (const auto& [type, value] : c.emails) text += "EMAIL;TYPE=INTERNET," + type + ":" + value + "\r\n";
        // ADR has seven parts in a fixed order. The first two and the region are empty here, so
        // their semicolons must stay or street, city and code would move into the wrong parts.
        text += "ADR;TYPE=HOME:;;" + c.street + ";" + c.city + ";;" + c.zip + ";United States\r\n";
        if (!c.note.empty()) text += "NOTE:" + c.note + "\r\n";
        text += "END:VCARD\r\n";
    }
    return base::Data(text.begin(), text.end());
}

// The 10,000 cards are generated once, on the first call, and a smaller set is a prefix of them,
// so card i is the same at each size. The sets are static, so the returned reference stays valid.
const std::vector<Card>& cardsOf(int count) {
    static std::vector<Card> all = generatedCards(10000);
    static std::vector<Card> sized[3];
    // Any count other than 2500 and 5000 uses the third slot, which keeps the size it was first
    // filled with. A new size needs a slot of its own, and a count above 10,000 would read past
    // the end of the source.
    std::vector<Card>& cards = sized[count == 2500 ? 0 : count == 5000 ? 1 : 2];
    if (cards.empty()) cards.assign(all.begin(), all.begin() + count);
    return cards;
}

// ---- The import through the public interface

void BM_VCardImport(benchmark::State& state) {
    // The file is built before the loop, so neither generating the cards nor writing their text is
    // part of the measured time.
    const base::Data file = vCardFile(cardsOf(int(state.range(0))));
    size_t imported = 0;
    double saveSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets an empty directory and a new database, both made while the clock is
        // stopped. The directory is declared before the database, so the database reference is
        // released before the directory goes.
        auto dir = std::make_unique<ScratchDirectory>();
        base::Ref<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(dir->path()).releaseNonNull();
        state.ResumeTiming();
        std::vector<base::Ref<KRRecord>> people = KRPersonCreatePeopleFromVCardRepresentation(file);
        for (const base::Ref<KRRecord>& person : people) KRKinrollAddRecord(db.ptr(), person.ptr());
        // std::clock gives processor time and not elapsed time, so waiting on a busy machine does
        // not count towards the save.
        const std::clock_t saving = std::clock();
        if (!KRKinrollSave(db.ptr())) state.SkipWithError("save failed");
        saveSeconds += double(std::clock() - saving) / CLOCKS_PER_SEC;
        state.PauseTiming();
        // The count must be taken before people is cleared. The records are released while the
        // clock is stopped.
        imported = people.size();
        people.clear();
        base::RunLoop::main().reset();  // the local callback nobody listens to
        state.ResumeTiming();
    }
    // Compares the number of people parsed in the last iteration with the number of cards in the
    // file, so a parser that drops cards cannot pass as a fast one.
    if (imported != size_t(state.range(0))) state.SkipWithError("cards lost");
    // saveSeconds is a sum over all iterations: 1.5 seconds over three iterations is reported as
    // 500 ms.
    state.counters["save_cpu_ms"] = saveSeconds * 1000 / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VCardImport)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- The floors: the same values by hand into the database's own schema

class BareWriter {
public:
    // Prepares everything the timed part needs. The inner scope releases the library's database
    // before SQLite opens the same file, and the statements can only be prepared once the library
    // has made the tables.
    explicit BareWriter(const std::string& directory) {
        // The library makes the schema; the writer then has the file to itself.
        { base::RefPtr<KRKinroll> made = KRKinrollCreateWithDatabaseDirectory(directory); }
        base::RunLoop::main().reset();
        // sqlite3_open creates a missing file, so a wrong file name would not show here. It would
        // show at the first prepare, which finds no records table and aborts.
        sqlite3_open((directory + "/Kinroll.sqlitedb").c_str(), &m_db);
        // These settings belong before begin(): inside a transaction SQLite ignores a change of
        // foreign_keys and cannot switch to WAL.
        sqlite3_exec(m_db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;", nullptr,
                     nullptr, nullptr);
        m_record = prepare("INSERT INTO records (type, source_id) VALUES (0, 0)");
        m_person = prepare("INSERT INTO persons (id, first_sort_key, last_sort_key, first_section, last_section) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)");
        m_value = prepare("INSERT INTO record_values (record_id, property, value_type, value) VALUES (?1, ?2, 1, ?3)");
        m_list = prepare("INSERT INTO multi_value_lists (record_id, property, property_type, next_identifier) "
                         "VALUES (?1, ?2, ?3, ?4)");
        // ?3 is used twice, so an entry's position and its identifier are the same number, its
        // index in the list.
        m_entry = prepare("INSERT INTO multi_values (record_id, property, position, identifier, label, value_type, "
                          "value) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6)");
        // With OR IGNORE a token that a uniqueness rule of the table refuses is skipped, and the
        // step still ends in SQLITE_DONE. A plain INSERT would make run() abort on it.
        m_token = prepare("INSERT OR IGNORE INTO name_tokens (person_id, token) VALUES (?1, ?2)");
    }
    // The statements are finalized first, because sqlite3_close refuses to close a connection that
    // still has statements.
    ~BareWriter() {
        for (sqlite3_stmt* s : {m_record, m_person, m_value, m_list, m_entry, m_token}) sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    // IMMEDIATE takes the write lock at the start instead of at the first insert. All rows up to
    // commit() then share one transaction.
    void begin() { sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); }
    void commit() { sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); }

    // Inserts the records row first, because its row id becomes the id of the persons row and of
    // all the values, lists and tokens that follow. Returns that id.
    int64_t person(const std::string& firstKey, const std::string& lastKey) {
        run(m_record);
        // Must be read before another insert on this connection replaces it.
        int64_t id = sqlite3_last_insert_rowid(m_db);
        sqlite3_bind_int64(m_person, 1, id);
        // An empty key is stored as a blob of length zero and not as NULL, since data() of an
        // empty string is not a null pointer. The floor without list data relies on this.
        sqlite3_bind_blob(m_person, 2, firstKey.data(), int(firstKey.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(m_person, 3, lastKey.data(), int(lastKey.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(m_person, 4, 0);
        sqlite3_bind_int(m_person, 5, 0);
        run(m_person);
        return id;
    }
    void value(int64_t id, int property, const std::string& text) {
        if (text.empty()) return;
        sqlite3_bind_int64(m_value, 1, id);
        sqlite3_bind_int(m_value, 2, property);
        text16(m_value, 3, text);
        run(m_value);
    }
    // Writes one row for the list and then one per entry. Three phones get the identifiers 0, 1
    // and 2, and next_identifier is 3, the first one still free.
    void list(int64_t id, int property, const std::vector<std::pair<std::string, std::string>>& entries) {
        sqlite3_bind_int64(m_list, 1, id);
        sqlite3_bind_int(m_list, 2, property);
        sqlite3_bind_int(m_list, 3, 257);
        sqlite3_bind_int(m_list, 4, int(entries.size()));
        run(m_list);
        for (size_t i = 0; i < entries.size(); ++i) {
            sqlite3_bind_int64(m_entry, 1, id);
            sqlite3_bind_int(m_entry, 2, property);
            sqlite3_bind_int(m_entry, 3, int(i));
            text16(m_entry, 4, entries[i].first);
            sqlite3_bind_int(m_entry, 5, 1);
            text16(m_entry, 6, entries[i].second);
            run(m_entry);
        }
    }
    void token(int64_t id, const std::string& token) {
        sqlite3_bind_int64(m_token, 1, id);
        text16(m_token, 2, token);
        run(m_token);
    }

private:
    // Aborts on an error, since a benchmark with a missing statement would measure nothing useful.
    // The length -1 makes SQLite read up to the terminating zero.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK) std::abort();
        return s;
    }
    // Binds UTF-8, whatever the 16 in the name suggests. SQLITE_TRANSIENT makes SQLite copy the
    // bytes, so the caller's string need not outlive the call.
    static void text16(sqlite3_stmt* s, int index, const std::string& text) {
        sqlite3_bind_text(s, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    // Runs a statement that returns no rows. The reset is needed because SQLite refuses new
    // bindings on a statement that has been stepped and not reset. Old bindings survive it, so
    // callers bind every parameter again.
    static void run(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE) std::abort();
        sqlite3_reset(s);
    }
    sqlite3* m_db = nullptr;
    sqlite3_stmt *m_record, *m_person, *m_value, *m_list, *m_entry, *m_token;
};

// What the list needs of one person: a sort key per ordering and the folded name words.
struct ListData {
    // One check at the end covers both objects: ICU calls do nothing when the status they are
    // given already holds a failure.
    ListData() {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale("en_US"), status));
        pinyin.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) std::abort();
    }
    // Asks ICU twice: the first call, without a buffer, returns the length needed, the second
    // fills the string. ICU counts the closing zero byte, so it is part of the key.
    std::string sortKey(const std::string& text) const {
        icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
        std::string key(size_t(collator->getSortKey(s, nullptr, 0)), '\0');
        collator->getSortKey(s, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        return key;
    }
    // Folds case only and keeps accents: "Müller" becomes "müller". The text is not split, so
    // "Company 12" gives the single token "company 12".
    std::string folded(const std::string& text) const {
        icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
        std::string out;
        s.foldCase().toUTF8String(out);
        return out;
    }
    // Transliterates the string in place, so "王" becomes "wáng" with its tone mark, which folding
    // does not remove.
    std::string reading(const std::string& han) const {
        icu::UnicodeString s = icu::UnicodeString::fromUTF8(han);
        pinyin->transliterate(s);
        std::string out;
        s.toUTF8String(out);
        return out;
    }
    std::unique_ptr<icu::Collator> collator;
    std::unique_ptr<icu::Transliterator> pinyin;
};

// The body of both floors. Without list data the sort keys stay empty and no tokens are written,
// so the difference between the two figures is the cost of the ICU work and of storing its
// results.
void writeByHand(benchmark::State& state, bool withListData) {
    const std::vector<Card>& cards = cardsOf(int(state.range(0)));
    const ListData listData;
    for (auto _ : state) {
        // Making the schema and preparing the statements happen while the clock is stopped; only
        // the inserts, the ICU work and the commit are timed.
        state.PauseTiming();
        auto dir = std::make_unique<ScratchDirectory>();
        auto writer = std::make_unique<BareWriter>(dir->path());
        state.ResumeTiming();
        writer->begin();
        for (const Card& c : cards) {
            std::string firstKey, lastKey;
            if (withListData) {
                firstKey = listData.sortKey(c.first + " " + c.last);
                lastKey = listData.sortKey(c.last + " " + c.first);
            }
            int64_t id = writer->person(firstKey, lastKey);
            writer->value(id, 0, c.first);
            writer->value(id, 1, c.last);
            writer->value(id, 10, c.organization);
            writer->value(id, 14, c.note);
            writer->list(id, 3, c.phones);
            writer->list(id, 4, c.emails);
            // The address goes in as a list with one entry, its parts joined by line breaks, as in
            // "12 Main Street\nSpringfield\n10115".
            writer->list(id, 5, {{"HOME", c.street + "\n" + c.city + "\n" + c.zip}});
            if (withListData) {
                for (const std::string* part : {&c.first, &c.last, &c.organization})
                    if (!part->empty()) writer->token(id, listData.folded(*part));
                if (c.han) {
                    // The readings are added to the tokens in Han script and do not replace them,
                    // so such a person has both.
                    writer->token(id, listData.folded(listData.reading(c.first)));
                    writer->token(id, listData.folded(listData.reading(c.last)));
                }
            }
        }
        // The commit belongs to the timed part, as the save does in the import.
        writer->commit();
        state.PauseTiming();
        // The writer goes first, so that the connection is closed before its directory is removed.
        writer.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FloorImportValuesByHand(benchmark::State& state) { writeByHand(state, false); }
// Runs only at 10,000 cards, so it is to be compared with the import of that size.
BENCHMARK(BM_FloorImportValuesByHand)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FloorImportValuesAndListDataByHand(benchmark::State& state) { writeByHand(state, true); }
BENCHMARK(BM_FloorImportValuesAndListDataByHand)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
