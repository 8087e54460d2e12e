#pragma once
// A table cell holding one text field for a contact property, styled by its
// delegate's style provider. The property chooses the keyboard and the
// placeholder; every change of the text is passed to the delegate.

#include "KRAppearanceTypes.h"
#include "KRStyleProviding.h"

#include "Base/NotificationCenter.h"
#include "Toolkit/TableViewCell.h"
#include "Toolkit/TextField.h"

#include <optional>
#include <string>

class KRPropertyEditingTableViewCell;

class KRPropertyEditingTableViewCellDelegate : public KRStyleProviding {
public:
    struct Opt_propertyEditingTableViewCell_valueDidChange {
        virtual ~Opt_propertyEditingTableViewCell_valueDidChange() = default;
        virtual void propertyEditingTableViewCell_valueDidChange(KRPropertyEditingTableViewCell* cell,
                                                                 const std::string& value) = 0;
    };
};

// No property: the default keyboard, no capitalisation, no placeholder of its own.
inline constexpr KRPropertyID kKRPropertyEditingNoProperty = -1;

class KRPropertyEditingTableViewCell : public tk::TableViewCell, public KRStyleProviding {
public:
    // The delegate is required: every style value comes from its provider.
    static base::Ref<KRPropertyEditingTableViewCell> initWithReuseIdentifier_property_delegate(
        std::string reuseIdentifier, KRPropertyID property, KRPropertyEditingTableViewCellDelegate* delegate);
    // No property and no delegate: fails the delegate assertion.
    static base::Ref<KRPropertyEditingTableViewCell> initWithReuseIdentifier(std::string reuseIdentifier) {
        return initWithReuseIdentifier_property_delegate(std::move(reuseIdentifier), kKRPropertyEditingNoProperty,
                                                         nullptr);
    }
    ~KRPropertyEditingTableViewCell() override;

    KRPropertyID property() const { return m_property; }
    void setProperty(KRPropertyID property);
    bool usesLargeFont() const;
    void setUsesLargeFont(bool large);
    // The explicit placeholder; else the property's localised name; else none.
    std::optional<std::string> placeholder() const;
    void setPlaceholder(std::optional<std::string> placeholder);
    const std::string& value() const { return m_textField->text(); }
    void setValue(std::string value) { m_textField->setText(std::move(value)); }
    KRPropertyEditingTableViewCellDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPropertyEditingTableViewCellDelegate* delegate) { m_delegate = delegate; }
    // The delegate's provider.
    KRStyleProviderProtocol* styleProvider() const override;
    tk::TextField* textField() const { return m_textField.ptr(); }

    // The text field's.
    bool canBecomeFirstResponder() const override { return m_textField->canBecomeFirstResponder(); }
    bool becomeFirstResponder() override { return m_textField->becomeFirstResponder(); }
    bool canResignFirstResponder() const override { return m_textField->canResignFirstResponder(); }
    bool resignFirstResponder() override { return m_textField->resignFirstResponder(); }
    bool isFirstResponder() const { return m_textField->isFirstResponder(); }

    void layoutSubviews() override;

protected:
    KRPropertyEditingTableViewCell(std::string reuseIdentifier, KRPropertyEditingTableViewCellDelegate* delegate);

private:
    // The delegate's provider, or the default one when it has none.
    base::Ref<KRStyleProviderProtocol> provider() const;
    void textDidChange();

    base::WeakDelegate<KRPropertyEditingTableViewCellDelegate> m_delegate;
    base::Ref<tk::TextField> m_textField;
    // No property identifier at all, so that the first setProperty always takes effect.
    KRPropertyID m_property = static_cast<KRPropertyID>(0xEFFFFFFF);
    std::optional<std::string> m_placeholder;
    base::ObserverToken m_textObservation;
};
