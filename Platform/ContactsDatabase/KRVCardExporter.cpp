/*
 * Carries people between database records and vCard data, with KRVCardFields as the form in the
 * middle. On export a person is read into fields, which a KRVCardRecord then writes out; on import
 * the parser's cards give fields that are set on new records. Two tables pair record properties
 * with fields and drive reading, writing and listing alike. Properties without a field travel as
 * encoded lines stored with the person.
 */
#include "ContactsDatabase/KRVCardExporter.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRStore.h"
#include "ContactsDatabase/KRVCardParser.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace {

// Pairs a text property with its member in KRVCardFields. The loops for export, import and
// sortedPeopleAndProperties all run over the table, so a new row takes effect in the three
// together.
struct StringField {
    KRPropertyID property;
    std::string KRVCardFields::*field;
};
const StringField kStringFields[] = {
    {kKRPersonPrefixProperty, &KRVCardFields::prefix},
    {kKRPersonFirstNameProperty, &KRVCardFields::firstName},
    {kKRPersonMiddleNameProperty, &KRVCardFields::middleName},
    {kKRPersonLastNameProperty, &KRVCardFields::lastName},
    {kKRPersonSuffixProperty, &KRVCardFields::suffix},
    {kKRPersonNicknameProperty, &KRVCardFields::nickname},
    {kKRPersonFirstNamePhoneticProperty, &KRVCardFields::firstNamePhonetic},
    {kKRPersonMiddleNamePhoneticProperty, &KRVCardFields::middleNamePhonetic},
    {kKRPersonLastNamePhoneticProperty, &KRVCardFields::lastNamePhonetic},
    {kKRPersonOrganizationProperty, &KRVCardFields::organization},
    {kKRPersonDepartmentProperty, &KRVCardFields::department},
    {kKRPersonJobTitleProperty, &KRVCardFields::jobTitle},
    {kKRPersonNoteProperty, &KRVCardFields::note},
};

// `type` is used on import, to create the multi-value the entries are added to; reading a person
// does not need it.
struct MultiField {
    KRPropertyID property;
    KRPropertyType type;
    std::vector<KRVCardLabeledValue> KRVCardFields::*field;
};
const MultiField kMultiFields[] = {
    {kKRPersonPhoneProperty, kKRMultiStringPropertyType, &KRVCardFields::phones},
    {kKRPersonEmailProperty, kKRMultiStringPropertyType, &KRVCardFields::emails},
    {kKRPersonURLProperty, kKRMultiStringPropertyType, &KRVCardFields::urls},
    {kKRPersonRelatedNamesProperty, kKRMultiStringPropertyType, &KRVCardFields::relatedNames},
    {kKRPersonDateProperty, kKRMultiDateTimePropertyType, &KRVCardFields::dates},
    {kKRPersonAddressProperty, kKRMultiDictionaryPropertyType, &KRVCardFields::addresses},
    {kKRPersonInstantMessageProperty, kKRMultiDictionaryPropertyType, &KRVCardFields::instantMessages},
    {kKRPersonSocialProfileProperty, kKRMultiDictionaryPropertyType, &KRVCardFields::socialProfiles},
};

// A kept property as one stored line: the lengths of group, name and
// parameters in decimal, each followed by ':', then the three and the value.
// Nothing inside the parts can be taken for a separator.
std::string encodeUnknown(const KRVCardUnknownProperty& p) {
    // Group "item1", name "X-A", no parameters and value "hi" give "5:3:0:item1X-Ahi". The value
    // needs no length, as it runs to the end of the line.
    return std::to_string(p.group.size()) + ":" + std::to_string(p.name.size()) + ":" +
           std::to_string(p.parameters.size()) + ":" + p.group + p.name + p.parameters + p.value;
}

