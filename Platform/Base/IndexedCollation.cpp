/*
 * Sorts strings into the lettered sections of an index list and orders them by a locale's rules,
 * using ICU. The constructor does all the building: it derives the section titles from ICU's
 * alphabetic index, plus a table from bucket number to section, and opens a collator. Lookups
 * afterwards only read that state. Index and collator can each be missing after an ICU failure,
 * and the methods then fall back on the "#" section and on byte order.
 */
#include "Base/IndexedCollation.h"

#include "Base/ICUSupport.h"
#include "Base/Locale.h"

#include <unicode/alphaindex.h>
#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace base {

struct IndexedCollation::Impl {
    std::unique_ptr<icu::AlphabeticIndex::ImmutableIndex> index;
    std::unique_ptr<icu::Collator> collator;
    // Has one entry for each bucket of `index`, in bucket order, and is empty when there is no
    // index.
    std::vector<size_t> sectionOfBucket;  // ICU bucket number -> our section
};

namespace {

constexpr std::string_view kOtherSectionTitle = "#";

// The scripts of the letters of the titles of the index's letter buckets (a
// title such as "5劃" counts its ideograph, not its digit).
std::set<int> letterScriptsOfLabels(icu::AlphabeticIndex& index, UErrorCode& status) {
    std::set<int> scripts;
    index.resetBucketIterator(status);
    while (U_SUCCESS(status) && index.nextBucket(status)) {
        if (index.getBucketLabelType() != U_ALPHAINDEX_NORMAL) continue;
        const icu::UnicodeString& label = index.getBucketLabel();
        // Steps by code point, so a letter stored as a surrogate pair is read whole.
        for (int32_t i = 0; i < label.length(); i = label.moveIndex32(i, 1)) {
            UChar32 c = label.char32At(i);
            if (!u_isalpha(c)) continue;
            // A separate status: a failed script lookup skips this one character and does not end
            // the bucket loop.
            UErrorCode scriptStatus = U_ZERO_ERROR;
            UScriptCode script = uscript_getScript(c, &scriptStatus);
            if (U_SUCCESS(scriptStatus)) scripts.insert(int(script));
        }
    }
    return scripts;
}

}  // namespace

Ref<IndexedCollation> IndexedCollation::currentCollation() { return collationForLocale(Locale::currentIdentifier()); }

Ref<IndexedCollation> IndexedCollation::collationForLocale(std::string_view localeIdentifier) {
    return adoptRef(new IndexedCollation(localeIdentifier));
}

IndexedCollation::IndexedCollation(std::string_view localeIdentifier) : m_impl(std::make_unique<Impl>()) {
    icu::Locale locale = icu_support::localeFor(localeIdentifier);
    UErrorCode status = U_ZERO_ERROR;
    icu::AlphabeticIndex builder(locale, status);
    // The own letters are read before the Latin ones are added.
    if (U_SUCCESS(status)) {
        // Kept apart from `status`, so a failure to read the letters does not stop the index from
        // being built.
        UErrorCode lettersStatus = U_ZERO_ERROR;
        m_ownLetterScripts = letterScriptsOfLabels(builder, lettersStatus);
    }
    if (U_SUCCESS(status) && std::string_view(locale.getLanguage()) != "en")
        builder.addLabels(icu::Locale::getEnglish(), status);
    if (U_SUCCESS(status)) m_impl->index.reset(builder.buildImmutableIndex(status));
    if (U_FAILURE(status)) m_impl->index.reset();

    // ICU calls do nothing when handed a failed status, so it is cleared here; the collator can
    // then be made even if the index could not.
    status = U_ZERO_ERROR;
    m_impl->collator.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) m_impl->collator.reset();

    // Letter buckets become sections in ICU's order; the under-, in- and
    // overflow buckets all go to the one "#" section at the end.
    std::vector<int32_t> otherBuckets;
    if (m_impl->index) {
        for (int32_t i = 0; i < m_impl->index->getBucketCount(); ++i) {
            const icu::AlphabeticIndex::Bucket* bucket = m_impl->index->getBucket(i);
            if (bucket->getLabelType() == U_ALPHAINDEX_NORMAL) {
                m_impl->sectionOfBucket.push_back(m_sectionTitles.size());
                m_sectionTitles.push_back(icu_support::fromICU(bucket->getLabel()));
            } else {
                // A placeholder that keeps the table in step with the bucket numbers. The number
                // of "#" is known only once the letter sections have been counted.
                m_impl->sectionOfBucket.push_back(SIZE_MAX);
                otherBuckets.push_back(i);
            }
        }
    }
    // With an underflow bucket 0, A to Z in 1 to 26 and an overflow bucket 27, the letters take
    // sections 0 to 25, and buckets 0 and 27 both map to 26.
    size_t other = m_sectionTitles.size();
    // Added even without an index, so there is at least one title and `size() - 1` in the methods
    // below cannot wrap.
    m_sectionTitles.emplace_back(kOtherSectionTitle);
    for (int32_t i : otherBuckets) m_impl->sectionOfBucket[i] = other;
}

IndexedCollation::~IndexedCollation() = default;

// Looks at the locale's own letters only. The English labels added later would otherwise make
// other locales count as Latin too.
bool IndexedCollation::isLatin() const { return m_ownLetterScripts.contains(USCRIPT_LATIN); }

size_t IndexedCollation::sectionForSectionIndexTitleAtIndex(size_t indexTitleIndex) const {
    // Index titles and sections match one to one; a larger index is clamped to "#".
    return std::min(indexTitleIndex, m_sectionTitles.size() - 1);
}

size_t IndexedCollation::sectionForString(std::string_view text) const {
    size_t other = m_sectionTitles.size() - 1;
    if (!m_impl->index || text.empty()) return other;
    UErrorCode status = U_ZERO_ERROR;
    int32_t bucket = m_impl->index->getBucketIndex(icu_support::toICU(text), status);
    if (U_FAILURE(status) || bucket < 0 || size_t(bucket) >= m_impl->sectionOfBucket.size()) return other;
    return m_impl->sectionOfBucket[bucket];
}

int IndexedCollation::compare(std::string_view a, std::string_view b) const {
    if (m_impl->collator) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result = m_impl->collator->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                                                                icu::StringPiece(b.data(), int32_t(b.size())), status);
        // A collation tie or failure falls through to the bytes, so the result is 0 only for
        // identical strings. An "é" stored as one code point collates equal to "e" plus a
        // combining accent; the bytes then put the second first (0x65 before 0xC3).
        if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
    }
    // UTF-8 byte order is code-point order.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace base
