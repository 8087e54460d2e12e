#pragma once
// The usage-statistics service: scalar counters (add to, or set, a signed
// 64-bit value) and distributions (doubles recorded under a key).
//
// The local implementation keeps everything in memory and, once given a file,
// writes it there after every change (a new file renamed over the old one, so
// a reader never sees half a file) and reads it back when the file is set.
// Keys are limited to [A-Za-z0-9_.-]: any other character is replaced by "_"
// before the key is used, so a key built from outside text (an activity type)
// cannot break the file's lines or reach another key's record.

#include "Services/ServiceRegistry.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

class UsageStatistics {
public:
    virtual ~UsageStatistics() = default;
    virtual void addValueForScalarKey(int64_t value, std::string_view key) = 0;
    virtual void setValueForScalarKey(int64_t value, std::string_view key) = 0;
    virtual void setValueForDistributionKey(double value, std::string_view key) = 0;

    // `text` with every character outside [A-Za-z0-9_.-] replaced by "_" ("_" for
    // an empty text).
    static std::string sanitizedKey(std::string_view text);
};

struct UsageRecord {
    enum class Kind { AddScalar, SetScalar, Distribution };
    Kind kind;
    std::string key;
    double value;
    friend bool operator==(const UsageRecord&, const UsageRecord&) = default;
};

struct UsageSnapshot {
    std::map<std::string, int64_t> scalars;
    std::map<std::string, std::vector<double>> distributions;
    friend bool operator==(const UsageSnapshot&, const UsageSnapshot&) = default;
};

class LocalUsageStatistics final : public UsageStatistics {
public:
    void addValueForScalarKey(int64_t value, std::string_view key) override;
    void setValueForScalarKey(int64_t value, std::string_view key) override;
    void setValueForDistributionKey(double value, std::string_view key) override;

    // Reads the counters already in `file` (a missing file is empty) and keeps
    // writing there. Answers false when an existing file cannot be read.
    bool setStoreFile(std::filesystem::path file);
    // The counters a file holds; lines that do not parse are left out. Nothing
    // when the file exists but cannot be read.
    static std::optional<UsageSnapshot> readFile(const std::filesystem::path& file);

    std::optional<int64_t> scalar(std::string_view key) const;
    std::vector<double> distribution(std::string_view key) const;
    const UsageSnapshot& snapshot() const { return m_counters; }
    // Every call in order, with its key as used.
    const std::vector<UsageRecord>& log() const { return m_log; }
    // Whether the last write reached the file.
    bool lastWriteSucceeded() const { return m_lastWriteOK; }

private:
    void changed();
    UsageSnapshot m_counters;
    std::vector<UsageRecord> m_log;
    std::filesystem::path m_file;
    bool m_lastWriteOK = true;
};

using Usage = ServiceSlot<UsageStatistics, LocalUsageStatistics>;

}  // namespace svc
