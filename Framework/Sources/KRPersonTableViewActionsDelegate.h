#pragma once
// The actions of a legacy card: it owns the card's action store and the one
// cell of the bottom row of buttons, answers the card's table which actions
// show, how many, and in how many sections, and runs what an action does.
//
// An action shows when the value it applies to shows: a card-level action
// always, an action of the card's primary property or of a property the card
// does not display never, a phone action only on a device that can call, and,
// unless the caller counts the property's section as present, only while the
// property's group has a value. The data source's delegate has the last word.
//
// The built-in bottom actions (text, call, video call, share, add to
// favourites) are made and dropped here as the card's settings and the
// device allow them; clients add and remove their own through here so that
// the table follows at once. An action that applies to several values asks
// which one in a sheet; a sheet is handed to the data source's delegate to
// show, and what it offers is held here, by value identifier and person,
// until it goes away, so a reload of the card meanwhile changes nothing of
// what a tap on it means. Main thread only.

#include "KRLQZActionButtonsDelegate.h"
#include "KRPersonTableActionDataSource.h"
#include "KRPersonTableActionDelegate.h"
#include "KRPersonTableTinyActionCell.h"
#include "KRPersonTableTinyActionDelegate.h"
#include "KRStyleProviderProtocol.h"

#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/TableView.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class KRActionSheet;
class KRPersonTableViewDataSource;
class KRPropertyGroup;
class KRUIPerson;

// What a sheet of the actions delegate asks.
enum KRPersonTableActionSheetKind : int {
    KRPersonTableActionSheetNone = 0,
    // Which value to add to the favourites.
    KRPersonTableActionSheetFavoritesValue = 1,
    // Whether the chosen value becomes a voice or a video favourite.
    KRPersonTableActionSheetFavoritesVoiceOrVideo = 2,
    // Which value an action runs on.
    KRPersonTableActionSheetValueChoice = 4,
};

// Favourite entry types a favourites button offers; 3 asks voice or video.
inline constexpr int kKRPersonTableFavoriteEntryVoice = 0;
inline constexpr int kKRPersonTableFavoriteEntryVideo = 1;
inline constexpr int kKRPersonTableFavoriteEntryAskVoiceOrVideo = 3;

