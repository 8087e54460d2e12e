#include "Categories/String+KRAdditions.h"

#include "Base/JapaneseTokenizer.h"
#include "Base/Locale.h"
#include "Base/ProcessSetting.h"
#include "Base/StringUtilities.h"
#include "Base/TextServices.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRSortKey.h"

#include <set>

namespace KRAdditions {

namespace {

struct IndexScriptsTag;
using IndexScripts = base::ProcessSetting<std::set<int>, IndexScriptsTag>;

// The scripts of the own letters of the contacts database's index for the
// current locale (not the Latin letters every index carries beside them).
std::set<int> indexScripts() {
    return IndexScripts::getOrMake([] { return KRCollator::create()->indexedCollation().ownLetterScripts(); });
}

// Zhuyin when the current keyboard is a Zhuyin one, or when the active
// keyboards have a Zhuyin one and no Pinyin one.
bool prefersZhuyin() {
    if (base::KeyboardInputModes::currentVariant() == "Zhuyin") return true;
    bool sawZhuyin = false, sawPinyin = false;
    for (const std::string& variant : base::KeyboardInputModes::activeVariants()) {
        if (variant == "Zhuyin") sawZhuyin = true;
        if (variant == "Pinyin") sawPinyin = true;
        if (sawZhuyin && sawPinyin) break;
    }
    return sawZhuyin && !sawPinyin;
}

std::string orReceiver(std::string result, std::string_view receiver) {
    return result.empty() ? std::string(receiver) : result;
}

}  // namespace

char32_t KR_firstUTF32Character(std::string_view string) { return base::firstUTF32Character(base::toUTF16(string)); }

std::string KR_stringByTransliteratingToKana(std::string_view string) {
    std::string result;
    base::JapaneseTokenizer& tokenizer = base::JapaneseTokenizer::shared();
    tokenizer.setString(string);
    while (auto token = tokenizer.nextToken()) result += token->reading;
    return result;
}

bool KR_shouldTransliterateToLatin(std::string_view string) {
    const std::set<int> scripts = indexScripts();
    if (!scripts.contains(base::TextServices::kScriptLatin)) return false;
    auto script = base::TextServices::scriptOfCharacter(KR_firstUTF32Character(string));
    if (!script) return false;
    return !scripts.contains(*script);
}

std::string KR_stringByTransliteratingToPhoneticCharactersAsFamilyName(std::string_view string, bool familyName) {
    const std::vector<std::string> languages = base::Locale::preferredLanguages();
    // The index does not decide kana: a kanji name under a kana index, for a
    // user who does not read Japanese first, is left as written.
    if (!languages.empty() && languages.front() == "ja") return KR_stringByTransliteratingToKana(string);

    const bool ideographsOnly = base::TextServices::isIdeographsOnly(string);
    if (ideographsOnly && prefersZhuyin()) return orReceiver(base::TextServices::zhuyin(string, familyName), string);

    if (!KR_shouldTransliterateToLatin(string)) return std::string(string);
    if (ideographsOnly) return orReceiver(base::TextServices::pinyin(string, familyName), string);
    return orReceiver(base::TextServices::transliterate(string, "Any-Latin; Any-Title; NFD").value_or(std::string()),
                      string);
}

bool KR_containsNonLatinCharacters(std::string_view string) { return _KRStringContainsNonLatinCharacters(string); }

bool KR_containsEmojiCharacters(std::string_view string) { return _KRStringContainsEmojiCharacters(string); }

}  // namespace KRAdditions
