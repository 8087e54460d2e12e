/*
 * Tests usage counters kept in memory and in a text file with one entry per line, "s" for scalars
 * and "d" for distributions. Setting the store file reads what is there, merges it with what was
 * counted so far and writes the result. Keys are cleaned before they reach the file, sums stop at
 * the limits of 64 bits, and lines that do not parse are skipped.
 */
#include "Services/UsageStatistics.h"
#include "Testing/TestEnvironment.h"

#include <fstream>

namespace {

using namespace svc;
using UsageStatisticsTest = testing_support::KRTest;

TEST_F(UsageStatisticsTest, CountersPersistAndAccumulateAcrossInstances) {
    auto file = tempDir().path() / "usage.txt";
    {
        // The first instance ends with this scope, so what is read below comes from the file and
        // not from memory.
        LocalUsageStatistics usage;
        ASSERT_TRUE(usage.setStoreFile(file));
        usage.addValueForScalarKey(1, "com.orvane.contacts.ui.searchesCount");
        usage.addValueForScalarKey(2, "com.orvane.contacts.ui.searchesCount");
        usage.setValueForScalarKey(12, "com.orvane.contacts.ui.totalGroups");
        usage.setValueForDistributionKey(0.25, "com.orvane.contacts.ui.latency");
        usage.setValueForDistributionKey(1e-9, "com.orvane.contacts.ui.latency");
    }
    auto read = LocalUsageStatistics::readFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->scalars.at("com.orvane.contacts.ui.searchesCount"), 3);
    EXPECT_EQ(read->scalars.at("com.orvane.contacts.ui.totalGroups"), 12);
    // Exact equality on doubles: 1e-9 must survive the trip through text, which a fixed
    // six-decimal format would turn into 0.
    EXPECT_EQ(read->distributions.at("com.orvane.contacts.ui.latency"), (std::vector<double>{0.25, 1e-9}));

    LocalUsageStatistics again;
    again.addValueForScalarKey(1, "com.orvane.contacts.ui.searchesCount");  // counted before the file is set
    ASSERT_TRUE(again.setStoreFile(file));
    again.addValueForScalarKey(1, "com.orvane.contacts.ui.searchesCount");
    // 3 from the file, 1 counted before it was set and 1 after make 5, so setting the file neither
    // drops early counts nor overwrites stored ones.
    EXPECT_EQ(LocalUsageStatistics::readFile(file)->scalars.at("com.orvane.contacts.ui.searchesCount"), 5);
}

TEST_F(UsageStatisticsTest, KeysFromOutsideTextCannotBreakTheFile) {
    auto file = tempDir().path() / "usage.txt";
    auto& usage = Usage::standIn();
    ASSERT_TRUE(usage.setStoreFile(file));
    // Written as it stands, the newline would start a second, valid line that sets "other" to
    // 1000. Newline, spaces and slash become underscores, and an empty key becomes "_", so each
    // key stays one field.
    Usage::get().addValueForScalarKey(1, "contactAction.app.share.evil\ns other 1000");
    Usage::get().addValueForScalarKey(1, "contactAction.app.share.a b/c");
    Usage::get().addValueForScalarKey(1, "");

    auto read = LocalUsageStatistics::readFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->scalars, (std::map<std::string, int64_t>{
                                 {"_", 1},
                                 {"contactAction.app.share.a_b_c", 1},
                                 {"contactAction.app.share.evil_s_other_1000", 1},
                             }));
    // The log holds the cleaned key too, not the text that was passed in.
    EXPECT_EQ(usage.log().front().key, "contactAction.app.share.evil_s_other_1000");
}

TEST_F(UsageStatisticsTest, MalformedLinesAreLeftOutAndAddsSaturate) {
    auto file = tempDir().path() / "usage.txt";
    // Two lines count: "s good 4" and "d dist 2". The others have a value that is no number, an
    // extra field, an unknown kind or a character not allowed in a key.
    std::ofstream(file) << "s good 4\ns bad x\nd dist 1.5 extra\nq odd 1\ns bad|key 3\nd dist 2\n";
    auto read = LocalUsageStatistics::readFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->scalars, (std::map<std::string, int64_t>{{"good", 4}}));
    EXPECT_EQ(read->distributions.at("dist"), std::vector<double>{2});

    LocalUsageStatistics usage;
    usage.setValueForScalarKey(INT64_MAX - 1, "big");
    usage.addValueForScalarKey(5, "big");
    // INT64_MAX - 1 + 5 would overflow, which is undefined for signed integers, so the sum stops
    // at INT64_MAX.
    EXPECT_EQ(usage.scalar("big"), INT64_MAX);
}

TEST_F(UsageStatisticsTest, CountsMadeBeforeTheFileSaturateWhenMerged) {
    struct Case {
        int64_t stored;
        int64_t counted;
        int64_t merged;
    };
    // Sums are clamped at both ends. INT64_MAX with INT64_MIN gives -1, because values of opposite
    // sign cannot overflow and must not be clamped.
    const Case cases[] = {
        {INT64_MAX - 1, 5, INT64_MAX},     {INT64_MAX, INT64_MAX, INT64_MAX}, {INT64_MIN + 1, -5, INT64_MIN},
        {INT64_MIN, INT64_MIN, INT64_MIN}, {INT64_MAX, INT64_MIN, -1},        {40, 2, 42},
    };
    for (const Case& c : cases) {
        auto file = tempDir().path() / "usage.txt";
        // Opening the stream truncates the file, so a case does not see the counters of the one
        // before it.
        std::ofstream(file) << "s count " << c.stored << "\n";
        LocalUsageStatistics usage;
        usage.addValueForScalarKey(c.counted, "count");
        ASSERT_TRUE(usage.setStoreFile(file));
        EXPECT_EQ(usage.scalar("count"), c.merged) << c.stored << " + " << c.counted;
        // Nothing is counted after setStoreFile, so the merged value must have been written by
        // that call.
        EXPECT_EQ(LocalUsageStatistics::readFile(file)->scalars.at("count"), c.merged);
    }
}

TEST_F(UsageStatisticsTest, UnwritableFileIsReportedNotHidden) {
    auto dir = tempDir().path() / "not-a-file";
    std::filesystem::create_directory(dir);
    LocalUsageStatistics usage;
    EXPECT_FALSE(usage.setStoreFile(dir));  // a directory cannot be read as counters
    auto file = tempDir().path() / "missing-dir" / "usage.txt";
    // A file that does not exist yet is accepted as having no counters. The write then fails
    // because its directory is missing, and that shows in lastWriteSucceeded and the log, not in
    // the return value.
    EXPECT_TRUE(usage.setStoreFile(file));
    EXPECT_FALSE(usage.lastWriteSucceeded());
    EXPECT_TRUE(logs().contains("Could not write the usage counters file"));
}

}  // namespace