class KRPersonTableViewActionsDelegate
    : public base::Object,
      public KRPersonTableActionDelegate,
      public KRPersonTableActionDelegate::Opt_presentDifferentiationSheetForAction,
      public KRPersonTableActionDelegate::Opt_action_willShowButton_forValueAtIndex_inPropertyGroup,
      public KRPersonTableTinyActionDelegate,
      public tk::ActionSheetDelegate,
      public tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex,
      public tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex {
public:
    using ActionList = KRPersonTableActionDataSource::ActionList;

    static base::Ref<KRPersonTableViewActionsDelegate> init() {
        return base::adoptRef(new KRPersonTableViewActionsDelegate);
    }
    ~KRPersonTableViewActionsDelegate() override;

    // Not retained.
    KRPersonTableViewDataSource* dataSource() const {
        return m_dataSource.expired() ? nullptr : m_dataSource.unsafeTyped();
    }
    void setDataSource(KRPersonTableViewDataSource* dataSource);
    KRStyleProviderProtocol* styleProvider() const override { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) { m_styleProvider = std::move(provider); }
    KRPersonTableActionDataSource* actionDataSource() const { return m_actionDataSource.ptr(); }

    // The store's lists.
    std::optional<ActionList> actionsForProperty_withActionGrouping(KRPropertyID property, int32_t grouping) const {
        return m_actionDataSource->actionsForProperty_withActionGrouping(property, grouping);
    }
    std::optional<ActionList> actionsForProperty_withActionGroupingAtIndex(KRPropertyID property, int64_t index) const {
        return m_actionDataSource->actionsForProperty_withActionGroupingAtIndex(property, index);
    }
    int64_t groupingCountForProperty(KRPropertyID property) const {
        return m_actionDataSource->groupingCountForProperty(property);
    }
    std::vector<ActionList> newActionsForProperty(KRPropertyID property) const {
        return m_actionDataSource->newActionsForProperty(property);
    }

    // Whether actions of the property (in the group of that context) may show.
    bool shouldShowActionForProperty_propertyGroupContext_assumeThatPropertyHasSection(KRPropertyID property,
                                                                                       int64_t context,
                                                                                       bool assumeSection) const;
    bool shouldShowActionForProperty_propertyGroupContext(KRPropertyID property, int64_t context) const {
        return shouldShowActionForProperty_propertyGroupContext_assumeThatPropertyHasSection(property, context, false);
    }
    // Whether one action shows, leaving out of the decision the group of the
    // excluded property and context (-1 excludes none). The store records the answer.
    bool shouldShowAction_excludingProperty_excludedPropertyGroupContext(KRPersonTableAction* action,
                                                                         KRPropertyID excludedProperty,
                                                                         int64_t excludedContext);
    // The shown actions of the top (0) or bottom (0x7FFFFFFF) list. With an
    // out-list, the rows (in that section) of actions that stopped showing
    // since they were last counted; it stays nothing when there are none to list.
    int64_t actionCountForGrouping_inSection_excludingProperty_excludedPropertyGroupContext_outExcludedIndexPaths(
        int32_t grouping, int64_t section, KRPropertyID excludedProperty, int64_t excludedContext,
        std::optional<std::vector<tk::IndexPath>>* outExcludedIndexPaths);
    int64_t actionCountForTopGroupingInSection_excludingProperty_excludedPropertyGroupContext_outExcludedIndexPaths(
        int64_t section, KRPropertyID excludedProperty, int64_t excludedContext,
        std::optional<std::vector<tk::IndexPath>>* outExcludedIndexPaths) {
        return actionCountForGrouping_inSection_excludingProperty_excludedPropertyGroupContext_outExcludedIndexPaths(
            kKRPersonTableActionGroupingTop, section, excludedProperty, excludedContext, outExcludedIndexPaths);
    }
    int64_t actionCountForBottomGroupingExcludingProperty_excludedPropertyGroupContext(KRPropertyID excludedProperty,
                                                                                       int64_t excludedContext) {
        return actionCountForGrouping_inSection_excludingProperty_excludedPropertyGroupContext_outExcludedIndexPaths(
            kKRPersonTableActionGroupingBottom, 0x7FFFFFFF, excludedProperty, excludedContext, nullptr);
    }
    // The action sections that follow a group (none: property -1, context 0).
    int64_t actionGroupingCountForPropertyGroup_whenEditing_assumeThatPropertyHasSection(const KRPropertyGroup* group,
                                                                                         bool editing,
                                                                                         bool assumeSection) const;
    int64_t actionGroupingCountForPropertyGroup_whenEditing(const KRPropertyGroup* group, bool editing) const {
        return actionGroupingCountForPropertyGroup_whenEditing_assumeThatPropertyHasSection(group, editing, false);
    }

    // ---- The built-in bottom actions

    // Adds or drops each family whose flag is set, as the settings and the
    // device allow it now (no table change).
    void reloadBottomActionDataForFavorites_texting_sharing_conferencing(bool favorites, bool texting, bool sharing,
                                                                         bool conferencing);
    // The same, then the table follows (display mode only): the bottom
    // section comes or goes, or the bottom cell refreshes its buttons.
    void reloadBottomActionsAnimated_favorites_texting_sharing_conferencing(bool animated, bool favorites, bool texting,
                                                                            bool sharing, bool conferencing);
    void reloadBottomActionsAnimated(bool animated) {
        reloadBottomActionsAnimated_favorites_texting_sharing_conferencing(animated, true, true, true, true);
    }
    void reloadBottomActions() { reloadBottomActionsAnimated(false); }
    // The bottom cell builds its buttons again (display mode, with a table).
    void reloadBottomActionCellAnimated(bool animated);
    void reloadPrimaryPropertyActionsSection();
    // Whether the card can still offer a value to the favourites.
    bool shouldShowAddToFavoritesAction();
    // Whether one of the item's people has the item as a favourite of that type.
    bool isFavoriteOfType_inPropertyGroup_atIndex(int type, KRPropertyGroup* group, int64_t index) const;

    // The cell of the bottom row, made on first use.
    KRPersonTableTinyActionCell* tinyActionCell();

    // ---- Client actions

    // The action added, or nothing when an equal one is there (the table is then left alone).
    base::RefPtr<KRPersonTableAction>
    addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
        std::string title, std::optional<std::string> shortTitle, std::optional<std::string> detailText, KRInt style,
        base::Object* target, const KRPersonTableAction::Selector& selector, KRPropertyID property, int32_t grouping,
        int32_t ordering);
    base::RefPtr<KRPersonTableAction> addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
        std::string title, std::optional<std::string> shortTitle, base::Object* target,
        const KRPersonTableAction::Selector& selector, KRPropertyID property, int32_t grouping, int32_t ordering) {
        return addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
            std::move(title), std::move(shortTitle), std::nullopt, kKRPersonTableActionStyleDefault, target, selector,
            property, grouping, ordering);
    }
    // A title only; the view becomes the action's content.
    base::RefPtr<KRPersonTableAction> addActionWithTitle_content_target_selector_property_actionGrouping_ordering(
        std::string title, base::RefPtr<tk::View> content, base::Object* target,
        const KRPersonTableAction::Selector& selector, KRPropertyID property, int32_t grouping, int32_t ordering);
    void removeActionWithSelector_target_property_actionGrouping_ordering_animated(
        const KRPersonTableAction::Selector& selector, base::Object* target, KRPropertyID property, int32_t grouping,
        int32_t ordering, bool animated);
    void removeActionWithSelector_target_property_actionGrouping_ordering(const KRPersonTableAction::Selector& selector,
                                                                          base::Object* target, KRPropertyID property,
                                                                          int32_t grouping, int32_t ordering) {
        removeActionWithSelector_target_property_actionGrouping_ordering_animated(selector, target, property, grouping,
                                                                                  ordering, false);
    }
    // The store's search; the title is not compared.
    bool hasActionWithTitle_target_selector_property_actionGrouping_ordering_outActions_outIndex(
        const std::string& title, const base::Object* target, const KRPersonTableAction::Selector& selector,
        KRPropertyID property, int32_t grouping, int32_t ordering, ActionList* outActions, int64_t* outIndex) const;
    bool hasActionWithTitle_target_selector_property_actionGrouping_ordering(
        const std::string& title, const base::Object* target, const KRPersonTableAction::Selector& selector,
        KRPropertyID property, int32_t grouping, int32_t ordering) const {
        return hasActionWithTitle_target_selector_property_actionGrouping_ordering_outActions_outIndex(
            title, target, selector, property, grouping, ordering, nullptr, nullptr);
    }

    // ---- Running actions

    // An action row was tapped.
    void performPersonTableAction_atIndexPath(KRPersonTableAction* action, tk::IndexPath indexPath);
    // Asks which value the action runs on, from the given group, else the
    // groups of the action's properties; one value runs at once, none does nothing.
    void presentDifferentiationSheetIfNeededForAction_withPropertyGroup(KRPersonTableAction* action,
                                                                        KRPropertyGroup* group);
    void presentDifferentiationSheetForAction(KRPersonTableAction* action) override;
    // A value's button of the video-call action gets the video-call badge
    // when the value is a destination called by video before.
    void action_willShowButton_forValueAtIndex_inPropertyGroup(KRPersonTableAction* action, tk::Button* button,
                                                               int64_t index, KRPropertyGroup* group) override;
    bool personTableTinyActionCell_shouldShowAction(KRPersonTableTinyActionCell* cell,
                                                    KRPersonTableAction* action) override;
    void actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) override;
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) override;
    // The kind of an open sheet this object shows (none for any other sheet).
    KRPersonTableActionSheetKind kindOfActionSheet(const tk::ActionSheet* sheet) const;

    // Targets of the built-in actions.
    void callContact_person_property_identifier(base::Object* sender, KRUIPerson* person, KRPropertyID property,
                                                KRMultiValueIdentifier identifier);
    void sendTextMessage_person_property_identifier(base::Object* sender, KRUIPerson* person, KRPropertyID property,
                                                    KRMultiValueIdentifier identifier);
    void conference_person_property_identifier(base::Object* sender, KRUIPerson* person, KRPropertyID property,
                                               KRMultiValueIdentifier identifier);
    void shareContactButtonClicked(base::Object* sender);
    // Asks which value (and, for a phone number that may be both, voice or video).
    void addToFavoritesButtonClicked(base::Object* sender);
    void tellDelegateAddToFavoriteWasSelectedForPropertyAtIndex_inPropertyGroup_entryType(int64_t index,
                                                                                          KRPropertyGroup* group,
                                                                                          int entryType);

    // Actions take the highlighted value without asking.
    bool actionShouldPickHighlightedValue() const { return m_actionShouldPickHighlightedValue; }
    void setActionShouldPickHighlightedValue(bool pick) { m_actionShouldPickHighlightedValue = pick; }
    // Not retained.
    KRLQZActionButtonsDelegate* LQZActionButtonsDelegate() const { return m_lqzDelegate.unsafeGet(); }
    void setLQZActionButtonsDelegate(KRLQZActionButtonsDelegate* delegate) { m_lqzDelegate = delegate; }

    // The value the card shows emphasised.
    KRUIPerson* highlightedValuePerson() const { return m_highlightedValuePerson.get(); }
    void setHighlightedValuePerson(base::RefPtr<KRUIPerson> person);
    KRPropertyID highlightedValueProperty() const { return m_highlightedValueProperty; }
    void setHighlightedValueProperty(KRPropertyID property) { m_highlightedValueProperty = property; }
    KRMultiValueIdentifier highlightedValueIdentifier() const { return m_highlightedValueIdentifier; }
    void setHighlightedValueIdentifier(KRMultiValueIdentifier identifier) { m_highlightedValueIdentifier = identifier; }

