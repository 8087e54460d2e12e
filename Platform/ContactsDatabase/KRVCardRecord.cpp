#include "ContactsDatabase/KRVCardRecord.h"

#include "ContactsDatabase/KRVCardCoding.h"
#include "ContactsDatabase/KRVCardLabels.h"
#include "ContactsDatabase/KRVCardParser.h"

#include <cmath>
#include <map>

using namespace kr_vcard;

// Days from 1970-01-01 in the proleptic Gregorian calendar, and back.
namespace {
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}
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
    year = int(y + (month <= 2));
}
}  // namespace

base::Date KRVCardDateFromDay(int year, int month, int day) {
    double unix = double(daysFromCivil(year, unsigned(month), unsigned(day))) * 86400.0 + 12 * 3600.0;
    return base::Date::fromUnixTime(unix);
}

void KRVCardDayFromDate(base::Date date, int& year, int& month, int& day) {
    civilFromDays(int64_t(std::floor(date.unixTime() / 86400.0)), year, month, day);
}

base::Ref<KRVCardRecord> KRVCardRecord::create(KRVCardFields fields) {
    return base::adoptRef(new KRVCardRecord(std::move(fields)));
}

base::RefPtr<KRVCardRecord> KRVCardRecord::initWithVCardRepresentation(const base::Data& data) {
    base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(data);
    if (!parser) return nullptr;
    return parser->people().front().ptr();
}

namespace {

class Writer {
public:
    explicit Writer(int mode) : m_legacy(mode == 0) {}

    void card(const KRVCardFields& f) {
        m_group = 0;
        raw("BEGIN:VCARD");
        raw(m_legacy ? "VERSION:2.1" : "VERSION:3.0");
        text("", "N", {},
             escapeComponent(f.lastName) + ";" + escapeComponent(f.firstName) + ";" + escapeComponent(f.middleName) + ";" +
                 escapeComponent(f.prefix) + ";" + escapeComponent(f.suffix));
        text("", "FN", {}, escapeText(formattedName(f)));
        optionalText("NICKNAME", f.nickname);
        optionalText("X-PHONETIC-FIRST-NAME", f.firstNamePhonetic);
        optionalText("X-PHONETIC-MIDDLE-NAME", f.middleNamePhonetic);
        optionalText("X-PHONETIC-LAST-NAME", f.lastNamePhonetic);
        if (!f.organization.empty() || !f.department.empty())
            text("", "ORG", {}, escapeComponent(f.organization) + (f.department.empty() ? "" : ";" + escapeComponent(f.department)));
        optionalText("TITLE", f.jobTitle);
        if (f.kind == 1) text("", "X-ABSHOWAS", {}, "COMPANY");
        if (f.birthday) text("", "BDAY", {}, dateText(*f.birthday));
        for (const auto& v : f.phones) labeled("TEL", LabelKind::Phone, v, escapeText(v.value.stringOr()));
        for (const auto& v : f.emails) {
            std::vector<std::string> types = {"INTERNET"};
            labeled("EMAIL", LabelKind::Email, v, escapeText(v.value.stringOr()), types);
        }
        for (const auto& v : f.addresses) address(v);
        for (const auto& v : f.urls) labeled("URL", LabelKind::URL, v, escapeText(v.value.stringOr()));
        for (const auto& v : f.dates)
            if (auto d = v.value.asDate()) labeled("X-ABDATE", LabelKind::Generic, v, dateText(*d));
        for (const auto& v : f.relatedNames) labeled("X-ABRELATEDNAMES", LabelKind::Generic, v, escapeText(v.value.stringOr()));
        for (const auto& v : f.instantMessages) instantMessage(v);
        for (const auto& v : f.socialProfiles) socialProfile(v);
        optionalText("NOTE", f.note);
        if (!f.photo.empty()) photo(f.photo);
        unknown(f.unknownProperties);
        raw("END:VCARD");
    }

