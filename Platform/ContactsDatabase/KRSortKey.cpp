/*
 * Turns a person's name fields into the sort string, collation key and section that place the
 * person in a list. KRComputePersonSortData picks a reading for each name part, joins the parts in
 * the requested order, then asks the KRCollator for the key bytes and the section. The collator
 * makes the keys of the section headers once, while it is constructed, and a person's section key
 * is copied from there by index.
 */
#include "ContactsDatabase/KRSortKey.h"

#include "Base/Locale.h"
#include "Base/StringUtilities.h"
#include "Base/TextServices.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

struct KRCollator::Impl {
    std::unique_ptr<icu::Collator> collator;
};

base::Ref<KRCollator> KRCollator::create(std::string_view localeIdentifier) {
    std::string identifier = localeIdentifier.empty() ? base::Locale::currentIdentifier() : std::string(localeIdentifier);
    return base::adoptRef(new KRCollator(identifier));
}

KRCollator::KRCollator(std::string_view localeIdentifier)
    : m_impl(std::make_unique<Impl>()), m_localeIdentifier(localeIdentifier),
      m_collation(base::IndexedCollation::collationForLocale(localeIdentifier)) {
    UErrorCode status = U_ZERO_ERROR;
    m_impl->collator.reset(
        icu::Collator::createInstance(icu::Locale::createFromName(m_localeIdentifier.c_str()), status));
    // Without a collator, sortKey falls back to the bytes of the text, so keys still exist and
    // compare in byte order.
    if (U_FAILURE(status)) m_impl->collator.reset();
    // Comes last because sortKey reads the collator set just above.
    for (const std::string& header : sectionHeaders()) m_headerKeys.push_back(sortKey(header));
}

KRCollator::~KRCollator() = default;

std::string KRCollator::sortKey(std::string_view text) const {
    if (!m_impl->collator) return std::string(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    uint8_t buffer[256];
    // ICU returns the full length needed, its closing zero byte included, even when the buffer is
    // too short. A key of 300 bytes therefore fails the test below and is made again in a buffer
    // of exactly that size.
    int32_t length = m_impl->collator->getSortKey(unicode, buffer, int32_t(sizeof buffer));
    std::string key;
    if (length <= int32_t(sizeof buffer)) {
        key.assign(reinterpret_cast<const char*>(buffer), size_t(length));
    } else {
        std::vector<uint8_t> large(static_cast<size_t>(length));
        m_impl->collator->getSortKey(unicode, large.data(), length);
        key.assign(large.begin(), large.end());
    }
    if (!key.empty() && key.back() == '\0') key.pop_back();
    return key;
}

std::string KRCreateSortKey(std::string_view string, const KRCollator& collator) { return collator.sortKey(string); }

namespace {

bool containsHan(std::string_view text) {
    int32_t i = 0, n = int32_t(text.size());
    while (i < n) {
        UChar32 c;
        // Moves i past one character; malformed UTF-8 gives a negative c, which the script test
        // skips.
        U8_NEXT(text.data(), i, n, c);
        UErrorCode status = U_ZERO_ERROR;
        if (c >= 0 && uscript_getScript(c, &status) == USCRIPT_HAN) return true;
    }
    return false;
}

// A name part as the list sorts it, without the blanks around it (a name
// typed with a leading blank still goes under its first letter). Han
// characters are read in Pinyin only for an index of Pinyin initials; an index
// of stroke counts sorts and sections the characters themselves.
std::string sortablePart(const std::string& part, const std::string& phonetic, bool pinyin, bool familyName) {
    std::string reading = base::trimmedWhitespaceAndNewlines(phonetic);
    if (!reading.empty()) return reading;
    std::string written = base::trimmedWhitespaceAndNewlines(part);
    if (pinyin && containsHan(written)) {
        reading = base::TextServices::pinyin(written, familyName);
        if (!reading.empty()) return reading;
    }
    return written;
}

}  // namespace

KRPersonSortData KRComputePersonSortData(const KRSortNameFields& name, int ordering, const KRCollator& collator) {
    const bool pinyin =
        base::Locale::languageCode(collator.localeIdentifier()) == "zh" && collator.indexedCollation().isLatin();
    std::string first = sortablePart(name.firstName, name.firstNamePhonetic, pinyin, false);
    std::string middle = sortablePart(name.middleName, name.middleNamePhonetic, pinyin, false);
    std::string last = sortablePart(name.lastName, name.lastNamePhonetic, pinyin, true);
    // With first name Ann and last name Lee, ordering 0 gives "Ann Lee" and another ordering "Lee
    // Ann"; empty parts add no blank.
    std::vector<const std::string*> parts = ordering == 0 ? std::vector<const std::string*>{&first, &middle, &last}
                                                          : std::vector<const std::string*>{&last, &first, &middle};
    KRPersonSortData data;
    // An organisation skips its name parts, so its sort string comes from the fallbacks below:
    // first the organisation name, then the nickname. A person without name parts takes the same
    // path.
    if (name.kind != 1) {
        for (const std::string* part : parts)
            if (!part->empty()) data.sortString += (data.sortString.empty() ? "" : " ") + *part;
    }
    if (data.sortString.empty()) data.sortString = sortablePart(name.organization, {}, pinyin, false);
    if (data.sortString.empty()) data.sortString = sortablePart(name.nickname, {}, false, false);
    data.sortKey = collator.sortKey(data.sortString);
    data.sectionIndex = collator.sectionIndexForString(data.sortString);
    data.sectionKey = collator.sectionHeaderSortKeys()[data.sectionIndex];
    return data;
}
