/*
 * Turns frames into bytes and back, and checks calls against the fixed message tables. encode and
 * decode mirror each other field by field, so a change to one needs the same change in the other.
 * decode judges only the shape of the bytes; whether a name and its arguments are allowed is
 * settled by validateCall, which finds the signature and hands its types to validateArguments. The
 * tables are constants with static storage, so pointers into them stay valid.
 */
#include "Services/ViewServiceProtocol.h"

#include <cstring>

namespace svc::viewservice {

namespace {

// Wire values that both ends must agree on; they are independent of the order of alternatives in
// Argument, where bool has index 0.
enum Tag : uint8_t { kBool = 1, kInt = 2, kBytes = 3, kArray = 4 };

// Shifts put the lowest byte first whatever the machine's own byte order: 0x01020304 goes out as
// 04 03 02 01.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putI64(std::vector<uint8_t>& out, int64_t value) {
    auto v = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A cursor that never passes the end: m_at stays at or below m_n, so the subtractions in take and
// left cannot wrap. A failed take leaves the position and the output unchanged.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool take(size_t count, const uint8_t*& out) {
        // Comparing with what remains avoids the overflow that m_at + count could have; at 7 of 10
        // bytes, a request for 4 fails because 3 < 4.
        if (m_n - m_at < count) return false;
        out = m_p + m_at;
        m_at += count;
        return true;
    }
    template <typename T> bool read(T& v) {
        const uint8_t* b;
        if (!take(sizeof(T), b)) return false;
        // T may be at most 8 bytes wide, the size of the accumulator; bytes 34 12 read as uint16_t
        // give 0x1234.
        uint64_t acc = 0;
        for (size_t i = 0; i < sizeof(T); ++i) acc |= uint64_t(b[i]) << (8 * i);
        v = static_cast<T>(acc);
        return true;
    }
    bool atEnd() const { return m_at == m_n; }
    size_t left() const { return m_n - m_at; }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_at = 0;
};

const ProtocolTable kService{
    {"setupAsKinroll:withStyle:", {ArgumentType::Number, ArgumentType::Integer}, false, {}},
    {"setDisplayedProperties:", {ArgumentType::IntegerArray}, false, {}},
};

const ProtocolTable kHost{
    {"didCancel", {}, false, {}},
    {"requestContinueAfterSelectingPerson:vcard:replyHandler:",
     {ArgumentType::Integer, ArgumentType::Bytes},
     true,
     {ArgumentType::Boolean}},
    {"requestContinueAfterSelectingPerson:vcard:property:identifier:replyHandler:",
     {ArgumentType::Integer, ArgumentType::Bytes, ArgumentType::Integer, ArgumentType::Integer},
     true,
     {ArgumentType::Boolean}},
};

// Kept apart from kService so that these messages are accepted only by a session that adds this
// table.
const ProtocolTable kServiceTest{
    {"_test_choosePerson:vcard:", {ArgumentType::Integer, ArgumentType::Bytes}, false, {}},
    {"_test_choosePerson:vcard:property:identifier:",
     {ArgumentType::Integer, ArgumentType::Bytes, ArgumentType::Integer, ArgumentType::Integer},
     false,
     {}},
    {"_test_cancel", {}, false, {}},
    // Answers the service's state: setup done, contacts-application mode, style,
    // displayed properties, and the replies it received (one boolean each).
    {"_test_state",
     {},
     true,
     {ArgumentType::Boolean, ArgumentType::Integer, ArgumentType::Integer, ArgumentType::IntegerArray,
      ArgumentType::IntegerArray}},
    // Answers, without arguments, after `seconds` of not answering (to test late replies).
    {"_test_stall:", {ArgumentType::Integer}, true, {}},
    // A tap on the row of the person with this record identifier in the list.
    {"_test_tapPersonWithRecordID:", {ArgumentType::Integer}, false, {}},
    // A tap on a value (property, value identifier) of the person with this identifier.
    {"_test_tapValueOfPersonWithRecordID:property:identifier:",
     {ArgumentType::Integer, ArgumentType::Integer, ArgumentType::Integer},
     false,
     {}},
    // Answers what the picker shows: the kind of the screen on top (1 the
    // list, 2 a card; -1 none), whether a row of the list is selected,
    // whether it was set up, and whether a question waits for its answer.
    {"_test_screen",
     {},
     true,
     {ArgumentType::Integer, ArgumentType::Boolean, ArgumentType::Boolean, ArgumentType::Boolean}},
};

// Types are compared without conversion: true satisfies Boolean and Number but not Integer.
bool matches(ArgumentType type, const Argument& arg) {
    switch (type) {
    case ArgumentType::Boolean: return std::holds_alternative<bool>(arg);
    case ArgumentType::Integer: return std::holds_alternative<int64_t>(arg);
    case ArgumentType::Number: return std::holds_alternative<bool>(arg) || std::holds_alternative<int64_t>(arg);
    case ArgumentType::Bytes: return std::holds_alternative<base::Data>(arg);
    case ArgumentType::IntegerArray: return std::holds_alternative<std::vector<int64_t>>(arg);
    }
    return false;
}

}  // namespace

