#pragma once
// Internal: how values reach SQLite. A value is stored as a pair of columns
// (value_type, value): strings as TEXT, integers and booleans as INTEGER,
// reals and dates as REAL, data as BLOB, dictionaries and arrays as a BLOB in
// the compact encoding below. Every value is bound as a parameter.
//
// Encoding of a nested value: one tag byte, then the payload; lengths and
// counts are unsigned LEB128. Decoding checks every length against the buffer
// and limits nesting, so a damaged row reads as absent instead of crashing.

#include "Base/Value.h"

#include <cstdint>
#include <optional>

struct sqlite3_stmt;

namespace kr_detail {

enum class StoredType : int {
    Null = 0,
    String = 1,
    Integer = 2,
    Real = 3,
    Date = 4,
    Dictionary = 5,
    Boolean = 6,
    Data = 7,
    Array = 8,
};

base::Data encodeValue(const base::Value& value);
std::optional<base::Value> decodeValue(const uint8_t* bytes, size_t size);

// Binds `value` to parameters typeIndex (its StoredType) and valueIndex.
// Answers false for a value that cannot be stored (an object reference).
bool bindValue(sqlite3_stmt* statement, int typeIndex, int valueIndex, const base::Value& value);
// Reads the pair of columns back; nothing for a damaged or unknown row.
std::optional<base::Value> columnValue(sqlite3_stmt* statement, int typeColumn, int valueColumn);

}  // namespace kr_detail
