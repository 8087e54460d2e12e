#pragma once
// A social-profile row: in editing the label button opens the service picker
// (a profile's label is its service), and while the name is typed the field
// offers it tidied for the service: for the short-message service the name's
// allowed characters with a leading "@", at most 16 characters in all; for
// any other service the name without a leading "@".

#include "KPUIContact/KRPropertySimpleCell.h"

#include "Toolkit/TextField.h"

#include <string>

class KPSocialProfile;

class KRPropertySocialProfileCell : public KRPropertySimpleCell, public tk::TextSuggestionDelegate {
public:
    static base::Ref<KRPropertySocialProfileCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                                std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertySocialProfileCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertySocialProfileCell() override;

    // The row's profile; a row of another kind is a programming error.
    base::RefPtr<KPSocialProfile> profile() const;

    void setEditing_animated(bool editing, bool animated) override;
    void labelButtonClicked(base::Object* sender) override;
    void picker_didPickItem(KRPickerController* picker, const std::optional<std::string>& item) override;
    tk::TextSuggestions suggestionsForString_inputIndex(const std::string& text, size_t inputIndex) override;

    const std::string& previousSuggestion() const { return m_previousSuggestion; }

protected:
    KRPropertySocialProfileCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : KRPropertySimpleCell(style, std::move(reuseIdentifier)) {}

private:
    bool isShortMessageServiceRow() const;

    std::string m_previousSuggestion;
};
