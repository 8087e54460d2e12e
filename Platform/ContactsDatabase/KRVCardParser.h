#pragma once
// Reads vCards (2.1 and 3.0 as other programs write them) into
// KRVCardRecords: one data may hold many people. A vCard 4.0 card is read as
// far as it spells things the way 3.0 does (numbers as tel: addresses too);
// what else it holds is kept as properties no field holds.
//
// The data is outside input. A byte-order mark (UTF-8 or UTF-16) is honoured,
// and a UTF-8 one before any card of files put together; folded lines,
// quoted-printable soft breaks, base64 and the charsets of values are
// decoded; names, groups and parameters are read in any case. A line that
// cannot be read is skipped; a card without an end is taken up to where the
// data stops. Sizes are bounded (see the constants); data beyond them is
// refused or skipped, never trusted.

#include "ContactsDatabase/KRVCardRecord.h"

#include <cstdint>
#include <string>
#include <vector>

class KRVCardParser : public base::Object {
public:
    static constexpr size_t kMaximumDataSize = 256u << 20;  // the whole data
    static constexpr size_t kMaximumLineSize = 16u << 20;   // one unfolded property
    static constexpr size_t kMaximumPropertiesPerCard = 10000;

    // Nothing (and `error` set when given) when the data is too large or holds
    // no card at all.
    static base::RefPtr<KRVCardParser> initWithData(const base::Data& data, std::string* error = nullptr);

    const std::vector<base::Ref<KRVCardRecord>>& people() const { return m_people; }
    // The people as new records in no database, in card order, each with the
    // person properties its card carried (in property order). Defined with
    // the exporter.
    struct PersonAndProperties {
        base::Ref<KRRecord> person;
        std::vector<int32_t> properties;
    };
    std::vector<PersonAndProperties> sortedPeopleAndProperties() const;
    // Lines that were skipped because they could not be read.
    size_t skippedLineCount() const { return m_skippedLines; }

protected:
    KRVCardParser() = default;

private:
    std::vector<base::Ref<KRVCardRecord>> m_people;
    size_t m_skippedLines = 0;
};
