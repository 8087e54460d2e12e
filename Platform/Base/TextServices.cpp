/*
 * Answers questions about characters from ICU's Unicode data and rewrites text with ICU
 * transforms, taking UTF-8 and working on ICU's UTF-16 strings inside. pinyin and zhuyin go
 * through transliterate, which takes its transform from a small cache kept by each thread;
 * latinLettersToASCII instead uses one transform shared by the process behind a lock. When a
 * transform cannot be made, transliterate answers nothing, while the other three hand the text
 * back unchanged. The keyboard part stores and returns two process-wide settings that read as
 * empty until set.
 */
#include "Base/TextServices.h"

#include "Base/ICUSupport.h"
#include "Base/Once.h"
#include "Base/ProcessSetting.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace base {

std::optional<int> TextServices::scriptOfCharacter(char32_t character) {
    // Checked before the cast, because a value above 0x7FFFFFFF would turn negative as a UChar32.
    if (character > 0x10FFFF) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(static_cast<UChar32>(character), &status);
    if (U_FAILURE(status)) return std::nullopt;
    return static_cast<int>(script);
}

bool TextServices::isIdeographsOnly(std::string_view utf8) {
    icu::UnicodeString s = icu_support::toICU(utf8);
    if (s.isEmpty()) return false;
    // moveIndex32 steps by code point, so an ideograph beyond U+FFFF, stored as two UTF-16 units,
    // is tested once as a whole.
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
        if (!u_hasBinaryProperty(s.char32At(i), UCHAR_IDEOGRAPHIC)) return false;
    return true;
}

bool TextServices::isEmojiCharacter(char32_t character) {
    UChar32 c = static_cast<UChar32>(character);
    // Digits, "#" and "*" carry the Emoji property but are text by default.
    return u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) || u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) ||
           u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR);
}

bool TextServices::containsEmoji(std::string_view utf8) {
    icu::UnicodeString s = icu_support::toICU(utf8);
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        UChar32 c = s.char32At(i);
        // A text character followed by the emoji variation selector shows as emoji.
        bool selected = i + U16_LENGTH(c) < s.length() && s.charAt(i + U16_LENGTH(c)) == 0xFE0F;
        // A "1" alone is no emoji, but "1" followed by U+FE0F is: the digit takes one unit, the
        // next unit is the selector, and digits carry the Emoji property.
        if (isEmojiCharacter(static_cast<char32_t>(c)) || (selected && u_hasBinaryProperty(c, UCHAR_EMOJI))) return true;
    }
    return false;
}

namespace {
// Making a transliterator compiles its rules, which costs far more than a
// name's worth of transliterating. Each thread keeps the ones it has made,
// one per transform (an instance must not be used by two threads at once);
// a transform that cannot be made is remembered as such.
icu::Transliterator* keptTransliterator(std::string_view identifier) {
    constexpr size_t kMaximumKept = 16;
    thread_local std::map<std::string, std::unique_ptr<icu::Transliterator>, std::less<>> kept;
    auto found = kept.find(identifier);
    if (found != kept.end()) return found->second.get();
    // Reaching the limit drops all sixteen at once, so a returned pointer is good only until this
    // thread asks for another identifier.
    if (kept.size() >= kMaximumKept) kept.clear();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> transform(
        icu::Transliterator::createInstance(icu_support::toICU(identifier), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) transform.reset();
    return kept.emplace(std::string(identifier), std::move(transform)).first->second.get();
}
}  // namespace

std::optional<std::string> TextServices::transliterate(std::string_view utf8, std::string_view transformIdentifier) {
    icu::Transliterator* transform = keptTransliterator(transformIdentifier);
    if (!transform) return std::nullopt;
    icu::UnicodeString s = icu_support::toICU(utf8);
    transform->transliterate(s);
    return icu_support::fromICU(s);
}

std::string TextServices::pinyin(std::string_view utf8, bool familyName) {
    return transliterate(utf8, familyName ? "Han-Latin/Names" : "Han-Latin").value_or(std::string(utf8));
}

std::string TextServices::latinLettersToASCII(std::string_view utf8) {
    // Pure ASCII has nothing to convert, so it skips both the lock and the conversion to UTF-16.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(utf8);
    // One transform for the process; a transform is used by one thread at a time.
    struct Transform {
        std::mutex lock;
        std::unique_ptr<icu::Transliterator> transform;
    };
    // A mutex can be neither copied nor moved, so the kept value is a pointer to the lock and
    // transform together.
    static OnceValue<std::shared_ptr<Transform>> kept;
    const std::shared_ptr<Transform> shared = kept.get([] {
        auto made = std::make_shared<Transform>();
        UErrorCode status = U_ZERO_ERROR;
        made->transform.reset(icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) made->transform.reset();
        return made;
    });
    if (!shared->transform) return std::string(utf8);
    icu::UnicodeString s = icu_support::toICU(utf8);
    {
        // Only the transform needs the lock; each caller converts its own string outside it.
        std::lock_guard hold(shared->lock);
        shared->transform->transliterate(s);
    }
    return icu_support::fromICU(s);
}

std::string TextServices::zhuyin(std::string_view utf8, bool familyName) {
    // The semicolon chains two transforms: characters become Latin readings first, and those
    // become Bopomofo, so the family-name choice matters only in the first step.
    return transliterate(utf8, familyName ? "Han-Latin/Names; Latin-Bopomofo" : "Han-Latin; Latin-Bopomofo")
        .value_or(std::string(utf8));
}

namespace {
// The tags need no definition; they serve only as template arguments that tell one setting from
// another.
struct CurrentVariantTag;
struct ActiveVariantsTag;
using CurrentVariant = ProcessSetting<std::string, CurrentVariantTag>;
using ActiveVariants = ProcessSetting<std::vector<std::string>, ActiveVariantsTag>;
}  // namespace

std::string KeyboardInputModes::currentVariant() { return CurrentVariant::get().value_or(std::string()); }

void KeyboardInputModes::setCurrentVariant(std::string variant) { CurrentVariant::set(std::move(variant)); }

std::vector<std::string> KeyboardInputModes::activeVariants() {
    return ActiveVariants::get().value_or(std::vector<std::string>());
}

void KeyboardInputModes::setActiveVariants(std::vector<std::string> variants) {
    ActiveVariants::set(std::move(variants));
}

}  // namespace base
