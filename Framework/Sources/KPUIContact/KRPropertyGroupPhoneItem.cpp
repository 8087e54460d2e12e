/*
 * Converts between phone-number objects and the texts of a row, and derives from the number a
 * comparison key and a call URL. The display text and the key come from different methods of the
 * number, so a change to formatting does not by itself change which rows compare equal.
 */
#include "KPUIContact/KRPropertyGroupPhoneItem.h"

#include "Base/StringUtilities.h"
#include "KRTelephonyUtilities.h"

std::optional<std::string> KRPropertyGroupPhoneItem::displayStringForValue(const base::Value& value) const {
    base::RefPtr<KPPhoneNumber> number = value.asObjectOf<KPPhoneNumber>();
    // A value of another kind falls back to the base class's text.
    if (!number) return KRPropertyGroupItem::displayStringForValue(value);
    return number->formattedStringValue();
}

base::Value KRPropertyGroupPhoneItem::valueForDisplayString(const std::string& text) const {
    return base::Value(base::RefPtr<base::Object>(KPPhoneNumber::phoneNumberWithStringValue(text).ptr()));
}

base::Value KRPropertyGroupPhoneItem::normalizedValue() const {
    base::RefPtr<KPPhoneNumber> number = phoneNumber();
    std::optional<std::string> normalized = number ? number->normalizedStringValue() : std::nullopt;
    return normalized ? base::Value(*normalized) : base::Value();
}

// The other row is tested first and its own spelling is returned: "HANDIX" there wins over
// "Handix" here. `other` must not be null.
std::optional<std::string> KRPropertyGroupPhoneItem::bestLabel(const KRPropertyGroupItem* other) const {
    const auto isHandix = [](const std::optional<std::string>& label) {
        return label && base::compareStrings(*label, KPPhoneNumberLabelHandix, base::kCaseInsensitiveCompare) == 0;
    };
    if (isHandix(other->labeledValue()->label())) return other->labeledValue()->label();
    if (isHandix(labeledValue()->label())) return labeledValue()->label();
    return KRPropertyGroupItem::bestLabel(other);
}

std::optional<base::URL> KRPropertyGroupPhoneItem::defaultActionURL() const {
    base::RefPtr<KPPhoneNumber> number = phoneNumber();
    if (!number || !number->stringValue()) return std::nullopt;
    // The call uses the number's stored string, not the formatted one; -1 stands for a row without
    // a contact.
    return KRTelephonyUtilities::kr_URLWithTelephoneNumber_kinrollUID(*number->stringValue(),
                                                                      contact() ? contact()->recordID() : -1);
}
