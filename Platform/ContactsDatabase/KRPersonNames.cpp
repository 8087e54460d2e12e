/*
 * Builds display and phonetic names for a person record and works out name order, delimiter and
 * the piece to sort by. Property texts are read into pieces that keep their property id, tested
 * for CJK script, reordered if needed, and then joined or handed out one by one. The script test
 * comes before the format setting, so the setting decides only for names that are not CJK. That
 * setting is the one state shared by these functions, and it is read again on each call.
 */
#include "ContactsDatabase/KRPersonNames.h"

#include "Base/Assert.h"
#include "Base/ProcessSetting.h"
#include "Base/TextServices.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRRecord.h"

#include <unicode/uscript.h>
#include <unicode/utf8.h>


namespace {

// The name format and sort ordering a test set; unset, first name first, sorted by last name.
struct NameSettings {
    int nameFormat = kKRPersonCompositeNameFormatFirstNameFirst;
    int sortOrdering = kKRPersonSortByLastName;
};
struct NameSettingsTag;
using InjectedNameSettings = base::ProcessSetting<NameSettings, NameSettingsTag>;
NameSettings nameSettings() { return InjectedNameSettings::get().value_or(NameSettings{}); }

// Walks UTF-8 and stops at the first code point the predicate accepts. U8_NEXT moves i forward
// even on malformed bytes and then gives a negative c, so bad input is skipped and the loop still
// ends. Empty text gives false.
template <typename F> bool anyCodePoint(std::string_view text, F predicate) {
    int32_t i = 0, length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, length, c);
        if (c >= 0 && predicate(c)) return true;
    }
    return false;
}

bool isCJKScript(UScriptCode script) {
    return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA || script == USCRIPT_HANGUL;
}

// True when every letter of `text` is CJK (and there is at least one).
bool isCJKText(std::string_view text) {
    bool sawCJK = false;
    // The lambda returns true only for a character of another script, which ends the scan early.
    // Spaces, digits and most punctuation are script-neutral and decide nothing: "山田 1" passes,
    // "山田 A" fails, and "123" fails because sawCJK stays false.
    bool sawOther = anyCodePoint(text, [&](UChar32 c) {
        // ICU calls do nothing when the status passed in already holds an error, so it starts
        // fresh for each character.
        UErrorCode status = U_ZERO_ERROR;
        UScriptCode script = uscript_getScript(c, &status);
        if (script == USCRIPT_COMMON || script == USCRIPT_INHERITED) return false;
        if (isCJKScript(script)) {
            sawCJK = true;
            return false;
        }
        return true;
    });
    return sawCJK && !sawOther;
}

std::optional<std::string> stringValue(KRRecordRef person, KRPropertyID property) {
    base::Value v = KRRecordCopyValueUnfiltered(person, property);
    // An empty string counts as missing. Otherwise it would become a piece, add a stray delimiter
    // and make the CJK test fail.
    if (!v.isString() || v.asString()->empty()) return std::nullopt;
    return *v.asString();
}

struct Piece {
    KRPropertyID property;
    std::string text;
};

bool isCJKName(const std::vector<Piece>& pieces) {
    // Without this check an empty list would pass the loop and count as CJK, turning a person
    // without name pieces into last-name-first.
    if (pieces.empty()) return false;
    for (const Piece& p : pieces)
        if (!isCJKText(p.text)) return false;
    return true;
}

