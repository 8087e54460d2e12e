// Stored values in their columns: what SQLite cannot hold is refused, never
// stored as something else.
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRValueCodec.h"
#include "Testing/DatabaseTest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using testing_support::DatabaseTest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Columns {
    Columns() {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE t (type INTEGER, value)", nullptr, nullptr, nullptr);
    }
    ~Columns() { sqlite3_close(db); }
    // Binds `value` as a stored value; false when the codec refuses it.
    bool store(const base::Value& value) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1, ?2)", -1, &s, nullptr);
        bool bound = kr_detail::bindValue(s, 1, 2, value);
        if (bound) sqlite3_step(s);
        sqlite3_finalize(s);
        return bound;
    }
    std::optional<base::Value> readLast() {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT type, value FROM t ORDER BY rowid DESC LIMIT 1", -1, &s, nullptr);
        std::optional<base::Value> value;
        if (sqlite3_step(s) == SQLITE_ROW) value = kr_detail::columnValue(s, 0, 1);
        sqlite3_finalize(s);
        return value;
    }
    sqlite3* db = nullptr;
};

TEST(KRValueCodecTest, NumbersSQLiteCannotHoldAreRefusedAndNeverReadAsOthers) {
    Columns columns;
    // SQLite keeps a NaN as NULL, which would read back as the reference date.
    EXPECT_FALSE(columns.store(base::Value(base::Date{kNaN})));
    EXPECT_FALSE(columns.store(base::Value(kNaN)));
    // Infinities and ordinary dates keep their value.
    for (double d : {0.0, -1e12, 1e12, std::numeric_limits<double>::infinity()}) {
        ASSERT_TRUE(columns.store(base::Value(base::Date{d}))) << d;
        std::optional<base::Value> back = columns.readLast();
        ASSERT_TRUE(back && back->asDate()) << d;
        EXPECT_EQ(back->asDate()->secondsSinceReferenceDate, d);
    }
    // A date or real column whose cell holds no number is damaged, not a date.
    for (const char* cell : {"NULL", "'soon'", "x'00ff'"}) {
        ASSERT_TRUE(columns.store(base::Value(base::Date{5})));
        std::string sql = std::string("UPDATE t SET value = ") + cell + " WHERE rowid = (SELECT max(rowid) FROM t)";
        sqlite3_exec(columns.db, sql.c_str(), nullptr, nullptr, nullptr);
        EXPECT_FALSE(columns.readLast()) << cell;
    }
    // A list cell must hold a list of its kind.
    ASSERT_TRUE(columns.store(base::Value(base::Array{})));
    base::Data date = kr_detail::encodeValue(base::Value(base::Date{5}));
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(columns.db, "UPDATE t SET value = ?1 WHERE rowid = (SELECT max(rowid) FROM t)", -1, &s, nullptr);
    sqlite3_bind_blob(s, 1, date.data(), int(date.size()), SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_finalize(s);
    EXPECT_FALSE(columns.readLast());
}

class KRValueCodecRecordTest : public DatabaseTest {};

TEST_F(KRValueCodecRecordTest, SavingANaNDateFailsWithAnErrorInsteadOfStoringTheReferenceDate) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRRecord> person = addPerson(kinroll.ptr(), Saving::Pending, "Ann");
    KRRecordSetValue(person.ptr(), kKRPersonBirthdayProperty, base::Value(base::Date{kNaN}));
    base::RefPtr<KRError> error;
    EXPECT_FALSE(KRKinrollSave(kinroll.ptr(), &error));
    EXPECT_TRUE(error);
}

}  // namespace
