/*
 * Turns one or more contact records into vCard text, 2.1 or 3.0, and converts between calendar
 * days and points in time for the dates inside it. Writing goes through a Writer that walks a
 * record's fields in a fixed order. A property is laid down raw by begin(), given its escaped
 * value, and closed by end(), which alone decides whether the finished line must be folded or
 * encoded. All of this works on one growing buffer addressed by offsets, so a line can be taken
 * back and rewritten before the next one starts. Reading is left to KRVCardParser; the code here
 * only picks the first person from its result.
 */
#include "ContactsDatabase/KRVCardRecord.h"

#include "ContactsDatabase/KRVCardCoding.h"
#include "ContactsDatabase/KRVCardLabels.h"
#include "ContactsDatabase/KRVCardParser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <span>

using namespace kr_vcard;

// Days from 1970-01-01 in the proleptic Gregorian calendar, and back.
namespace {
// Counts years from March, so a leap day falls at the end of the year and month lengths follow one
// formula. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
// 135080 - 719468 gives 0. The -3 is added to an unsigned month and relies on wraparound, which is
// why that branch needs m > 2.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 first to get a floored
    // era; yoe then stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}
// The inverse of daysFromCivil, using the same March-based year. For z = 0, doe is 135080, yoe
// 369, doy 306 and mp 10, which gives day 1, month 1 and year 1969 + 1 = 1970.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year that began before them, so they get one
    // year added back.
    year = int(y + (month <= 2));
}
}  // namespace

// Places the day at noon UTC, so a shift of less than twelve hours either way still falls on the
// same UTC day when KRVCardDayFromDate reads it back. Month and day are not checked here; the
// caller must pass a real calendar day.
base::Date KRVCardDateFromDay(int year, int month, int day) {
    double unix = double(daysFromCivil(year, unsigned(month), unsigned(day))) * 86400.0 + 12 * 3600.0;
    return base::Date::fromUnixTime(unix);
}

// Gives the UTC day of a date, limited to the years 1 to 9999 so that Writer::date can print the
// year as exactly four digits. On false the three outputs are left untouched.
bool KRVCardDayFromDate(base::Date date, int& year, int& month, int& day) {
    static const double kFirstDay = double(daysFromCivil(1, 1, 1)), kEndDay = double(daysFromCivil(10000, 1, 1));
    // Rounds down rather than toward zero, so a time before 1970 lands on its own day: -1 second
    // is day -1, 1969-12-31.
    double days = std::floor(date.unixTime() / 86400.0);
    // Also false for NaN, before the conversion to an integer.
    if (!(days >= kFirstDay && days < kEndDay)) return false;
    civilFromDays(int64_t(days), year, month, day);
    return true;
}

base::Ref<KRVCardRecord> KRVCardRecord::create(KRVCardFields fields) {
    return base::adoptRef(new KRVCardRecord(std::move(fields)));
}

// Keeps only the first card when the data holds several. The parser returns nothing when it finds
// no card, so front() has an element to return whenever this point is passed.
base::RefPtr<KRVCardRecord> KRVCardRecord::initWithVCardRepresentation(const base::Data& data) {
    base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(data);
    if (!parser) return nullptr;
    return parser->people().front().ptr();
}

namespace {

// Writes cards straight into the data. A line is written in place and only
// rewritten when it has to be folded (vCard 3.0) or encoded (vCard 2.1), so
// that writing a card makes next to no allocations of its own. The data is
// kept larger than what was written (m_size bytes) and grows by doubling, so
// that an append is a bounds check and a copy.
class Writer {
public:
    // Mode 0 selects vCard 2.1 and any other value 3.0. The buffer starts at an estimated size per
    // card; that is only a starting point, since put() grows it when needed, even from zero cards.
    Writer(int mode, size_t cards) : m_legacy(mode == 0) { m_out.resize(cards * kExpectedCardSize); }

