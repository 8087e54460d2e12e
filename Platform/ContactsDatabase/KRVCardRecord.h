#pragma once
// A person as a vCard carries it: everything a person record holds, plus the
// properties the database has no field for, kept to be written back.
//
// Values of the multi-valued fields keep their labels: built-in labels in the
// "_$!<Name>!$_" form, custom labels as written, std::nullopt for no label.
//   phones, emails, urls, relatedNames   string values
//   dates                                date values (12:00:00 GMT)
//   addresses        dictionaries with "Street" (lines joined by line feeds),
//                    "City", "State", "ZIP", "Country", "CountryCode"
//   instantMessages  dictionaries with "username", "service"
//   socialProfiles   dictionaries with "url", "username", "identifier",
//                    "service", "displayname"
// Dates without a year carry the year 1604.

#include "Base/Object.h"
#include "Base/Ref.h"
#include "Base/Value.h"

#include <optional>

class KRRecord;
#include <string>
#include <vector>

struct KRVCardLabeledValue {
    std::optional<std::string> label;
    base::Value value;
    friend bool operator==(const KRVCardLabeledValue&, const KRVCardLabeledValue&) = default;
};

// A property the database has no field for (or a second of a value a person
// holds one of), as kr_vcard::normalizeKeptProperty keeps it: read into
// UTF-8 text with vCard 3.0 parameters, and written in the encoding of the
// version being written. Those kept by earlier versions stood as written
// (still encoded); the writer reads them the same way.
struct KRVCardUnknownProperty {
    std::string group;       // "" when ungrouped; properties of one group stay together
    std::string name;        // upper case
    std::string parameters;  // ";"-joined, without the leading ";"
    std::string value;       // still escaped as vCard text is
    friend bool operator==(const KRVCardUnknownProperty&, const KRVCardUnknownProperty&) = default;
};

struct KRVCardFields {
    std::string prefix, firstName, middleName, lastName, suffix, nickname;
    std::string firstNamePhonetic, middleNamePhonetic, lastNamePhonetic;
    std::string organization, department, jobTitle, note;
    int kind = 0;  // 0 person, 1 organisation
    std::optional<base::Date> birthday;
    std::vector<KRVCardLabeledValue> phones, emails, urls, relatedNames, dates, addresses, instantMessages,
        socialProfiles;
    base::Data photo;
    std::vector<KRVCardUnknownProperty> unknownProperties;
    friend bool operator==(const KRVCardFields&, const KRVCardFields&) = default;
};

class KRVCardRecord : public base::Object {
public:
    static base::Ref<KRVCardRecord> create(KRVCardFields fields = {});
    // The first person of the data; nothing when it holds none.
    static base::RefPtr<KRVCardRecord> initWithVCardRepresentation(const base::Data& data);

    // The card of a person (stored, new, merged or unified): its values,
    // picture and kept properties. Defined with the exporter.
    static base::Ref<KRVCardRecord> initWithRecord(KRRecord* person);
    // A new person in no database holding the card's values, picture and
    // kept properties.
    base::Ref<KRRecord> record() const;

    const KRVCardFields& fields() const { return m_fields; }
    KRVCardFields& mutableFields() { return m_fields; }

    // Mode 1: vCard 3.0; mode 0: vCard 2.1 (charset and quoted-printable for
    // text outside ASCII).
    base::Data vCardRepresentationForMode(int mode) const;
    static base::Data vCardRepresentationOfRecords(const std::vector<base::Ref<KRVCardRecord>>& records, int mode);

protected:
    explicit KRVCardRecord(KRVCardFields fields) : m_fields(std::move(fields)) {}

private:
    KRVCardFields m_fields;
};

// Contact dates: 12:00:00 GMT of a calendar day; year 1604 stands for "no year".
base::Date KRVCardDateFromDay(int year, int month, int day);
// False, leaving the day unset, for an instant outside the years 1 to 9999
// (which a card cannot write) or not a number.
bool KRVCardDayFromDate(base::Date date, int& year, int& month, int& day);
