#include "ContactsDatabase/KRPersonDerivedData.h"

#include "Base/StringUtilities.h"
#include "Base/TextServices.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRSortKey.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace kr_detail {

std::vector<std::string> nameSearchTokens(std::string_view text) {
    std::string folded =
        base::foldedForComparison(text, base::kCaseInsensitiveCompare | base::kDiacriticInsensitiveCompare);
    std::vector<std::string> tokens;
    std::string current;
    int32_t i = 0, n = int32_t(folded.size());
    while (i < n) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(folded.data(), i, n, c);
        // Words are runs of letters, marks and digits; Han characters each
        // start a word so that a given name can be typed on its own.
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