    void card(const KRVCardFields& f) {
        // Group numbers restart with each card, since a group name only ties together lines of the
        // same card.
        m_group = 0;
        raw("BEGIN:VCARD");
        raw(m_legacy ? "VERSION:2.1" : "VERSION:3.0");
        // N and FN are written even when the record has no name, because vCard 3.0 requires both;
        // an empty record gives "N:;;;;".
        begin("", "N");
        for (const std::string* part : {&f.lastName, &f.firstName, &f.middleName, &f.prefix, &f.suffix}) {
            // Separators are written for empty parts too, because position gives a part its
            // meaning: Ann Lee with the prefix Dr. becomes "Lee;Ann;;Dr.;".
            if (part != &f.lastName) put(';');
            escape(*part);
        }
        end();
        begin("", "FN");
        formattedName(f);
        end();
        optionalText("NICKNAME", f.nickname);
        optionalText("X-PHONETIC-FIRST-NAME", f.firstNamePhonetic);
        optionalText("X-PHONETIC-MIDDLE-NAME", f.middleNamePhonetic);
        optionalText("X-PHONETIC-LAST-NAME", f.lastNamePhonetic);
        if (!f.organization.empty() || !f.department.empty()) {
            begin("", "ORG");
            escape(f.organization);
            // A department without an organization keeps the empty first component, as in
            // "ORG:;Sales", so it is not read as the organization.
            if (!f.department.empty()) {
                put(';');
                escape(f.department);
            }
            end();
        }
        optionalText("TITLE", f.jobTitle);
        if (f.kind == 1) {
            begin("", "X-ABSHOWAS");
            put("COMPANY");
            end();
        }
        int year, month, day;
        // A birthday outside the years 1 to 9999 is left out, as date() has no form for it.
        if (f.birthday && KRVCardDayFromDate(*f.birthday, year, month, day)) {
            begin("", "BDAY");
            date(year, month, day);
            end();
        }
        for (const auto& v : f.phones) labeled("TEL", LabelKind::Phone, v, {}, [&] { escape(stringOf(v.value)); });
        for (const auto& v : f.emails)
            labeled("EMAIL", LabelKind::Email, v, "INTERNET", [&] { escape(stringOf(v.value)); });
        for (const auto& v : f.addresses) address(v);
        for (const auto& v : f.urls) labeled("URL", LabelKind::URL, v, {}, [&] { escape(stringOf(v.value)); });
        for (const auto& v : f.dates)
            if (auto d = v.value.asDate(); d && KRVCardDayFromDate(*d, year, month, day))
                labeled("X-ABDATE", LabelKind::Generic, v, {}, [&] { date(year, month, day); });
        for (const auto& v : f.relatedNames)
            labeled("X-ABRELATEDNAMES", LabelKind::Generic, v, {}, [&] { escape(stringOf(v.value)); });
        for (const auto& v : f.instantMessages) instantMessage(v);
        for (const auto& v : f.socialProfiles) socialProfile(v);
        optionalText("NOTE", f.note);
        if (!f.photo.empty()) photo(f.photo);
        // Comes after the labelled fields and draws on the same group counter, so a kept group
        // gets a number that no earlier line of this card uses.
        unknown(f.unknownProperties);
        raw("END:VCARD");
    }

    // Cuts off the unused tail of the buffer and moves it out. Call it once, as the last step:
    // m_size is not reset, so the writer cannot be used afterwards.
    base::Data take() {
        m_out.resize(m_size);
        return std::move(m_out);
    }

private:
    using Types = std::span<const std::string_view>;
    static constexpr size_t kExpectedCardSize = 640;

    // A value that is not a string reads as empty, so its property is still written, with nothing
    // after the colon. The view points into the value and must not outlive it.
    static std::string_view stringOf(const base::Value& value) {
        const std::string* s = value.asString();
        return s ? std::string_view(*s) : std::string_view();
    }
    static std::string_view stringOf(const base::Value* value) { return value ? stringOf(*value) : std::string_view(); }

    void put(std::string_view text) {
        // The subtraction cannot wrap because m_size never exceeds m_out.size().
        if (text.size() > m_out.size() - m_size) grow(text.size());
        // An empty view may hold a null pointer, which memcpy does not accept even for zero bytes.
        if (!text.empty()) std::memcpy(m_out.data() + m_size, text.data(), text.size());
        m_size += text.size();
    }
    void put(char c) {
        if (m_size == m_out.size()) grow(1);
        m_out[m_size++] = uint8_t(c);
    }
    // Doubles, or goes straight to the needed size if that is larger, which also covers an empty
    // buffer. Growing may move the data, so a view from written() must not be used after a put().
    [[gnu::noinline]] void grow(size_t more) { m_out.resize(std::max(m_out.size() * 2, m_size + more)); }
    void raw(std::string_view line) {
        put(line);
        put("\r\n");
    }
    std::string_view written(size_t from) const {
        return std::string_view(reinterpret_cast<const char*>(m_out.data()) + from, m_size - from);
    }

