/*
 * Turns a line-based text resource into two dictionaries keyed by country code, one of address
 * templates and labels and one of keyboard settings, and answers lookups in them. The first lookup
 * with a code loads the resource through formatData(), which hands its text to
 * KRAddressFormatsParse() and keeps the result for the rest of the process. In the text, named
 * layout blocks hold the templates and country lines refer to them by name, so a layout must stand
 * before the countries that use it. Lookups return pointers into that kept data, so callers must
 * not free them.
 */
#include "ContactsDatabase/KRAddressFormat.h"

#include "Base/Bundle.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/StringUtilities.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

namespace {

// The resource, a text file in the contacts database library's bundle.
constexpr std::string_view kResourceName = "AddressFormats";
constexpr std::string_view kResourceType = "txt";

// "Name" is deliberately not among these: parseTemplate() admits it separately, and only for label
// templates.
const std::set<std::string, std::less<>> kAddressKeys = {"Street", "City", "State", "ZIP", "Country"};

// What separates the words of a line; a line's ends are trimmed of the same.
constexpr std::string_view kBlanks = " \t\r";

std::string trim(std::string_view s) { return base::trimmed(s, kBlanks); }

// Runs of blanks produce empty pieces, which are erased here, so a blank text gives no words at
// all.
std::vector<std::string> splitWords(std::string_view s) {
    std::vector<std::string> words = base::splitAtAnyOf(s, kBlanks);
    words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
    return words;
}

// The pieces between separators, each trimmed.
std::vector<std::string> splitOn(std::string_view s, std::string_view separator) {
    // Empty pieces are kept, unlike in splitWords(), so that "Street / / City" reaches
    // parseTemplate() with an empty middle line and is rejected.
    std::vector<std::string> parts = base::split(s, separator);
    for (std::string& part : parts) part = trim(part);
    return parts;
}

// One named block of the text, shared by the countries that name it. Only the FORMAT line fills
// the key set; it decides which parts get a label and keyboard settings.
struct Layout {
    std::string format, labelFormat, editFormat, urlFormat;
    base::Dictionary weights;
    std::set<std::string> keys;  // every key the templates use
};

// Holds the position and the first fault of one pass over a text. The line number is not reset by
// parse(), so each text needs a new Parser.
struct Parser {
    std::string error;
    int lineNumber = 0;

    // Answers false so that callers can write "return fail(...)"; each level passes the false
    // straight up, so a later message cannot replace the first.
    bool fail(std::string_view message) {
        error = base::format("line %@: %@", lineNumber, message);
        return false;
    }

    // " / "-separated template lines -> line-feed-separated text; checks keys.
    bool parseTemplate(std::string_view text, bool allowName, bool editing, std::string& out,
                       std::set<std::string>& keys) {
        // The bare slash separates, with or without blanks around it: "Name / Street / ZIP  City"
        // becomes "Name\nStreet\nZIP City", inner blanks reduced to one.
        std::vector<std::string> lines = splitOn(text, "/");
        out.clear();
        for (const std::string& line : lines) {
            std::vector<std::string> tokens = splitWords(line);
            if (tokens.empty()) return fail("empty template line");
            if (editing && tokens.size() > 2) return fail("an edit line holds at most two parts");
            for (const std::string& token : tokens) {
                if (editing && token == "Street" && tokens.size() != 1)
                    return fail("the street must be alone on its edit line");
                // Skipped before the key is recorded, so a name is neither compared with the
                // layout's keys nor given a label.
                if (token == "Name" && allowName) continue;
                if (!kAddressKeys.count(token)) return fail(base::format("unknown address key '%@'", token));
                keys.insert(token);
            }
            // Each accepted line adds at least one word, so an empty result can only mean the
            // first line.
            if (!out.empty()) out += '\n';
            for (size_t i = 0; i < tokens.size(); ++i) out += (i ? " " : "") + tokens[i];
        }
        return true;
    }

