/*
 * Keeps counters and distributions in one in-memory snapshot and mirrors it to a text file. Each
 * mutator cleans its key, appends to the call log, updates the snapshot and ends in changed(),
 * which rewrites the whole file, or does nothing while no file is set. Setting a store file first
 * merges the file's contents with what memory holds and then writes the result back, so counts
 * made earlier survive.
 */
#include "Services/UsageStatistics.h"

#include "Base/Format.h"
#include "Base/Log.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace svc {

// File format, one record a line:
//   s <key> <integer>     a scalar
//   d <key> <real>        one recorded value of a distribution
// Keys never hold a blank (see sanitizedKey).

std::string UsageStatistics::sanitizedKey(std::string_view text) {
    // An empty key would leave a record of two fields, which readFile drops on the next load.
    if (text.empty()) return "_";
    std::string out(text);
    for (char& c : out) {
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '.' || c == '-';
        if (!allowed) c = '_';
    }
    return out;
}

namespace {

// Counters saturate rather than wrap.
void addSaturating(int64_t& slot, int64_t value) {
    // The builtin stores the wrapped result even on overflow, so the slot is overwritten with the
    // limit: INT64_MAX plus 1 stays INT64_MAX. A sum overflows only when both operands have the
    // same sign, so the sign of value picks the limit.
    if (__builtin_add_overflow(slot, value, &slot)) slot = value > 0 ? INT64_MAX : INT64_MIN;
}

}  // namespace

void LocalUsageStatistics::addValueForScalarKey(int64_t value, std::string_view key) {
    std::string k = sanitizedKey(key);
    // The log holds doubles, so an integer beyond 2^53 may be rounded there; the counter stays
    // exact.
    m_log.push_back({UsageRecord::Kind::AddScalar, k, static_cast<double>(value)});
    addSaturating(m_counters.scalars[k], value);
    changed();
}

void LocalUsageStatistics::setValueForScalarKey(int64_t value, std::string_view key) {
    std::string k = sanitizedKey(key);
    m_log.push_back({UsageRecord::Kind::SetScalar, k, static_cast<double>(value)});
    m_counters.scalars[k] = value;
    changed();
}

void LocalUsageStatistics::setValueForDistributionKey(double value, std::string_view key) {
    std::string k = sanitizedKey(key);
    m_log.push_back({UsageRecord::Kind::Distribution, k, value});
    m_counters.distributions[k].push_back(value);
    changed();
}

std::optional<int64_t> LocalUsageStatistics::scalar(std::string_view key) const {
    // The key is looked up as given, not sanitized: a count added under "a b" is found as "a_b".
    auto it = m_counters.scalars.find(std::string(key));
    if (it == m_counters.scalars.end()) return std::nullopt;
    return it->second;
}

std::vector<double> LocalUsageStatistics::distribution(std::string_view key) const {
    auto it = m_counters.distributions.find(std::string(key));
    return it == m_counters.distributions.end() ? std::vector<double>{} : it->second;
}

std::optional<UsageSnapshot> LocalUsageStatistics::readFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return UsageSnapshot{};
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file);
    if (!in) return std::nullopt;
    UsageSnapshot snapshot;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, key, value, extra;
        // A record has exactly three fields: "s calls 5" passes, while "s calls" and "s calls 5 6"
        // are skipped.
        if (!(fields >> kind >> key >> value) || (fields >> extra)) continue;
        if (key != sanitizedKey(key)) continue;
        if (kind == "s") {
            int64_t n = 0;
            auto [end, err] = std::from_chars(value.data(), value.data() + value.size(), n);
            // The whole field must parse: "12x" stops early and an out-of-range number reports an
            // error, so neither is stored. A repeated scalar key keeps its last value, whereas
            // distribution lines add up in file order.
            if (err == std::errc() && end == value.data() + value.size()) snapshot.scalars[key] = n;
        } else if (kind == "d") {
            double d = 0;
            auto [end, err] = std::from_chars(value.data(), value.data() + value.size(), d);
            if (err == std::errc() && end == value.data() + value.size()) snapshot.distributions[key].push_back(d);
        }
    }
    // Reaching the end of the file does not set badbit; a real read error does, and the partial
    // snapshot is then given up so that setStoreFile cannot write it over the full file.
    if (in.bad()) return std::nullopt;
    return snapshot;
}

bool LocalUsageStatistics::setStoreFile(std::filesystem::path file) {
    // Memory and the previous store file stay untouched until the read has succeeded.
    auto existing = readFile(file);
    if (!existing) {
        KR_LOG_ERROR(std::string("Could not read the usage counters file"));
        return false;
    }
    // Counts made before the file was set are added to what it holds.
    for (const auto& [key, value] : m_counters.scalars) addSaturating(existing->scalars[key], value);
    for (const auto& [key, values] : m_counters.distributions)
        existing->distributions[key].insert(existing->distributions[key].end(), values.begin(), values.end());
    m_counters = std::move(*existing);
    m_file = std::move(file);
    changed();
    return true;
}

void LocalUsageStatistics::changed() {
    if (m_file.empty()) return;
    // The temporary file lies beside the target, so the rename stays within one file system.
    std::filesystem::path temporary = m_file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& [key, value] : m_counters.scalars) out << "s " << key << ' ' << value << '\n';
        char buffer[64];
        for (const auto& [key, values] : m_counters.distributions)
            for (double v : values) {
                // Without a precision, to_chars writes the shortest text that from_chars reads
                // back as the same double, whatever the locale.
                auto [end, err] = std::to_chars(buffer, buffer + sizeof buffer, v);
                if (err == std::errc()) out << "d " << key << ' ' << std::string_view(buffer, end - buffer) << '\n';
            }
        out.flush();
        // Flushing first lets a full disk show in the stream's state before the old file is
        // replaced.
        m_lastWriteOK = static_cast<bool>(out);
    }
    std::error_code ec;
    if (m_lastWriteOK) std::filesystem::rename(temporary, m_file, ec);
    if (!m_lastWriteOK || ec) {
        m_lastWriteOK = false;
        std::filesystem::remove(temporary, ec);
        KR_LOG_ERROR(std::string("Could not write the usage counters file"));
    }
}

}  // namespace svc