    // Appends text escaped as vCard text values are (vCard 2.1 escapes only
    // backslashes and semicolons and keeps line breaks for quoted-printable).
    void escape(std::string_view s) {
        // Built at compile time and indexed by m_legacy: row 0 for vCard 3.0, row 1 for 2.1. A
        // carriage return is marked in both so that the loop stops there and drops it.
        static constexpr auto kSpecial = [] {
            std::array<std::array<bool, 256>, 2> table{};
            for (bool legacy : {false, true}) {
                table[legacy]['\\'] = table[legacy][';'] = table[legacy]['\r'] = true;
                table[legacy][','] = table[legacy]['\n'] = !legacy;
            }
            return table;
        }();
        const std::array<bool, 256>& special = kSpecial[m_legacy];
        // Eight bytes at a time past those that need nothing (most text).
        const auto hasByte = [](uint64_t chunk, uint8_t byte) {
            uint64_t v = chunk ^ (0x0101010101010101ull * byte);
            return (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
        };
        // Start of the text not yet copied; plain stretches are copied in one piece. For "Main
        // Street, 5" in 3.0 the first eight bytes are skipped at once, the comma is found at index
        // 11, "Main Street" and the escaped comma are written, and run moves to 12 so that " 5"
        // follows at the end.
        size_t run = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            while (i + 8 <= s.size()) {
                uint64_t chunk;
                std::memcpy(&chunk, s.data() + i, 8);
                uint64_t found = hasByte(chunk, '\\') | hasByte(chunk, ';') | hasByte(chunk, '\r');
                if (!m_legacy) found |= hasByte(chunk, ',') | hasByte(chunk, '\n');
                if (found) break;
                i += 8;
            }
            // The eight-byte steps can end exactly at the end of the text, where s[i] would be out
            // of range.
            if (i == s.size()) break;
            char c = s[i];
            if (!special[uint8_t(c)]) continue;
            put(s.substr(run, i - run));
            run = i + 1;
            // The carriage return is dropped, so CRLF and a lone line feed come out alike.
            if (c == '\r') continue;
            put('\\');
            // In 3.0 a line feed becomes a backslash and the letter n. In 2.1 it is not special
            // and stays raw in the buffer, where end() sees it and encodes the value.
            put(c == '\n' ? 'n' : c);
        }
        put(s.substr(run));
    }
    void formattedName(const KRVCardFields& f) {
        const std::string* parts[] = {&f.prefix, &f.firstName, &f.middleName, &f.lastName, &f.suffix};
        bool hasName = std::any_of(std::begin(parts), std::end(parts), [](const std::string* p) { return !p->empty(); });
        // A company, or a person without any name part, is shown by its organization. A company
        // without an organization falls through to the name parts, and with none of those FN stays
        // empty.
        if ((f.kind == 1 || !hasName) && !f.organization.empty()) {
            escape(f.organization);
            return;
        }
        bool first = true;
        for (const std::string* part : parts) {
            if (part->empty()) continue;
            if (!first) put(' ');
            escape(*part);
            first = false;
        }
    }
    // A day of the years 1 to 9999 (1604: no year).
    void date(int y, int m, int d) {
        // Year 1604 stands for a day without a year and is written with two hyphens in its place:
        // 5 March gives "--0305".
        if (y == 1604) {
            const char digits[] = {
                '-', '-', char('0' + m / 10), char('0' + m % 10), char('0' + d / 10), char('0' + d % 10)};
            put(std::string_view(digits, sizeof digits));
            return;
        }
        const char digits[] = {char('0' + y / 1000),
                               char('0' + y / 100 % 10),
                               char('0' + y / 10 % 10),
                               char('0' + y % 10),
                               '-',
                               char('0' + m / 10),
                               char('0' + m % 10),
                               '-',
                               char('0' + d / 10),
                               char('0' + d % 10)};
        put(std::string_view(digits, sizeof digits));
    }
    void optionalText(std::string_view name, const std::string& value) {
        if (value.empty()) return;
        begin("", name);
        escape(value);
        end();
    }
    // Returns "item1", "item2" and so on. The view points into m_groupName and is overwritten by
    // the next call, so a caller that needs the name longer must copy it. The longest int has ten
    // digits, which fits after the four letters.
    std::string_view nextGroup() {
        std::memcpy(m_groupName, "item", 4);
        char* end = std::to_chars(m_groupName + 4, m_groupName + sizeof m_groupName, ++m_group).ptr;
        return std::string_view(m_groupName, size_t(end - m_groupName));
    }

