#pragma once
// Japanese word tokenizer: set a string, then take its words one by one, each
// with its kana reading (katakana, as the dictionary gives it; empty when the
// dictionary has none, as for Latin letters or unknown words).
//
// One shared instance, main thread only. When the morphological dictionary is
// not installed the tokenizer logs a warning once and gives no words.

#include "Base/Range.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

struct WordToken {
    std::string text;
    std::string reading;
    Range range;  // UTF-16 range in the string that was set
};

class JapaneseTokenizer {
public:
    static JapaneseTokenizer& shared();

    // Whether the dictionary could be loaded.
    bool isAvailable();
    void setString(std::string_view utf8);
    // The next word; nothing after the last one (or without a dictionary).
    std::optional<WordToken> nextToken();

    // Tests point the tokenizer at another dictionary folder (a missing one
    // shows the unavailable case); nothing means the installed default. The
    // process reset drops the shared instance and the override.
    static void setDictionaryDirectoryForTesting(std::optional<std::string> directory);

    ~JapaneseTokenizer();
    JapaneseTokenizer(const JapaneseTokenizer&) = delete;
    JapaneseTokenizer& operator=(const JapaneseTokenizer&) = delete;

private:
    JapaneseTokenizer();
    void load();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::vector<WordToken> m_tokens;
    size_t m_next = 0;
};

}  // namespace base
