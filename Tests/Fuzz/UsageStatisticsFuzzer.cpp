// A usage-counters file left by an earlier run (or damaged): reading it never
// crashes, counts made before the file is set are merged into it without
// overflow, and what is written back reads as the counters in memory.
//
// Input: a count n (first byte, at most 15), n counts of 9 bytes each (a key
// selector and a signed 64-bit value) made before the file is set, then the
// file's bytes.

#include "FuzzSupport.h"

#include "Services/UsageStatistics.h"

#include <cstring>

namespace {

constexpr const char* kKeys[] = {"com.orvane.picker.shown", "calls", "a", "_", "x-y.z"};

bool sameSnapshot(const svc::UsageSnapshot& a, const svc::UsageSnapshot& b) {
    if (a.scalars != b.scalars || a.distributions.size() != b.distributions.size()) return false;
    for (auto i = a.distributions.begin(), j = b.distributions.begin(); i != a.distributions.end(); ++i, ++j) {
        if (i->first != j->first || i->second.size() != j->second.size()) return false;
        for (size_t k = 0; k < i->second.size(); ++k)
            if (!fuzz::sameReal(i->second[k], j->second[k])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t counts = data[0] & 0x0F;
    size_t offset = 1;
    svc::LocalUsageStatistics statistics;
    std::map<std::string, int64_t> before;
    for (size_t i = 0; i < counts && offset + 9 <= size; ++i, offset += 9) {
        int64_t value;
        std::memcpy(&value, data + offset + 1, sizeof value);
        const char* key = kKeys[data[offset] % std::size(kKeys)];
        statistics.addValueForScalarKey(value, key);
        before[key] = *statistics.scalar(key);
    }
    const std::filesystem::path file = fuzz::scratchDirectory() / "usage-counters";
    fuzz::writeFile(file, data + offset, size - offset);

    std::optional<svc::UsageSnapshot> onDisk = svc::LocalUsageStatistics::readFile(file);
    fuzz::check(onDisk.has_value(), "a counters file that exists cannot be read");
    fuzz::check(statistics.setStoreFile(file), "a readable counters file is refused");
    for (const auto& [key, value] : before) {
        // Saturating, as counting does.
        int64_t stored = onDisk->scalars.count(key) ? onDisk->scalars.at(key) : 0;
        int64_t expected;
        if (__builtin_add_overflow(stored, value, &expected)) expected = value > 0 ? INT64_MAX : INT64_MIN;
        fuzz::check(statistics.scalar(key) == expected, "a count made before the file was set merged wrongly", key);
    }

    // The file now holds exactly what is in memory.
    fuzz::check(statistics.lastWriteSucceeded(), "the counters could not be written");
    std::optional<svc::UsageSnapshot> back = svc::LocalUsageStatistics::readFile(file);
    fuzz::check(back && sameSnapshot(*back, statistics.snapshot()), "the written counters read back differently");
    return 0;
}
