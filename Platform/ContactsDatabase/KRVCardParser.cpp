#include "ContactsDatabase/KRVCardParser.h"

#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRVCardCoding.h"
#include "ContactsDatabase/KRVCardLabels.h"

#include <algorithm>
#include <charconv>
#include <map>

using namespace kr_vcard;

namespace {

struct Parameter {
    std::string name;    // upper case; "TYPE" for the bare values of vCard 2.1
    std::string value;   // as written, quotes removed
};

struct Property {
    std::string group;
    std::string name;  // upper case
    std::vector<Parameter> parameters;
    std::string rawParameters;
    std::string value;  // raw (still escaped and encoded)

    const Parameter* parameter(std::string_view n) const {
        for (const Parameter& p : parameters)
            if (p.name == n) return &p;
        return nullptr;
    }
    // Every TYPE value, upper case (lists split at commas).
    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const Parameter& p : parameters) {
            if (p.name != "TYPE") continue;
            size_t start = 0;
            while (start <= p.value.size()) {
                size_t comma = p.value.find(',', start);
                std::string_view piece = std::string_view(p.value).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!piece.empty()) out.push_back(upperASCII(piece));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        return out;
    }
    bool isEncoded(std::string_view encoding) const {
        const Parameter* p = parameter("ENCODING");
        return p && upperASCII(p->value) == encoding;
    }
};

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool containsNoCase(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) return false;
    for (size_t i = 0; i + needle.size() <= text.size(); ++i)
        if (startsWithNoCase(text.substr(i), needle)) return true;
    return false;
}

// Hands out unfolded logical lines.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    // False at the end. `tooLong` marks a line that passed the size bound
    // (its text is then empty).
    bool next(std::string& line, bool& tooLong) {
        line.clear();
        tooLong = false;
        std::string_view physical;
        if (!physicalLine(physical)) return false;
        append(line, physical, tooLong);
        std::string_view head = std::string_view(physical).substr(0, physical.find(':'));
        bool quotedPrintable = containsNoCase(head, "QUOTED-PRINTABLE");
        bool base64 = containsNoCase(head, "ENCODING=B");
        while (m_position < m_text.size()) {
            size_t save = m_position;
            std::string_view following;
            physicalLine(following);
            if (quotedPrintable && !line.empty() && line.back() == '=') {
                // A soft line break of quoted-printable text (vCard 2.1).
                append(line, "\n", tooLong);
                append(line, following, tooLong);
            } else if (!following.empty() && (following[0] == ' ' || following[0] == '\t')) {
                append(line, following.substr(1), tooLong);
            } else if (base64 && !following.empty() && isBase64Line(following)) {
                // vCard 2.1 writers that do not indent their base64 lines.
                append(line, following, tooLong);
            } else {
                m_position = save;
                break;
            }
        }
        if (tooLong) line.clear();
        return true;
    }

private:
    static bool isBase64Line(std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
        });
    }
    static void append(std::string& line, std::string_view piece, bool& tooLong) {
        if (tooLong) return;
        if (line.size() + piece.size() > KRVCardParser::kMaximumLineSize) {
            tooLong = true;
            line.clear();
            return;
        }
        line.append(piece);
    }
    bool physicalLine(std::string_view& out) {
        if (m_position >= m_text.size()) return false;
        size_t end = m_text.find_first_of("\r\n", m_position);
        if (end == std::string_view::npos) end = m_text.size();
        out = m_text.substr(m_position, end - m_position);
        m_position = end;
        if (m_position < m_text.size() && m_text[m_position] == '\r') ++m_position;
        if (m_position < m_text.size() && m_text[m_position] == '\n') ++m_position;
        return true;
    }

    std::string_view m_text;
    size_t m_position = 0;
};

