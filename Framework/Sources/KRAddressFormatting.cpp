/*
 * Turns an address dictionary into text or into labelled parts by following a template from a
 * country's format dictionary. The public functions settle a country code and its dictionary
 * first, then hand both to the formatters in kr_detail, which walk the template, use its tokens as
 * keys into the address and join the values they find. The multi-line form falls back to the
 * default country and then to "us"; the one-line form stops at the code it has. Nothing is kept
 * between calls, and the format dictionaries are only borrowed by pointer and read.
 */
#include "KRAddressFormatting.h"

#include "Base/Countries.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRAddressFormat.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "KRDatabaseLabels.h"

#include <algorithm>
#include <vector>

namespace {

// Splits the templates into lines as well as joining the lines of the result, so a change here
// also changes how the format dictionaries are read.
constexpr std::string_view kLineSeparator = "\n";
// LEFT-TO-RIGHT MARK and a blank: keeps the parts of a line in reading order
// whatever the script of the values.
constexpr std::string_view kValueSeparator = "\xE2\x80\x8E ";
constexpr std::string_view kFallbackCountryCode = "us";

// A string value of a dictionary; anything else counts as absent.
const std::string* stringValue(const base::Dictionary* dictionary, std::string_view key) {
    // A null dictionary reads as an empty one, which lets the callers pass on an omitted address
    // without a check of their own.
    if (!dictionary) return nullptr;
    const base::Value* value = dictionary->find(key);
    return value ? value->asString() : nullptr;
}

// The text an address shows for one of its parts, without the blanks and line
// breaks around it; a part with nothing else in it is absent, so that it
// leaves no empty line and no separator of its own. ASCII blanks and line
// breaks are cut here; the text goes through the Unicode rules only when what
// is left starts or ends outside ASCII.
std::optional<std::string> partValue(const base::Dictionary* address, std::string_view key) {
    const std::string* stored = stringValue(address, key);
    if (!stored) return std::nullopt;
    std::string_view text = *stored;
    // The range from tab to carriage return takes in the line breaks. No byte of a multi-byte
    // UTF-8 character matches, whether char is signed or not, so the cutting cannot split a
    // character.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // "Zürich" starts and ends in ASCII and is returned here; "Malmö", or a value that ends in a
    // no-break space, goes on to the Unicode trim.
    if (uint8_t(text.front()) < 0x80 && uint8_t(text.back()) < 0x80) return std::string(text);
    std::string trimmed = base::trimmedWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// The display name of a country in the current locale; nothing for a code
// that names no country.
std::optional<std::string> countryName(const std::string& countryCode) {
    std::string name = base::Countries::displayName(countryCode);
    if (name.empty()) return std::nullopt;
    return name;
}

// The template's lines that hold tokens, each as its tokens (views of the
// template): lines end at line feeds, tokens at blanks and tabs.
using TemplateLine = std::vector<std::string_view>;
// "Street\nCity  State ZIP\n" gives {Street} and {City, State, ZIP}: the doubled blank makes no
// empty token and the empty last line is dropped. The tokens point into the text, which must
// outlive them.
void templateLines(std::string_view text, std::vector<TemplateLine>& lines) {
    lines.clear();
    TemplateLine tokens;
    // When no line feed is left, end is the size of the text and start moves one past it, which
    // ends the loop. An empty text gets one pass that adds nothing.
    for (size_t start = 0; start <= text.size();) {
        size_t end = std::min(text.find(kLineSeparator, start), text.size());
        std::string_view line = text.substr(start, end - start);
        tokens.clear();
        for (size_t at = 0; at < line.size();) {
            size_t stop = std::min(line.find_first_of(" \t", at), line.size());
            if (stop > at) tokens.push_back(line.substr(at, stop - at));
            at = stop + 1;
        }
        if (!tokens.empty()) lines.push_back(tokens);
        start = end + kLineSeparator.size();
    }
}

// The format is borrowed, and is null when not even "us" has a dictionary. The code is the one the
// dictionary was found under, which need not be the address's own.
struct ChosenFormat {
    const base::Dictionary* format = nullptr;
    std::string countryCode;
};

// The address's own code (lower-cased), else the default country, else "us".
ChosenFormat chooseFormat(const base::Dictionary* address) {
    if (const std::string* code = stringValue(address, "CountryCode"); code && !code->empty()) {
        std::string lower = KRAddressFormatLowercasedCountryCode(*code);
        if (const base::Dictionary* format = KRGetLocalizedAddressFormatDictionaryForCountryCode(lower))
            return {format, lower};
    }
    // Also reached when the address has a code but no dictionary exists for it. With a default
    // country of "de", such an address gets the format of "de" and the code "de", so format and
    // code stay a pair.
    std::string code = KRDefaultCountryCode();
    if (const base::Dictionary* format = KRGetLocalizedAddressFormatDictionaryForCountryCode(code)) return {format, code};
    return {KRGetLocalizedAddressFormatDictionaryForCountryCode(kFallbackCountryCode), std::string(kFallbackCountryCode)};
}

}  // namespace

namespace kr_detail {

void addWeightsToOrderedParts(const base::Dictionary& format, base::Array& parts, uint32_t options) {
    if (!(options & kKRAddressFormatOptionGroupByLine)) {
        for (base::Value& part : parts)
            if (base::Dictionary* d = part.asDictionary()) d->set(std::string(kKRAddressPartLayoutWeightKey), 1.0);
        return;
    }
    // A format without weights leaves every part of a line unweighted: three parts then get a
    // third each, and a part alone on its line gets 1.
    const base::Value* weightsValue = format.find("EDIT_WEIGHTS");
    const base::Dictionary* weights = weightsValue ? weightsValue->asDictionary() : nullptr;
    for (base::Value& lineValue : parts) {
        base::Array* line = lineValue.asArray();
        if (!line) continue;
        // One entry for each element of the line, even one that is no dictionary, so that the
        // indexes still match in the last loop.
        std::vector<std::optional<float>> given;
        float sum = 0;
        int unweighted = 0;
        for (const base::Value& part : *line) {
            std::optional<float> weight;
            const base::Dictionary* d = part.asDictionary();
            // The weight is found under the part's own token, so "Street2" can have a weight apart
            // from "Street". A given weight is held between 0.1 and 1; a missing or non-numeric
            // one leaves the part unweighted.
            if (weights && d)
                if (const std::string* property = stringValue(d, kKRAddressPartPropertyKey))
                    if (const base::Value* w = weights->find(*property))
                        if (std::optional<double> real = w->asReal())
                            weight = std::clamp(static_cast<float>(*real), 0.1f, 1.0f);
            if (weight) sum += *weight;
            else ++unweighted;
            given.push_back(weight);
        }
        // At least 1, so that nothing is divided by zero when every part brings its own weight.
        const int divisor = unweighted < 2 ? 1 : unweighted;
        // The unweighted parts split what the given weights leave of 1, but get no less than 0.1
        // each before scaling. One part of 0.5 with two unweighted ones gives 0.25 to each of the
        // two and a total of 1. With 0.9 instead, the share of 0.05 is raised to 0.1, the total is
        // 1.1, and the results are about 0.82, 0.09 and 0.09.
        float share = (1.0f - sum) / static_cast<float>(divisor);
        if (share <= 0.1f) share = 0.1f;
        const float total = sum + static_cast<float>(divisor) * share;
        for (size_t i = 0; i < line->size(); ++i)
            if (base::Dictionary* d = (*line)[i].asDictionary())
                d->set(std::string(kKRAddressPartLayoutWeightKey), double(given[i].value_or(share) / total));
    }
}

// Builds text and parts in one walk over the template. Both grow in locals and are moved out at
// the end, replacing whatever the caller's objects held.
void formatAddressWithFormatDictionary(const base::Dictionary* address, const base::Dictionary& format,
                                       const std::string& countryCode,
                                       const std::set<std::string, std::less<>>* excludedKeys, std::string* outString,
                                       base::Array* outParts, uint32_t options) {
    if (!outString && !outParts) return;
    std::string text;
    base::Array parts;

    // With several options set, the label template wins over the edit template, and "FORMAT"
    // serves when the wanted one is absent. Whether the label template was found is remembered,
    // because the name is added by hand further down if it was not.
    const std::string* formatTemplate = nullptr;
    bool usedLabelFormat = false;
    if (options & kKRAddressFormatOptionLabelFormat) {
        formatTemplate = stringValue(&format, "LABEL_FORMAT");
        usedLabelFormat = formatTemplate != nullptr;
    }
    if (!formatTemplate && (options & kKRAddressFormatOptionEditFormat))
        formatTemplate = stringValue(&format, "EDIT_FORMAT");
    if (!formatTemplate) formatTemplate = stringValue(&format, "FORMAT");

    const bool grouped = (options & kKRAddressFormatOptionGroupByLine) != 0;
    if (formatTemplate) {
        std::vector<TemplateLine> lines;
        templateLines(*formatTemplate, lines);
        for (const TemplateLine& tokens : lines) {
            base::Array lineParts;
            bool firstOfLine = true;
            for (std::string_view token : tokens) {
                // Only the lookup key changes: exclusion, label, value and keyboard settings go by
                // "Street", while the part made below still carries the token "Street2".
                const std::string_view key = (options & kKRAddressFormatOptionEditFormat) && token == "Street2"
                                                 ? std::string_view("Street")
                                                 : token;
                if (excludedKeys && excludedKeys->find(key) != excludedKeys->end()) {
                    firstOfLine = false;
                    continue;
                }
                const std::string* label = stringValue(&format, key);
                std::optional<std::string> value = partValue(address, key);
                // Fills in the text only; the parts hold no values.
                if (!value && (options & kKRAddressFormatOptionAddCountryName) && !countryCode.empty() &&
                    key == "Country")
                    value = countryName(countryCode);

                // A part is made even when the address has no value for it. A token the format has
                // no label for makes no part, though its value still goes into the text.
                if (outParts && label) {
                    base::Dictionary part;
                    part.set(std::string(kKRAddressPartPropertyKey), std::string(token));
                    part.set(std::string(kKRAddressPartLocalizedPropertyKey), KRLocalizedDatabaseLabel(*label));
                    if (const base::Dictionary* keyboard =
                            KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey(countryCode, key))
                        part.set(std::string(kKRAddressPartKeyboardSettingsKey), *keyboard);
                    (grouped ? lineParts : parts).push_back(std::move(part));
                }
                const bool wasFirst = firstOfLine;
                firstOfLine = false;
                // Separators go in front of a value and only once there is text, so absent values
                // leave none at the start or the end.
                if (outString && value) {
                    if (!text.empty()) text += wasFirst ? kLineSeparator : kValueSeparator;
                    text += *value;
                }
            }
            if (grouped && !lineParts.empty()) parts.push_back(std::move(lineParts));
        }
    }

    // Has to wait until the parts are complete, since a weight depends on all the parts of its
    // line.
    if (outParts && (options & kKRAddressFormatOptionLayoutWeights)) addWeightsToOrderedParts(format, parts, options);
    // The name "Ann" before "1 Main St" gives "Ann\n1 Main St"; without other text the name stands
    // alone, with no line break after it.
    if ((options & kKRAddressFormatOptionLabelFormat) && !usedLabelFormat && outString)
        if (std::optional<std::string> name = partValue(address, "Name"))
            text.insert(0, text.empty() ? *name : *name + std::string(kLineSeparator));

    if (outString) *outString = std::move(text);
    if (outParts) *outParts = std::move(parts);
}

// "URL_FORMAT" is a list of keys separated by a comma and a blank, not a template of lines. Absent
// values are skipped before the blank is added, so they leave no double blanks.
std::string singleLineAddressWithFormatDictionary(const base::Dictionary* address, const base::Dictionary& format,
                                                  const std::string& countryCode, bool addCountryName) {
    std::string text;
    const std::string* urlFormat = stringValue(&format, "URL_FORMAT");
    if (!urlFormat) return text;
    for (const std::string& key : base::split(*urlFormat, ", ")) {
        std::optional<std::string> value = partValue(address, key);
        if (!value && addCountryName && key == "Country") value = countryName(countryCode);
        if (!value) continue;
        if (!text.empty()) text += ' ';
        text += *value;
    }
    // A value may have line breaks inside it: the street "1 Main St\nApt 4" becomes "1 Main St Apt
    // 4".
    return base::replacingOccurrences(text, "\n", " ");
}

}  // namespace kr_detail

void KRGetFormattedAddressInfoForAddressInfo(const base::Dictionary* address,
                                             const std::set<std::string, std::less<>>* excludedKeys,
                                             std::string* outString, base::Array* outParts, uint32_t options) {
    if (!outString && !outParts) return;
    ChosenFormat chosen = chooseFormat(address);
    if (!chosen.format) {
        // Emptied so that the caller does not take earlier contents for the result.
        if (outString) outString->clear();
        if (outParts) outParts->clear();
        return;
    }
    kr_detail::formatAddressWithFormatDictionary(address, *chosen.format, chosen.countryCode, excludedKeys, outString,
                                                 outParts, options);
}

std::string KRCreateStringWithAddressDictionary(const base::Dictionary* address, bool addCountryName) {
    // Returned untrimmed and before any format is chosen, so addCountryName has no effect on it.
    if (const std::string* formatted = stringValue(address, kKRFormattedAddressKey)) return *formatted;
    std::string text;
    KRGetFormattedAddressInfoForAddressInfo(address, nullptr, &text, nullptr,
                                            addCountryName ? uint32_t(kKRAddressFormatOptionAddCountryName) : 0u);
    return text;
}

std::string KRCreateStringForAddress(const base::Dictionary* address, bool addCountryName) {
    // The code as stored, else the default country; no fallback to "us". Format
    // dictionaries are keyed in lower case, so a stored "US" is looked up as "us".
    std::string code;
    if (const std::string* stored = stringValue(address, "CountryCode"); stored && !stored->empty()) code = *stored;
    else code = KRDefaultCountryCode();
    code = KRAddressFormatLowercasedCountryCode(code);
    // The same code picks the format and, when asked, names the country.
    const base::Dictionary* format = KRGetLocalizedAddressFormatDictionaryForCountryCode(code);
    if (!format) return std::string();
    return kr_detail::singleLineAddressWithFormatDictionary(address, *format, code, addCountryName);
}

int KRAddressGetStreetFormatForCountryCode(std::optional<std::string_view> countryCode) {
    if (!countryCode || countryCode->empty()) return 1;
    const base::Dictionary* format = KRGetLocalizedAddressFormatDictionaryForCountryCode(*countryCode);
    if (!format) return 1;
    const base::Value* numberFirst = format->find("STREET_NUMBER_BEFORE_NAME");
    // A missing or non-boolean entry counts as false and gives 1, the same answer as for an
    // unknown country.
    return numberFirst && numberFirst->asBoolean().value_or(false) ? 0 : 1;
}

// Taken from the phone formatting, so addresses without a code follow the same home country as it
// does.
std::string KRDefaultCountryCode() { return KRPhoneFormatting::krDefaultCountryCode(); }
