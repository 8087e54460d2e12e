#pragma once
// Generated people for the list benchmarks: the same names for the same count
// on every machine (a fixed-seed mixer, no library distributions). Last names
// start with letters in rough proportion to a Latin-script address book, one
// person in a hundred has a name that starts with a digit ("#"), every person
// has a mobile number and every other one an email address.

#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace list_bench {

// The value below which p percent of the values lie (nearest rank); 0 for none.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t rank = std::clamp<size_t>(size_t(p / 100.0 * double(values.size()) + 0.999999), 1, values.size());
    return values[rank - 1];
}

class NameGenerator {
public:
    explicit NameGenerator(uint64_t seed = 0x5EEDC0FFEE) : m_state(seed) {}

    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t below(size_t bound) { return size_t(next() % bound); }

    std::string lastName() {
        // Weights per initial letter, A to Z.
        static constexpr int kWeights[26] = {6, 9, 7, 5, 3, 4, 5, 7, 1, 3, 4, 5, 8,
                                             3, 2, 5, 1, 5, 9, 4, 1, 2, 5, 1, 1, 1};
        static constexpr int kTotal = [] {
            int total = 0;
            for (int w : kWeights) total += w;
            return total;
        }();
        int pick = int(below(kTotal));
        int letter = 0;
        while (pick >= kWeights[letter]) pick -= kWeights[letter++];
        std::string name(1, char('A' + letter));
        name += syllables(1 + below(3));
        return name;
    }

    std::string firstName() {
        std::string name(1, char('A' + below(26)));
        name += syllables(1 + below(2));
        return name;
    }

private:
    std::string syllables(size_t count) {
        static const char* const kSyllables[] = {"an",  "ber", "cho", "del", "es",  "fin", "gor", "hal", "im",
                                                 "jo",  "kel", "lan", "mor", "nis", "ov",  "per", "qui", "ros",
                                                 "sen", "tor", "ul",  "ven", "wik", "xan", "yor", "zel"};
        std::string out;
        for (size_t i = 0; i < count; ++i) out += kSyllables[below(std::size(kSyllables))];
        return out;
    }

    uint64_t m_state;
};

// Adds `count` generated people to `kinroll` and saves them in one save.
inline bool seedPeople(KRKinrollRef kinroll, int count) {
    NameGenerator names;
    for (int i = 0; i < count; ++i) {
        base::Ref<KRRecord> person = KRPersonCreate();
        std::string last = names.lastName();
        const std::string first = names.firstName();
        if (i % 100 == 99) last = std::to_string(i % 10) + last;
        KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(first));
        KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty, base::Value(last));
        base::Ref<KRMultiValue> phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        KRMultiValueAddValueAndLabel(phones.ptr(), base::Value("+1 555 " + std::to_string(1000000 + i)),
                                     kKRPersonPhoneMobileLabel, nullptr);
        KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, base::Value(base::RefPtr<base::Object>(phones.ptr())));
        if (i % 2 == 0) {
            base::Ref<KRMultiValue> emails = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
            KRMultiValueAddValueAndLabel(emails.ptr(), base::Value(first + "." + last + "@example.org"), kKRHomeLabel,
                                         nullptr);
            KRRecordSetValue(person.ptr(), kKRPersonEmailProperty, base::Value(base::RefPtr<base::Object>(emails.ptr())));
        }
        if (!KRKinrollAddRecord(kinroll, person.ptr())) return false;
    }
    return KRKinrollSave(kinroll);
}

// The scratch folder of one benchmark process (its preferences live in it;
// it is removed at exit) and the databases of generated people made in it.
class ScratchDatabases {
public:
    static ScratchDatabases& shared() {
        static ScratchDatabases databases;
        return databases;
    }

    // The database of `people` generated people, made on first use.
    const std::string& database(int people) {
        auto found = m_databases.find(people);
        if (found != m_databases.end()) return found->second;
        std::string directory = (m_root / ("people-" + std::to_string(people))).string();
        {
            base::Ref<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(directory).releaseNonNull();
            if (!seedPeople(kinroll.ptr(), people)) std::abort();
        }
        base::RunLoop::main().reset();  // change callbacks nobody listens to
        return m_databases.emplace(people, directory).first->second;
    }

private:
    ScratchDatabases() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kinroll-listbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        m_root = pattern;
        KRInitialize();
        base::Preferences::setRoot(m_root / "preferences");
    }
    // Destroyed at exit. (An exit handler registered from the constructor
    // would run after this destructor and find the path already gone, which
    // left every run's databases behind.)
    ~ScratchDatabases() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::filesystem::path m_root;
    std::map<int, std::string> m_databases;
};

}  // namespace list_bench
