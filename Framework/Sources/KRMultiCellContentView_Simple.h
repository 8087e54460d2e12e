#pragma once
// The single-field rows of the legacy card: one text field in the value area,
// for phone numbers, e-mail and web addresses, the alert sounds (whose field
// is never typed into: touching it opens the sound picker through the update
// delegate) and every property without a row of its own. Phone rows refuse
// keystrokes that leave no phone-number character and offer the platform's
// as-you-type form of the number. The related-name row adds a button that
// opens a person picker, whose pick goes into the field as if typed.

#include "KRMultiCellContentView.h"

#include "Toolkit/Button.h"

class KRMultiCellContentView_Simple
    : public KRMultiCellContentView,
      public tk::TextSuggestionDelegate,
      public tk::TextFieldDelegate::Opt_textFieldShouldClear,
      public tk::TextFieldDelegate::Opt_textField_shouldChangeCharactersInRange_replacementString {
public:
    static const KRMultiCellContentViewClass& rowClass();
    const KRMultiCellContentViewClass& viewClass() const override { return rowClass(); }
    // The row geometry; the field takes the first value frame of the value area.
    static tk::Size layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
        KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
        KRStyleProviderProtocol* styleProvider, bool editing);
    ~KRMultiCellContentView_Simple() override;

    KRHighlightingTextField* textField() const { return m_textField.get(); }
    std::string text() const { return m_textField ? m_textField->text() : std::string(); }
    // The last formatting suggestion offered for a phone number.
    const std::optional<std::string>& previousValue() const { return m_previousValue; }

    // A row showing a phone number takes any group, and every single-field row a phone group.
    bool canHandleProperty(KRPropertyID property) const override;
    // A change of property swaps the field's keyboard settings in place.
    void setPropertyGroup_andInfo(base::RefPtr<KRAbstractPropertyGroup> group,
                                  std::optional<base::Dictionary> info) override;
    void reload() override;
    void reloadFromModel() override;
    void updateSubviewsForNewStateAnimated(bool animated) override;
    tk::View* pickerView() const override;
    bool wantsLabelDivider() const override { return !isAlertRow(); }
    tk::View* viewForFirstResponder() const override;
    bool tabToNextResponder_fromView(bool next, tk::View* view) override;
    tk::View* hitTestForTouches(const std::vector<tk::Touch>& touches) override;
    bool shouldSendTouchesToSuperviewForHitView(tk::View* view) const override;
    // Empty values and values of other properties are valid; a phone value needs a phone-number character.
    bool isValidValue(const base::Value& value) const override;

    // Clearing forgets the last phone suggestion.
    bool textFieldShouldClear(tk::TextField* field) override;
    // Phone rows judge a typed or pasted text by the current text followed by
    // it; deletions and other properties always pass.
    bool textField_shouldChangeCharactersInRange_replacementString(tk::TextField* field, base::Range range,
                                                                   const std::string& replacement) override;
    // Phone rows only.
    tk::TextSuggestions suggestionsForString_inputIndex(const std::string& text, size_t inputIndex) override;

protected:
    KRMultiCellContentView_Simple(const tk::Rect& frame, KRPropertyID property)
        : KRMultiCellContentView(frame, property) {}
    static base::Ref<KRMultiCellContentView> make(const tk::Rect& frame, KRPropertyID property);
    bool isAlertRow() const { return property() == kKRPersonSoundProperty; }
    base::Dictionary fieldKeyboardSettings() const;
    void dropTextField();
    void setClearButtonHidden(bool hidden);

private:
    base::RefPtr<KRHighlightingTextField> m_textField;
    base::ObserverToken m_textChangeObservation;
    std::optional<std::string> m_previousValue;
    bool m_clearButtonHidden = false;
};

class KRMultiCellContentView_RelatedName final : public KRMultiCellContentView_Simple {
public:
    static const KRMultiCellContentViewClass& rowClass();
    const KRMultiCellContentViewClass& viewClass() const override { return rowClass(); }
    // For a row: the person-picker button (made once) becomes the cell's
    // editing accessory and the field loses its clear button for good.
    static void setupRelatedNamesView_withStyleProvider(KRMultiCellContentView_RelatedName* row,
                                                        KRStyleProviderProtocol* styleProvider);
    tk::Button* accessoryButton() const { return m_accessoryButton.get(); }
    // Puts a picked person's name into the field and reports it as if typed.
    void setName(const std::string& name);

private:
    using KRMultiCellContentView_Simple::KRMultiCellContentView_Simple;
    static base::Ref<KRMultiCellContentView> make(const tk::Rect& frame, KRPropertyID property);
    base::RefPtr<tk::Button> m_accessoryButton;
};
