/*
 * Converts values to and from the pair of SQLite columns that holds them. Writing goes through
 * bindValue, which binds simple values as native SQLite types and hands arrays and dictionaries to
 * encodeValue, whose recursive encoder appends a tag and a payload for each value. Reading goes
 * through columnValue, which picks the column call by the stored type and passes nested blobs to
 * decodeValue, where a Reader checks each read against the bytes left. The StoredType numbers
 * serve both as the type column and as the tags inside blobs, so renumbering them would misread
 * existing rows.
 */
#include "ContactsDatabase/KRValueCodec.h"

#include <cmath>
#include <sqlite3.h>

#include <cstring>

namespace kr_detail {
namespace {

// Depth counts from 0 at the outermost value, so a value may sit inside sixteen containers, and an
// item inside a seventeenth fails the decode. The limit bounds the recursion of decodeFrom, which
// damaged bytes could otherwise drive until the stack ran out.
constexpr int kMaximumDepth = 16;

// Seven bits go out per byte, lowest first, with the high bit set while more follow: 300 becomes
// 0xAC 0x02. The do loop still writes one byte for zero, which an empty string or list needs as
// its length.
void putVarint(base::Data& out, uint64_t v) {
    do {
        uint8_t byte = v & 0x7f;
        v >>= 7;
        if (v) byte |= 0x80;
        out.push_back(byte);
    } while (v);
}

// Copies eight bytes in the machine's own byte order, as Reader::fixed reads them, so p must point
// to an eight-byte object.
void putFixed(base::Data& out, const void* p) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + 8);
}