// Reverses encodeUnknown. A line that does not have its form gives nullopt, and
// KRVCardFieldsFromPerson then leaves it out.
std::optional<KRVCardUnknownProperty> decodeUnknown(std::string_view line) {
    size_t lengths[3];
    for (size_t& length : lengths) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        auto [end, ec] = std::from_chars(line.data(), line.data() + colon, length);
        // The number must fill everything up to the colon: "5x:", an empty length and one too
        // large for size_t are all refused.
        if (ec != std::errc() || end != line.data() + colon) return std::nullopt;
        line.remove_prefix(colon + 1);
    }
    // Each length is compared with what the earlier ones leave, not added up, so huge lengths
    // cannot wrap around and pass. The order of the tests keeps the subtractions from going below
    // zero.
    if (lengths[0] > line.size() || lengths[1] > line.size() - lengths[0] ||
        lengths[2] > line.size() - lengths[0] - lengths[1])
        return std::nullopt;
    KRVCardUnknownProperty p;
    p.group = std::string(line.substr(0, lengths[0]));
    p.name = std::string(line.substr(lengths[0], lengths[1]));
    p.parameters = std::string(line.substr(lengths[0] + lengths[1], lengths[2]));
    p.value = std::string(line.substr(lengths[0] + lengths[1] + lengths[2]));
    return p;
}

}  // namespace

// Reads the values unfiltered, through the same tables the import uses. Multi-value entries keep
// their order and labels, and a property that holds no multi-value leaves its list empty. A kind
// that cannot be read as a number counts as a person, the one kind KRPersonSetVCardFields does not
// write.
KRVCardFields KRVCardFieldsFromPerson(KRRecordRef person) {
    KRVCardFields fields;
    for (const StringField& f : kStringFields)
        fields.*f.field = KRRecordCopyValueUnfiltered(person, f.property).stringOr();
    fields.kind = int(KRRecordCopyValueUnfiltered(person, kKRPersonKindProperty).intOr(kKRPersonKindPerson));
    fields.birthday = KRRecordCopyValueUnfiltered(person, kKRPersonBirthdayProperty).asDate();
    for (const MultiField& f : kMultiFields) {
        base::RefPtr<KRMultiValue> values = KRRecordCopyValueUnfiltered(person, f.property).asObjectOf<KRMultiValue>();
        if (!values) continue;
        for (KRIndex i = 0; i < KRMultiValueGetCount(values.get()); ++i)
            (fields.*f.field)
                .push_back(
                    {KRMultiValueCopyLabelAtIndex(values.get(), i), KRMultiValueCopyValueAtIndex(values.get(), i)});
    }
    if (std::optional<base::Data> photo = KRPersonCopyImageData(person)) fields.photo = std::move(*photo);
    for (const std::string& line : person->vCardExtras())
        if (std::optional<KRVCardUnknownProperty> p = decodeUnknown(line))
            fields.unknownProperties.push_back(std::move(*p));
    return fields;
}

// Sets only what the fields hold: an empty text, list or photo is passed over, so it does not
// clear a value `person` already has. A refused value makes the answer false, but the remaining
// ones are still set, because `&=` does not cut the evaluation short.
bool KRPersonSetVCardFields(KRRecordRef person, const KRVCardFields& fields) {
    bool ok = true;
    for (const StringField& f : kStringFields)
        if (!(fields.*f.field).empty()) ok &= KRRecordSetValue(person, f.property, base::Value(fields.*f.field));
    if (fields.kind != kKRPersonKindPerson)
        ok &= KRRecordSetValue(person, kKRPersonKindProperty, base::Value(fields.kind));
    if (fields.birthday) ok &= KRRecordSetValue(person, kKRPersonBirthdayProperty, base::Value(*fields.birthday));
    for (const MultiField& f : kMultiFields) {
        const std::vector<KRVCardLabeledValue>& entries = fields.*f.field;
        if (entries.empty()) continue;
        base::Ref<KRMultiValue> values = KRMultiValueCreateMutable(f.type);
        for (const KRVCardLabeledValue& entry : entries) {
            // A view into `entry`, which outlives the call. An entry without a label passes none,
            // which is different from an empty label.
            std::optional<std::string_view> label;
            if (entry.label) label = *entry.label;
            ok &= KRMultiValueAddValueAndLabel(values.ptr(), entry.value, label, nullptr);
        }
        ok &= KRRecordSetValue(person, f.property, base::Value(base::RefPtr<base::Object>(values.ptr())));
    }
    if (!fields.photo.empty()) ok &= KRPersonSetImageData(person, fields.photo);
    std::vector<std::string> extras;
    for (const KRVCardUnknownProperty& p : fields.unknownProperties) extras.push_back(encodeUnknown(p));
    // Done even when the list is empty, unlike the values above.
    person->setPendingVCardExtras(std::move(extras));
    return ok;
}

