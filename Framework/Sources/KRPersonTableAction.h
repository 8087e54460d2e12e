#pragma once
// One operation the legacy card offers beside the contact's values: a button
// of the bottom grid, a row of a section, the footer's delete-card button.
// Where it appears is its grouping, its place there its ordering (the action
// store, KRPersonTableActionDataSource, files and sorts by both).
//
// The target is held weakly: a host target that went away while its action is
// still shown makes a tap on it do nothing.

#include "KRAppearanceTypes.h"
#include "KRPersonTableActionDelegate.h"
#include "KRPersonTableActionSelector.h"

#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "Toolkit/Button.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KRUIPerson;

// Groupings: a section above the property groups, extra rows in the section
// of the action's property, the bottom grid; any other number is a section of
// its own, per property (property -1 for card-level actions).
inline constexpr int32_t kKRPersonTableActionGroupingTop = 0;
inline constexpr int32_t kKRPersonTableActionGroupingInline = 1;
inline constexpr int32_t kKRPersonTableActionGroupingBottom = 0x7FFFFFFF;

// Styles: an ordinary action button, the delete-card button.
inline constexpr KRInt kKRPersonTableActionStyleDefault = 0;
inline constexpr KRInt kKRPersonTableActionStyleDelete = 1;

// The property of a card-level action.
inline constexpr KRPropertyID kKRPersonTableActionNoProperty = -1;

class KRPersonTableAction : public base::Object {
public:
    using Selector = KRPersonTableActionSelector;

    // The target must answer the selector. Grouping and ordering start at 0;
    // a tap may first ask which value to use.
    static base::Ref<KRPersonTableAction> initWithTitle_shortTitle_detailText_style_target_selector_property(
        std::string title, std::optional<std::string> shortTitle, std::optional<std::string> detailText, KRInt style,
        base::Object* target, Selector selector, KRPropertyID property);
    // A card-level action without short title or detail text.
    static base::Ref<KRPersonTableAction> initWithTitle_style_target_selector(std::string title, KRInt style,
                                                                              base::Object* target, Selector selector) {
        return initWithTitle_shortTitle_detailText_style_target_selector_property(
            std::move(title), std::nullopt, std::nullopt, style, target, std::move(selector),
            kKRPersonTableActionNoProperty);
    }
    static base::Ref<KRPersonTableAction> initWithTitle_shortTitle_target_selector_property(
        std::string title, std::optional<std::string> shortTitle, base::Object* target, Selector selector,
        KRPropertyID property) {
        return initWithTitle_shortTitle_detailText_style_target_selector_property(
            std::move(title), std::move(shortTitle), std::nullopt, kKRPersonTableActionStyleDefault, target,
            std::move(selector), property);
    }
    static base::Ref<KRPersonTableAction> initWithTitle_detailText_style_target_selector(
        std::string title, std::optional<std::string> detailText, KRInt style, base::Object* target, Selector selector) {
        return initWithTitle_shortTitle_detailText_style_target_selector_property(
            std::move(title), std::nullopt, std::move(detailText), style, target, std::move(selector),
            kKRPersonTableActionNoProperty);
    }
    ~KRPersonTableAction() override;

    const std::string& title() const { return m_title; }
    const std::optional<std::string>& shortTitle() const { return m_shortTitle; }
    bool displaysShortTitle() const { return m_displaysShortTitle; }
    // The button shows the short title only while this is set and the short title is not empty.
    void setDisplaysShortTitle(bool displays);
    // The title the button shows.
    const std::string& displayedTitle() const;
    const std::optional<std::string>& detailText() const { return m_detailText; }
    void modifyDetailText(std::optional<std::string> detailText) { m_detailText = std::move(detailText); }
    KRInt style() const { return m_style; }
    // Nothing once the host's target has gone.
    base::RefPtr<base::Object> target() const { return m_target.get(); }
    const Selector& selector() const { return m_selector; }
    KRPropertyID property() const { return m_property; }
    // When set, the action applies to every value of every listed property.
    const std::optional<std::vector<KRPropertyID>>& properties() const { return m_properties; }
    void setProperties(std::optional<std::vector<KRPropertyID>> properties) { m_properties = std::move(properties); }
    int32_t grouping() const { return m_grouping; }
    void setGrouping(int32_t grouping) { m_grouping = grouping; }
    int32_t ordering() const { return m_ordering; }
    void setOrdering(int32_t ordering) { m_ordering = ordering; }
    // -1, 0 or 1 as this action's ordering is below, equal to or above the other's.
    int compareOrderingToAction(const KRPersonTableAction& other) const;
    const std::optional<std::string>& differentiationSheetTitle() const { return m_differentiationSheetTitle; }
    void setDifferentiationSheetTitle(std::optional<std::string> title) {
        m_differentiationSheetTitle = std::move(title);
    }
    bool allowDifferentiationSheet() const { return m_allowDifferentiationSheet; }
    void setAllowDifferentiationSheet(bool allow) { m_allowDifferentiationSheet = allow; }
    bool indicatesGlimcallHistory() const { return m_indicatesGlimcallHistory; }
    void setIndicatesGlimcallHistory(bool indicates);
    tk::View* actionContentView() const { return m_actionContentView.get(); }
    void setActionContentView(base::RefPtr<tk::View> view) { m_actionContentView = std::move(view); }
    KRPersonTableActionDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPersonTableActionDelegate* delegate) { m_delegate = delegate; }
    // The delegate's style provider (nothing without a delegate).
    KRStyleProviderProtocol* styleProvider() const;

    // The outside button when one was given, else the own button, made on first use.
    tk::Button* button();
    tk::Button* existingButton() const { return m_button.get(); }
    // Takes an outside button once (a second call is ignored); a tap on it runs the action.
    void setLQZActionButton(base::RefPtr<tk::Button> button);
    tk::Button* lqzActionButton() const { return m_lqzButton.get(); }

    // A tap on the button: asks the delegate for a value when the action
    // applies to a property and may ask; else runs at once for no value.
    void buttonClicked(base::Object* sender);
    // Runs the action for one value (person may be none, property and identifier -1).
    // Nothing happens once the target has gone.
    void performWithSender_person_property_identifier(base::Object* sender, KRUIPerson* person, KRPropertyID property,
                                                      KRMultiValueIdentifier identifier);
    // Hands a value button to the delegate before it is shown.
    void prepareButton_forValueAtIndex_inPropertyGroup(tk::Button* button, int64_t index, KRPropertyGroup* group);

    std::string description() const override;

protected:
    KRPersonTableAction(std::string title, std::optional<std::string> shortTitle, std::optional<std::string> detailText,
                        KRInt style, base::Object* target, Selector selector, KRPropertyID property);

private:
    base::Ref<KRStyleProviderProtocol> provider() const;
    base::Ref<tk::Button> makeOwnButton();

    std::string m_title;
    std::optional<std::string> m_shortTitle;
    bool m_displaysShortTitle = false;
    std::optional<std::string> m_detailText;
    KRInt m_style;
    base::WeakPtr<base::Object> m_target;
    Selector m_selector;
    KRPropertyID m_property;
    std::optional<std::vector<KRPropertyID>> m_properties;
    int32_t m_grouping = 0;
    int32_t m_ordering = 0;
    std::optional<std::string> m_differentiationSheetTitle;
    bool m_allowDifferentiationSheet = true;
    bool m_indicatesGlimcallHistory = false;
    base::RefPtr<tk::Button> m_button;
    base::RefPtr<tk::Button> m_lqzButton;
    base::RefPtr<tk::View> m_actionContentView;
    base::WeakDelegate<KRPersonTableActionDelegate> m_delegate;
};
