#include "ContactsDatabase/KRPersonDerivedData.h"

#include "Base/StringUtilities.h"
#include "Base/TextServices.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRSortKey.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace kr_detail {

namespace {

constexpr UChar32 kCombiningEnclosingKeycap = 0x20E3;

// Whether a character starts, or marks, an emoji sequence ("1" only with the
// keycap after it).
bool isEmojiPart(UChar32 c) {
    return c == kCombiningEnclosingKeycap || base::TextServices::isEmojiCharacter(static_cast<char32_t>(c));
}

bool holdsEmoji(std::string_view text) {
    int32_t i = 0, n = int32_t(text.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(text.data(), i, n, c);
        if (c >= 0 && isEmojiPart(c)) return true;
    }
    return false;
}

// Words are runs of letters, marks and digits; Han characters each start a
// word so that a given name can be typed on its own. [from, to) is a stretch
// of `folded` without emoji.
void appendWords(const std::string& folded, int32_t from, int32_t to, std::string& current,
                 std::vector<std::string>& tokens) {
    int32_t i = from;
    while (i < to) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(folded.data(), i, to, c);
        bool wordCharacter =
            c >= 0 && (u_isalnum(c) || u_getIntPropertyValue(c, UCHAR_GENERAL_CATEGORY_MASK) & U_GC_M_MASK);
        bool ideograph = c >= 0 && u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC);
        if (!wordCharacter || ideograph) {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
            if (ideograph) current.assign(folded, size_t(start), size_t(i - start));
            continue;
        }
        current.append(folded, size_t(start), size_t(i - start));
    }
}

}  // namespace

std::vector<std::string> nameSearchTokens(std::string_view text) {
    // Case, accents and the strokes of Latin letters are folded alike in
    // names and in typed text ("o" finds "Østergaard", "l" "Łukasz"). The
    // variation selectors go with the accents, so "❤️" and "❤" are one word.
    std::string folded = base::foldedForComparison(base::TextServices::latinLettersToASCII(text),
                                                   base::kCaseInsensitiveCompare | base::kDiacriticInsensitiveCompare);
    std::vector<std::string> tokens;
    std::string current;
    if (!holdsEmoji(folded)) {
        appendWords(folded, 0, int32_t(folded.size()), current, tokens);
        if (!current.empty()) tokens.push_back(std::move(current));
        return tokens;
    }
    // Each emoji, with what joins it into one picture (a family of several
    // people, a flag, a skin tone, a keycap), is a word of its own.
    int32_t from = 0;
    for (size_t end : base::graphemeBoundaries(folded)) {
        const int32_t to = int32_t(end);
        int32_t i = from;
        UChar32 first;
        U8_NEXT(folded.data(), i, to, first);
        bool emoji = first >= 0 && isEmojiPart(first);
        while (!emoji && i < to) {
            UChar32 c;
            U8_NEXT(folded.data(), i, to, c);
            emoji = c == kCombiningEnclosingKeycap;
        }
        if (emoji) {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
            tokens.push_back(folded.substr(size_t(from), size_t(to - from)));
        } else {
            appendWords(folded, from, to, current, tokens);
        }
        from = to;
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

}  // namespace kr_detail

namespace {
std::string text(KRRecordRef person, KRPropertyID property) {
    base::Value v = KRRecordCopyValueUnfiltered(person, property);
    return v.isString() ? *v.asString() : std::string();
}
base::Data bytes(const std::string& s) { return base::Data(s.begin(), s.end()); }
}  // namespace

void KRComputePersonDerivedDataWithCollator(KRRecordRef person, const KRCollator& collator, kr_detail::DerivedData& out) {
    KRSortNameFields name;
    name.firstName = text(person, kKRPersonFirstNameProperty);
    name.middleName = text(person, kKRPersonMiddleNameProperty);
    name.lastName = text(person, kKRPersonLastNameProperty);
    name.firstNamePhonetic = text(person, kKRPersonFirstNamePhoneticProperty);
    name.middleNamePhonetic = text(person, kKRPersonMiddleNamePhoneticProperty);
    name.lastNamePhonetic = text(person, kKRPersonLastNamePhoneticProperty);
    name.organization = text(person, kKRPersonOrganizationProperty);
    name.nickname = text(person, kKRPersonNicknameProperty);
    name.kind = int(KRRecordCopyValueUnfiltered(person, kKRPersonKindProperty).intOr(0));

    KRPersonSortData first = KRComputePersonSortData(name, 0, collator);
    KRPersonSortData last = KRComputePersonSortData(name, 1, collator);
    out.firstSortKey = bytes(first.sortKey);
    out.lastSortKey = bytes(last.sortKey);
    out.firstSortSection = bytes(first.sectionKey);
    out.lastSortSection = bytes(last.sectionKey);
    out.firstSection = int(first.sectionIndex);
    out.lastSection = int(last.sectionIndex);

    base::RefPtr<KRRecord> source = person->source();
    out.inSearchableSource =
        source && (source->value(kKRSourceTypeProperty).intOr(kKRSourceTypeLocal) & kKRSourceTypeSearchableMask);

    out.nameTokens.clear();
    for (const std::string* part :
         {&name.firstName, &name.middleName, &name.lastName, &name.firstNamePhonetic, &name.middleNamePhonetic,
          &name.lastNamePhonetic, &name.nickname, &name.organization}) {
        for (std::string& token : kr_detail::nameSearchTokens(*part)) out.nameTokens.push_back(std::move(token));
        if (base::TextServices::isIdeographsOnly(*part)) {
            bool family = part == &name.lastName;
            for (std::string& token : kr_detail::nameSearchTokens(base::TextServices::pinyin(*part, family)))
                out.nameTokens.push_back(std::move(token));
        }
    }
    std::sort(out.nameTokens.begin(), out.nameTokens.end());
    out.nameTokens.erase(std::unique(out.nameTokens.begin(), out.nameTokens.end()), out.nameTokens.end());
}

void KRComputePersonDerivedData(KRRecordRef person, kr_detail::DerivedData& out) {
    KRKinroll* kinroll = person->kinroll();
    if (!kinroll) return;
    KRComputePersonDerivedDataWithCollator(person, kinroll->collator(), out);
}
