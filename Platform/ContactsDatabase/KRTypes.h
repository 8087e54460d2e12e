#pragma once
// Basic types of the contacts database library: the handle and record types,
// identifiers, property type codes, record and source types, and the error
// object that the optional error out-parameter of every mutating call fills.
//
// Objects are base::Object subclasses passed by raw pointer. Functions with
// Copy or Create in their name answer an object the caller owns as a
// base::Ref (never empty) or base::RefPtr (may be empty); Get results are
// borrowed raw pointers, valid while their owner lives.

#include "Base/Ref.h"
#include "Base/Value.h"

#include <cstdint>
#include <map>
#include <string>

class KRKinroll;
class KRRecord;
class KRMultiValue;
class KRPolicy;

using KRKinrollRef = KRKinroll*;
using KRRecordRef = KRRecord*;
using KRMultiValueRef = KRMultiValue*;
using KRMutableMultiValueRef = KRMultiValue*;
using KRPolicyRef = KRPolicy*;

using KRRecordID = int32_t;
using KRPropertyID = int32_t;
using KRMultiValueIdentifier = int32_t;
using KRPropertyType = uint32_t;
using KRRecordType = uint32_t;
using KRSourceType = int32_t;
using KRAuthorizationStatus = int;
using KRIndex = int64_t;

namespace kr_detail {
// A record's values by property, as stored or pending.
using ValueMap = std::map<KRPropertyID, base::Value>;
}  // namespace kr_detail

inline constexpr KRRecordID kKRRecordInvalidID = -1;
inline constexpr KRMultiValueIdentifier kKRMultiValueInvalidIdentifier = -1;
inline constexpr KRPropertyID kKRInvalidPropertyID = -1;

// Property type codes. A multi-value property carries the flag 0x100 on top of
// the type of its entries (0x101 multi-string, 0x104 multi-date, ...).
inline constexpr KRPropertyType kKRInvalidPropertyType = 0x0;
inline constexpr KRPropertyType kKRStringPropertyType = 0x1;
inline constexpr KRPropertyType kKRIntegerPropertyType = 0x2;
inline constexpr KRPropertyType kKRRealPropertyType = 0x3;
inline constexpr KRPropertyType kKRDateTimePropertyType = 0x4;
inline constexpr KRPropertyType kKRDictionaryPropertyType = 0x5;
inline constexpr KRPropertyType kKRMultiValueMask = 0x100;
inline constexpr KRPropertyType kKRMultiStringPropertyType = kKRMultiValueMask | kKRStringPropertyType;
inline constexpr KRPropertyType kKRMultiIntegerPropertyType = kKRMultiValueMask | kKRIntegerPropertyType;
inline constexpr KRPropertyType kKRMultiRealPropertyType = kKRMultiValueMask | kKRRealPropertyType;
inline constexpr KRPropertyType kKRMultiDateTimePropertyType = kKRMultiValueMask | kKRDateTimePropertyType;
inline constexpr KRPropertyType kKRMultiDictionaryPropertyType = kKRMultiValueMask | kKRDictionaryPropertyType;

// Record types. Persons and groups have the fixed codes callers rely on;
// sources and accounts are records too.
inline constexpr KRRecordType kKRPersonType = 0;
inline constexpr KRRecordType kKRGroupType = 1;
inline constexpr KRRecordType kKRSourceType = 2;
inline constexpr KRRecordType kKRAccountType = 3;

// Source types. The searchable flag marks server directories.
inline constexpr KRSourceType kKRSourceTypeLocal = 0;
inline constexpr KRSourceType kKRSourceTypeExchange = 1;
inline constexpr KRSourceType kKRSourceTypeOndara = 2;
inline constexpr KRSourceType kKRSourceTypeCardDAV = 4;
inline constexpr KRSourceType kKRSourceTypeFacebook = 5;
inline constexpr KRSourceType kKRSourceTypeNubilo = 6;
inline constexpr KRSourceType kKRSourceTypeSearchableMask = 0x01000000;
inline constexpr KRSourceType kKRSourceTypeExchangeGAL = kKRSourceTypeSearchableMask | kKRSourceTypeExchange;
inline constexpr KRSourceType kKRSourceTypeLDAP = kKRSourceTypeSearchableMask | 3;

// Authorization status.
inline constexpr KRAuthorizationStatus kKRAuthorizationStatusNotDetermined = 0;
inline constexpr KRAuthorizationStatus kKRAuthorizationStatusRestricted = 1;
inline constexpr KRAuthorizationStatus kKRAuthorizationStatusDenied = 2;
inline constexpr KRAuthorizationStatus kKRAuthorizationStatusAuthorized = 3;

// Error codes carried by KRError.
enum class KRErrorCode : int {
    None = 0,
    CannotOpen = 1,       // directory or file cannot be opened, or a newer schema
    ReadOnlySource = 2,   // the record's source does not accept changes
    WrongDatabase = 3,    // the record belongs to another database
    InvalidArgument = 4,  // wrong value type, unknown property, missing record
    StorageFailure = 5,   // SQLite refused the operation; nothing was written
    Injected = 6,         // failure injected by a test
    NotAuthorized = 7,
};

// The error an out-parameter receives: a code and a description for logs
// (never carries names or values of people).
class KRError final : public base::Object {
public:
    static base::Ref<KRError> create(KRErrorCode code, std::string description) {
        return base::adoptRef(new KRError(code, std::move(description)));
    }
    KRErrorCode code() const { return m_code; }
    const std::string& errorDescription() const { return m_description; }
    std::string description() const override { return m_description; }

private:
    KRError(KRErrorCode code, std::string description) : m_code(code), m_description(std::move(description)) {}
    KRErrorCode m_code;
    std::string m_description;
};

// The optional error out-parameter: pass nullptr when the error is not wanted.
using KRErrorOut = base::RefPtr<KRError>*;

namespace kr_detail {
// Fills `out` (when given) and answers false, so failures read `return fail(...)`.
inline bool fail(KRErrorOut out, KRErrorCode code, std::string description) {
    if (out) *out = KRError::create(code, std::move(description));
    return false;
}
}  // namespace kr_detail