std::vector<uint8_t> encode(const Frame& frame) {
    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(frame.kind));
    putU32(out, frame.seq);
    // The length field and the copied bytes use the same cut value; uncut, a name of 65536 bytes
    // would announce length 0.
    auto nameSize = static_cast<uint16_t>(std::min<size_t>(frame.name.size(), 0xFFFF));
    out.push_back(static_cast<uint8_t>(nameSize));
    out.push_back(static_cast<uint8_t>(nameSize >> 8));
    out.insert(out.end(), frame.name.begin(), frame.name.begin() + nameSize);
    // The count has one byte, so 300 arguments are announced as 255, and the loop stops at the
    // same bound to keep count and payload in step.
    out.push_back(static_cast<uint8_t>(std::min<size_t>(frame.args.size(), 0xFF)));
    for (size_t i = 0; i < frame.args.size() && i < 0xFF; ++i) {
        const Argument& arg = frame.args[i];
        if (auto* b = std::get_if<bool>(&arg)) {
            out.push_back(kBool);
            out.push_back(*b ? 1 : 0);
        } else if (auto* n = std::get_if<int64_t>(&arg)) {
            out.push_back(kInt);
            putI64(out, *n);
        } else if (auto* d = std::get_if<base::Data>(&arg)) {
            out.push_back(kBytes);
            putU32(out, static_cast<uint32_t>(d->size()));
            out.insert(out.end(), d->begin(), d->end());
        } else {
            const auto& a = std::get<std::vector<int64_t>>(arg);
            out.push_back(kArray);
            putU32(out, static_cast<uint32_t>(a.size()));
            for (int64_t v : a) putI64(out, v);
        }
    }
    return out;
}

std::optional<Frame> decode(const uint8_t* bytes, size_t size) {
    if (size > kMaximumFrameSize) return std::nullopt;
    Reader r(bytes, size);
    Frame frame;
    uint8_t kind = 0;
    uint16_t nameSize = 0;
    uint8_t count = 0;
    const uint8_t* name = nullptr;
    if (!r.read(kind) || kind < 1 || kind > 3) return std::nullopt;
    frame.kind = static_cast<FrameKind>(kind);
    // The reads run left to right in wire order and stop at the first failure. A didCancel call
    // without arguments takes 1 + 4 + 2 + 9 + 1 = 17 bytes.
    if (!r.read(frame.seq) || !r.read(nameSize) || !r.take(nameSize, name) || !r.read(count)) return std::nullopt;
    frame.name.assign(reinterpret_cast<const char*>(name), nameSize);
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t tag = 0;
        if (!r.read(tag)) return std::nullopt;
        if (tag == kBool) {
            uint8_t b = 0;
            if (!r.read(b) || b > 1) return std::nullopt;
            frame.args.emplace_back(b == 1);
        } else if (tag == kInt) {
            uint64_t v = 0;
            if (!r.read(v)) return std::nullopt;
            frame.args.emplace_back(static_cast<int64_t>(v));
        } else if (tag == kBytes) {
            uint32_t n = 0;
            const uint8_t* p = nullptr;
            // take confirms that n bytes are present before they are copied, so a false length
            // allocates nothing.
            if (!r.read(n) || !r.take(n, p)) return std::nullopt;
            frame.args.emplace_back(base::Data(p, p + n));
        } else if (tag == kArray) {
            uint32_t n = 0;
            // Bounds the count before the vector is allocated: with 20 bytes left, 20 / 8 = 2, so
            // 3 elements are refused. It also guarantees that the reads below succeed, which is
            // why their result is not looked at.
            if (!r.read(n) || n > r.left() / 8) return std::nullopt;
            std::vector<int64_t> a(n);
            for (auto& v : a) {
                uint64_t u = 0;
                r.read(u);
                v = static_cast<int64_t>(u);
            }
            frame.args.emplace_back(std::move(a));
        } else {
            return std::nullopt;
        }
    }
    if (!r.atEnd()) return std::nullopt;
    return frame;
}

const ProtocolTable& servicePickerProtocol() { return kService; }
const ProtocolTable& hostPickerProtocol() { return kHost; }
const ProtocolTable& serviceTestProtocol() { return kServiceTest; }

// Names match exactly, colons included; the result points into the table, or is null.
const MessageSignature* findSignature(const ProtocolTable& table, std::string_view name) {
    for (const auto& signature : table)
        if (signature.name == name) return &signature;
    return nullptr;
}

std::optional<std::string> validateArguments(const std::vector<ArgumentType>& types, const Arguments& args) {
    // Equal sizes keep args[i] in range below. Positions in the reason count from 0: an integer
    // and a boolean given for {Integer, Bytes} fail at argument 1.
    if (types.size() != args.size()) return std::string("wrong number of arguments");
    for (size_t i = 0; i < types.size(); ++i)
        if (!matches(types[i], args[i])) return "argument " + std::to_string(i) + " has the wrong type";
    return std::nullopt;
}

std::optional<std::string> validateCall(const ProtocolTable& table, const Frame& frame) {
    if (frame.kind != FrameKind::Call) return std::string("not a call");
    const MessageSignature* signature = findSignature(table, frame.name);
    if (!signature) return std::string("unknown message");
    return validateArguments(signature->arguments, frame.args);
}

}  // namespace svc::viewservice
