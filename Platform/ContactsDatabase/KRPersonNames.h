#pragma once
// Composite names of persons, name order and sort ordering.
//
// Rules:
// - Name pieces are prefix, first, middle, last and suffix. First-name-first
//   order writes them so; last-name-first writes prefix, last, first, middle,
//   suffix.
// - A name whose pieces are all written in Han, Hiragana, Katakana or Hangul
//   (a CJK name) is always last-name-first and joined without a delimiter;
//   every other name is joined with " ".
// - A person of kind organisation with an organisation name is shown by it.
//   A person without name pieces is shown by the nickname, then by the
//   organisation. The "ignoring" variant leaves those two out as asked.
// - No text at all gives nothing.
// - The user's name format and sort ordering are process settings (tests set
//   them through KRTestSetNameFormatAndSortOrdering); the defaults are
//   first-name-first and sorting by last name.

#include "ContactsDatabase/KRTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kKRPersonCompositeNameFormatFirstNameFirst = 0;
inline constexpr int kKRPersonCompositeNameFormatLastNameFirst = 1;
inline constexpr int kKRPersonSortByFirstName = 0;
inline constexpr int kKRPersonSortByLastName = 1;

[[nodiscard]] std::optional<std::string> KRPersonCopyCompositeName(KRRecordRef person);
[[nodiscard]] std::optional<std::string> KRPersonCopyCompositePhoneticName(KRRecordRef person);
[[nodiscard]] std::optional<std::string> KRPersonCopyCompositeNameIgnoringOrganizationAndNickname(KRRecordRef person,
                                                                                                  bool ignoreOrganization,
                                                                                                  bool ignoreNickname);
// 0 first-name-first, 1 last-name-first; nullptr answers the user's default.
int KRPersonGetCompositeNameFormatForRecord(KRRecordRef person);
int KRPersonGetCompositeNameFormatAndDelimiterForRecord(KRRecordRef person, std::string* delimiter);
int KRPersonGetSortOrdering();
// The pieces of the display name in display order, and the index of the piece
// the list sorts by in `ordering` (first or last name, the other one when it
// is missing, the only piece of an organisation or nickname name); -1 when
// there are no pieces.
[[nodiscard]] std::vector<std::string> KRCPersonCopyNamePieces(KRRecordRef person, int ordering, int* sortPieceIndex);

// Text tests (ICU script and emoji properties).
bool _KRStringContainsNonLatinCharacters(std::string_view text);
bool _KRStringContainsEmojiCharacters(std::string_view text);

void KRTestSetNameFormatAndSortOrdering(int nameFormat, int sortOrdering);
