/*
 * Translates between the TYPE values and URI schemes of a vCard and the label and service strings
 * of the database, by scanning small constant tables. When a card is read, typeBitOf turns each
 * TYPE value into a bit, the caller ORs the bits of a property together, and labelForTypes picks
 * one label from the set; typesForLabel goes the other way. The two directions are not exact
 * mirrors: a phone's RADIO and ASSISTANT yield labels for which typesForLabel has no TYPE values.
 * Nothing here keeps changing state.
 */
#include "ContactsDatabase/KRVCardLabels.h"

#include "ContactsDatabase/KRVCardCoding.h"

namespace kr_vcard {

uint32_t typeBitOf(std::string_view type) {
    static constexpr std::pair<std::string_view, uint32_t> kBits[] = {
        {"HOME", kTypeHome}, {"WORK", kTypeWork},     {"OTHER", kTypeOther},         {"FAX", kTypeFax},
        {"CELL", kTypeCell}, {"MOBILE", kTypeMobile}, {"MAIN", kTypeMain},           {"PAGER", kTypePager},
        {"CAR", kTypeCar},   {"RADIO", kTypeRadio},   {"ASSISTANT", kTypeAssistant}, {"HOMEPAGE", kTypeHomePage},
    };
    for (const auto& [name, bit] : kBits)
        if (equalsNoCase(type, name)) return bit;
    return 0;
}

// The order of the tests decides when several bits are set. FAX comes first because it combines
// with the place: WORK and FAX give WorkFAX, FAX alone OtherFAX. The other device types then win
// over the place, so HOME and CELL give Mobile. HOME wins over WORK.
std::optional<std::string> labelForTypes(LabelKind kind, uint32_t types) {
    bool home = types & kTypeHome, work = types & kTypeWork;
    if (kind == LabelKind::Phone) {
        if (types & kTypeFax) return home ? "_$!<HomeFAX>!$_" : work ? "_$!<WorkFAX>!$_" : "_$!<OtherFAX>!$_";
        if (types & (kTypeCell | kTypeMobile)) return "_$!<Mobile>!$_";
        if (types & kTypeMain) return "_$!<Main>!$_";
        if (types & kTypePager) return "_$!<Pager>!$_";
        if (types & kTypeCar) return "_$!<Car>!$_";
        if (types & kTypeRadio) return "_$!<Radio>!$_";
        if (types & kTypeAssistant) return "_$!<Assistant>!$_";
    }
    // Tested before the place, so a URL with both HOMEPAGE and HOME is labelled HomePage.
    if (kind == LabelKind::URL && (types & kTypeHomePage)) return "_$!<HomePage>!$_";
    if (home) return "_$!<Home>!$_";
    if (work) return "_$!<Work>!$_";
    if (types & kTypeOther) return "_$!<Other>!$_";
    return std::nullopt;
}

std::span<const std::string_view> typesForLabel(LabelKind kind, std::string_view label) {
    // Static because the returned spans point into these arrays after the call. VOICE has no bit
    // in typeBitOf, so HOME and VOICE read back as plain Home.
    static constexpr std::string_view kHomeVoice[] = {"HOME", "VOICE"}, kWorkVoice[] = {"WORK", "VOICE"},
                                      kOtherVoice[] = {"OTHER", "VOICE"}, kCellVoice[] = {"CELL", "VOICE"},
                                      kMain[] = {"MAIN"}, kHomeFax[] = {"HOME", "FAX"}, kWorkFax[] = {"WORK", "FAX"},
                                      kFax[] = {"FAX"}, kPager[] = {"PAGER"}, kCar[] = {"CAR"},
                                      kHomePage[] = {"HOMEPAGE"}, kHome[] = {"HOME"}, kWork[] = {"WORK"},
                                      kOther[] = {"OTHER"};
    struct Entry {
        LabelKind kind;
        std::string_view label;
        std::span<const std::string_view> types;
    };
    static constexpr Entry kEntries[] = {
        {LabelKind::Phone, "_$!<Home>!$_", kHomeVoice},   {LabelKind::Phone, "_$!<Work>!$_", kWorkVoice},
        {LabelKind::Phone, "_$!<Other>!$_", kOtherVoice}, {LabelKind::Phone, "_$!<Mobile>!$_", kCellVoice},
        {LabelKind::Phone, "_$!<Main>!$_", kMain},        {LabelKind::Phone, "_$!<HomeFAX>!$_", kHomeFax},
        {LabelKind::Phone, "_$!<WorkFAX>!$_", kWorkFax},  {LabelKind::Phone, "_$!<OtherFAX>!$_", kFax},
        {LabelKind::Phone, "_$!<Pager>!$_", kPager},      {LabelKind::Phone, "_$!<Car>!$_", kCar},
        {LabelKind::URL, "_$!<HomePage>!$_", kHomePage},
    };
    for (const Entry& e : kEntries)
        if (e.kind == kind && e.label == label) return e.types;
    // A phone's Home, Work and Other have already matched above, with VOICE added; what gets here,
    // such as Radio, has no TYPE values.
    if (kind == LabelKind::Phone) return {};
    if (label == "_$!<Home>!$_") return kHome;
    if (label == "_$!<Work>!$_") return kWork;
    if (label == "_$!<Other>!$_") return kOther;
    return {};
}

namespace {
// Schemes are lower case and both columns are compared exactly, so a scheme must be lowered before
// the lookup.
constexpr std::pair<std::string_view, std::string_view> kSchemes[] = {
    {"AIM", "aim"},     {"Jabber", "xmpp"}, {"MSN", "msnim"},   {"Yahoo", "ymsgr"},      {"ICQ", "icq"},
    {"Skype", "skype"}, {"QQ", "qq"},       {"GaduGadu", "gg"}, {"GoogleTalk", "gtalk"}, {"Facebook", "fb"}};
}  // namespace

std::string_view schemeForService(std::string_view service) {
    for (const auto& [name, scheme] : kSchemes)
        if (name == service) return scheme;
    // No table row may use this scheme: "x-im:joe" then finds no service, and the parser, getting
    // "x-im" back for the empty service, still strips the prefix and keeps "joe".
    return "x-im";
}

std::string_view serviceForScheme(std::string_view scheme) {
    for (const auto& [name, s] : kSchemes)
        if (s == scheme) return name;
    return {};
}

// The result is a view into `address`, in the case it was written. "xmpp:joe" gives "xmpp";
// "joe@host:5222" gives nothing, as "@" ends the scan before the colon.
std::string_view schemeOfAddress(std::string_view address) {
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (address.empty() || !isLetter(address[0])) return {};
    for (size_t i = 1; i < address.size(); ++i) {
        char c = address[i];
        if (c == ':') return address.substr(0, i);
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

}  // namespace kr_vcard
