// Stored values from a damaged or foreign database file: the nested-value
// decoder and the column reader never crash, what they read encodes and binds
// back to an equal value, and the writers that values read from the database
// reach (property lists, a card's dates) take it without crashing.
//
// Input: one byte choosing the column pair (its low nibble the stored type,
// its high nibble the SQLite type of the value column), then the payload.

#include "FuzzSupport.h"

#include "Base/PropertyList.h"
#include "ContactsDatabase/KRValueCodec.h"
#include "ContactsDatabase/KRVCardRecord.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

sqlite3* g_database = nullptr;
sqlite3_stmt* g_insert = nullptr;
sqlite3_stmt* g_select = nullptr;
sqlite3_stmt* g_clear = nullptr;

void prepare(const char* sql, sqlite3_stmt** statement) {
    fuzz::check(sqlite3_prepare_v2(g_database, sql, -1, statement, nullptr) == SQLITE_OK, "cannot prepare", sql);
}

// Stores the pair as given and reads it back with the column reader.
std::optional<base::Value> roundTripThroughColumns(const std::function<void(sqlite3_stmt*)>& bind) {
    sqlite3_reset(g_clear);
    sqlite3_step(g_clear);
    sqlite3_reset(g_insert);
    sqlite3_clear_bindings(g_insert);
    bind(g_insert);
    fuzz::check(sqlite3_step(g_insert) == SQLITE_DONE, "cannot store a row", sqlite3_errmsg(g_database));
    sqlite3_reset(g_select);
    fuzz::check(sqlite3_step(g_select) == SQLITE_ROW, "the stored row is missing");
    std::optional<base::Value> value = kr_detail::columnValue(g_select, 0, 1);
    sqlite3_reset(g_select);
    return value;
}

// A value read from a row, written on: as a property list (which reads back
// as the same list: dates keep microseconds, so the text is compared) and,
// for a date, as a card's birthday and date.
void writeOn(const base::Value& value) {
    if (std::optional<std::string> text = base::PropertyList::serialize(value)) {
        std::optional<base::Value> back = base::PropertyList::parse(*text);
        fuzz::check(back && base::PropertyList::serialize(*back) == text,
                    "a stored value written as a property list reads back differently", value.debugText() + "\n" + *text);
    }
    if (std::optional<base::Date> date = value.asDate(); date && value.isDate()) {
        KRVCardFields fields;
        fields.firstName = "Stored";
        fields.birthday = *date;
        fields.dates = {{std::nullopt, value}};
        for (int mode : {1, 0}) (void)KRVCardRecord::create(fields)->vCardRepresentationForMode(mode);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    fuzz::check(sqlite3_open(":memory:", &g_database) == SQLITE_OK, "cannot open an in-memory database");
    sqlite3_exec(g_database, "CREATE TABLE v (value_type, value)", nullptr, nullptr, nullptr);
    prepare("INSERT INTO v VALUES (?1, ?2)", &g_insert);
    prepare("SELECT value_type, value FROM v", &g_select);
    prepare("DELETE FROM v", &g_clear);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    const uint8_t* payload = data + 1;
    const size_t length = size - 1;

    // The nested encoding on its own.
    if (std::optional<base::Value> value = kr_detail::decodeValue(payload, length)) {
        base::Data encoded = kr_detail::encodeValue(*value);
        std::optional<base::Value> again = kr_detail::decodeValue(encoded.data(), encoded.size());
        fuzz::check(again.has_value(), "an encoded value does not decode", value->debugText());
        fuzz::check(fuzz::sameValue(*value, *again), "a value decodes as another after encoding",
                    value->debugText() + "\nthen\n" + again->debugText());
        writeOn(*value);
    }

    // The column pair as a damaged row may hold it.
    const int storedType = selector & 0x0F;
    std::optional<base::Value> read = roundTripThroughColumns([&](sqlite3_stmt* s) {
        sqlite3_bind_int(s, 1, storedType);
        switch (selector >> 4) {
        case 0: sqlite3_bind_blob(s, 2, payload, static_cast<int>(length), SQLITE_TRANSIENT); break;
        case 1:
            sqlite3_bind_text(s, 2, reinterpret_cast<const char*>(payload), static_cast<int>(length), SQLITE_TRANSIENT);
            break;
        case 2: {
            int64_t n = 0;
            std::memcpy(&n, payload, std::min(length, sizeof n));
            sqlite3_bind_int64(s, 2, n);
            break;
        }
        case 3: {
            double d = 0;
            std::memcpy(&d, payload, std::min(length, sizeof d));
            sqlite3_bind_double(s, 2, d);
            break;
        }
        default: sqlite3_bind_null(s, 2); break;
        }
    });
    if (!read || read->isObject()) return 0;
    std::optional<base::Value> again = roundTripThroughColumns([&](sqlite3_stmt* s) {
        fuzz::check(kr_detail::bindValue(s, 1, 2, *read), "a value read from a row cannot be bound", read->debugText());
    });
    fuzz::check(again.has_value(), "a bound value does not read back", read->debugText());
    fuzz::check(fuzz::sameValue(*read, *again), "a row reads back as another value after binding",
                read->debugText() + "\nthen\n" + again->debugText());
    writeOn(*read);
    return 0;
}