    // Starts a property: group, name and TYPE values; the caller appends the
    // (escaped) value and ends the line with end().
    void begin(std::string_view group, std::string_view name, std::string_view firstType = {}, Types types = {}) {
        // end() measures and rewrites the line from this offset, so it must be set before anything
        // of the line is written.
        m_lineStart = m_size;
        if (!group.empty()) {
            put(group);
            put('.');
        }
        put(name);
        // vCard 2.1 takes types as bare parameters, ";INTERNET;HOME", while 3.0 lists them in one,
        // ";TYPE=INTERNET,HOME".
        if (m_legacy) {
            if (!firstType.empty()) {
                put(';');
                put(firstType);
            }
            for (std::string_view t : types) {
                put(';');
                put(t);
            }
        } else if (!firstType.empty() || !types.empty()) {
            put(";TYPE=");
            put(firstType);
            bool first = firstType.empty();
            for (std::string_view t : types) {
                if (!first) put(',');
                put(t);
                first = false;
            }
        }
        put(':');
        // Just past the colon; end() relies on the colon being the byte before this offset.
        m_valueStart = m_size;
    }
    // vCard 2.1 writes text outside ASCII and line breaks as quoted-printable
    // UTF-8; vCard 3.0 folds long lines.
    void end() {
        if (!m_legacy) {
            endFolded();
            return;
        }
        std::string_view value = written(m_valueStart);
        // Only the value is examined. Beyond bytes outside ASCII, this looks for the raw line
        // feeds that escape() leaves in 2.1 text.
        bool needsEncoding =
            std::any_of(value.begin(), value.end(), [](char c) { return uint8_t(c) >= 0x80 || c == '\n'; });
        if (needsEncoding) {
            m_value.clear();
            // Copies the value out before any put(), since the new text overwrites it and growth
            // could move it. Line feeds become CRLF, the line break that quoted-printable text
            // stands for.
            for (char c : value) {
                if (c == '\n') m_value += "\r\n";
                else m_value += c;
            }
            // Steps back over the colon so that the encoding parameters go in front of it:
            // "NOTE:Zoë" becomes "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Zo=C3=AB".
            m_size = m_valueStart - 1;
            put(";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:");
            m_line.clear();
            // The second argument is the number of bytes already on this line, parameters and
            // colon included.
            quotedPrintableEncode(m_value, m_size - m_lineStart, m_line);
            put(m_line);
        }
        put("\r\n");
    }
    // Ends the line begun at m_lineStart, folded at 75 octets without
    // splitting a UTF-8 sequence.
    void endFolded() {
        if (m_size - m_lineStart > 75) {
            // The line is copied aside and the buffer rewound, because the inserted breaks make
            // the folded form longer than the original.
            m_line.assign(written(m_lineStart));
            m_size = m_lineStart;
            std::string_view line = m_line;
            size_t limit = 75;
            while (line.size() > limit) {
                // Moves the cut back while the byte after it continues a UTF-8 sequence, so a
                // character stays on one line. Stopping at 1 ensures progress even when the text
                // is not valid UTF-8.
                size_t cut = limit;
                while (cut > 1 && (uint8_t(line[cut]) & 0xC0) == 0x80) --cut;
                put(line.substr(0, cut));
                put("\r\n ");
                line = line.substr(cut);
                // The leading space counts toward the 75 octets, leaving 74 for text. An ASCII
                // line of 200 bytes is split into 75, 74 and 51.
                limit = 74;
            }
            put(line);
        }
        put("\r\n");
    }
    // A value with its label: as TYPE values when the label has them, else in
    // a group of its own with the label beside it.
    template <typename WriteValue>
    void labeled(std::string_view name, LabelKind kind, const KRVCardLabeledValue& v, std::string_view firstType,
                 WriteValue&& writeValue) {
        Types labelTypes = v.label ? typesForLabel(kind, *v.label) : Types();
        // Values without a label and labels that map to types need one line. Any other label gets
        // a group: a phone labelled "Boat", if that has no types, becomes "item1.TEL:" with the
        // number and then "item1.X-ABLABEL:Boat".
        if (!v.label || !labelTypes.empty()) {
            begin("", name, firstType, labelTypes);
            writeValue();
            end();
            return;
        }
        std::string_view group = nextGroup();
        begin(group, name, firstType);
        writeValue();
        end();
        begin(group, "X-ABLABEL");
        escape(*v.label);
        end();
    }
    // Writes the address parts in ADR order, and the country code, if there is one, on a second
    // line of the same group. A value that is not a dictionary writes nothing.
    void address(const KRVCardLabeledValue& v) {
        const base::Dictionary* a = v.value.asDictionary();
        if (!a) return;
        // One pass over the entries: the keys differ in length.
        const base::Value *street = nullptr, *city = nullptr, *state = nullptr, *zip = nullptr, *country = nullptr,
                          *countryCode = nullptr;
        for (const auto& [key, value] : *a) {
            const base::Value** slot = nullptr;
            // Choosing by length first means at most one string comparison for each entry; keys
            // other than these six are ignored.
            switch (key.size()) {
            case 6: slot = key == "Street" ? &street : nullptr; break;
            case 4: slot = key == "City" ? &city : nullptr; break;
            case 5: slot = key == "State" ? &state : nullptr; break;
            case 3: slot = key == "ZIP" ? &zip : nullptr; break;
            case 7: slot = key == "Country" ? &country : nullptr; break;
            case 11: slot = key == "CountryCode" ? &countryCode : nullptr; break;
            default: break;
            }
            if (slot && !*slot) *slot = &value;
        }
        auto writeValue = [&] {
            // ADR begins with the post office box and the extended address, which the record does
            // not hold. The two empty components keep the street third, as in ";;1 Main
            // St;Springfield;IL;62701;USA".
            put(";;");
            escape(stringOf(street));
            for (const base::Value* part : {city, state, zip, country}) {
                put(';');
                escape(stringOf(part));
            }
        };
        std::string_view code = stringOf(countryCode);
        if (code.empty()) {
            labeled("ADR", LabelKind::Address, v, {}, writeValue);
            return;
        }
        // The country code travels in a property of the address's group.
        std::string_view group = nextGroup();
        // labeled() cannot be used here, because it makes a group only for labels without types,
        // whereas X-ABADR needs a group in every case. The types still go on the ADR line, and
        // X-ABLABEL is added only when the label has none.
        Types types = v.label ? typesForLabel(LabelKind::Address, *v.label) : Types();
        begin(group, "ADR", {}, types);
        writeValue();
        end();
        if (v.label && types.empty()) {
            begin(group, "X-ABLABEL");
            escape(*v.label);
            end();
        }
        begin(group, "X-ABADR");
        escape(code);
        end();
    }
    void instantMessage(const KRVCardLabeledValue& v) {
        const base::Dictionary* im = v.value.asDictionary();
        if (!im) return;
        std::string_view service = stringOf(im->find("service"));
        std::string_view username = stringOf(im->find("username"));
        // An address that carries a scheme of its own is written as it is.
        std::string_view scheme = schemeForService(service);
        std::string_view ownScheme = schemeOfAddress(username);
        if (!ownScheme.empty() && upperASCII(ownScheme) != upperASCII(scheme)) scheme = {};
        // The service parameter is made part of the property name, so begin() writes it ahead of
        // any types that labeled() adds for the label.
        m_name = "IMPP";
        if (!service.empty()) {
            m_name += ";X-SERVICE-TYPE=";
            parameterValue(service, m_name);
        }
        labeled(m_name, LabelKind::Generic, v, {}, [&] {
            if (!scheme.empty()) {
                escape(scheme);
                put(':');
            }
            escape(username);
        });
    }
    void socialProfile(const KRVCardLabeledValue& v) {
        const base::Dictionary* s = v.value.asDictionary();
        if (!s) return;
        m_name = "X-SOCIALPROFILE";
        std::string_view service = stringOf(s->find("service"));
        if (!service.empty()) {
            m_name += ";TYPE=";
            parameterValue(service, m_name);
        }
        // Each parameter is written when its key is present, even if the value turns out empty; an
        // absent key writes nothing.
        for (auto [key, parameter] : {std::pair<std::string_view, std::string_view>{"username", ";X-USER="},
                                      {"identifier", ";X-USERID="},
                                      {"displayname", ";X-DISPLAYNAME="}}) {
            if (const base::Value* value = s->find(key)) {
                m_name += parameter;
                parameterValue(stringOf(*value), m_name);
            }
        }
        labeled(m_name, LabelKind::Generic, v, {}, [&] { escape(stringOf(s->find("url"))); });
    }
    // Appends a parameter value, quoted when it holds characters that end a
    // parameter.
    static void parameterValue(std::string_view value, std::string& out) {
        size_t start = out.size();
        bool quote = false;
        // The opening quote is added at once and erased again if nothing called for it, so the
        // value is scanned only once. Quotes and line breaks are dropped, as they cannot appear
        // inside a quoted value: Home, "Sam" becomes "Home, Sam" in one pair of quotes, while
        // Skype stays bare.
        out += '"';
        for (char c : value) {
            if (c == '"' || c == '\r' || c == '\n') continue;
            if (c == ';' || c == ':' || c == ',') quote = true;
            out += c;
        }
        if (quote) out += '"';
        else out.erase(start, 1);
    }
    void photo(const base::Data& bytes) {
        // The type is judged from the first bytes of the image; data matching neither PNG nor GIF
        // is labelled JPEG.
        std::string_view type = "JPEG";
        if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P') type = "PNG";
        else if (bytes.size() >= 3 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F') type = "GIF";
        std::string encoded = base64Encode(bytes.data(), bytes.size());
        if (!m_legacy) {
            // begin() is not used here, so the line start has to be set by hand for endFolded() to
            // measure from.
            m_lineStart = m_size;
            put("PHOTO;ENCODING=b;TYPE=");
            put(type);
            put(':');
            put(encoded);
            endFolded();
            return;
        }
        put("PHOTO;ENCODING=BASE64;TYPE=");
        put(type);
        put(":\r\n");
        // In 2.1 the base64 text goes on indented lines of its own, at most 72 characters each:
        // 100 characters give lines of 72 and 28.
        for (size_t at = 0; at < encoded.size(); at += 72) {
            put("  ");
            put(std::string_view(encoded).substr(at, 72));
            put("\r\n");
        }
        // The empty line marks the end of a base64 value in vCard 2.1; without it a reader could
        // take the next property as more image data.
        put("\r\n");
    }
    // Writes back properties that no field holds, giving their groups new numbers. The old names
    // could match a group already written in this card and tie unrelated lines together.
    void unknown(const std::vector<KRVCardUnknownProperty>& properties) {
        if (properties.empty()) return;
        // Kept groups by name in any case, as the reader takes them.
        std::map<std::string, std::string, std::less<>> groups;
        for (const KRVCardUnknownProperty& p : properties) {
            m_lineStart = m_size;
            if (!p.group.empty()) {
                std::string key = upperASCII(p.group);
                auto it = groups.find(key);
                // The map stores its own copy of the name because the next nextGroup() call
                // overwrites the buffer. Properties grouped as "a" and "A" share one entry and so
                // stay together.
                if (it == groups.end()) it = groups.emplace(std::move(key), std::string(nextGroup())).first;
                put(it->second);
                put('.');
            }
            put(p.name);
            normalizeKeptProperty(p.parameters, p.value, m_keptParameters, m_keptValue);
            m_line.clear();
            appendKeptParameters(m_keptParameters, m_legacy, m_line);
            put(m_line);
            put(':');
            // Set by hand in place of begin(), since end() needs it to find the value in 2.1. The
            // kept value is written without going through escape().
            m_valueStart = m_size;
            put(m_keptValue);
            end();
        }
    }
    bool m_legacy;
    int m_group = 0;
    char m_groupName[16] = {};
    // Offsets into m_out rather than pointers, so they stay valid when the buffer grows and moves.
    size_t m_lineStart = 0, m_valueStart = 0;
    // Scratch strings kept between lines so that their memory is reused. m_line serves end(),
    // endFolded() and unknown() in turn, so its content must be written out before another of them
    // runs.
    std::string m_line, m_value, m_name, m_keptParameters, m_keptValue;
    base::Data m_out;  // the first m_size bytes are written
    // Never larger than m_out.size(); the bounds checks in put() depend on this.
    size_t m_size = 0;
};

}  // namespace

base::Data KRVCardRecord::vCardRepresentationForMode(int mode) const {
    Writer writer(mode, 1);
    writer.card(m_fields);
    return writer.take();
}

// Writes the cards one after another into a single buffer, in the order given; an empty list gives
// empty data.
base::Data KRVCardRecord::vCardRepresentationOfRecords(const std::vector<base::Ref<KRVCardRecord>>& records, int mode) {
    Writer writer(mode, records.size());
    for (const base::Ref<KRVCardRecord>& record : records) writer.card(record->fields());
    return writer.take();
}