    static base::Dictionary keyboard(const char* fmt, const char* caps, bool single) {
        base::Dictionary d;
        d.set("fmt", fmt);
        d.set("caps", caps);
        d.set("suggest", "never");
        // Compared as strings because comparing the char pointers would compare addresses. Only
        // "alpha" fields get a blank as separator.
        d.set("sep", std::string(fmt) == std::string("alpha") ? " " : "");
        d.set("single", single ? "yes" : "no");
        d.set("suggest-delegate", "no");
        return d;
    }

    // Both results are filled only after the last line has passed. Countries are gathered in a
    // sorted map first, which is what puts the insertion-ordered dictionaries in code order
    // whatever the order of the text.
    bool parse(std::string_view text, base::Dictionary& formats, base::Dictionary& keyboards) {
        std::map<std::string, Layout> layouts;
        std::map<std::string, std::pair<base::Dictionary, base::Dictionary>> countries;
        // Points into the layouts map, whose elements stay in place when others are added. It is
        // null outside a block.
        Layout* open = nullptr;
        std::string openName;
        std::vector<std::string> lines = base::split(text, "\n");
        if (!lines.empty() && lines.back().empty()) lines.pop_back();  // what follows the last line end
        for (const std::string& raw : lines) {
            ++lineNumber;
            std::string line = trim(raw);
            // Blank and '#' lines are skipped after being counted, so reported line numbers match
            // the text.
            if (line.empty() || line[0] == '#') continue;
            // Only a space ends the first word; a tab there stays part of the word, which then
            // matches no keyword.
            size_t space = line.find(' ');
            std::string word = line.substr(0, space);
            std::string rest = space == std::string::npos ? std::string() : trim(line.substr(space + 1));
            if (open) {
                std::set<std::string> keys;
                if (word == "end") {
                    // LABEL_FORMAT and EDIT_WEIGHTS are optional; the other three templates are
                    // required.
                    if (open->format.empty() || open->editFormat.empty() || open->urlFormat.empty())
                        return fail(base::format("layout '%@' lacks a template", openName));
                    open = nullptr;
                } else if (word == "FORMAT") {
                    if (!parseTemplate(rest, false, false, open->format, open->keys)) return false;
                } else if (word == "LABEL_FORMAT") {
                    if (!parseTemplate(rest, true, false, open->labelFormat, keys)) return false;
                } else if (word == "EDIT_FORMAT") {
                    if (!parseTemplate(rest, false, true, open->editFormat, keys)) return false;
                } else if (word == "URL_FORMAT") {
                    for (const std::string& key : splitOn(rest, ","))
                        if (!kAddressKeys.count(key)) return fail(base::format("unknown address key '%@'", key));
                    // Stored as written, apart from the trimmed ends; the split pieces serve only
                    // for checking.
                    open->urlFormat = rest;
                    for (const std::string& key : splitOn(rest, ",")) keys.insert(key);
                } else if (word == "EDIT_WEIGHTS") {
                    for (const std::string& pair : splitWords(rest)) {
                        size_t eq = pair.find('=');
                        if (eq == std::string::npos || !kAddressKeys.count(pair.substr(0, eq)))
                            return fail("malformed weight");
                        char* end = nullptr;
                        std::string number = pair.substr(eq + 1);
                        // strtod stops at the first character it cannot use, so "City=0.6x" leaves
                        // end at 'x' and is rejected. The negated range test also turns away NaN,
                        // for which both comparisons are false.
                        double share = std::strtod(number.c_str(), &end);
                        if (number.empty() || *end != '\0' || !(share > 0.0 && share <= 1.0))
                            return fail("a weight is a number in (0, 1]");
                        open->weights.set(pair.substr(0, eq), share);
                    }
                } else {
                    return fail(base::format("unexpected '%@' in a layout", word));
                }
                // The emptiness test must come first: after "end" the open pointer is null, and
                // the empty set keeps it from being dereferenced. std::includes needs sorted
                // ranges, which std::set provides.
                if (!keys.empty() && !std::includes(open->keys.begin(), open->keys.end(), keys.begin(), keys.end()) &&
                    !open->format.empty())
                    return fail("a template uses a key the display format lacks");
                continue;
            }
            if (word == "layout") {
                if (rest.empty() || rest.find(' ') != std::string::npos) return fail("a layout needs one name");
                if (layouts.count(rest)) return fail(base::format("layout '%@' defined twice", rest));
                open = &layouts[rest];
                openName = rest;
            } else if (word == "country") {
                // Reached only outside a block, so the layouts a country can name are closed and
                // have their required templates.
                if (!parseCountry(rest, layouts, countries)) return false;
            } else {
                return fail(base::format("unexpected '%@'", word));
            }
        }
        if (open) return fail(base::format("layout '%@' is not closed", openName));
        for (auto& [code, entry] : countries) {
            formats.set(code, std::move(entry.first));
            keyboards.set(code, std::move(entry.second));
        }
        return true;
    }

