#include "ContactsDatabase/KRVCardParser.h"

#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRVCardCoding.h"
#include "ContactsDatabase/KRVCardLabels.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <map>
#include <span>
#include <unordered_map>
#include <utility>

using namespace kr_vcard;

// The reader keeps views into the data for every line it can take as it
// stands; only unfolded lines and rewritten names or parameter values are
// copied, into storage that lives as long as the card.

namespace {

char upperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool containsNoCase(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) return false;
    for (size_t i = 0; i + needle.size() <= text.size(); ++i)
        if (startsWithNoCase(text.substr(i), needle)) return true;
    return false;
}

// Copies that the views of one card point into; their addresses stay put.
class CardStorage {
public:
    std::string_view keep(std::string text) {
        m_texts.push_back(std::move(text));
        return m_texts.back();
    }
    void clear() { m_texts.clear(); }

private:
    std::deque<std::string> m_texts;
};

struct Parameter {
    std::string_view name;   // as written; "TYPE" or "ENCODING" for the bare values of vCard 2.1
    std::string_view value;  // as written, quotes removed
};

struct Property {
    std::string_view group;
    std::string_view name;  // upper case
    std::string_view rawParameters;
    std::string_view value;  // raw (still escaped and encoded)
    uint32_t firstParameter = 0, parameterCount = 0;
};

// Inlined where called: the reader calls both for every line.
[[gnu::always_inline]] inline bool parseContentLine(std::string_view line, Property& property,
                                                    std::vector<Parameter>& parameters, CardStorage& storage);

// BEGIN:VCARD or END:VCARD in any case; `prefix` is "BEGIN:" or "END:".
// Blanks after it are taken as some writers leave them.
[[gnu::always_inline]] inline bool isCardLine(std::string_view line, std::string_view prefix) {
    if (line.empty() || upperChar(line[0]) != prefix[0]) return false;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return startsWithNoCase(line, prefix) && equalsNoCase(line.substr(prefix.size()), "VCARD");
}

// Hands out unfolded logical lines.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    // False at the end. The line is a view into the data, or into `buffer`
    // when it was unfolded (`folded`). `tooLong` marks a line that passed the
    // size bound (its text is then empty).
    bool next(std::string_view& line, std::string& buffer, bool& folded, bool& tooLong) {
        tooLong = false;
        folded = false;
        std::string_view physical;
        if (!physicalLine(physical)) return false;
        line = physical;
        if (physical.size() > KRVCardParser::kMaximumLineSize) {
            tooLong = true;
            line = {};
        }
        auto append = [&](std::string_view piece) {
            if (tooLong) return;
            if (line.size() + piece.size() > KRVCardParser::kMaximumLineSize) {
                tooLong = true;
                line = {};
                return;
            }
            if (!folded) {
                buffer.assign(line);
                folded = true;
            }
            buffer.append(piece);
            line = buffer;
        };
        // What the property's head says of its encoding, read from its
        // parsed parameters once the head has been read whole (it ends at the
        // first colon outside quotes and may be folded itself). Looked at only
        // when a following line could continue the property.
        Encoding encoding = Encoding::Unknown;
        HeadScan scan;
        auto headEncoding = [&] {
            if (encoding == Encoding::Unknown && scan.findEnd(line))
                encoding = encodingOfHead(line.substr(0, scan.end + 1));
            return encoding;
        };
        while (m_position < m_text.size()) {
            size_t save = m_position;
            std::string_view following;
            physicalLine(following);
            if (!line.empty() && line.back() == '=' && headEncoding() == Encoding::QuotedPrintable &&
                !isCardLine(following, "END:")) {
                // A soft line break of quoted-printable text (vCard 2.1);
                // one before the card's end ends the value.
                append("\n");
                append(following);
            } else if (!following.empty() && (following[0] == ' ' || following[0] == '\t')) {
                append(following.substr(1));
            } else if (!following.empty() && isBase64Line(following) && headEncoding() == Encoding::Base64 &&
                       !continuesOnNextLine()) {
                // vCard 2.1 writers that do not indent their base64 lines. A
                // line that is folded itself is the head of a property.
                append(following);
            } else {
                m_position = save;
                break;
            }
        }
        return true;
    }

