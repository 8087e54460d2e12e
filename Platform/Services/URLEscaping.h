#pragma once
// Percent-encoding of one URL component, used by the telephony utilities.
// Every byte outside the unreserved characters (RFC 3986: A-Z a-z 0-9 - . _ ~)
// and `alsoAllowed` becomes %XX, so "?", "&", "#", "/" and the like inside a
// number or destination cannot change the URL around it.

#include <string>
#include <string_view>

namespace svc {

std::string percentEncodeURLComponent(std::string_view text, std::string_view alsoAllowed = {});

}  // namespace svc
