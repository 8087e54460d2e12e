#include "ContactsDatabase/KRVCardLabels.h"

#include <algorithm>
#include <string_view>

namespace kr_vcard {

namespace {
bool has(const std::vector<std::string>& types, std::string_view t) {
    return std::find(types.begin(), types.end(), t) != types.end();
}

}  // namespace

std::optional<std::string> labelForTypes(LabelKind kind, const std::vector<std::string>& types) {
    bool home = has(types, "HOME"), work = has(types, "WORK");
    if (kind == LabelKind::Phone) {
        if (has(types, "FAX")) return home ? "_$!<HomeFAX>!$_" : work ? "_$!<WorkFAX>!$_" : "_$!<OtherFAX>!$_";
        if (has(types, "CELL") || has(types, "MOBILE")) return "_$!<Mobile>!$_";
        if (has(types, "MAIN")) return "_$!<Main>!$_";
        if (has(types, "PAGER")) return "_$!<Pager>!$_";
        if (has(types, "CAR")) return "_$!<Car>!$_";
        if (has(types, "RADIO")) return "_$!<Radio>!$_";
        if (has(types, "ASSISTANT")) return "_$!<Assistant>!$_";
    }
    if (kind == LabelKind::URL && has(types, "HOMEPAGE")) return "_$!<HomePage>!$_";
    if (home) return "_$!<Home>!$_";
    if (work) return "_$!<Work>!$_";
    if (has(types, "OTHER")) return "_$!<Other>!$_";
    return std::nullopt;
}

std::vector<std::string> typesForLabel(LabelKind kind, std::string_view label) {
    struct Entry {
        LabelKind kind;
        std::string_view label;
        std::vector<std::string> types;
    };
    static const Entry kEntries[] = {
        {LabelKind::Phone, "_$!<Home>!$_", {"HOME", "VOICE"}},
        {LabelKind::Phone, "_$!<Work>!$_", {"WORK", "VOICE"}},
        {LabelKind::Phone, "_$!<Other>!$_", {"OTHER", "VOICE"}},
        {LabelKind::Phone, "_$!<Mobile>!$_", {"CELL", "VOICE"}},
        {LabelKind::Phone, "_$!<Main>!$_", {"MAIN"}},
        {LabelKind::Phone, "_$!<HomeFAX>!$_", {"HOME", "FAX"}},
        {LabelKind::Phone, "_$!<WorkFAX>!$_", {"WORK", "FAX"}},
        {LabelKind::Phone, "_$!<OtherFAX>!$_", {"FAX"}},
        {LabelKind::Phone, "_$!<Pager>!$_", {"PAGER"}},
        {LabelKind::Phone, "_$!<Car>!$_", {"CAR"}},
        {LabelKind::URL, "_$!<HomePage>!$_", {"HOMEPAGE"}},
    };
    for (const Entry& e : kEntries)
        if (e.kind == kind && e.label == label) return e.types;
    if (kind == LabelKind::Phone) return {};
    if (label == "_$!<Home>!$_") return {"HOME"};
    if (label == "_$!<Work>!$_") return {"WORK"};
    if (label == "_$!<Other>!$_") return {"OTHER"};
    return {};
}

}  // namespace kr_vcard