    base::Data take() { return base::Data(m_out.begin(), m_out.end()); }

private:
    static std::string formattedName(const KRVCardFields& f) {
        std::string name;
        for (const std::string* part : {&f.prefix, &f.firstName, &f.middleName, &f.lastName, &f.suffix})
            if (!part->empty()) name += (name.empty() ? "" : " ") + *part;
        if (f.kind == 1 || name.empty()) return f.organization.empty() ? name : f.organization;
        return name;
    }
    static std::string dateText(base::Date date) {
        int y, m, d;
        KRVCardDayFromDate(date, y, m, d);
        char buffer[16];
        if (y == 1604) std::snprintf(buffer, sizeof buffer, "--%02d%02d", m, d);
        else std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
        return buffer;
    }
    std::string escapeText(std::string_view s) const {
        std::string out;
        out.reserve(s.size());
        for (char c : s) {
            if (c == '\\' || c == ';' || (c == ',' && !m_legacy)) {
                out += '\\';
                out += c;
            } else if (c == '\n' && !m_legacy) {
                out += "\\n";
            } else if (c == '\r') {
                continue;
            } else {
                out += c;
            }
        }
        return out;
    }
    std::string escapeComponent(std::string_view s) const { return escapeText(s); }

    void raw(std::string_view line) {
        m_out.append(line);
        m_out += "\r\n";
    }
    void optionalText(const char* name, const std::string& value) {
        if (!value.empty()) text("", name, {}, escapeText(value));
    }
    std::string nextGroup() { return "item" + std::to_string(++m_group); }