void putBytes(base::Data& out, const void* p, size_t n) {
    putVarint(out, n);
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// A container writes only its item count before its items, since each item tells its own extent.
// The array ["a", true] becomes 08 02 01 01 61 06 01: array, two items, string of length one, the
// letter, boolean, true.
void encodeInto(base::Data& out, const base::Value& value) {
    using T = base::Value::Type;
    switch (value.type()) {
    case T::String:
        out.push_back(uint8_t(StoredType::String));
        putBytes(out, value.asString()->data(), value.asString()->size());
        break;
    case T::Integer: {
        out.push_back(uint8_t(StoredType::Integer));
        int64_t i = *value.asInteger();
        putFixed(out, &i);
        break;
    }
    case T::Boolean:
        out.push_back(uint8_t(StoredType::Boolean));
        out.push_back(*value.asBoolean() ? 1 : 0);
        break;
    case T::Real: {
        out.push_back(uint8_t(StoredType::Real));
        double d = *value.asReal();
        putFixed(out, &d);
        break;
    }
    case T::Date: {
        out.push_back(uint8_t(StoredType::Date));
        double d = value.asDate()->secondsSinceReferenceDate;
        putFixed(out, &d);
        break;
    }
    case T::Data:
        out.push_back(uint8_t(StoredType::Data));
        putBytes(out, value.asData()->data(), value.asData()->size());
        break;
    case T::Array:
        out.push_back(uint8_t(StoredType::Array));
        putVarint(out, value.asArray()->size());
        for (const auto& item : *value.asArray()) encodeInto(out, item);
        break;
    case T::Dictionary:
        out.push_back(uint8_t(StoredType::Dictionary));
        putVarint(out, value.asDictionary()->size());
        for (const auto& [key, item] : *value.asDictionary()) {
            // Keys carry no tag because they can only be strings; decodeFrom relies on the same
            // order, key before item.
            putBytes(out, key.data(), key.size());
            encodeInto(out, item);
        }
        break;
    // Kinds without a tag of their own still take one byte, so the count written ahead of the
    // items stays right.
    default: out.push_back(uint8_t(StoredType::Null)); break;
    }
}

// A cursor over memory it does not own; p and left must move together. A failed read does not
// restore the position, so the caller has to give up instead of trying another read.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool varint(uint64_t& v) {
        v = 0;
        // Reads ten bytes at most, with shifts from 0 to 63. A tenth byte that still announces
        // another one fails, so no shift reaches 64, which would be undefined.
        for (int shift = 0; shift < 64; shift += 7) {
            if (!left) return false;
            uint8_t b = *p++;
            --left;
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool fixed(void* out) {
        if (left < 8) return false;
        std::memcpy(out, p, 8);
        p += 8;
        left -= 8;
        return true;
    }
    bool bytes(std::string& out) {
        uint64_t n;
        // The length is compared while still 64 bits wide, so the casts below cannot cut it short
        // and the string never asks for more than the buffer holds.
        if (!varint(n) || n > left) return false;
        out.assign(reinterpret_cast<const char*>(p), size_t(n));
        p += n;
        left -= size_t(n);
        return true;
    }
};

// Reads one value and leaves the reader just behind it, which lets the container cases call it in
// a row. A failure at any level is passed up, so a partly read list is never returned.
std::optional<base::Value> decodeFrom(Reader& r, int depth) {
    if (!r.left || depth > kMaximumDepth) return std::nullopt;
    uint8_t tag = *r.p++;
    --r.left;
    // StoredType has a fixed underlying type, so casting an unknown tag is defined; it matches no
    // case and ends at the nullopt below.
    switch (StoredType(tag)) {
    case StoredType::Null: return base::Value::null();
    case StoredType::String: {
        std::string s;
        if (!r.bytes(s)) return std::nullopt;
        return base::Value(std::move(s));
    }
    case StoredType::Integer: {
        int64_t i;
        if (!r.fixed(&i)) return std::nullopt;
        return base::Value(i);
    }
    case StoredType::Boolean: {
        if (!r.left) return std::nullopt;
        bool b = *r.p++ != 0;
        --r.left;
        return base::Value(b);
    }
    case StoredType::Real: {
        double d;
        if (!r.fixed(&d)) return std::nullopt;
        return base::Value(d);
    }
    case StoredType::Date: {
        double d;
        if (!r.fixed(&d)) return std::nullopt;
        return base::Value(base::Date{d});
    }
    case StoredType::Data: {
        std::string s;
        if (!r.bytes(s)) return std::nullopt;
        return base::Value(base::Data(s.begin(), s.end()));
    }
    case StoredType::Array: {
        uint64_t n;
        // An item takes at least its tag byte, so a count above the bytes left cannot be true. For
        // 08 02 00, two items are claimed with one byte left, and the loop never starts.
        if (!r.varint(n) || n > r.left) return std::nullopt;
        base::Array items;
        for (uint64_t i = 0; i < n; ++i) {
            auto item = decodeFrom(r, depth + 1);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        }
        return base::Value(std::move(items));
    }
    case StoredType::Dictionary: {
        uint64_t n;
        // An entry needs at least two bytes, a key length and a tag, so this bound is loose; the
        // reads inside the loop catch the remaining shortages.
        if (!r.varint(n) || n > r.left) return std::nullopt;
        base::Dictionary dict;
        for (uint64_t i = 0; i < n; ++i) {
            std::string key;
            if (!r.bytes(key)) return std::nullopt;
            auto item = decodeFrom(r, depth + 1);
            if (!item) return std::nullopt;
            dict.set(std::move(key), std::move(*item));
        }
        return base::Value(std::move(dict));
    }
    }
    return std::nullopt;
}

}  // namespace

base::Data encodeValue(const base::Value& value) {
    base::Data out;
    encodeInto(out, value);
    return out;
}

std::optional<base::Value> decodeValue(const uint8_t* bytes, size_t size) {
    Reader r{bytes, size};
    auto value = decodeFrom(r, 0);
    // One value must use up the buffer exactly: leftover bytes mean the blob is not what
    // encodeValue writes.
    if (!value || r.left) return std::nullopt;
    return value;
}

