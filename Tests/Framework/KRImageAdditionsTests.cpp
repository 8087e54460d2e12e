// The image formats a person record stores, and crop rectangles as
// dictionaries.

#include "KRImageAdditions.h"

#include "Testing/TestEnvironment.h"

#include <vector>

namespace {

// Checks the stored image formats by collecting what the helpers report, and the crop rectangles
// by turning them into dictionaries and reading them back.
class KRImageAdditionsTest : public testing_support::KRTest {};

TEST_F(KRImageAdditionsTest, ListsTheStoredFormatsInOrderWithoutThree) {
    std::vector<int> formats;
    KRImageAdditions::forEachImageFormat([&](int format) { formats.push_back(format); });
    EXPECT_EQ(formats, (std::vector<int>{0, 1, 2, 4}));
}

TEST_F(KRImageAdditionsTest, IndexesOnlyTheFormatsZeroToThree) {
    for (int format = 0; format <= 3; ++format) EXPECT_EQ(KRImageAdditions::indexForImageFormat(format), format);
    // Format 4 is among the stored formats the first test lists, yet it has no simple index, so
    // asking for one asserts just as it does for -1.
    for (int format : {4, -1}) {
        SCOPED_TRACE(format);
        EXPECT_ASSERTION(KRImageAdditions::indexForImageFormat(format), "expected simple index mapping");
    }
}

TEST_F(KRImageAdditionsTest, CropRectangleBecomesADictionaryOfRealsAndReadsBack) {
    const KRRect crop = tk::makeRect(10, 20, 300, 300);
    const base::Dictionary dictionary = KRImageAdditions::newDictionaryFromRect(crop);
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string>{"x", "y", "w", "h"}));
    for (const auto& [key, expected] : {std::pair{"x", 10.0}, {"y", 20.0}, {"w", 300.0}, {"h", 300.0}}) {
        EXPECT_TRUE(dictionary.get(key).isReal()) << key;
        EXPECT_EQ(dictionary.get(key).asReal(), expected) << key;
    }
    EXPECT_EQ(KRImageAdditions::rectFromDictionary(dictionary), crop);

    // A negative origin and fractions must survive the round trip too. These values are exact in
    // binary, so plain equality holds with no tolerance.
    const KRRect fractional = tk::makeRect(-0.5f, 1.25f, 2.75f, 0.125f);
    EXPECT_EQ(KRImageAdditions::rectFromDictionary(KRImageAdditions::newDictionaryFromRect(fractional)), fractional);
}

TEST_F(KRImageAdditionsTest, KeysThatAreMissingOrNotNumbersReadAsZero) {
    struct Case {
        const char* what;
        base::Dictionary dictionary;
        KRRect expected;
    } cases[] = {
        {"empty", base::Dictionary{}, tk::makeRect(0, 0, 0, 0)},
        {"only a width", base::Dictionary{{"w", base::Value(5.0)}}, tk::makeRect(0, 0, 5, 0)},
        {"integers", base::Dictionary{{"x", base::Value(int64_t(3))}, {"h", base::Value(int64_t(4))}},
         tk::makeRect(3, 0, 0, 4)},
        {"a string", base::Dictionary{{"x", base::Value(std::string("7"))}, {"y", base::Value(2.0)}},
         tk::makeRect(0, 2, 0, 0)},
        {"other keys", base::Dictionary{{"width", base::Value(9.0)}, {"X", base::Value(9.0)}}, tk::makeRect(0, 0, 0, 0)},
    };
    // A bad key costs only its own field: with x as the string "7" and y as 2.0, x reads 0 and y
    // still reads 2. Integers are accepted like reals, and keys match exactly, so "width" and "X"
    // count as missing.
    for (const Case& c : cases) EXPECT_EQ(KRImageAdditions::rectFromDictionary(c.dictionary), c.expected) << c.what;
}

}  // namespace