    // One property whose value is (escaped) text.
    void text(const std::string& group, std::string_view name, const std::vector<std::string>& parameters, const std::string& value) {
        std::string line;
        if (!group.empty()) line += group + ".";
        line += name;
        if (m_legacy) {
            for (const std::string& p : parameters) line += ";" + p;
            bool needsEncoding = false;
            for (char c : value)
                if (uint8_t(c) >= 0x80 || c == '\n') needsEncoding = true;
            if (needsEncoding) {
                line += ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
                std::string encoded;
                for (char c : value) {
                    if (c == '\n') encoded += "\r\n";
                    else encoded += c;
                }
                line += quotedPrintableEncode(encoded, line.size());
            } else {
                line += ":" + value;
            }
            raw(line);
            return;
        }
        if (!parameters.empty()) {
            line += ";TYPE=";
            for (size_t i = 0; i < parameters.size(); ++i) line += (i ? "," : "") + parameters[i];
        }
        line += ":" + value;
        folded(line);
    }
    // Folds at 75 octets without splitting a UTF-8 sequence.
    void folded(std::string_view line) {
        size_t limit = 75;
        while (line.size() > limit) {
            size_t cut = limit;
            while (cut > 1 && (uint8_t(line[cut]) & 0xC0) == 0x80) --cut;
            m_out.append(line.substr(0, cut));
            m_out += "\r\n ";
            line = line.substr(cut);
            limit = 74;
        }
        raw(line);
    }
    void labeled(std::string_view name, LabelKind kind, const KRVCardLabeledValue& v, const std::string& value,
                 std::vector<std::string> types = {}) {
        if (!v.label) {
            text("", name, types, value);
            return;
        }
        std::vector<std::string> labelTypes = typesForLabel(kind, *v.label);
        if (!labelTypes.empty()) {
            types.insert(types.end(), labelTypes.begin(), labelTypes.end());
            text("", name, types, value);
            return;
        }
        std::string group = nextGroup();
        text(group, name, types, value);
        text(group, "X-ABLABEL", {}, escapeText(*v.label));
    }
    void address(const KRVCardLabeledValue& v) {
        const base::Dictionary* a = v.value.asDictionary();
        if (!a) return;
        std::string value = ";;" + escapeComponent(a->get("Street").stringOr()) + ";" + escapeComponent(a->get("City").stringOr()) + ";" +
                            escapeComponent(a->get("State").stringOr()) + ";" + escapeComponent(a->get("ZIP").stringOr()) + ";" +
                            escapeComponent(a->get("Country").stringOr());
        std::string code = a->get("CountryCode").stringOr();
        if (code.empty()) {
            labeled("ADR", LabelKind::Address, v, value);
            return;
        }
        // The country code travels in a property of the address's group.
        std::string group = nextGroup();
        std::vector<std::string> types = v.label ? typesForLabel(LabelKind::Address, *v.label) : std::vector<std::string>();
        text(group, "ADR", types, value);
        if (v.label && types.empty()) text(group, "X-ABLABEL", {}, escapeText(*v.label));
        text(group, "X-ABADR", {}, escapeText(code));
    }
    void instantMessage(const KRVCardLabeledValue& v) {
        const base::Dictionary* im = v.value.asDictionary();
        if (!im) return;
        static const std::map<std::string, std::string> kSchemes = {
            {"AIM", "aim"},   {"Jabber", "xmpp"}, {"MSN", "msnim"},   {"Yahoo", "ymsgr"},     {"ICQ", "icq"},
            {"Skype", "skype"}, {"QQ", "qq"},     {"GaduGadu", "gg"}, {"GoogleTalk", "gtalk"}, {"Facebook", "fb"}};
        std::string service = im->get("service").stringOr();
        auto scheme = kSchemes.find(service);
        std::string value = (scheme != kSchemes.end() ? scheme->second : std::string("x-im")) + ":" + im->get("username").stringOr();
        std::string name = "IMPP";
        if (!service.empty()) name += ";X-SERVICE-TYPE=" + parameterValue(service);
        labeled(name, LabelKind::Generic, v, escapeText(value));
    }
    void socialProfile(const KRVCardLabeledValue& v) {
        const base::Dictionary* s = v.value.asDictionary();
        if (!s) return;
        std::string name = "X-SOCIALPROFILE";
        std::string service = s->get("service").stringOr();
        if (!service.empty()) name += ";TYPE=" + parameterValue(service);
        if (s->contains("username")) name += ";X-USER=" + parameterValue(s->get("username").stringOr());
        if (s->contains("identifier")) name += ";X-USERID=" + parameterValue(s->get("identifier").stringOr());
        if (s->contains("displayname")) name += ";X-DISPLAYNAME=" + parameterValue(s->get("displayname").stringOr());
        labeled(name, LabelKind::Generic, v, escapeText(s->get("url").stringOr()));
    }
    // A parameter value, quoted when it holds characters that end a parameter.
    static std::string parameterValue(const std::string& value) {
        std::string clean;
        for (char c : value)
            if (c != '"' && c != '\r' && c != '\n') clean += c;
        if (clean.find_first_of(";:,") != std::string::npos) return "\"" + clean + "\"";
        return clean;
    }
    void photo(const base::Data& bytes) {
        std::string type = "JPEG";
        if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P') type = "PNG";
        else if (bytes.size() >= 3 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F') type = "GIF";
        std::string encoded = base64Encode(bytes.data(), bytes.size());
        if (!m_legacy) {
            folded("PHOTO;ENCODING=b;TYPE=" + type + ":" + encoded);
            return;
        }
        m_out += "PHOTO;ENCODING=BASE64;TYPE=" + type + ":\r\n";
        for (size_t at = 0; at < encoded.size(); at += 72) {
            m_out += "  ";
            m_out.append(encoded, at, 72);
            m_out += "\r\n";
        }
        m_out += "\r\n";
    }
    void unknown(const std::vector<KRVCardUnknownProperty>& properties) {
        std::map<std::string, std::string> groups;
        for (const KRVCardUnknownProperty& p : properties) {
            std::string line;
            if (!p.group.empty()) {
                auto it = groups.find(p.group);
                if (it == groups.end()) it = groups.emplace(p.group, nextGroup()).first;
                line += it->second + ".";
            }
            line += p.name;
            if (!p.parameters.empty()) line += ";" + p.parameters;
            line += ":";
            if (p.value.find('\n') != std::string::npos || m_legacy) {
                // Quoted-printable soft breaks, or vCard 2.1: written as read.
                for (char c : p.value) {
                    if (c == '\n') line += "\r\n";
                    else if (c != '\r') line += c;
                }
                raw(line);
            } else {
                folded(line + p.value);
            }
        }
    }

    bool m_legacy;
    int m_group = 0;
    std::string m_out;
};

}  // namespace

base::Data KRVCardRecord::vCardRepresentationForMode(int mode) const {
    Writer writer(mode);
    writer.card(m_fields);
    return writer.take();
}

base::Data KRVCardRecord::vCardRepresentationOfRecords(const std::vector<base::Ref<KRVCardRecord>>& records, int mode) {
    Writer writer(mode);
    for (const base::Ref<KRVCardRecord>& record : records) writer.card(record->fields());
    return writer.take();
}