private:
    enum class Encoding { Unknown, QuotedPrintable, Base64, Other };
    // Finds the end of a head as it grows, looking at each byte once.
    struct HeadScan {
        size_t end = std::string_view::npos, scanned = 0;
        bool quoted = false, inParameters = false;
        bool findEnd(std::string_view line) {
            for (; end == std::string_view::npos && scanned < line.size(); ++scanned) {
                char c = line[scanned];
                if (c == '"' && inParameters) quoted = !quoted;
                else if (!quoted && c == ';') inParameters = true;
                else if (!quoted && c == ':') end = scanned;
            }
            return end != std::string_view::npos;
        }
    };
    // `head` runs up to and with its colon.
    Encoding encodingOfHead(std::string_view head) {
        Property property;
        m_headParameters.clear();
        Encoding encoding = Encoding::Other;
        if (parseContentLine(head, property, m_headParameters, m_headStorage)) {
            for (const Parameter& parameter : m_headParameters) {
                if (!equalsNoCase(parameter.name, "ENCODING")) continue;
                if (equalsNoCase(parameter.value, "QUOTED-PRINTABLE")) encoding = Encoding::QuotedPrintable;
                else if (equalsNoCase(parameter.value, "B") || equalsNoCase(parameter.value, "BASE64"))
                    encoding = Encoding::Base64;
                break;
            }
        }
        m_headStorage.clear();
        return encoding;
    }
    static bool isBase64Line(std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
                   c == '=';
        });
    }
    // Ends at a line feed, a carriage return or carriage returns and a line
    // feed. The line last looked at (each is looked at once more after the
    // line before it) and the next line feed are remembered, so that no byte
    // is searched twice over.
    // Whether the line after the one just read is a folded continuation.
    bool continuesOnNextLine() {
        size_t here = m_position;
        std::string_view next;
        bool folded = physicalLine(next) && !next.empty() && (next[0] == ' ' || next[0] == '\t');
        m_position = here;
        return folded;
    }
    bool physicalLine(std::string_view& out) {
        if (m_position >= m_text.size()) return false;
        if (m_position == m_lastStart) {
            out = m_last;
            m_position = m_lastEnd;
            return true;
        }
        if (!m_lineFeedKnown || (m_lineFeed != std::string_view::npos && m_lineFeed < m_position)) {
            m_lineFeedKnown = true;
            const void* lf = std::memchr(m_text.data() + m_position, '\n', m_text.size() - m_position);
            m_lineFeed = lf ? size_t(static_cast<const char*>(lf) - m_text.data()) : std::string_view::npos;
        }
        size_t end = m_lineFeed == std::string_view::npos ? m_text.size() : m_lineFeed;
        if (const void* cr = std::memchr(m_text.data() + m_position, '\r', end - m_position))
            end = size_t(static_cast<const char*>(cr) - m_text.data());
        m_lastStart = m_position;
        out = m_last = m_text.substr(m_position, end - m_position);
        m_position = end;
        // Files put together without a final line break leave one card's end
        // and the next card's begin on one line: the begin (after the
        // second file's byte-order mark, when it has one) starts a line of
        // its own.
        if (size_t next = beginGluedToEnd(m_last); next != 0) {
            out = m_last = m_last.substr(0, next);
            m_position = m_lastStart + next;
            m_lastEnd = m_position;
            return true;
        }
        if (m_position < m_text.size() && m_text[m_position] == '\r') {
            // Carriage returns before a line feed end one line with it (some
            // phones write CR CR LF); a carriage return alone ends one line.
            size_t after = m_position + 1;
            while (after < m_text.size() && m_text[after] == '\r') ++after;
            m_position = after < m_text.size() && m_text[after] == '\n' ? after : m_position + 1;
        }
        if (m_position < m_text.size() && m_text[m_position] == '\n') ++m_position;
        m_lastEnd = m_position;
        return true;
    }

    // Where a card's begin follows its end on the line, else 0.
    static size_t beginGluedToEnd(std::string_view line) {
        constexpr std::string_view kEnd = "END:VCARD", kMark = "\xEF\xBB\xBF";
        if (line.size() <= kEnd.size() || upperChar(line[0]) != 'E' || !startsWithNoCase(line, kEnd)) return 0;
        std::string_view rest = line.substr(kEnd.size());
        if (rest.substr(0, kMark.size()) == kMark) rest.remove_prefix(kMark.size());
        return startsWithNoCase(rest, "BEGIN:VCARD") ? kEnd.size() : 0;
    }

    std::string_view m_text;
    size_t m_position = 0;
    bool m_lineFeedKnown = false;
    size_t m_lineFeed = 0;  // of the line at m_position or later; npos when there is none
    size_t m_lastStart = std::string_view::npos, m_lastEnd = 0;
    std::string_view m_last;
    std::vector<Parameter> m_headParameters;
    CardStorage m_headStorage;
};

bool isNameCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

