#pragma once
// String tables: the text of a <Table>.strings file, lines of the form
//     /* comment */
//     "KEY" = "text";
// (also // comments) with the escapes \" \\ \n \t \r and \uXXXX (a surrogate
// pair as two), optionally after a byte-order mark. The text must be UTF-8
// throughout.

#include "Base/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace base {

// Parses the text of a string table. Nothing, with the reason (and line) in
// `error`, when it is not well-formed or not UTF-8; a repeated key is an error.
std::optional<Dictionary> parseStringTable(std::string_view text, std::string* error = nullptr);

}  // namespace base