protected:
    KRPersonTableViewActionsDelegate();

private:
    // What a button of an open sheet stands for.
    struct SheetChoice {
        base::RefPtr<KRUIPerson> person;
        KRMultiValueIdentifier identifier = -1;
        KRPropertyID property = -1;
        int64_t context = 0;
        int entryType = 0;
    };
    struct OpenSheet {
        base::Ref<KRActionSheet> sheet;
        KRPersonTableActionSheetKind kind = KRPersonTableActionSheetNone;
        base::RefPtr<KRPersonTableAction> action;
        // By button index.
        std::map<int64_t, SheetChoice> choices;
    };
    struct Offer {
        std::string title, label;
        SheetChoice choice;
        // The value offered, for the action to prepare its button (none for a question).
        base::RefPtr<KRPropertyGroup> group;
        int64_t index = -1;
        // The button carries the video-call badge.
        bool badged = false;
    };
    // Shows a sheet of the offers with a cancel button through the data
    // source's delegate, and keeps what it offers until it goes away.
    void presentSheet(KRPersonTableActionSheetKind kind, std::string title, const std::vector<Offer>& offers,
                      base::RefPtr<KRPersonTableAction> action, tk::View* view);
    OpenSheet* openSheet(const tk::ActionSheet* sheet);

    // Adds a built-in bottom action when missing; answers it when it was added now.
    base::RefPtr<KRPersonTableAction> addBottomAction(const std::string& titleKey,
                                                      const std::optional<std::string>& shortTitleKey,
                                                      const KRPersonTableAction::Selector& selector,
                                                      KRPropertyID property, int32_t ordering);
    base::RefPtr<KRPersonTableAction> bottomAction(const KRPersonTableAction::Selector& selector,
                                                   KRPropertyID property) const;
    void removeBottomAction(const KRPersonTableAction::Selector& selector, KRPropertyID property);
    // Whether any value of the property's groups (every context) passes the test.
    bool anyValueOfProperty(KRPropertyID property, const std::function<bool(KRPropertyGroup&, int64_t)>& test) const;
    int64_t bottomSection();
    int64_t _sectionForAction(const KRPersonTableAction* action);
    void reloadCardData();
    void runSheetChoice(KRPersonTableActionSheetKind kind, KRPersonTableAction* action, const SheetChoice& choice,
                        const std::string& title);

    base::WeakDelegate<KRLQZActionButtonsDelegate> m_lqzDelegate;
    base::RefPtr<KRPersonTableTinyActionCell> m_tinyActionCell;
    std::vector<OpenSheet> m_openSheets;
    bool m_actionShouldPickHighlightedValue = false;
    base::WeakPtr<KRPersonTableViewDataSource> m_dataSource;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::Ref<KRPersonTableActionDataSource> m_actionDataSource;
    base::RefPtr<KRUIPerson> m_highlightedValuePerson;
    KRPropertyID m_highlightedValueProperty = -1;
    KRMultiValueIdentifier m_highlightedValueIdentifier = -1;
};
