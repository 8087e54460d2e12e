#pragma once
// A phone-number row: call and message buttons in display, and while the
// number is typed the field offers it formatted as the number library writes
// it for the default country of addresses.

#include "KPUIContact/KRPropertySimpleCell.h"

#include "Toolkit/TextField.h"

#include <string>

class KRPropertyPhoneNumberCell : public KRPropertySimpleCell, public tk::TextSuggestionDelegate {
public:
    static base::Ref<KRPropertyPhoneNumberCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                              std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertyPhoneNumberCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertyPhoneNumberCell() override;

    void setEditing_animated(bool editing, bool animated) override;
    // Each time the field starts editing, the form offered before is forgotten.
    void fieldDidBeginEditing(base::Object* sender);
    // Call first, then message, as the row allows them.
    void updateTransportButtons() override;
    // Outside editing, when the row allows a call or a message.
    bool shouldPerformDefaultAction() override;
    // The typed digits formatted, with the insertion point after the same digit.
    tk::TextSuggestions suggestionsForString_inputIndex(const std::string& text, size_t inputIndex) override;

    const std::string& previousSuggestion() const { return m_previousSuggestion; }

protected:
    KRPropertyPhoneNumberCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : KRPropertySimpleCell(style, std::move(reuseIdentifier)) {}

private:
    std::string m_previousSuggestion;
    bool m_watchesEditingBegin = false;
};
