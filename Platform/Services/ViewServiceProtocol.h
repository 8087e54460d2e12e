#pragma once
// What crosses between the out-of-process picker's host and its view service:
// frames {call | reply | error, sequence number, name, arguments}, each
// argument a boolean, a 64-bit integer, a block of bytes or an array of
// integers. The two protocols are fixed tables; a frame whose name or
// arguments do not match its table is refused.
//
// Encoding (little-endian): kind u8, seq u32, name length u16, name, argument
// count u8, then per argument a tag u8 and its payload (bool u8; int64 8 bytes;
// bytes u32 length + bytes; array u32 count + 8 bytes each).

#include "Base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace svc::viewservice {

inline constexpr std::string_view kPickerServiceName = "com.orvane.Pickhost";
inline constexpr std::string_view kPickerServiceControllerName = "KRPeoplePickerServiceViewController";
inline constexpr double kConnectionTimeout = 30.0;
inline constexpr size_t kMaximumFrameSize = 1 << 20;
// The largest vCard either side sends or takes for a chosen person; a larger
// one crosses as no data.
inline constexpr size_t kMaximumVCardSize = 512 << 10;

using Argument = std::variant<bool, int64_t, base::Data, std::vector<int64_t>>;
using Arguments = std::vector<Argument>;

enum class FrameKind : uint8_t { Call = 1, Reply = 2, Error = 3 };

struct Frame {
    FrameKind kind = FrameKind::Call;
    uint32_t seq = 0;
    std::string name;
    Arguments args;
    friend bool operator==(const Frame&, const Frame&) = default;
};

std::vector<uint8_t> encode(const Frame& frame);
// Nothing for bytes that are not exactly one well-formed frame.
std::optional<Frame> decode(const uint8_t* bytes, size_t size);

enum class ArgumentType { Boolean, Integer, Number /* boolean or integer */, Bytes, IntegerArray };

struct MessageSignature {
    std::string_view name;
    std::vector<ArgumentType> arguments;
    // The call carries a reply handler; the reply holds these arguments.
    bool hasReply = false;
    std::vector<ArgumentType> replyArguments;
};

using ProtocolTable = std::vector<MessageSignature>;

// Client to service.
const ProtocolTable& servicePickerProtocol();
// Service to client.
const ProtocolTable& hostPickerProtocol();
// Client to service, test builds only: drives the service's picker as a user would.
const ProtocolTable& serviceTestProtocol();

const MessageSignature* findSignature(const ProtocolTable& table, std::string_view name);
// Nothing when the call matches the table, else the reason it is refused.
std::optional<std::string> validateCall(const ProtocolTable& table, const Frame& frame);
std::optional<std::string> validateArguments(const std::vector<ArgumentType>& types, const Arguments& args);

}  // namespace svc::viewservice