    // Reads "<code> <layout> <postcode kind> <first|last> [Key=Label ...] : <name>" and adds one
    // country. The first " : " ends the fields, so the name may itself contain another.
    bool parseCountry(const std::string& rest, const std::map<std::string, Layout>& layouts,
                      std::map<std::string, std::pair<base::Dictionary, base::Dictionary>>& countries) {
        size_t colon = rest.find(" : ");
        if (colon == std::string::npos) return fail("a country line ends with ' : <name>'");
        std::string name = trim(rest.substr(colon + 3));
        std::vector<std::string> fields = splitWords(rest.substr(0, colon));
        if (name.empty() || fields.size() < 4)
            return fail("a country needs code, layout, postcode kind and number position");
        const std::string& code = fields[0];
        if (code.size() != 2 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            return fail("a country code is two lower-case letters");
        if (countries.count(code)) return fail(base::format("country '%@' listed twice", code));
        auto layoutIt = layouts.find(fields[1]);
        if (layoutIt == layouts.end()) return fail(base::format("unknown layout '%@'", fields[1]));
        const Layout& layout = layoutIt->second;
        const std::string& postcode = fields[2];
        if (postcode != "num" && postcode != "alnum" && postcode != "none")
            return fail("postcode kind is num, alnum or none");
        // Fails when both sides agree: kind "none" with a ZIP in the layout, or another kind
        // without one.
        if ((postcode == "none") == (layout.keys.count("ZIP") == 1))
            return fail(base::format("country '%@': the layout's postcode does not match its postcode kind", code));
        if (fields[3] != "first" && fields[3] != "last") return fail("number position is first or last");

        // Defaults, which the optional fields from the fifth onwards replace.
        std::map<std::string, std::string> labels = {
            {"Street", "Street"}, {"City", "City"}, {"State", "State"}, {"ZIP", "Postal Code"}, {"Country", "Country"}};
        for (size_t i = 4; i < fields.size(); ++i) {
            size_t eq = fields[i].find('=');
            std::string key = fields[i].substr(0, eq);
            if (eq == std::string::npos || eq + 1 == fields[i].size() || !kAddressKeys.count(key))
                return fail(base::format("malformed label '%@'", fields[i]));
            if (!layout.keys.count(key)) return fail(base::format("label for '%@', which the layout does not use", key));
            std::string label = fields[i].substr(eq + 1);
            // Fields are split at blanks, so a label writes its own as underscores:
            // "ZIP=Post_Code" gives "Post Code".
            std::replace(label.begin(), label.end(), '_', ' ');
            labels[key] = label;
        }

        base::Dictionary format;
        format.set("COUNTRY", name);
        format.set("PHONETIC_COUNTRY", code + " PHONETIC_COUNTRY");
        format.set("FORMAT", layout.format);
        if (!layout.labelFormat.empty()) format.set("LABEL_FORMAT", layout.labelFormat);
        format.set("EDIT_FORMAT", layout.editFormat);
        format.set("URL_FORMAT", layout.urlFormat);
        if (!layout.weights.empty()) format.set("EDIT_WEIGHTS", layout.weights);
        format.set("STREET_NUMBER_BEFORE_NAME", fields[3] == "first");
        base::Dictionary keyboards;
        for (const std::string& key : layout.keys) {
            format.set(key, labels[key]);
            // A layout with ZIP cannot have kind "none" here, because of the check above, so the
            // second choice means "alnum".
            if (key == "ZIP")
                keyboards.set(key, postcode == "num" ? keyboard("num", "none", true) : keyboard("alpha", "all", true));
            else if (key == "Street") keyboards.set(key, keyboard("alpha", "word", false));
            else keyboards.set(key, keyboard("alpha", "word", true));
        }
        // The editors split the street over two rows of their own.
        if (const base::Value* found = keyboards.find("Street")) {
            // A copy is needed: set() may append and move the entries, leaving the found pointer
            // dangling before the second call.
            base::Value street = *found;
            keyboards.set("Street1", street);
            keyboards.set("Street2", street);
        }
        countries[code] = {std::move(format), std::move(keyboards)};
        return true;
    }
};

struct FormatData {
    base::Dictionary formats;
    base::Dictionary keyboards;
};

// The static is initialised once, even when several threads arrive together. A failure is kept
// too: it is logged once, both dictionaries stay empty, and the resource is not tried again.
const FormatData& formatData() {
    static const FormatData data = [] {
        FormatData d;
        std::string error = "resource missing";
        if (auto path = base::Bundle::databaseBundle()->pathForResource_ofType(kResourceName, kResourceType)) {
            std::ifstream file(*path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            if (file && KRAddressFormatsParse(text.str(), d.formats, d.keyboards, error)) return d;
            // A parse failure has already put its own message in the error, so it is replaced only
            // when the stream itself failed.
            if (!file) error = "resource unreadable";
        }
        KR_LOG_ERROR(base::format("Address formats unavailable: %@", error));
        return FormatData();
    }();
    return data;
}

}  // namespace

// Parses into local dictionaries and moves them out on success, replacing what the caller's held.
// On failure only the error is written.
bool KRAddressFormatsParse(std::string_view text, base::Dictionary& formats, base::Dictionary& keyboardSettings,
                           std::string& error) {
    Parser parser;
    base::Dictionary parsedFormats, parsedKeyboards;
    if (!parser.parse(text, parsedFormats, parsedKeyboards)) {
        error = parser.error;
        return false;
    }
    formats = std::move(parsedFormats);
    keyboardSettings = std::move(parsedKeyboards);
    return true;
}

std::string KRAddressFormatLowercasedCountryCode(std::string_view countryCode) {
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative and
    // never reach 0x80.
    if (std::any_of(countryCode.begin(), countryCode.end(), [](char c) { return uint8_t(c) >= 0x80; }))
        return base::lowercased(countryCode);
    std::string lower(countryCode);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

const base::Dictionary* KRGetLocalizedAddressFormatDictionaryForCountryCode(std::string_view countryCode) {
    // Answers before formatData(), so an empty code does not load the resource.
    if (countryCode.empty()) return nullptr;
    const base::Value* format = formatData().formats.find(KRAddressFormatLowercasedCountryCode(countryCode));
    return format ? format->asDictionary() : nullptr;
}

// Empty, rather than absent, when the resource could not be loaded.
const base::Dictionary& KRKinrollGetSharedAddressFormatsDictionary() { return formatData().formats; }

const base::Dictionary* KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey(std::string_view countryCode,
                                                                                       std::string_view addressPartKey) {
    if (countryCode.empty()) return nullptr;
    const base::Value* country = formatData().keyboards.find(KRAddressFormatLowercasedCountryCode(countryCode));
    if (!country) return nullptr;
    // Dereferenced without a check because the parser stores a dictionary under each country code.
    const base::Value* settings = country->asDictionary()->find(addressPartKey);
    return settings ? settings->asDictionary() : nullptr;
}