bool bindValue(sqlite3_stmt* s, int typeIndex, int valueIndex, const base::Value& value) {
    using T = base::Value::Type;
    StoredType type;
    int rc = SQLITE_OK;
    switch (value.type()) {
    case T::None:
    case T::Null:
        type = StoredType::Null;
        rc = sqlite3_bind_null(s, valueIndex);
        break;
    case T::String:
        type = StoredType::String;
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the value need not live
        // until the statement runs.
        rc = sqlite3_bind_text64(s, valueIndex, value.asString()->data(), value.asString()->size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
    case T::Integer:
        type = StoredType::Integer;
        rc = sqlite3_bind_int64(s, valueIndex, *value.asInteger());
        break;
    case T::Boolean:
        type = StoredType::Boolean;
        rc = sqlite3_bind_int(s, valueIndex, *value.asBoolean() ? 1 : 0);
        break;
    case T::Real:
        // SQLite keeps a NaN as NULL: it would come back as another number.
        if (std::isnan(*value.asReal())) return false;
        type = StoredType::Real;
        rc = sqlite3_bind_double(s, valueIndex, *value.asReal());
        break;
    case T::Date:
        if (std::isnan(value.asDate()->secondsSinceReferenceDate)) return false;
        type = StoredType::Date;
        rc = sqlite3_bind_double(s, valueIndex, value.asDate()->secondsSinceReferenceDate);
        break;
    case T::Data:
        type = StoredType::Data;
        rc = sqlite3_bind_blob64(s, valueIndex, value.asData()->data(), value.asData()->size(), SQLITE_TRANSIENT);
        break;
    case T::Array:
    case T::Dictionary: {
        type = value.isArray() ? StoredType::Array : StoredType::Dictionary;
        // This buffer is gone before the statement can be stepped, so the blob must be bound as
        // transient.
        base::Data encoded = encodeValue(value);
        rc = sqlite3_bind_blob64(s, valueIndex, encoded.data(), encoded.size(), SQLITE_TRANSIENT);
        break;
    }
    default: return false;
    }
    // The type is bound only once the value has been, so a false answer can leave the pair half
    // bound and the statement not ready to run.
    return rc == SQLITE_OK && sqlite3_bind_int(s, typeIndex, int(type)) == SQLITE_OK;
}

// std::nullopt means a damaged pair, while base::Value::null() is a null that was stored. SQLite
// reads a NULL type cell as 0, which is also the stored null.
std::optional<base::Value> columnValue(sqlite3_stmt* s, int typeColumn, int valueColumn) {
    auto blob = [&]() -> std::pair<const uint8_t*, size_t> {
        // The pointer is fetched before the length, so that the length belongs to the form the
        // pointer refers to. Stepping or resetting the statement ends the pointer's life, so the
        // cases below copy or decode at once.
        const void* p = sqlite3_column_blob(s, valueColumn);
        return {static_cast<const uint8_t*>(p), size_t(sqlite3_column_bytes(s, valueColumn))};
    };
    switch (StoredType(sqlite3_column_int(s, typeColumn))) {
    case StoredType::Null: return base::Value::null();
    case StoredType::String: {
        const unsigned char* text = sqlite3_column_text(s, valueColumn);
        return base::Value(
            std::string(reinterpret_cast<const char*>(text ? text : reinterpret_cast<const unsigned char*>("")),
                        size_t(sqlite3_column_bytes(s, valueColumn))));
    }
    case StoredType::Integer: return base::Value(int64_t(sqlite3_column_int64(s, valueColumn)));
    case StoredType::Boolean: return base::Value(sqlite3_column_int(s, valueColumn) != 0);
    case StoredType::Real:
    case StoredType::Date: {
        // A cell that holds no number (or a NaN, which no bind writes) is
        // damaged, whatever SQLite would convert it to.
        int cell = sqlite3_column_type(s, valueColumn);
        // Integer cells pass too, because a column of numeric affinity turns a real such as 2.0
        // into the integer 2.
        if (cell != SQLITE_FLOAT && cell != SQLITE_INTEGER) return std::nullopt;
        double d = sqlite3_column_double(s, valueColumn);
        if (std::isnan(d)) return std::nullopt;
        if (StoredType(sqlite3_column_int(s, typeColumn)) == StoredType::Real) return base::Value(d);
        return base::Value(base::Date{d});
    }
    case StoredType::Data: {
        // SQLite gives a null pointer and length zero for an empty blob, and the range then yields
        // empty data.
        auto [p, n] = blob();
        return base::Value(base::Data(p, p + n));
    }
    case StoredType::Array:
    case StoredType::Dictionary: {
        auto [p, n] = blob();
        // An encoded list has at least a tag and a count, so here a null pointer is damage, not an
        // empty list.
        std::optional<base::Value> value = p ? decodeValue(p, n) : std::nullopt;
        // The cell holds a list of the kind its type names, or it is damaged.
        bool array = StoredType(sqlite3_column_int(s, typeColumn)) == StoredType::Array;
        if (!value || (array ? !value->isArray() : !value->isDictionary())) return std::nullopt;
        return value;
    }
    }
    return std::nullopt;
}

}  // namespace kr_detail
