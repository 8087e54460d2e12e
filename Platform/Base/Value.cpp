/*
 * Implements a dynamically typed value and a dictionary of such values that keeps its entries in
 * insertion order. Dictionary lookups go through position, which scans a short list and consults a
 * hash index for a long one; set, remove and copying keep that index in step with the entries.
 * Booleans, integers and reals convert into one another, and equality between different number
 * kinds builds on those conversions. Arrays and dictionaries are hashed and printed by recursing
 * into the values they hold.
 */
#include "Base/Value.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>

namespace base {

Date Date::now() {
    using namespace std::chrono;
    double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    return fromUnixTime(unix);
}

// Positions of the entries by the hash of their key; the keys themselves are
// compared in the entries, so they are kept once.
struct Dictionary::Index {
    // Positions are indices, not pointers, so they stay right when the dictionary is copied or its
    // entry list grows. A multimap, because two keys can share a hash.
    std::unordered_multimap<size_t, size_t> positions;
};

namespace {

constexpr size_t kIndexedSize = 16;

size_t keyHash(std::string_view key) { return std::hash<std::string_view>()(key); }

}  // namespace

// Defaulted here rather than in the class, because destroying or moving the owned Index needs its
// complete type.
Dictionary::Dictionary() = default;
Dictionary::Dictionary(Dictionary&& other) noexcept = default;
Dictionary& Dictionary::operator=(Dictionary&& other) noexcept = default;
Dictionary::~Dictionary() = default;

Dictionary::Dictionary(const Dictionary& other)
    : m_entries(other.m_entries), m_index(other.m_index ? std::make_unique<Index>(*other.m_index) : nullptr) {}

Dictionary& Dictionary::operator=(const Dictionary& other) {
    // The copy is finished before anything here is replaced, so a failed allocation leaves this
    // dictionary as it was.
    if (this != &other) *this = Dictionary(other);
    return *this;
}

Dictionary::Dictionary(std::initializer_list<std::pair<std::string, Value>> entries) {
    for (const auto& [k, v] : entries) set(k, v);
}

// Answers the entry count when the key is absent; callers test for that before using the result as
// an index.
size_t Dictionary::position(std::string_view key) const {
    if (m_index) {
        auto [first, last] = m_index->positions.equal_range(keyHash(key));
        for (auto it = first; it != last; ++it)
            if (m_entries[it->second].first == key) return it->second;
        return m_entries.size();
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first == key) return i;
    return m_entries.size();
}

void Dictionary::reindex() {
    // A dictionary that shrinks from 16 entries to 15 gives up its index here and goes back to
    // scanning.
    if (m_entries.size() < kIndexedSize) {
        m_index.reset();
        return;
    }
    if (!m_index) m_index = std::make_unique<Index>();
    m_index->positions.clear();
    m_index->positions.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) m_index->positions.emplace(keyHash(m_entries[i].first), i);
}

const Value* Dictionary::find(std::string_view key) const {
    size_t i = position(key);
    return i < m_entries.size() ? &m_entries[i].second : nullptr;
}

// The pointer must not be kept across a remove or a set that adds a key, as either can move the
// entries.
Value* Dictionary::find(std::string_view key) {
    size_t i = position(key);
    return i < m_entries.size() ? &m_entries[i].second : nullptr;
}

const Value& Dictionary::get(std::string_view key) const {
    // One shared empty value stands for any missing key, so the returned reference outlives the
    // call.
    static const Value none;
    const Value* v = find(key);
    return v ? *v : none;
}

void Dictionary::set(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    // Hashed before the key is moved into the entry; afterwards its text would be unspecified.
    size_t hash = keyHash(key);
    m_entries.emplace_back(std::move(key), std::move(value));
    // Appending changes no earlier position, so an existing index gains just one pair. Without an
    // index, the sixteenth entry makes reindex build the whole of it.
    if (m_index) m_index->positions.emplace(hash, m_entries.size() - 1);
    else if (m_entries.size() >= kIndexedSize) reindex();
}

bool Dictionary::remove(std::string_view key) {
    size_t i = position(key);
    if (i == m_entries.size()) return false;
    m_entries.erase(m_entries.begin() + long(i));
    // Every later entry moved down one place.
    if (m_index) reindex();
    return true;
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> out;
    out.reserve(m_entries.size());
    for (const auto& e : m_entries) out.push_back(e.first);
    return out;
}

// Equality ignores key order, as a dictionary's does.
bool operator==(const Dictionary& a, const Dictionary& b) {
    // Keys are unique within a dictionary, so once the sizes match, finding each key of a in b is
    // enough.
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a) {
        const Value* other = b.find(k);
        if (!other || !(*other == v)) return false;
    }
    return true;
}

std::optional<bool> Value::asBoolean() const {
    if (auto b = std::get_if<bool>(&m_storage)) return *b;
    if (auto i = std::get_if<int64_t>(&m_storage)) return *i != 0;
    if (auto d = std::get_if<double>(&m_storage)) return *d != 0.0;
    return std::nullopt;
}