// Name pieces in display order for the person's format.
std::vector<Piece> namePieces(KRRecordRef person, const KRPropertyID (&firstOrder)[5],
                              const KRPropertyID (&lastOrder)[5]) {
    // Pieces are read in first-name order because the script test needs their text before the
    // final order is known.
    std::vector<Piece> present;
    for (KRPropertyID p : firstOrder)
        if (auto s = stringValue(person, p)) present.push_back({p, *s});
    // The null record asks for the setting alone, since the script test has just been made on
    // these pieces. With the phonetic arrays it is therefore the phonetic text that decides, not
    // the main name.
    bool lastFirst = isCJKName(present) ||
                     KRPersonGetCompositeNameFormatForRecord(nullptr) == kKRPersonCompositeNameFormatLastNameFirst;
    if (!lastFirst) return present;
    // Reorders by property id without reading the record again. First "Ann", last "Lee", suffix
    // "Jr." becomes "Lee", "Ann", "Jr.". Both order arrays must list the same properties, because
    // a piece missing from lastOrder would be dropped here.
    std::vector<Piece> ordered;
    for (KRPropertyID p : lastOrder)
        for (const Piece& piece : present)
            if (piece.property == p) ordered.push_back(piece);
    return ordered;
}

constexpr KRPropertyID kFirstOrder[5] = {kKRPersonPrefixProperty, kKRPersonFirstNameProperty, kKRPersonMiddleNameProperty,
                                         kKRPersonLastNameProperty, kKRPersonSuffixProperty};
constexpr KRPropertyID kLastOrder[5] = {kKRPersonPrefixProperty, kKRPersonLastNameProperty, kKRPersonFirstNameProperty,
                                        kKRPersonMiddleNameProperty, kKRPersonSuffixProperty};
// Phonetic names have no prefix or suffix. The invalid id fills those two slots so that the array
// fits the five-element parameters of namePieces.
constexpr KRPropertyID kPhoneticFirstOrder[5] = {kKRInvalidPropertyID, kKRPersonFirstNamePhoneticProperty,
                                                 kKRPersonMiddleNamePhoneticProperty, kKRPersonLastNamePhoneticProperty,
                                                 kKRInvalidPropertyID};
constexpr KRPropertyID kPhoneticLastOrder[5] = {kKRInvalidPropertyID, kKRPersonLastNamePhoneticProperty,
                                                kKRPersonFirstNamePhoneticProperty, kKRPersonMiddleNamePhoneticProperty,
                                                kKRInvalidPropertyID};

std::optional<std::string> join(const std::vector<Piece>& pieces) {
    if (pieces.empty()) return std::nullopt;
    // One delimiter serves the whole name: "山田" and "太郎" give "山田太郎", while a single Latin piece
    // among them brings back the space everywhere.
    std::string delimiter = isCJKName(pieces) ? "" : " ";
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) out += (i ? delimiter : "") + pieces[i].text;
    return out;
}

// The pieces of the display name (name, or the organisation or nickname that
// stands for it).
std::vector<Piece> displayPieces(KRRecordRef person, bool ignoreOrganization, bool ignoreNickname) {
    KR_ASSERT(person, "no record");
    // Ignoring the organisation clears it here once, which switches off both uses below: the
    // organisation kind and the last fallback.
    auto organization = ignoreOrganization ? std::nullopt : stringValue(person, kKRPersonOrganizationProperty);
    if (organization && KRRecordGetIntValue(person, kKRPersonKindProperty) == kKRPersonKindOrganization)
        return {{kKRPersonOrganizationProperty, *organization}};
    // An organisation without an organisation name also arrives here and is treated like any other
    // person.
    std::vector<Piece> pieces = namePieces(person, kFirstOrder, kLastOrder);
    if (!pieces.empty()) return pieces;
    if (!ignoreNickname)
        if (auto nickname = stringValue(person, kKRPersonNicknameProperty))
            return {{kKRPersonNicknameProperty, *nickname}};
    if (organization) return {{kKRPersonOrganizationProperty, *organization}};
    return {};
}

}  // namespace

std::optional<std::string> KRPersonCopyCompositeNameIgnoringOrganizationAndNickname(KRRecordRef person,
                                                                                    bool ignoreOrganization,
                                                                                    bool ignoreNickname) {
    return join(displayPieces(person, ignoreOrganization, ignoreNickname));
}

