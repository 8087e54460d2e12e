#pragma once
// A dynamic value: what a property list carries (null, boolean, integer, real,
// string, data, date, array, dictionary) plus a reference to any object.
// `Value()` is "nothing", distinct from the null value `Value::null()`.
// Dictionaries keep their keys in insertion order.

#include "Base/Ref.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace base {

// An instant: seconds since the reference date 2001-01-01 00:00:00 GMT.
struct Date {
    double secondsSinceReferenceDate = 0;
    static constexpr double kReferenceToUnixEpoch = 978307200.0;
    static Date fromUnixTime(double seconds) { return Date{seconds - kReferenceToUnixEpoch}; }
    double unixTime() const { return secondsSinceReferenceDate + kReferenceToUnixEpoch; }
    static Date now();
    friend auto operator<=>(const Date&, const Date&) = default;
};

struct NullValue {
    friend bool operator==(NullValue, NullValue) { return true; }
};

class Value;
using Array = std::vector<Value>;
using Data = std::vector<uint8_t>;

// Ordered string-keyed dictionary. Past a few entries it keeps a hash index
// of its keys beside their order: finding or setting a key costs the same at
// any size, so filling a dictionary (reading one from outside text) stays
// linear in its size.
class Dictionary {
public:
    Dictionary();
    Dictionary(std::initializer_list<std::pair<std::string, Value>> entries);
    Dictionary(const Dictionary& other);
    Dictionary(Dictionary&& other) noexcept;
    Dictionary& operator=(const Dictionary& other);
    Dictionary& operator=(Dictionary&& other) noexcept;
    ~Dictionary();

    size_t size() const;
    bool empty() const;
    bool contains(std::string_view key) const;
    // Nothing when the key is absent.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    const Value& get(std::string_view key) const;  // an empty Value when absent
    void set(std::string key, Value value);        // replaces in place, or appends
    bool remove(std::string_view key);
    std::vector<std::string> keys() const;

    using Entry = std::pair<std::string, Value>;
    using const_iterator = std::vector<Entry>::const_iterator;
    const_iterator begin() const;
    const_iterator end() const;

    friend bool operator==(const Dictionary& a, const Dictionary& b);

private:
    struct Index;
    size_t position(std::string_view key) const;  // size() when absent
    void reindex();

    std::vector<Entry> m_entries;
    std::unique_ptr<Index> m_index;  // made once there are more than a few entries
};

class Value {
public:
    enum class Type { None, Null, Boolean, Integer, Real, String, Data, Date, Array, Dictionary, Object };

    Value() = default;
    static Value null() {
        Value v;
        v.m_storage = NullValue{};
        return v;
    }
    Value(bool b) : m_storage(b) {}
    Value(int i) : m_storage(int64_t(i)) {}
    Value(int64_t i) : m_storage(i) {}
    Value(double d) : m_storage(d) {}
    Value(const char* s) : m_storage(std::string(s)) {}
    Value(std::string s) : m_storage(std::move(s)) {}
    Value(std::string_view s) : m_storage(std::string(s)) {}
    Value(base::Data d) : m_storage(std::move(d)) {}
    Value(base::Date d) : m_storage(d) {}
    Value(base::Array a) : m_storage(std::move(a)) {}
    Value(base::Dictionary d) : m_storage(std::move(d)) {}
    Value(RefPtr<Object> o) : m_storage(std::move(o)) {}

    Type type() const { return static_cast<Type>(m_storage.index()); }
    bool isNone() const { return type() == Type::None; }
    bool isNull() const { return type() == Type::Null; }
    // Nothing or the null value: both count as absent where the system says so.
    bool isAbsent() const { return isNone() || isNull(); }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isBoolean() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // Typed reads: nothing when the value is of another type (numbers convert
    // among themselves; a real reads as an integer, truncated, only when it
    // lies within the integers' range).
    std::optional<bool> asBoolean() const;
    std::optional<int64_t> asInteger() const;
    std::optional<double> asReal() const;
    const std::string* asString() const { return std::get_if<std::string>(&m_storage); }
    const base::Data* asData() const { return std::get_if<base::Data>(&m_storage); }
    std::optional<base::Date> asDate() const;
    const base::Array* asArray() const { return std::get_if<base::Array>(&m_storage); }
    base::Array* asArray() { return std::get_if<base::Array>(&m_storage); }
    const base::Dictionary* asDictionary() const { return std::get_if<base::Dictionary>(&m_storage); }
    base::Dictionary* asDictionary() { return std::get_if<base::Dictionary>(&m_storage); }
    RefPtr<Object> asObject() const;
    template <typename T> RefPtr<T> asObjectOf() const { return dynamicPointerCast<T>(asObject()); }

    // Convenience with defaults.
    std::string stringOr(std::string_view fallback = {}) const;
    bool boolOr(bool fallback) const { return asBoolean().value_or(fallback); }
    int64_t intOr(int64_t fallback) const { return asInteger().value_or(fallback); }

    friend bool operator==(const Value& a, const Value& b);
    // By content: equal values hash alike (dictionaries whatever their key order).
    size_t hash() const;
    // A readable rendering for debugging and tests.
    std::string debugText() const;

private:
    std::variant<std::monostate, NullValue, bool, int64_t, double, std::string, base::Data, base::Date, base::Array,
                 base::Dictionary, RefPtr<Object>>
        m_storage;
};

inline size_t Dictionary::size() const { return m_entries.size(); }
inline bool Dictionary::empty() const { return m_entries.empty(); }
inline bool Dictionary::contains(std::string_view key) const { return find(key) != nullptr; }
inline Dictionary::const_iterator Dictionary::begin() const { return m_entries.begin(); }
inline Dictionary::const_iterator Dictionary::end() const { return m_entries.end(); }

}  // namespace base