// Splits a content line into group, name, parameters and value. False for a
// line that is not one.
bool parseContentLine(std::string_view line, Property& property) {
    size_t i = 0, n = line.size();
    while (i < n && line[i] != ';' && line[i] != ':') ++i;
    if (i == n) return false;
    std::string_view fullName = line.substr(0, i);
    size_t dot = fullName.rfind('.');
    property.group = dot == std::string_view::npos ? std::string() : std::string(fullName.substr(0, dot));
    property.name = upperASCII(dot == std::string_view::npos ? fullName : fullName.substr(dot + 1));
    if (property.name.empty()) return false;
    for (char c : property.name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
    size_t parametersStart = i;
    while (i < n && line[i] == ';') {
        ++i;
        size_t start = i;
        bool quoted = false;
        while (i < n && (quoted || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"') quoted = !quoted;
            ++i;
        }
        if (i == n) return false;
        std::string_view text = line.substr(start, i - start);
        if (text.empty()) continue;
        Parameter parameter;
        size_t eq = text.find('=');
        if (eq == std::string_view::npos) {
            std::string bare = upperASCII(text);
            parameter.name = (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT") ? "ENCODING" : "TYPE";
            parameter.value = std::string(text);
        } else {
            parameter.name = upperASCII(text.substr(0, eq));
            std::string_view value = text.substr(eq + 1);
            std::string unquoted;
            for (char c : value)
                if (c != '"') unquoted += c;
            parameter.value = std::move(unquoted);
        }
        property.parameters.push_back(std::move(parameter));
    }
    property.rawParameters = parametersStart < i ? std::string(line.substr(parametersStart + 1, i - parametersStart - 1)) : std::string();
    property.value = std::string(line.substr(i + 1));
    return true;
}

// The value as UTF-8 text, still escaped: transfer encoding and charset undone.
std::string decodedBytes(const Property& p) {
    std::string bytes = p.isEncoded("QUOTED-PRINTABLE") ? quotedPrintableDecode(p.value) : p.value;
    if (const Parameter* charset = p.parameter("CHARSET")) {
        std::string converted;
        if (upperASCII(charset->value) != "UTF-8" && convertToUTF8(bytes, charset->value.c_str(), converted)) return converted;
    }
    if (base::isValidUTF8(bytes)) return bytes;
    std::string converted;
    convertToUTF8(bytes, "windows-1252", converted);
    return converted;
}

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out += (c == 'n' || c == 'N') ? '\n' : c;
        } else if (text[i] == '\r') {
            continue;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string textValue(const Property& p) { return unescape(decodedBytes(p)); }

// Components split at unescaped semicolons, each unescaped.
std::vector<std::string> components(const Property& p) {
    std::string text = decodedBytes(p);
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\\') {
            ++i;
            continue;
        }
        if (i == text.size() || text[i] == ';') {
            out.push_back(unescape(std::string_view(text).substr(start, i - start)));
            start = i + 1;
        }
    }
    return out;
}

bool parseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto result = std::from_chars(s.data(), s.data() + s.size(), out);
    return result.ec == std::errc() && result.ptr == s.data() + s.size();
}

std::optional<base::Date> parseDate(std::string_view text) {
    std::string_view day = text.substr(0, text.find('T'));
    int year = 1604, month = 0, dayOfMonth = 0;
    std::string digits;
    bool noYear = day.substr(0, 2) == "--";
    if (noYear) day = day.substr(2);
    for (char c : day) {
        if (c == '-') continue;
        if (c < '0' || c > '9') return std::nullopt;
        digits += c;
    }
    if (noYear ? digits.size() != 4 : digits.size() != 8) return std::nullopt;
    size_t at = 0;
    if (!noYear) {
        parseInt(std::string_view(digits).substr(0, 4), year);
        at = 4;
    }
    parseInt(std::string_view(digits).substr(at, 2), month);
    parseInt(std::string_view(digits).substr(at + 2, 2), dayOfMonth);
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > kDays[month - 1]) return std::nullopt;
    return KRVCardDateFromDay(year, month, dayOfMonth);
}

const std::map<std::string, std::string, std::less<>>& imServiceForScheme() {
    static const std::map<std::string, std::string, std::less<>> map = {
        {"aim", "AIM"},   {"xmpp", "Jabber"},  {"msnim", "MSN"},    {"ymsgr", "Yahoo"},        {"icq", "ICQ"},
        {"skype", "Skype"}, {"qq", "QQ"},      {"gg", "GaduGadu"},  {"gtalk", "GoogleTalk"},   {"fb", "Facebook"}};
    return map;
}