std::optional<std::string> KRPersonCopyCompositeName(KRRecordRef person) {
    return KRPersonCopyCompositeNameIgnoringOrganizationAndNickname(person, false, false);
}

std::optional<std::string> KRPersonCopyCompositePhoneticName(KRRecordRef person) {
    KR_ASSERT(person, "no record");
    return join(namePieces(person, kPhoneticFirstOrder, kPhoneticLastOrder));
}

// Looks only at the five name pieces, so a person with nothing but a CJK nickname or organisation
// gets the user's format. The order of collection does not matter, as only the script is tested.
int KRPersonGetCompositeNameFormatForRecord(KRRecordRef person) {
    if (person) {
        std::vector<Piece> present;
        for (KRPropertyID p : kFirstOrder)
            if (auto s = stringValue(person, p)) present.push_back({p, *s});
        if (isCJKName(present)) return kKRPersonCompositeNameFormatLastNameFirst;
    }
    return nameSettings().nameFormat;
}

int KRPersonGetCompositeNameFormatAndDelimiterForRecord(KRRecordRef person, std::string* delimiter) {
    // Uses the same script test as join, so the delimiter matches the one in the composite name. A
    // null person has no pieces and gets the space.
    if (delimiter) {
        std::vector<Piece> pieces;
        if (person)
            for (KRPropertyID p : kFirstOrder)
                if (auto s = stringValue(person, p)) pieces.push_back({p, *s});
        *delimiter = isCJKName(pieces) ? "" : " ";
    }
    return KRPersonGetCompositeNameFormatForRecord(person);
}

int KRPersonGetSortOrdering() { return nameSettings().sortOrdering; }

std::vector<std::string> KRCPersonCopyNamePieces(KRRecordRef person, int ordering, int* sortPieceIndex) {
    std::vector<Piece> pieces = displayPieces(person, false, false);
    // Any ordering other than first name is treated as sorting by last name.
    KRPropertyID primary = ordering == kKRPersonSortByFirstName ? kKRPersonFirstNameProperty : kKRPersonLastNameProperty;
    KRPropertyID secondary =
        ordering == kKRPersonSortByFirstName ? kKRPersonLastNameProperty : kKRPersonFirstNameProperty;
    // Index 0 covers pieces that are neither first nor last name, such as a nickname, an
    // organisation or a lone middle name.
    int index = pieces.empty() ? -1 : 0;
    bool found = false;
    // Tries the wanted name first, then the other one. Sorting by last name with the pieces prefix
    // "Dr." and first "Ann" finds no last name, then matches the first name at index 1.
    for (KRPropertyID wanted : {primary, secondary}) {
        for (size_t i = 0; i < pieces.size() && !found; ++i)
            if (pieces[i].property == wanted) {
                index = int(i);
                found = true;
            }
        if (found) break;
    }
    if (sortPieceIndex) *sortPieceIndex = index;
    std::vector<std::string> out;
    // The texts can be moved out because pieces is a local list and the search above is finished
    // with it.
    for (Piece& p : pieces) out.push_back(std::move(p.text));
    return out;
}

bool _KRStringContainsNonLatinCharacters(std::string_view text) {
    // Neutral characters do not count as non-Latin: "José 1" gives false, "Олег" gives true, and
    // empty text gives false.
    return anyCodePoint(text, [](UChar32 c) {
        UErrorCode status = U_ZERO_ERROR;
        UScriptCode script = uscript_getScript(c, &status);
        return script != USCRIPT_COMMON && script != USCRIPT_INHERITED && script != USCRIPT_LATIN;
    });
}

bool _KRStringContainsEmojiCharacters(std::string_view text) { return base::TextServices::containsEmoji(text); }

// Replaces both values together, so a test that wants to change one must pass the current value of
// the other.
void KRTestSetNameFormatAndSortOrdering(int nameFormat, int sortOrdering) {
    InjectedNameSettings::set(NameSettings{nameFormat, sortOrdering});
}