// Splits a content line into group, name, parameters (appended to
// `parameters`) and value. False for a line that is not one.
inline bool parseContentLine(std::string_view line, Property& property, std::vector<Parameter>& parameters,
                             CardStorage& storage) {
    size_t i = 0, n = line.size();
    while (i < n && line[i] != ';' && line[i] != ':') ++i;
    if (i == n) return false;
    std::string_view fullName = line.substr(0, i);
    size_t dot = fullName.rfind('.');
    property.group = dot == std::string_view::npos ? std::string_view() : fullName.substr(0, dot);
    std::string_view name = dot == std::string_view::npos ? fullName : fullName.substr(dot + 1);
    if (name.empty()) return false;
    bool lowerCase = false;
    for (char c : name) {
        if (c >= 'a' && c <= 'z') lowerCase = true;
        else if (!isNameCharacter(c)) return false;
    }
    property.name = lowerCase ? storage.keep(upperASCII(name)) : name;
    size_t firstParameter = parameters.size();
    size_t parametersStart = i;
    while (i < n && line[i] == ';') {
        ++i;
        size_t start = i;
        bool quoted = false, hasQuote = false;
        while (i < n && (quoted || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"') {
                quoted = !quoted;
                hasQuote = true;
            }
            ++i;
        }
        if (i == n) {
            parameters.resize(firstParameter);
            return false;
        }
        std::string_view text = line.substr(start, i - start);
        if (text.empty()) continue;
        Parameter parameter;
        size_t eq = text.find('=');
        if (eq == std::string_view::npos) {
            parameter.name = isBareEncoding(text) ? "ENCODING" : "TYPE";
            parameter.value = text;
        } else {
            parameter.name = text.substr(0, eq);
            std::string_view value = text.substr(eq + 1);
            if (hasQuote && value.find('"') != std::string_view::npos) {
                std::string unquoted;
                for (char c : value)
                    if (c != '"') unquoted += c;
                value = storage.keep(std::move(unquoted));
            }
            parameter.value = value;
        }
        parameters.push_back(parameter);
    }
    property.firstParameter = uint32_t(firstParameter);
    property.parameterCount = uint32_t(parameters.size() - firstParameter);
    property.rawParameters =
        parametersStart < i ? line.substr(parametersStart + 1, i - parametersStart - 1) : std::string_view();
    property.value = line.substr(i + 1);
    return true;
}

// ASCII punctuation: what a backslash escapes in text values.
bool isEscapedPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