const std::map<std::string, std::string, std::less<>>& imServiceForProperty() {
    static const std::map<std::string, std::string, std::less<>> map = {
        {"X-AIM", "AIM"}, {"X-JABBER", "Jabber"}, {"X-MSN", "MSN"}, {"X-YAHOO", "Yahoo"}, {"X-ICQ", "ICQ"},
        {"X-SKYPE", "Skype"}, {"X-SKYPE-USERNAME", "Skype"}, {"X-QQ", "QQ"}, {"X-GADUGADU", "GaduGadu"},
        {"X-GOOGLE-TALK", "GoogleTalk"}, {"X-GTALK", "GoogleTalk"}};
    return map;
}

// Turns one card's properties into fields.
class CardBuilder {
public:
    explicit CardBuilder(std::vector<Property>& properties) : m_properties(properties) {
        for (const Property& p : properties) {
            if (p.group.empty()) continue;
            if (p.name == "X-ABLABEL") m_groupLabels[p.group] = textValue(p);
            if (p.name == "X-ABADR") m_groupCountryCodes[p.group] = textValue(p);
        }
    }

    KRVCardFields build() {
        std::string formattedName;
        bool haveName = false;
        for (Property& p : m_properties) {
            const std::string& name = p.name;
            if (name == "VERSION" || name == "BEGIN" || name == "END") continue;
            if (name == "X-ABLABEL" && !p.group.empty()) continue;
            if (name == "X-ABADR" && !p.group.empty()) continue;
            if (name == "N") {
                std::vector<std::string> c = components(p);
                c.resize(5);
                m_fields.lastName = c[0];
                m_fields.firstName = c[1];
                m_fields.middleName = c[2];
                m_fields.prefix = c[3];
                m_fields.suffix = c[4];
                haveName = std::any_of(c.begin(), c.end(), [](const std::string& s) { return !s.empty(); });
            } else if (name == "FN") {
                formattedName = textValue(p);
            } else if (name == "NICKNAME") {
                m_fields.nickname = textValue(p);
            } else if (name == "X-PHONETIC-FIRST-NAME") {
                m_fields.firstNamePhonetic = textValue(p);
            } else if (name == "X-PHONETIC-MIDDLE-NAME") {
                m_fields.middleNamePhonetic = textValue(p);
            } else if (name == "X-PHONETIC-LAST-NAME") {
                m_fields.lastNamePhonetic = textValue(p);
            } else if (name == "ORG") {
                std::vector<std::string> c = components(p);
                c.resize(std::max<size_t>(c.size(), 1));
                m_fields.organization = c[0];
                std::string department;
                for (size_t i = 1; i < c.size(); ++i)
                    if (!c[i].empty()) department += (department.empty() ? "" : ", ") + c[i];
                m_fields.department = department;
            } else if (name == "TITLE") {
                m_fields.jobTitle = textValue(p);
            } else if (name == "NOTE") {
                m_fields.note = textValue(p);
            } else if (name == "X-ABSHOWAS") {
                m_fields.kind = upperASCII(textValue(p)) == "COMPANY" ? 1 : 0;
            } else if (name == "KIND") {
                std::string kind = upperASCII(textValue(p));
                if (kind == "ORG" || kind == "ORGANIZATION") m_fields.kind = 1;
                else if (kind != "INDIVIDUAL") keepUnknown(p);
            } else if (name == "BDAY") {
                if (auto date = parseDate(textValue(p))) m_fields.birthday = date;
                else keepUnknown(p);
            } else if (name == "TEL") {
                add(m_fields.phones, p, LabelKind::Phone, textValue(p));
            } else if (name == "EMAIL") {
                add(m_fields.emails, p, LabelKind::Email, textValue(p));
            } else if (name == "URL") {
                add(m_fields.urls, p, LabelKind::URL, textValue(p));
            } else if (name == "ADR") {
                addAddress(p);
            } else if (name == "X-ABDATE" || name == "ANNIVERSARY") {
                auto date = parseDate(textValue(p));
                if (!date) {
                    keepUnknown(p);
                    continue;
                }
                std::optional<std::string> label = labelOf(p, LabelKind::Generic);
                if (name == "ANNIVERSARY" && !label) label = "_$!<Anniversary>!$_";
                m_fields.dates.push_back({label, *date});
            } else if (name == "X-ABRELATEDNAMES") {
                add(m_fields.relatedNames, p, LabelKind::Generic, textValue(p));
            } else if (name == "RELATED" && !p.parameter("VALUE")) {
                keepUnknown(p);  // a URI: no field holds it
            } else if (name == "RELATED") {
                std::optional<std::string> label = labelOf(p, LabelKind::Generic);
                std::vector<std::string> types = p.types();
                if (!label && !types.empty()) {
                    std::string t = types[0];
                    std::transform(t.begin(), t.end(), t.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
                    t[0] = char(std::toupper(uint8_t(t[0])));
                    label = "_$!<" + t + ">!$_";
                }
                m_fields.relatedNames.push_back({label, textValue(p)});
            } else if (name == "IMPP" || imServiceForProperty().count(name)) {
                addInstantMessage(p);
            } else if (name == "X-SOCIALPROFILE") {
                addSocialProfile(p);
            } else if (name == "PHOTO") {
                if (!readPhoto(p)) keepUnknown(p);
            } else {
                keepUnknown(p);
            }
        }
        if (!haveName && !formattedName.empty()) {
            if (formattedName == m_fields.organization) m_fields.kind = 1;
            else m_fields.firstName = formattedName;
        }
        return std::move(m_fields);
    }

private:
    std::optional<std::string> labelOf(const Property& p, LabelKind kind) const {
        if (!p.group.empty()) {
            auto it = m_groupLabels.find(p.group);
            if (it != m_groupLabels.end()) return it->second;
        }
        return labelForTypes(kind, p.types());
    }
    void add(std::vector<KRVCardLabeledValue>& values, const Property& p, LabelKind kind, std::string text) {
        values.push_back({labelOf(p, kind), base::Value(std::move(text))});
    }
    void addAddress(const Property& p) {
        std::vector<std::string> c = components(p);
        c.resize(7);
        base::Dictionary address;
        std::string street;
        for (int i : {0, 1, 2})
            if (!c[i].empty()) street += (street.empty() ? "" : "\n") + c[i];
        if (!street.empty()) address.set("Street", street);
        if (!c[3].empty()) address.set("City", c[3]);
        if (!c[4].empty()) address.set("State", c[4]);
        if (!c[5].empty()) address.set("ZIP", c[5]);
        if (!c[6].empty()) address.set("Country", c[6]);
        auto code = m_groupCountryCodes.find(p.group);
        if (!p.group.empty() && code != m_groupCountryCodes.end() && !code->second.empty()) address.set("CountryCode", code->second);
        m_fields.addresses.push_back({labelOf(p, LabelKind::Address), std::move(address)});
    }
    void addInstantMessage(const Property& p) {
        std::string text = textValue(p);
        std::string service, username = text;
        auto byName = imServiceForProperty().find(p.name);
        if (byName != imServiceForProperty().end()) {
            service = byName->second;
        } else {
            size_t colon = text.find(':');
            if (colon != std::string::npos) {
                std::string scheme = text.substr(0, colon);
                std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
                auto known = imServiceForScheme().find(scheme);
                if (known != imServiceForScheme().end()) service = known->second;
                username = text.substr(colon + 1);
            }
        }
        if (const Parameter* type = p.parameter("X-SERVICE-TYPE")) service = type->value;
        base::Dictionary im;
        im.set("username", username);
        if (!service.empty()) im.set("service", service);
        m_fields.instantMessages.push_back({labelOf(p, LabelKind::Generic), std::move(im)});
    }
    void addSocialProfile(const Property& p) {
        base::Dictionary profile;
        std::string url = textValue(p);
        if (!url.empty()) profile.set("url", url);
        for (const Parameter& parameter : p.parameters) {
            if (parameter.name == "X-USER") profile.set("username", parameter.value);
            else if (parameter.name == "X-USERID") profile.set("identifier", parameter.value);
            else if (parameter.name == "X-DISPLAYNAME") profile.set("displayname", parameter.value);
        }
        std::vector<std::string> types = p.types();
        for (const Parameter& parameter : p.parameters) {
            if (parameter.name != "TYPE") continue;
            std::string t = upperASCII(parameter.value);
            if (t != "HOME" && t != "WORK" && t != "OTHER" && t != "PREF") {
                profile.set("service", parameter.value);
                break;
            }
        }
        m_fields.socialProfiles.push_back({labelOf(p, LabelKind::Generic), std::move(profile)});
    }
    bool readPhoto(const Property& p) {
        std::string_view value = p.value;
        if (p.isEncoded("B") || p.isEncoded("BASE64")) return base64Decode(value, m_fields.photo);
        if (startsWithNoCase(value, "DATA:")) {
            size_t comma = value.find(',');
            if (comma == std::string_view::npos || !containsNoCase(value.substr(0, comma), ";BASE64")) return false;
            return base64Decode(value.substr(comma + 1), m_fields.photo);
        }
        return false;
    }
    void keepUnknown(Property& p) {
        m_fields.unknownProperties.push_back({p.group, p.name, std::move(p.rawParameters), std::move(p.value)});
    }

    std::vector<Property>& m_properties;
    std::map<std::string, std::string> m_groupLabels, m_groupCountryCodes;
    KRVCardFields m_fields;
};

}  // namespace