std::optional<int64_t> Value::asInteger() const {
    if (auto i = std::get_if<int64_t>(&m_storage)) return *i;
    if (auto b = std::get_if<bool>(&m_storage)) return *b ? 1 : 0;
    if (auto d = std::get_if<double>(&m_storage)) {
        // -2^63 <= d < 2^63 (NaN fails both): outside it the conversion is undefined.
        if (!(*d >= -0x1p63 && *d < 0x1p63)) return std::nullopt;
        // The cast drops the fraction toward zero: -2.7 becomes -2.
        return static_cast<int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<double> Value::asReal() const {
    if (auto d = std::get_if<double>(&m_storage)) return *d;
    if (auto i = std::get_if<int64_t>(&m_storage)) return static_cast<double>(*i);
    if (auto b = std::get_if<bool>(&m_storage)) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<Date> Value::asDate() const {
    if (auto d = std::get_if<Date>(&m_storage)) return *d;
    return std::nullopt;
}

RefPtr<Object> Value::asObject() const {
    // A held null object and a value of another kind both give null; isObject tells them apart.
    if (auto o = std::get_if<RefPtr<Object>>(&m_storage)) return *o;
    return nullptr;
}

std::string Value::stringOr(std::string_view fallback) const {
    if (auto s = asString()) return *s;
    return std::string(fallback);
}

bool operator==(const Value& a, const Value& b) {
    // Numbers compare by value across their kinds, as boxed numbers do.
    if (a.isNumber() && b.isNumber() && a.type() != b.type()) {
        if ((a.isInteger() || a.isBoolean()) && (b.isInteger() || b.isBoolean())) return *a.asInteger() == *b.asInteger();
        return *a.asReal() == *b.asReal();
    }
    if (a.type() != b.type()) return false;
    if (a.isObject()) {
        RefPtr<Object> x = a.asObject(), y = b.asObject();
        // Also settles two null objects as equal. Past this point a single null makes the values
        // unequal without calling isEqual.
        if (x.get() == y.get()) return true;
        return x && y && x->isEqual(y.get());
    }
    return a.m_storage == b.m_storage;
}

namespace {
size_t mixedHash(size_t seed, size_t more) { return seed ^ (more + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }
}  // namespace

size_t Value::hash() const {
    switch (type()) {
    case Type::None: return 0;
    case Type::Null: return 1;
    case Type::Boolean:
    case Type::Integer: return std::hash<int64_t>()(*asInteger());
    case Type::Real: {
        double d = *asReal();
        // A whole real hashes as the integer it equals, so 3.0 agrees with 3, and 1.0 with true.
        // The bound keeps infinity and reals too large for int64_t out of the cast.
        if (d == std::floor(d) && std::fabs(d) < 9e18) return std::hash<int64_t>()(static_cast<int64_t>(d));
        return std::hash<double>()(d);
    }
    case Type::String: return std::hash<std::string>()(*asString());
    case Type::Data:
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(asData()->data()), asData()->size()));
    case Type::Date: return std::hash<double>()(asDate()->secondsSinceReferenceDate);
    case Type::Array: {
        size_t seed = asArray()->size();
        for (const Value& entry : *asArray()) seed = mixedHash(seed, entry.hash());
        return seed;
    }
    case Type::Dictionary: {
        // Equal dictionaries may hold their keys in another order: the entries are summed.
        size_t sum = asDictionary()->size();
        // Each key is mixed with its own value before the sum, so exchanging the values of two
        // keys normally changes the result.
        for (const auto& [key, entry] : *asDictionary()) sum += mixedHash(std::hash<std::string>()(key), entry.hash());
        return sum;
    }
    case Type::Object: {
        RefPtr<Object> o = asObject();
        // Two null objects compare equal, so they share one fixed hash.
        return o ? o->hash() : 2;
    }
    }
    return 0;
}

std::string Value::debugText() const {
    switch (type()) {
    case Type::None: return "(none)";
    case Type::Null: return "<null>";
    case Type::Boolean: return *asBoolean() ? "YES" : "NO";
    case Type::Integer: return std::to_string(*asInteger());
    case Type::Real: {
        char buf[64];
        // %g keeps six significant digits, so 0.1234567 prints as 0.123457.
        std::snprintf(buf, sizeof buf, "%g", *asReal());
        return buf;
    }
    case Type::String: return "\"" + *asString() + "\"";
    case Type::Data: return "<" + std::to_string(asData()->size()) + " bytes>";
    case Type::Date: return "@" + std::to_string(asDate()->secondsSinceReferenceDate);
    case Type::Array: {
        std::string s = "(";
        for (size_t i = 0; i < asArray()->size(); ++i) s += (i ? ", " : "") + (*asArray())[i].debugText();
        return s + ")";
    }
    case Type::Dictionary: {
        std::string s = "{";
        bool first = true;
        // Entries print in insertion order, as in {a = 1; b = "x"}, so two equal dictionaries can
        // give different texts.
        for (const auto& [k, v] : *asDictionary()) {
            s += (first ? "" : "; ") + k + " = " + v.debugText();
            first = false;
        }
        return s + "}";
    }
    case Type::Object: {
        RefPtr<Object> o = asObject();
        return o ? o->description() : "(nil)";
    }
    }
    return {};
}

}  // namespace base