// The properties are judged from the card's fields, not read back from the record. The photo and
// the properties without a field are not listed. A new record is made for each card on every call.
std::vector<KRVCardParser::PersonAndProperties> KRVCardParser::sortedPeopleAndProperties() const {
    std::vector<PersonAndProperties> out;
    for (const base::Ref<KRVCardRecord>& card : m_people) {
        const KRVCardFields& fields = card->fields();
        std::vector<KRPropertyID> properties;
        for (const StringField& f : kStringFields)
            if (!(fields.*f.field).empty()) properties.push_back(f.property);
        if (fields.birthday) properties.push_back(kKRPersonBirthdayProperty);
        if (fields.kind != kKRPersonKindPerson) properties.push_back(kKRPersonKindProperty);
        for (const MultiField& f : kMultiFields)
            if (!(fields.*f.field).empty()) properties.push_back(f.property);
        // Puts the list in order of property ID instead of the order the tables happen to have.
        std::sort(properties.begin(), properties.end());
        out.push_back({card->record(), std::move(properties)});
    }
    return out;
}

base::Ref<KRVCardRecord> KRVCardRecord::initWithRecord(KRRecord* person) {
    return create(KRVCardFieldsFromPerson(person));
}

// Builds a new person on each call, so changes to one result do not reach the card or a later
// result.
base::Ref<KRRecord> KRVCardRecord::record() const {
    base::Ref<KRRecord> person = KRPersonCreate();
    KRPersonSetVCardFields(person.ptr(), m_fields);
    return person;
}

base::Data KRVCardExporter::vCardRepresentationOfRecord(KRRecordRef person, int mode) {
    return KRVCardRecord::initWithRecord(person)->vCardRepresentationForMode(mode);
}

// Compares failure counts to learn whether reading went well: note each handle's count, read all
// the people, then look again. The counts must be taken before the first read and checked after
// the last, or a failure would slip by.
base::Data KRVCardExporter::vCardRepresentationOfRecords(const std::vector<base::Ref<KRRecord>>& people, int mode) {
    // The handles the people are read through, with their read failures so far.
    std::map<KRKinroll*, uint64_t> handles;
    auto watch = [&](KRRecord* record) {
        // A record without a handle has no count to watch. For a handle met again, emplace keeps
        // the entry it has.
        if (KRKinroll* kinroll = record->kinroll())
            handles.emplace(kinroll, kr_detail::storeOf(*kinroll).readFailureCount());
    };
    for (const base::Ref<KRRecord>& person : people) {
        watch(person.ptr());
        // The members of a unified person can have handles of their own, so these are watched as
        // well.
        if (const auto* unified = person->unified())
            for (const base::Ref<KRRecord>& member : unified->members) watch(member.ptr());
    }
    std::vector<base::Ref<KRVCardRecord>> cards;
    for (const base::Ref<KRRecord>& person : people) cards.push_back(KRVCardRecord::initWithRecord(person.ptr()));
    // A person the file could not give whole is not written short: no data at all.
    for (const auto& [kinroll, failures] : handles)
        if (kr_detail::storeOf(*kinroll).readFailureCount() != failures) return {};
    return KRVCardRecord::vCardRepresentationOfRecords(cards, mode);
}

base::Data KRPersonCreateVCardRepresentationWithPeople(const std::vector<base::Ref<KRRecord>>& people) {
    return KRVCardExporter::vCardRepresentationOfRecords(people, 1);
}

// Parses first and creates people only when there is a parser to take cards from; otherwise the
// list is empty and `error` is left to the parser. The people come in the order of the cards. One
// stays in the list even if some of its values were refused.
std::vector<base::Ref<KRRecord>> KRPersonCreatePeopleInSourceWithVCardRepresentation(KRRecordRef source,
                                                                                     const base::Data& data,
                                                                                     std::string* error) {
    std::vector<base::Ref<KRRecord>> people;
    base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(data, error);
    if (!parser) return people;
    for (const base::Ref<KRVCardRecord>& card : parser->people()) {
        // A null `source` is allowed and gives a person created without one, which is how
        // KRPersonCreatePeopleFromVCardRepresentation uses this function.
        base::Ref<KRRecord> person = source ? KRPersonCreateInSource(source) : KRPersonCreate();
        KRPersonSetVCardFields(person.ptr(), card->fields());
        people.push_back(person);
    }
    return people;
}

std::vector<base::Ref<KRRecord>> KRPersonCreatePeopleFromVCardRepresentation(const base::Data& data, std::string* error) {
    return KRPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, data, error);
}