base::RefPtr<KRVCardParser> KRVCardParser::initWithData(const base::Data& data, std::string* error) {
    auto fail = [&](const char* message) -> base::RefPtr<KRVCardParser> {
        if (error) *error = message;
        return nullptr;
    };
    if (data.size() > kMaximumDataSize) return fail("The vCard data is too large.");
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    std::string converted;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text = text.substr(3);
    } else if (text.size() >= 2 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")) {
        if (!convertToUTF8(text.substr(2), text[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE", converted))
            return fail("The vCard data is not readable text.");
        text = converted;
    }

    base::RefPtr<KRVCardParser> parser = base::adoptRefPtr(new KRVCardParser());
    LineReader reader(text);
    std::string line;
    bool tooLong = false;
    bool inCard = false;
    int nestedDepth = 0;
    std::vector<Property> properties;
    auto finishCard = [&] {
        parser->m_people.push_back(KRVCardRecord::create(CardBuilder(properties).build()));
        properties.clear();
        inCard = false;
    };
    while (reader.next(line, tooLong)) {
        if (tooLong) {
            ++parser->m_skippedLines;
            continue;
        }
        if (line.empty()) continue;
        bool isBegin = startsWithNoCase(line, "BEGIN:") && upperASCII(line.substr(6)) == "VCARD";
        bool isEnd = startsWithNoCase(line, "END:") && upperASCII(line.substr(4)) == "VCARD";
        if (!inCard) {
            if (isBegin) inCard = true;
            else ++parser->m_skippedLines;
            continue;
        }
        if (nestedDepth > 0) {
            // A card inside a card (a vCard 2.1 agent): no field holds it.
            if (isBegin) ++nestedDepth;
            else if (isEnd) --nestedDepth;
            ++parser->m_skippedLines;
            continue;
        }
        if (isBegin) {
            ++nestedDepth;
            ++parser->m_skippedLines;
            continue;
        }
        if (isEnd) {
            finishCard();
            continue;
        }
        Property property;
        if (properties.size() >= kMaximumPropertiesPerCard || !parseContentLine(line, property)) {
            ++parser->m_skippedLines;
            continue;
        }
        properties.push_back(std::move(property));
    }
    if (inCard) finishCard();  // the data stopped before the card's end
    if (parser->m_people.empty()) return fail("The data holds no vCard.");
    return parser;
}
