// Postal addresses as they arrive in cards and from other programs: any
// dictionary under any country code formats without crashing, the same
// address always formats the same way, and UTF-8 in gives UTF-8 out.

#include "FuzzSupport.h"

#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRAddressFormat.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "KRAddressFormatting.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

constexpr std::string_view kAddressKeys[] = {
    "Street",
    "Street1",
    "Street2",
    "City",
    "State",
    "ZIP",
    "Country",
    "CountryCode",
    "Name",
    "SubLocality",
    "SubAdministrativeArea",
    "KRFormattedAddress",
};

// Filled once by LLVMFuzzerInitialize and only read afterwards. It must not be empty when an input
// runs: countryCode draws an index up to size() - 1, which would wrap round to a huge number.
std::vector<std::string> g_codes;

// A draw of 0 gives up to 8 arbitrary bytes, 1 gives no code, and 2 or 3 pick a code that has an
// address format, so about half of the inputs reach a known format.
std::string countryCode(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeRandomLengthString(8);
    case 1: return "";
    default: return g_codes[in.ConsumeIntegralInRange<size_t>(0, g_codes.size() - 1)];
    }
}

// Draws 3 to 9 give a string, so seven parts in ten are text; the rest test how the formatters
// take an integer, a null or an array where text belongs.
base::Value partValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: return base::Value(in.ConsumeIntegral<int64_t>());
    case 1: return base::Value::null();
    case 2: return base::Value(base::Array{base::Value(in.ConsumeRandomLengthString(16))});
    default: return base::Value(in.ConsumeRandomLengthString(64));
    }
}

// Holds every output of one formatting pass. The defaulted comparison covers all the fields, so a
// field added here joins the repeatability check by itself.
struct Formatted {
    std::string text;
    base::Array parts;
    std::string display, oneLine;
    friend bool operator==(const Formatted&, const Formatted&) = default;
};

// The excluded keys and the options reach only the first call, which fills both text and parts;
// addCountryName reaches only the other two.
Formatted formatAll(const base::Dictionary& address, const std::set<std::string, std::less<>>& excluded, uint32_t options,
                    bool addCountryName) {
    Formatted f;
    KRGetFormattedAddressInfoForAddressInfo(&address, &excluded, &f.text, &f.parts, options);
    f.display = KRCreateStringWithAddressDictionary(&address, addCountryName);
    f.oneLine = KRCreateStringForAddress(&address, addCountryName);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    KRPhoneFormatting::setKrDefaultCountryCode("us");
    for (const auto& [code, format] : KRKinrollGetSharedAddressFormatsDictionary()) g_codes.push_back(code);
    fuzz::check(!g_codes.empty(), "no address formats are shipped");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    base::Dictionary address;
    std::set<std::string, std::less<>> excluded;
    bool allUTF8 = true;
    const std::string code = countryCode(in);
    allUTF8 = allUTF8 && base::isValidUTF8(code);
    // The code may stay out of the address, yet the checks at the end still use it.
    if (in.ConsumeBool()) address.set("CountryCode", base::Value(code));
    const int parts = in.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < parts; ++i) {
        std::string key =
            in.ConsumeBool()
                ? std::string(kAddressKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(kAddressKeys) - 1)])
                : in.ConsumeRandomLengthString(12);
        base::Value value = partValue(in);
        if (const std::string* s = value.asString()) allUTF8 = allUTF8 && base::isValidUTF8(*s);
        // The key is copied here, before the next line moves it away; about one key in eight is
        // excluded.
        if (in.ConsumeIntegralInRange(0, 7) == 0) excluded.insert(key);
        address.set(std::move(key), std::move(value));
    }
    // 0 to 31 covers every combination of the lowest five option bits.
    const auto options = in.ConsumeIntegralInRange<uint32_t>(0, 31);
    const bool addCountryName = in.ConsumeBool();

    Formatted first = formatAll(address, excluded, options, addCountryName);
    Formatted second = formatAll(address, excluded, options, addCountryName);
    fuzz::check(first == second, "the same address formats two ways", first.text + "\nthen\n" + second.text);
    // The promise holds only for input that was itself UTF-8, so one bad string value or code
    // switches the check off, as does an address that carries kKRFormattedAddressKey.
    if (allUTF8 && !address.contains(kKRFormattedAddressKey)) {
        fuzz::check(base::isValidUTF8(first.text) && base::isValidUTF8(first.display) && base::isValidUTF8(first.oneLine),
                    "a UTF-8 address formats as text that is not UTF-8", first.text);
    }

    const int streetFormat = KRAddressGetStreetFormatForCountryCode(code);
    fuzz::check(streetFormat == 0 || streetFormat == 1, "a street format outside 0 and 1");
    // The settings are thrown away: only a crash counts here.
    for (std::string_view part : {"Street", "City", "State", "ZIP", "Country"})
        (void)KRCGetPreferredKeyboardSettingsForCountryCodeAndAddressPartKey(code, part);
    return 0;
}
