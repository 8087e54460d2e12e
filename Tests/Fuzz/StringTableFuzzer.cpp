// String tables ("KEY" = "text"; lines) read from a bundle: the parser never
// crashes, it hands out only UTF-8 text, what it reads written back in the
// table form reads as the same table, and the database library's lookup
// (through its bundle) answers what the parser read.

#include "FuzzSupport.h"

#include "Base/Bundle.h"
#include "Base/ProcessState.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRStringTable.h"

namespace {

constexpr std::string_view kFallback = "\x01not in the table";

std::string tableText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string written(const base::Dictionary& table) {
    std::string out = "/* written back */\n";
    for (const auto& [key, value] : table) out += tableText(key) + " = " + tableText(value.stringOr()) + ";\n";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    std::filesystem::create_directories(fuzz::scratchDirectory() / "DatabaseBundle" / "en.lproj");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::optional<base::Dictionary> table = base::parseStringTable(fuzz::text(data, size), &error);
    if (table) {
        for (const auto& [key, value] : *table) {
            fuzz::check(value.isString(), "a table entry is not text", key);
            fuzz::check(base::isValidUTF8(key) && base::isValidUTF8(*value.asString()),
                        "a table hands out text that is not UTF-8", key);
        }
        std::string again = written(*table);
        std::optional<base::Dictionary> back = base::parseStringTable(again, &error);
        fuzz::check(back.has_value(), "a table written back does not parse", error + "\n" + again);
        fuzz::check(*back == *table, "a table written back reads as another table", again);
    } else {
        fuzz::check(!error.empty(), "a refused table gives no reason");
    }

    // The lookup of the database library over a bundle holding this table.
    // Loaded tables are kept per bundle: the process reset forgets them.
    base::resetProcessStateForTesting();
    fuzz::initializeProcess();
    const std::filesystem::path bundle = fuzz::scratchDirectory() / "DatabaseBundle";
    fuzz::writeFile(bundle / "en.lproj" / "Localized.strings", data, size);
    base::Bundle::setDatabaseBundlePath(bundle);
    base::Bundle::setPreferredLocalizations({"en"});
    if (!table) {
        fuzz::check(kr_detail::localizedString("KEY", kFallback) == kFallback,
                    "a table that does not parse still answers");
        return 0;
    }
    size_t looked = 0;
    for (const auto& [key, value] : *table) {
        if (++looked > 8) break;
        fuzz::check(kr_detail::localizedString(key, kFallback) == *value.asString(),
                    "the library's lookup answers another text than the table holds", key);
    }
    return 0;
}
