#include "ContactsDatabase/KRStringTable.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace kr_detail {
namespace {

// Reads one quoted string starting at text[pos] == '"'; answers false when
// the quote does not close.
bool readQuoted(std::string_view text, size_t& pos, std::string& out) {
    out.clear();
    ++pos;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '"') return true;
        if (c == '\\' && pos < text.size()) {
            char e = text[pos++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            default: out += e; break;
            }
        } else {
            out += c;
        }
    }
    return false;
}

void skipSpaceAndComments(std::string_view text, size_t& pos) {
    while (pos < text.size()) {
        if (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r') {
            ++pos;
        } else if (text.substr(pos, 2) == "/*") {
            size_t end = text.find("*/", pos + 2);
            pos = end == std::string_view::npos ? text.size() : end + 2;
        } else if (text.substr(pos, 2) == "//") {
            size_t end = text.find('\n', pos);
            pos = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            return;
        }
    }
}

std::map<std::string, std::string, std::less<>> parse(std::string_view text) {
    std::map<std::string, std::string, std::less<>> table;
    size_t pos = 0;
    std::string key, value;
    while (true) {
        skipSpaceAndComments(text, pos);
        if (pos >= text.size()) break;
        bool ok = text[pos] == '"' && readQuoted(text, pos, key);
        if (ok) { skipSpaceAndComments(text, pos); ok = pos < text.size() && text[pos] == '='; ++pos; }
        if (ok) { skipSpaceAndComments(text, pos); ok = pos < text.size() && text[pos] == '"' && readQuoted(text, pos, value); }
        if (ok) { skipSpaceAndComments(text, pos); ok = pos < text.size() && text[pos] == ';'; }
        if (ok) table.emplace(key, value);
        // Resynchronise after the statement (or the broken line).
        size_t end = text.find_first_of(ok ? ";" : "\n", pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
    }
    return table;
}

const std::map<std::string, std::string, std::less<>>& table() {
    static std::once_flag once;
    static std::map<std::string, std::string, std::less<>> loaded;
    std::call_once(once, [] {
        std::ifstream in(std::string(KR_SOURCE_ROOT) + "/Platform/ContactsDatabase/Resources/en.lproj/Localized.strings");
        std::stringstream buffer;
        buffer << in.rdbuf();
        loaded = parse(buffer.str());
    });
    return loaded;
}

}  // namespace

std::optional<std::string> lookUpInStringsText(std::string_view text, std::string_view key) {
    auto parsed = parse(text);
    auto it = parsed.find(key);
    if (it == parsed.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> localizedString(std::string_view key) {
    const auto& t = table();
    auto it = t.find(key);
    if (it == t.end()) return std::nullopt;
    return it->second;
}

}  // namespace kr_detail
