/*
 * Splits Japanese text into words with MeCab and hands them out one at a time. The dictionary is
 * loaded on the first call that needs it; setString then analyses the whole text at once, copying
 * each word, its reading and its range into a list. nextToken walks that list with a cursor, so a
 * new setString discards words not yet taken. When no dictionary loads, the list stays empty.
 */
#include "Base/JapaneseTokenizer.h"

#include "Base/Log.h"
#include "Base/Once.h"
#include "Base/ProcessSetting.h"
#include "Base/StringUtilities.h"

#if KR_HAVE_MECAB
#include <mecab.h>
#endif

namespace base {

namespace {

// The dictionary folder a test chose; unset, MeCab's own.
struct DictionaryDirectoryTag;
using DictionaryDirectory = ProcessSetting<std::string, DictionaryDirectoryTag>;

OnceValue<std::unique_ptr<JapaneseTokenizer>>& sharedTokenizer() {
    static OnceValue<std::unique_ptr<JapaneseTokenizer>> tokenizer;
    return tokenizer;
}

#if KR_HAVE_MECAB
// The reading is the eighth field of the dictionary's feature line; "*" or a
// missing field means none.
std::string readingFromFeature(std::string_view feature) {
    std::vector<std::string> fields = split(feature, ",");
    if (fields.size() < 8 || fields[7] == "*") return {};
    return fields[7];
}
#endif

}  // namespace

struct JapaneseTokenizer::Impl {
#if KR_HAVE_MECAB
    mecab_t* mecab = nullptr;
    ~Impl() {
        if (mecab) mecab_destroy(mecab);
    }
#endif
    bool loaded = false;
    bool available = false;
};

JapaneseTokenizer& JapaneseTokenizer::shared() {
    return *sharedTokenizer().get([] { return std::unique_ptr<JapaneseTokenizer>(new JapaneseTokenizer); });
}

void JapaneseTokenizer::setDictionaryDirectoryForTesting(std::optional<std::string> directory) {
    // The next instance reads the folder when it first loads; a reference taken from shared()
    // earlier must not be used after this.
    sharedTokenizer().reset();
    DictionaryDirectory::set(std::move(directory));
}

JapaneseTokenizer::JapaneseTokenizer() : m_impl(std::make_unique<Impl>()) {}
JapaneseTokenizer::~JapaneseTokenizer() = default;

void JapaneseTokenizer::load() {
    if (m_impl->loaded) return;
    // Marked before the attempt, so a failed load is neither retried nor logged again by this
    // instance.
    m_impl->loaded = true;
#if KR_HAVE_MECAB
    const std::optional<std::string> directory = DictionaryDirectory::get();
    std::string arguments = directory ? "-d " + *directory : std::string();
    m_impl->mecab = mecab_new2(arguments.c_str());
    m_impl->available = m_impl->mecab != nullptr;
#endif
    if (!m_impl->available)
        KR_LOG_WARNING(std::string("The Japanese dictionary is not available; no readings are given"));
}

bool JapaneseTokenizer::isAvailable() {
    load();
    return m_impl->available;
}

void JapaneseTokenizer::setString(std::string_view utf8) {
    m_tokens.clear();
    m_next = 0;
    if (!isAvailable() || utf8.empty()) return;
#if KR_HAVE_MECAB
    std::string text(utf8);
    // The nodes belong to the tagger and are reused by its next parse, so each token keeps copies.
    // A failed parse gives null and the loop adds nothing.
    const mecab_node_t* node = mecab_sparse_tonode2(m_impl->mecab, text.data(), text.size());
    for (; node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
        // The surface points into the text; blanks the dictionary skipped lie before it.
        size_t byteStart = static_cast<size_t>(node->surface - text.data());
        // Counts UTF-16 units, not bytes: after two kanji of three UTF-8 bytes each, byteStart is
        // 6 and position is 2.
        size_t position = utf16Length(std::string_view(text).substr(0, byteStart));
        std::string surface(node->surface, node->length);
        size_t length = utf16Length(surface);
        m_tokens.push_back(
            WordToken{surface, readingFromFeature(node->feature ? node->feature : ""), Range{position, length}});
    }
#endif
}

std::optional<WordToken> JapaneseTokenizer::nextToken() {
    if (m_next >= m_tokens.size()) return std::nullopt;
    return m_tokens[m_next++];
}

}  // namespace base
