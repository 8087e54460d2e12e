// vCard data from outside: the reader never crashes, and what it reads
// survives a trip through the writer in both modes (same people, same fields),
// also by way of person records in no database.

#include "FuzzSupport.h"

#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRVCardExporter.h"
#include "ContactsDatabase/KRVCardParser.h"

#include <string>

namespace {

// Parses the input into people and holds that result against other readings of the same data: the
// first card read alone, the cards written in each mode and parsed again, and the records the
// importer makes. Input the parser refuses ends the run at once. Field by field comparison is the
// job of firstDifference, which returns a text for the first mismatch, with describe printing the
// labeled lists; an empty text means agreement and is what the check after each rewrite asks for.
std::string describe(const std::vector<KRVCardLabeledValue>& values) {
    std::string out;
    for (const auto& v : values) out += (v.label ? *v.label : "(none)") + " = " + v.value.debugText() + "\n";
    return out;
}

// The first field that differs, by name; empty when the cards agree. Groups
// of kept properties are compared by presence only: the writer names them anew.
std::string firstDifference(const KRVCardFields& a, const KRVCardFields& b) {
    // Pairs a printable name with a pointer to member so that one loop can compare all the text
    // fields. A field added to KRVCardFields needs an entry in one of these tables or a comparison
    // of its own below, otherwise its loss in writing goes unnoticed.
    struct Text {
        const char* name;
        const std::string KRVCardFields::*field;
    };
    static constexpr Text texts[] = {
        {"prefix", &KRVCardFields::prefix},
        {"firstName", &KRVCardFields::firstName},
        {"middleName", &KRVCardFields::middleName},
        {"lastName", &KRVCardFields::lastName},
        {"suffix", &KRVCardFields::suffix},
        {"nickname", &KRVCardFields::nickname},
        {"firstNamePhonetic", &KRVCardFields::firstNamePhonetic},
        {"middleNamePhonetic", &KRVCardFields::middleNamePhonetic},
        {"lastNamePhonetic", &KRVCardFields::lastNamePhonetic},
        {"organization", &KRVCardFields::organization},
        {"department", &KRVCardFields::department},
        {"jobTitle", &KRVCardFields::jobTitle},
        {"note", &KRVCardFields::note},
    };
    // Returns at the first mismatch, so later ones stay hidden until it is resolved. First names
    // Ann and An would give "firstName: [Ann] then [An]".
    for (const auto& t : texts)
        if (a.*t.field != b.*t.field) return std::string(t.name) + ": [" + a.*t.field + "] then [" + b.*t.field + "]";
    struct List {
        const char* name;
        const std::vector<KRVCardLabeledValue> KRVCardFields::*field;
    };
    static constexpr List lists[] = {
        {"phones", &KRVCardFields::phones},
        {"emails", &KRVCardFields::emails},
        {"urls", &KRVCardFields::urls},
        {"relatedNames", &KRVCardFields::relatedNames},
        {"dates", &KRVCardFields::dates},
        {"addresses", &KRVCardFields::addresses},
        {"instantMessages", &KRVCardFields::instantMessages},
        {"socialProfiles", &KRVCardFields::socialProfiles},
    };
    // Vectors compare element by element, so the same phones in another order count as a
    // difference, as does a changed label.
    for (const auto& l : lists)
        if (a.*l.field != b.*l.field)
            return std::string(l.name) + ":\n" + describe(a.*l.field) + "then\n" + describe(b.*l.field);
    // These three report only the name of the field, without the two values.
    if (a.kind != b.kind) return "kind";
    if (a.birthday != b.birthday) return "birthday";
    if (a.photo != b.photo) return "photo";
    // The sizes must agree before the loop, which uses indexes of the first list to read the
    // second.
    if (a.unknownProperties.size() != b.unknownProperties.size()) return "number of kept properties";
    for (size_t i = 0; i < a.unknownProperties.size(); ++i) {
        const auto& x = a.unknownProperties[i];
        const auto& y = b.unknownProperties[i];
        // Groups "item1" and "item2" agree here, while "item1" and no group differ. The message
        // leaves groups out, so a mismatch in the group alone prints two identical texts.
        if (x.name != y.name || x.parameters != y.parameters || x.value != y.value || x.group.empty() != y.group.empty())
            return "kept property " + std::to_string(i) + ": [" + x.name + ";" + x.parameters + ":" + x.value +
                   "] then [" + y.name + ";" + y.parameters + ":" + y.value + "]";
    }
    return {};
}

std::string asText(const base::Data& data) { return std::string(data.begin(), data.end()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept as a copy because the parser, the single-card reader and the importer each read the
    // same bytes.
    base::Data input(data, data + size);
    base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(input);
    // Refusing the data is a valid outcome.
    if (!parser) return 0;
    const auto& people = parser->people();
    fuzz::check(parser->sortedPeopleAndProperties().size() == people.size(),
                "the reader's people and its records disagree in number");
    // The single-card reader gets the whole input, not a cut-out card, and must settle on the
    // person the parser lists first. Nothing has been rewritten yet, so the fields' own equality
    // is used rather than the looser firstDifference.
    base::RefPtr<KRVCardRecord> first = KRVCardRecord::initWithVCardRepresentation(input);
    fuzz::check(first && (first->fields() == people.front()->fields()), "the first person differs when read alone");

    // Both modes start from the people first parsed, so a change made by writing in mode 1 cannot
    // carry over into mode 0.
    for (int mode : {1, 0}) {
        base::Data written = KRVCardRecord::vCardRepresentationOfRecords(people, mode);
        base::RefPtr<KRVCardParser> again = KRVCardParser::initWithData(written);
        fuzz::check(static_cast<bool>(again), "the written cards do not read back", asText(written));
        // Equal counts are required before the loop below indexes both lists with the same i.
        fuzz::check(again->people().size() == people.size(), "the written cards read back as another number of people",
                    std::to_string(people.size()) + " then " + std::to_string(again->people().size()) + " in mode " +
                        std::to_string(mode) + ":\n" + asText(written));
        for (size_t i = 0; i < people.size(); ++i) {
            std::string difference = firstDifference(people[i]->fields(), again->people()[i]->fields());
            fuzz::check(difference.empty(), "a written card reads back with another field",
                        "card " + std::to_string(i) + " in mode " + std::to_string(mode) + ", " + difference +
                            "\nwritten:\n" + asText(written));
        }
    }

    // The same through person records, as the importer makes them.
    std::vector<base::Ref<KRRecord>> records = KRPersonCreatePeopleFromVCardRepresentation(input);
    // Both counts come from the same input bytes, one by way of KRVCardParser and the other by way
    // of person records.
    fuzz::check(records.size() == people.size(), "the importer and the reader disagree on the number of people");
    // The records are exported and imported again as they are, and only their number is compared
    // on this path, not their fields.
    base::Data exported = KRPersonCreateVCardRepresentationWithPeople(records);
    std::vector<base::Ref<KRRecord>> back = KRPersonCreatePeopleFromVCardRepresentation(exported);
    fuzz::check(back.size() == records.size(), "exported people import as another number of people", asText(exported));
    return 0;
}