std::string unescape(std::string_view text) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\\' || c == '\r'; })) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            // Before other punctuation (quotes, as some writers escape them)
            // a backslash stands for nothing; before anything else it is
            // text, as writers of vCard 2.1 (which escapes little) leave it
            // in paths and the like.
            char c = text[++i];
            if (c == 'n' || c == 'N') out += '\n';
            else if (isEscapedPunctuation(c)) out += c;
            else (out += '\\') += c;
        } else if (text[i] == '\r') {
            continue;
        } else {
            out += text[i];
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

const std::map<std::string, std::string, std::less<>>& imServiceForProperty() {
    static const std::map<std::string, std::string, std::less<>> map = {{"X-AIM", "AIM"},
                                                                        {"X-JABBER", "Jabber"},
                                                                        {"X-MSN", "MSN"},
                                                                        {"X-YAHOO", "Yahoo"},
                                                                        {"X-ICQ", "ICQ"},
                                                                        {"X-SKYPE", "Skype"},
                                                                        {"X-SKYPE-USERNAME", "Skype"},
                                                                        {"X-QQ", "QQ"},
                                                                        {"X-GADUGADU", "GaduGadu"},
                                                                        {"X-GOOGLE-TALK", "GoogleTalk"},
                                                                        {"X-GTALK", "GoogleTalk"}};
    return map;
}

enum class Name {
    Skipped,
    Label,
    CountryCode,
    N,
    FN,
    Nickname,
    FirstNamePhonetic,
    MiddleNamePhonetic,
    LastNamePhonetic,
    Org,
    Title,
    Note,
    ShowAs,
    Kind,
    Birthday,
    Tel,
    Email,
    URL,
    Address,
    Date,
    Anniversary,
    RelatedNames,
    Related,
    InstantMessage,
    SocialProfile,
    Photo,
    Other
};

// By length first: a name is compared with the few of its length only.
Name nameOf(std::string_view name) {
    struct Entry {
        std::string_view name;
        Name kind;
    };
    static constexpr Entry kNames[] = {
        {"N", Name::N},
        {"FN", Name::FN},
        {"END", Name::Skipped},
        {"TEL", Name::Tel},
        {"ORG", Name::Org},
        {"URL", Name::URL},
        {"ADR", Name::Address},
        {"NOTE", Name::Note},
        {"KIND", Name::Kind},
        {"BDAY", Name::Birthday},
        {"IMPP", Name::InstantMessage},
        {"X-QQ", Name::InstantMessage},
        {"BEGIN", Name::Skipped},
        {"TITLE", Name::Title},
        {"EMAIL", Name::Email},
        {"PHOTO", Name::Photo},
        {"X-AIM", Name::InstantMessage},
        {"X-MSN", Name::InstantMessage},
        {"X-ICQ", Name::InstantMessage},
        {"VERSION", Name::Skipped},
        {"RELATED", Name::Related},
        {"X-ABADR", Name::CountryCode},
        {"X-YAHOO", Name::InstantMessage},
        {"X-SKYPE", Name::InstantMessage},
        {"X-GTALK", Name::InstantMessage},
        {"NICKNAME", Name::Nickname},
        {"X-ABDATE", Name::Date},
        {"X-JABBER", Name::InstantMessage},
        {"X-ABLABEL", Name::Label},
        {"X-ABSHOWAS", Name::ShowAs},
        {"X-GADUGADU", Name::InstantMessage},
        {"ANNIVERSARY", Name::Anniversary},
        {"X-GOOGLE-TALK", Name::InstantMessage},
        {"X-SOCIALPROFILE", Name::SocialProfile},
        {"X-SKYPE-USERNAME", Name::InstantMessage},
        {"X-ABRELATEDNAMES", Name::RelatedNames},
        {"X-PHONETIC-LAST-NAME", Name::LastNamePhonetic},
        {"X-PHONETIC-FIRST-NAME", Name::FirstNamePhonetic},
        {"X-PHONETIC-MIDDLE-NAME", Name::MiddleNamePhonetic},
    };
    static constexpr size_t kLongest = 22;
    // Where the names of each length start in the table (sorted by length).
    static constexpr auto kStart = [] {
        std::array<uint8_t, kLongest + 2> start{};
        size_t at = 0;
        for (size_t length = 0; length <= kLongest + 1; ++length) {
            while (at < std::size(kNames) && kNames[at].name.size() < length) ++at;
            start[length] = uint8_t(at);
        }
        return start;
    }();
    static_assert(std::is_sorted(std::begin(kNames), std::end(kNames),
                                 [](const Entry& a, const Entry& b) { return a.name.size() < b.name.size(); }));
    static_assert(std::size(kNames) < 256 && std::size(kNames[std::size(kNames) - 1].name) == kLongest);
    if (name.size() > kLongest) return Name::Other;
    for (size_t i = kStart[name.size()]; i < kStart[name.size() + 1]; ++i)
        if (kNames[i].name.back() == name.back() && kNames[i].name == name) return kNames[i].kind;
    return Name::Other;
}

// Turns one card's properties into fields. One builder serves every card of
// a data, so that its buffers are made once.
class CardBuilder {
public:
    // Fills `fields` (fresh ones) from the card's properties.
    void build(std::vector<Property>& properties, const std::vector<Parameter>& parameters, KRVCardFields& fields) {
        m_parameters = &parameters;
        m_fields = &fields;
        // Cleared while small, made anew after a large card: clearing costs
        // the buckets a large card left behind, for every card after it.
        for (GroupValues* values : {&m_groupLabels, &m_groupCountryCodes}) {
            if (values->bucket_count() > kKeptBuckets) *values = GroupValues();
            else values->clear();
        }
        m_names.clear();
        size_t counts[size_t(Name::Other) + 1] = {};
        for (const Property& p : properties) {
            Name name = nameOf(p.name);
            m_names.push_back(name);
            ++counts[size_t(name)];
            if (p.group.empty()) continue;
            if (name == Name::Label) setGroupValue(m_groupLabels, p.group, textValue(p));
            if (name == Name::CountryCode) setGroupValue(m_groupCountryCodes, p.group, textValue(p));
        }
        auto count = [&](std::initializer_list<Name> names) {
            size_t n = 0;
            for (Name name : names) n += counts[size_t(name)];
            return n;
        };
        m_fields->phones.reserve(count({Name::Tel}));
        m_fields->emails.reserve(count({Name::Email}));
        m_fields->urls.reserve(count({Name::URL}));
        m_fields->addresses.reserve(count({Name::Address}));
        m_fields->dates.reserve(count({Name::Date, Name::Anniversary}));
        m_fields->relatedNames.reserve(count({Name::RelatedNames, Name::Related}));
        m_fields->instantMessages.reserve(count({Name::InstantMessage}));
        m_fields->socialProfiles.reserve(count({Name::SocialProfile}));
        std::string formattedName;
        bool haveName = false;
        // The fields that hold one value take the first; the others are kept.
        bool taken[size_t(Name::Other) + 1] = {};
        for (size_t index = 0; index < properties.size(); ++index) {
            Property& p = properties[index];
            Name name = m_names[index];
            switch (name) {
            case Name::N:
            case Name::Nickname:
            case Name::FirstNamePhonetic:
            case Name::MiddleNamePhonetic:
            case Name::LastNamePhonetic:
            case Name::Org:
            case Name::Title:
            case Name::Note:
                if (std::exchange(taken[size_t(name)], true)) name = Name::Other;
                break;
            case Name::Birthday:
            case Name::Photo:  // taken once read
                if (taken[size_t(name)]) name = Name::Other;
                break;
            default: break;
            }
            switch (name) {
            case Name::Skipped: break;
            case Name::Label:
            case Name::CountryCode:
                if (p.group.empty()) keepUnknown(p);
                break;
            case Name::N: {
                components(p);
                m_components.resize(5);
                m_fields->lastName = std::move(m_components[0]);
                m_fields->firstName = std::move(m_components[1]);
                m_fields->middleName = std::move(m_components[2]);
                m_fields->prefix = std::move(m_components[3]);
                m_fields->suffix = std::move(m_components[4]);
                haveName = !m_fields->lastName.empty() || !m_fields->firstName.empty() || !m_fields->middleName.empty() ||
                           !m_fields->prefix.empty() || !m_fields->suffix.empty();
                break;
            }
            case Name::FN: formattedName = textValue(p); break;
            // An empty single value is none, as the writer leaves it out: a
            // later value of the same kind is then the field's.
            case Name::Nickname: takeText(taken, name, m_fields->nickname, p); break;
            case Name::FirstNamePhonetic: takeText(taken, name, m_fields->firstNamePhonetic, p); break;
            case Name::MiddleNamePhonetic: takeText(taken, name, m_fields->middleNamePhonetic, p); break;
            case Name::LastNamePhonetic: takeText(taken, name, m_fields->lastNamePhonetic, p); break;
            case Name::Org: {
                components(p);
                m_components.resize(std::max<size_t>(m_components.size(), 1));
                m_fields->organization = std::move(m_components[0]);
                std::string department;
                for (size_t i = 1; i < m_components.size(); ++i)
                    if (!m_components[i].empty()) department += (department.empty() ? "" : ", ") + m_components[i];
                m_fields->department = std::move(department);
                taken[size_t(Name::Org)] = !m_fields->organization.empty() || !m_fields->department.empty();
                break;
            }
            case Name::Title: takeText(taken, name, m_fields->jobTitle, p); break;
            case Name::Note: takeText(taken, name, m_fields->note, p); break;
            case Name::ShowAs: m_fields->kind = upperASCII(textValue(p)) == "COMPANY" ? 1 : 0; break;
            case Name::Kind: {
                std::string kind = upperASCII(textValue(p));
                if (kind == "ORG" || kind == "ORGANIZATION") m_fields->kind = 1;
                else if (kind != "INDIVIDUAL") keepUnknown(p);
                break;
            }
            case Name::Birthday:
                if (auto date = parseDate(textValue(p))) m_fields->birthday = date;
                else keepUnknown(p);
                taken[size_t(Name::Birthday)] = m_fields->birthday.has_value();
                break;
            case Name::Tel: add(m_fields->phones, p, LabelKind::Phone, phoneNumber(textValue(p))); break;
            case Name::Email: add(m_fields->emails, p, LabelKind::Email, textValue(p)); break;
            case Name::URL: add(m_fields->urls, p, LabelKind::URL, textValue(p)); break;
            case Name::Address: addAddress(p); break;
            case Name::Date:
            case Name::Anniversary: {
                auto date = parseDate(textValue(p));
                if (!date) {
                    keepUnknown(p);
                    break;
                }
                std::optional<std::string> label = labelOf(p, LabelKind::Generic);
                if (p.name == "ANNIVERSARY" && !label) label = "_$!<Anniversary>!$_";
                m_fields->dates.push_back({std::move(label), *date});
                break;
            }
            case Name::RelatedNames: add(m_fields->relatedNames, p, LabelKind::Generic, textValue(p)); break;
            case Name::Related: {
                if (!parameter(p, "VALUE")) {
                    keepUnknown(p);  // a URI: no field holds it
                    break;
                }
                std::optional<std::string> label = labelOf(p, LabelKind::Generic);
                std::string type = parameterText(firstType(p));
                if (!label && !type.empty()) {
                    std::transform(type.begin(), type.end(), type.begin(),
                                   [](char c) { return char(std::tolower(uint8_t(c))); });
                    type[0] = char(std::toupper(uint8_t(type[0])));
                    label = "_$!<" + type + ">!$_";
                }
                m_fields->relatedNames.push_back({std::move(label), textValue(p)});
                break;
            }
            case Name::InstantMessage: addInstantMessage(p); break;
            case Name::SocialProfile: addSocialProfile(p); break;
            case Name::Photo:
                if (readPhoto(p)) taken[size_t(Name::Photo)] = true;
                else keepUnknown(p);
                break;
            case Name::Other: keepUnknown(p); break;
            }
        }
        // A grouped label or country code that no value of its group took
        // (the group holds only kept properties, or nothing else) is kept
        // too, after the others, rather than lost.
        for (size_t index = 0; index < properties.size(); ++index) {
            const Property& p = properties[index];
            Name name = m_names[index];
            if ((name != Name::Label && name != Name::CountryCode) || p.group.empty()) continue;
            const GroupValues& values = name == Name::Label ? m_groupLabels : m_groupCountryCodes;
            if (!values.find(p.group)->second.taken) keepUnknown(p);
        }
        // A card without a name shows its organisation as its formatted name,
        // whether it is a person's or an organisation's: the kind is read
        // from its marker (X-ABSHOWAS, KIND) alone.
        if (!haveName && !formattedName.empty() && formattedName != m_fields->organization)
            m_fields->firstName = std::move(formattedName);
    }

private:
    // Group names are read in any case ("ITEM1.TEL" takes the label of
    // "item1.X-ABLabel"), and looked up by hash: a card may hold thousands.
    struct GroupHash {
        size_t operator()(std::string_view group) const {
            size_t hash = 14695981039346656037ull;
            for (char c : group) hash = (hash ^ uint8_t(upperChar(c))) * 1099511628211ull;
            return hash;
        }
    };
    struct GroupEqual {
        bool operator()(std::string_view a, std::string_view b) const {
            return a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upperChar(x) == upperChar(y); });
        }
    };
    struct GroupValue {
        std::string text;
        mutable bool taken = false;  // by a value of the group
    };
    static constexpr size_t kKeptBuckets = 64;
    // Keys are views of the card's properties.
    using GroupValues = std::unordered_map<std::string_view, GroupValue, GroupHash, GroupEqual>;
    static void setGroupValue(GroupValues& values, std::string_view group, std::string value) {
        values.insert_or_assign(group, GroupValue{std::move(value)});
    }
    static const std::string* takeGroupValue(const GroupValues& values, std::string_view group) {
        auto found = values.find(group);
        if (found == values.end()) return nullptr;
        found->second.taken = true;
        return &found->second.text;
    }

    std::span<const Parameter> parameters(const Property& p) const {
        return std::span<const Parameter>(*m_parameters).subspan(p.firstParameter, p.parameterCount);
    }
    // The first parameter of that name; `name` is in upper case.
    const Parameter* parameter(const Property& p, std::string_view name) const {
        for (const Parameter& parameter : parameters(p))
            if (equalsNoCase(parameter.name, name)) return &parameter;
        return nullptr;
    }
    bool isEncoded(const Property& p, std::string_view encoding) const {
        const Parameter* e = parameter(p, "ENCODING");
        return e && equalsNoCase(e->value, encoding);
    }
    // Calls `f` with every TYPE value (lists split at commas) that is not empty.
    template <typename F> void forEachType(const Property& p, F&& f) const {
        for (const Parameter& parameter : parameters(p)) {
            if (!equalsNoCase(parameter.name, "TYPE")) continue;
            std::string_view list = parameter.value;
            while (true) {
                size_t comma = list.find(',');
                std::string_view piece = list.substr(0, comma);
                if (!piece.empty() && !f(piece)) return;
                if (comma == std::string_view::npos) break;
                list.remove_prefix(comma + 1);
            }
        }
    }
    uint32_t typeBits(const Property& p) const {
        uint32_t bits = 0;
        forEachType(p, [&](std::string_view type) {
            bits |= typeBitOf(type);
            return true;
        });
        return bits;
    }
    // A parameter's value as text: UTF-8 when it is, else Windows Latin 1, as
    // a value without a charset is read, so that it reads the same once
    // written as a value.
    static std::string parameterText(std::string_view value) {
        std::string scratch;
        return std::string(decodeText(value, false, {}, scratch));
    }
    std::string firstType(const Property& p) const {
        std::string first;
        forEachType(p, [&](std::string_view type) {
            first = upperASCII(type);
            return false;
        });
        return first;
    }

    // The value as UTF-8 text, still escaped: transfer encoding and charset
    // undone (text in base64, as some phones write it, too, when it reads as
    // base64). A view of the property, of m_base64 or of m_decoded.
    std::string_view decodedBytes(const Property& p) {
        // The first of each, in one pass over the parameters.
        const Parameter *charset = nullptr, *encoding = nullptr;
        for (const Parameter& parameter : parameters(p)) {
            if (!charset && equalsNoCase(parameter.name, "CHARSET")) charset = &parameter;
            else if (!encoding && equalsNoCase(parameter.name, "ENCODING")) encoding = &parameter;
        }
        std::string_view bytes = p.value;
        bool quotedPrintable = false;
        if (encoding) {
            if ((equalsNoCase(encoding->value, "B") || equalsNoCase(encoding->value, "BASE64")) &&
                base64Decode(p.value, m_base64))
                bytes = std::string_view(reinterpret_cast<const char*>(m_base64.data()), m_base64.size());
            quotedPrintable = equalsNoCase(encoding->value, "QUOTED-PRINTABLE");
        }
        return decodeText(bytes, quotedPrintable, charset ? charset->value : std::string_view(), m_decoded);
    }
    std::string textValue(const Property& p) { return unescape(decodedBytes(p)); }
    // Components split at unescaped semicolons, each unescaped, into m_components.
    void components(const Property& p) {
        std::string_view text = decodedBytes(p);
        m_components.clear();
        size_t start = 0;
        bool plain = true;  // no escape or carriage return: the component is the text as it stands
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && (text[i] == '\\' || text[i] == '\r')) {
                plain = false;
                if (text[i] == '\\' && i + 1 < text.size()) ++i;  // a backslash at the end is text
                continue;
            }
            if (i == text.size() || text[i] == ';') {
                std::string_view piece = text.substr(start, i - start);
                m_components.push_back(plain ? std::string(piece) : unescape(piece));
                start = i + 1;
                plain = true;
            }
        }
    }

    // vCard 4.0 writes numbers as tel: addresses; the number is what follows
    // (after every such prefix, so that the number reads the same once written).
    static std::string phoneNumber(std::string text) {
        size_t start = 0;
        while (startsWithNoCase(std::string_view(text).substr(start), "TEL:")) start += 4;
        text.erase(0, start);
        return text;
    }
    std::optional<std::string> labelOf(const Property& p, LabelKind kind) const {
        if (!p.group.empty())
            if (const std::string* label = takeGroupValue(m_groupLabels, p.group)) return *label;
        return labelForTypes(kind, typeBits(p));
    }
    void add(std::vector<KRVCardLabeledValue>& values, const Property& p, LabelKind kind, std::string text) {
        values.push_back({labelOf(p, kind), base::Value(std::move(text))});
    }
    void addAddress(const Property& p) {
        components(p);
        std::vector<std::string>& c = m_components;
        c.resize(7);
        // The street lines, in the first that holds one.
        std::string street;
        for (int i : {0, 1, 2}) {
            if (c[i].empty()) continue;
            if (street.empty()) street = std::move(c[i]);
            else (street += '\n') += c[i];
        }
        const std::string* code = p.group.empty() ? nullptr : takeGroupValue(m_groupCountryCodes, p.group);
        // A copy of a dictionary of every key is one allocation, where
        // setting the keys one by one grows it several times; the keys the
        // card has no value for are dropped after.
        static const base::Dictionary kAllKeys{{"Street", {}}, {"City", {}},    {"State", {}},
                                               {"ZIP", {}},    {"Country", {}}, {"CountryCode", {}}};
        base::Dictionary address = kAllKeys;
        auto fill = [&](std::string_view key, std::string&& value) {
            if (value.empty()) address.remove(key);
            else *address.find(key) = std::move(value);
        };
        fill("Street", std::move(street));
        fill("City", std::move(c[3]));
        fill("State", std::move(c[4]));
        fill("ZIP", std::move(c[5]));
        fill("Country", std::move(c[6]));
        fill("CountryCode", code ? std::string(*code) : std::string());
        m_fields->addresses.push_back({labelOf(p, LabelKind::Address), std::move(address)});
    }
    void addInstantMessage(const Property& p) {
        std::string text = textValue(p);
        std::string service, scheme;
        auto byName = imServiceForProperty().find(p.name);
        if (byName != imServiceForProperty().end()) {
            service = byName->second;
        } else {
            scheme = schemeOfAddress(text);
            std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                           [](char c) { return char(std::tolower(uint8_t(c))); });
            service = serviceForScheme(scheme);
        }
        // An empty service type names none: the scheme's service stands.
        if (const Parameter* type = parameter(p, "X-SERVICE-TYPE"); type && !type->value.empty())
            service = parameterText(type->value);
        // The scheme the service is written with is dropped; any other stays
        // part of the address.
        std::string username =
            !scheme.empty() && scheme == schemeForService(service) ? text.substr(scheme.size() + 1) : std::move(text);
        static const base::Dictionary kAllKeys{{"username", {}}, {"service", {}}};
        base::Dictionary im = kAllKeys;
        *im.find("username") = std::move(username);
        if (service.empty()) im.remove("service");
        else *im.find("service") = std::move(service);
        m_fields->instantMessages.push_back({labelOf(p, LabelKind::Generic), std::move(im)});
    }
    void addSocialProfile(const Property& p) {
        base::Dictionary profile;
        std::string url = textValue(p);
        if (!url.empty()) profile.set("url", std::move(url));
        for (const Parameter& parameter : parameters(p)) {
            if (equalsNoCase(parameter.name, "X-USER")) profile.set("username", parameterText(parameter.value));
            else if (equalsNoCase(parameter.name, "X-USERID")) profile.set("identifier", parameterText(parameter.value));
            else if (equalsNoCase(parameter.name, "X-DISPLAYNAME"))
                profile.set("displayname", parameterText(parameter.value));
        }
        for (const Parameter& parameter : parameters(p)) {
            if (!equalsNoCase(parameter.name, "TYPE")) continue;
            std::string_view t = parameter.value;
            if (!equalsNoCase(t, "HOME") && !equalsNoCase(t, "WORK") && !equalsNoCase(t, "OTHER") &&
                !equalsNoCase(t, "PREF")) {
                profile.set("service", parameterText(parameter.value));
                break;
            }
        }
        m_fields->socialProfiles.push_back({labelOf(p, LabelKind::Generic), std::move(profile)});
    }
    template <size_t N> void takeText(bool (&taken)[N], Name name, std::string& field, const Property& p) {
        field = textValue(p);
        taken[size_t(name)] = !field.empty();
    }
    // The picture is set only when the whole value reads.
    bool readPhoto(const Property& p) {
        std::string_view value = p.value;
        // Quoted-printable text is a picture only as a data address, read from
        // the decoded text: kept, that text is what gets written.
        bool quotedPrintable = isEncoded(p, "QUOTED-PRINTABLE");
        if (quotedPrintable) value = decodedBytes(p);
        if (startsWithNoCase(value, "DATA:") && !isEncoded(p, "B") && !isEncoded(p, "BASE64")) {
            size_t comma = value.find(',');
            if (comma == std::string_view::npos || !containsNoCase(value.substr(0, comma), ";BASE64")) return false;
            value.remove_prefix(comma + 1);
        } else if (quotedPrintable || (!isEncoded(p, "B") && !isEncoded(p, "BASE64"))) {
            return false;
        }
        // An empty value is no picture either: a later one may still be.
        if (!base64Decode(value, m_photo) || m_photo.empty()) return false;
        std::swap(m_fields->photo, m_photo);
        return true;
    }
    void keepUnknown(const Property& p) {
        KRVCardUnknownProperty kept{std::string(p.group), std::string(p.name), {}, {}};
        normalizeKeptProperty(p.rawParameters, p.value, kept.parameters, kept.value);
        m_fields->unknownProperties.push_back(std::move(kept));
    }

    const std::vector<Parameter>* m_parameters = nullptr;
    GroupValues m_groupLabels, m_groupCountryCodes;
    std::vector<Name> m_names;
    std::vector<std::string> m_components;
    std::string m_decoded;
    base::Data m_base64, m_photo;
    KRVCardFields* m_fields = nullptr;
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
    std::string_view line;
    std::string buffer;
    bool folded = false, tooLong = false;
    bool inCard = false;
    int nestedDepth = 0;
    std::vector<Property> properties;
    std::vector<Parameter> parameters;
    CardStorage storage;
    CardBuilder builder;
    auto finishCard = [&] {
        base::Ref<KRVCardRecord> card = KRVCardRecord::create();
        builder.build(properties, parameters, card->mutableFields());
        parser->m_people.push_back(std::move(card));
        properties.clear();
        parameters.clear();
        storage.clear();
        inCard = false;
    };
    while (reader.next(line, buffer, folded, tooLong)) {
        if (tooLong) {
            ++parser->m_skippedLines;
            continue;
        }
        // Files put together each keep their byte-order mark.
        bool marked = line.substr(0, 3) == "\xEF\xBB\xBF";
        if (marked) line.remove_prefix(3);
        if (line.empty()) continue;
        bool isBegin = isCardLine(line, "BEGIN:");
        bool isEnd = isCardLine(line, "END:");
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
        if (properties.size() >= kMaximumPropertiesPerCard) {
            ++parser->m_skippedLines;
            continue;
        }
        if (folded) line = storage.keep(std::move(buffer)).substr(marked ? 3 : 0);
        Property property;
        if (!parseContentLine(line, property, parameters, storage)) {
            ++parser->m_skippedLines;
            continue;
        }
        properties.push_back(property);
    }
    if (inCard) finishCard();  // the data stopped before the card's end
    if (parser->m_people.empty()) return fail("The data holds no vCard.");
    return parser;
}
