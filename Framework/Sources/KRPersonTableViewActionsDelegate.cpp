/*
 * Decides which actions the legacy card offers, keeps the built-in bottom actions in step with the
 * card's values and the device's capabilities, and runs an action once it is chosen. The actions
 * live in m_actionDataSource, while visibility is worked out against the card's data source and
 * its delegate. An action on values gathers those the card has: none does nothing, one runs at
 * once, several open a sheet whose answer returns through the action sheet callbacks. The built-in
 * actions end in calls to the data source's delegate. When actions change, the table's sections or
 * the small button cell are updated to match.
 */
#include "KRPersonTableViewActionsDelegate.h"

#include "KRActionSheet.h"
#include "KRCapabilitiesManager.h"
#include "KRFavoritesList.h"
#include "KRFrameworkBundles.h"
#include "KRPersonTableViewDataSource.h"
#include "Categories/Button+KRConferenceIcon.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "ContactsDatabase/KRConstants.h"
#include "Toolkit/View.h"

#include <algorithm>

namespace {

using Selector = KRPersonTableAction::Selector;
using Self = KRPersonTableViewActionsDelegate;

constexpr int32_t kBottom = kKRPersonTableActionGroupingBottom;

// Whether the call history knows the value's text as a video-call destination.
bool isCalledByVideoBefore(KRPropertyGroup& group, int64_t index) {
    std::optional<std::string> text = group.stringValueAtIndex(index);
    return text && KRCapabilitiesManager::defaultCapabilitiesManager().hasPreviouslyConferencedWithID(*text);
}

// These selectors also serve as identity: with this object as target and the property, they are
// what finds a built-in action again for an update or a removal.
Selector textSelector() { return KR_TABLE_ACTION_SELECTOR(Self, sendTextMessage_person_property_identifier); }
Selector callSelector() { return KR_TABLE_ACTION_SELECTOR(Self, callContact_person_property_identifier); }
Selector conferenceSelector() { return KR_TABLE_ACTION_SELECTOR(Self, conference_person_property_identifier); }
Selector shareSelector() { return KR_TABLE_ACTION_SELECTOR(Self, shareContactButtonClicked); }
Selector favoritesSelector() { return KR_TABLE_ACTION_SELECTOR(Self, addToFavoritesButtonClicked); }

// The table's row animation of an update: inserting, deleting and reloading
// sections and reloading rows all fade.
constexpr tk::TableViewRowAnimation kUpdateAnimation = tk::TableViewRowAnimationFade;

// View animations off for a change that is not animated, as they were after it.
class AnimationsScope {
public:
    // The state found at the start is what gets restored, so scopes can nest: the one in
    // reloadBottomActionCellAnimated, opened inside a reload that is not animated, puts back "off"
    // and leaves the outer scope to restore the rest. An animated scope does not switch animations
    // on.
    explicit AnimationsScope(bool animated) : m_were(tk::View::areAnimationsEnabled()) {
        if (!animated) tk::View::setAnimationsEnabled(false);
    }
    ~AnimationsScope() { tk::View::setAnimationsEnabled(m_were); }
    // A copy would restore the state a second time, at the end of its own life.
    AnimationsScope(const AnimationsScope&) = delete;
    AnimationsScope& operator=(const AnimationsScope&) = delete;

private:
    bool m_were;
};

// Two nulls count as the same person; a null and a person do not.
bool samePerson(const KRUIPerson* a, const KRUIPerson* b) { return a == b || (a && b && a->isEqual(b)); }

bool lists(const std::optional<std::vector<KRPropertyID>>& properties, KRPropertyID property) {
    return properties && std::find(properties->begin(), properties->end(), property) != properties->end();
}

}  // namespace

KRPersonTableViewActionsDelegate::KRPersonTableViewActionsDelegate()
    : m_actionDataSource(KRPersonTableActionDataSource::init()) {}

KRPersonTableViewActionsDelegate::~KRPersonTableViewActionsDelegate() {
    // A sheet may be held by whoever shows it and outlive this object. With its delegate cleared
    // it no longer calls back here.
    for (OpenSheet& open : m_openSheets) open.sheet->setDelegate(nullptr);
    // The cell may also be held elsewhere. Without a data source its content view stops early in
    // refresh and layout.
    if (m_tinyActionCell) {
        m_tinyActionCell->setDelegate(nullptr);
        m_tinyActionCell->setActionDataSource(nullptr);
    }
}

void KRPersonTableViewActionsDelegate::setDataSource(KRPersonTableViewDataSource* dataSource) {
    m_dataSource = dataSource;
}

void KRPersonTableViewActionsDelegate::setHighlightedValuePerson(base::RefPtr<KRUIPerson> person) {
    m_highlightedValuePerson = std::move(person);
}

// The basic rule for one property. -1 means no property and passes even without a data source. The
// primary property and properties the card does not display are refused, and phone also needs a
// person on the card and telephony. With assumeSection the caller vouches for the values;
// otherwise the group of that context must hold at least one item.
bool KRPersonTableViewActionsDelegate::shouldShowActionForProperty_propertyGroupContext_assumeThatPropertyHasSection(
    KRPropertyID property, int64_t context, bool assumeSection) const {
    if (property == -1) return true;
    KRPersonTableViewDataSource* source = dataSource();
    if (!source || property == source->primaryProperty() || !source->isPropertyDisplayed(property)) return false;
    if (property == kKRPersonPhoneProperty &&
        (source->people().empty() || !KRCapabilitiesManager::defaultCapabilitiesManager().hasTelephonyCapability()))
        return false;
    if (assumeSection) return true;
    KRPropertyGroup* group = source->propertyGroupForProperty_context(property, context);
    return group && group->itemCount() >= 1;
}

// Answers whether the action shows and also stores the opposite as its hidden flag in the action
// data source, so even a plain question changes state. One usable value among the listed
// properties is enough; failing that, the action's own property decides. The excluded property and
// context let a caller ask what would be left without that one group.
bool KRPersonTableViewActionsDelegate::shouldShowAction_excludingProperty_excludedPropertyGroupContext(
    KRPersonTableAction* action, KRPropertyID excludedProperty, int64_t excludedContext) {
    KRPersonTableViewDataSource* source = dataSource();
    bool shown = false;
    const auto& properties = action->properties();
    if (source && properties) {
        for (KRPropertyID property : *properties) {
            source->_enumerateContextPointersForProperty_usingBlock(property, [&](int64_t context, bool* stop) {
                // Passes over the excluded group without stopping, so the same property can still
                // count through another context.
                if (property == excludedProperty && context == excludedContext) return;
                shown = shouldShowActionForProperty_propertyGroupContext(property, context);
                *stop = shown;
            });
            // The stop flag in the block ends the walk over one property's contexts; this ends the
            // walk over the list.
            if (shown) break;
        }
    }
    if (!shown) {
        KRPropertyID property = action->property();
        // An action tied to no property at all depends on no value and shows. One whose listed
        // properties have all just failed stays hidden.
        if (property == -1) shown = !properties || properties->empty();
        else if (!(property == excludedProperty && excludedContext == 0))
            shown = shouldShowActionForProperty_propertyGroupContext(property, 0);
    }
    // The delegate is asked only about actions that passed so far, so it can hide an action but
    // not bring one back.
    if (shown && source)
        if (KRPersonTableViewDataSourceDelegate* delegate = source->delegate())
            shown = delegate->personTableViewDataSource_shouldShowAction(source, action);
    m_actionDataSource->setAction_hidden(action, !shown);
    return shown;
}

// Counts the shown actions of a grouping and brings their hidden flags up to date on the way. The
// index paths name only actions that this call has hidden, and the optional list stays unset when
// there are none. If three actions were showing and the second now fails, the count is 2 and the
// list holds {section, 1}.
int64_t KRPersonTableViewActionsDelegate::
    actionCountForGrouping_inSection_excludingProperty_excludedPropertyGroupContext_outExcludedIndexPaths(
        int32_t grouping, int64_t section, KRPropertyID excludedProperty, int64_t excludedContext,
        std::optional<std::vector<tk::IndexPath>>* outExcludedIndexPaths) {
    auto actions = m_actionDataSource->actionsForProperty_withActionGrouping(-1, grouping);
    if (!actions) return 0;
    int64_t count = 0;
    for (size_t i = 0; i < actions->size(); ++i) {
        KRPersonTableAction* action = (*actions)[i].ptr();
        // Read first, because the check on the next line overwrites the flag.
        bool wasHidden = m_actionDataSource->isActionHidden(action);
        if (shouldShowAction_excludingProperty_excludedPropertyGroupContext(action, excludedProperty, excludedContext))
            ++count;
        else if (!wasHidden && outExcludedIndexPaths) {
            if (!*outExcludedIndexPaths) outExcludedIndexPaths->emplace();
            (*outExcludedIndexPaths)->push_back({section, int64_t(i)});
        }
    }
    return count;
}

// Without a group the property is -1, which passes the visibility check, so the result is the
// grouping count of the actions that have no property. While editing the answer is 0.
int64_t KRPersonTableViewActionsDelegate::actionGroupingCountForPropertyGroup_whenEditing_assumeThatPropertyHasSection(
    const KRPropertyGroup* group, bool editing, bool assumeSection) const {
    if (editing) return 0;
    KRPropertyID property = group ? group->property() : -1;
    int64_t context = group ? group->context() : 0;
    if (!shouldShowActionForProperty_propertyGroupContext_assumeThatPropertyHasSection(property, context, assumeSection))
        return 0;
    return m_actionDataSource->groupingCountForProperty(property);
}

// ---- The built-in bottom actions

base::RefPtr<KRPersonTableAction> KRPersonTableViewActionsDelegate::bottomAction(const Selector& selector,
                                                                                 KRPropertyID property) const {
    ActionList found;
    int64_t index = 0;
    // A match comes back as a list and a position in it, so index means something only after a
    // true result.
    if (!m_actionDataSource->hasActionWithTarget_selector_property_actionGrouping_ordering_outActions_outIndex(
            this, selector, property, kBottom, 0, &found, &index))
        return nullptr;
    return found[size_t(index)].ptr();
}

// Makes this object both target and delegate of the new action. The result can be null, so callers
// set up further details only on an action they got back.
base::RefPtr<KRPersonTableAction> KRPersonTableViewActionsDelegate::addBottomAction(
    const std::string& titleKey, const std::optional<std::string>& shortTitleKey, const Selector& selector,
    KRPropertyID property, int32_t ordering) {
    std::optional<std::string> shortTitle;
    if (shortTitleKey) shortTitle = KRLocalizedFrameworkString(*shortTitleKey);
    base::RefPtr<KRPersonTableAction> added =
        m_actionDataSource
            ->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
                KRLocalizedFrameworkString(titleKey), std::move(shortTitle), std::nullopt,
                kKRPersonTableActionStyleDefault, this, selector, property, kBottom, ordering);
    if (added) added->setDelegate(this);
    return added;
}

// Does nothing when there is no such action, so the reload can call it on each pass without asking
// first. The delegate is cleared before the removal because others may still hold the action.
void KRPersonTableViewActionsDelegate::removeBottomAction(const Selector& selector, KRPropertyID property) {
    if (base::RefPtr<KRPersonTableAction> action = bottomAction(selector, property)) {
        action->setDelegate(nullptr);
        m_actionDataSource->removeAction(action.get());
    }
}

// Tries the values of every context of the property and stops at the first that passes: found ends
// the loop over items and, through stop, the walk over contexts. No data source or no values gives
// false.
bool KRPersonTableViewActionsDelegate::anyValueOfProperty(
    KRPropertyID property, const std::function<bool(KRPropertyGroup&, int64_t)>& test) const {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source) return false;
    bool found = false;
    source->_enumerateContextPointersForProperty_usingBlock(property, [&](int64_t context, bool* stop) {
        KRPropertyGroup* group = source->propertyGroupForProperty_context(property, context);
        for (int64_t i = 0; group && !found && i < group->itemCount(); ++i) found = test(*group, i);
        *stop = found;
    });
    return found;
}

// One displayed value can stand for several person records, and a favourite for any of them is
// enough. Records without a valid identifier are passed over, since an entry is looked up by
// identifier.
bool KRPersonTableViewActionsDelegate::isFavoriteOfType_inPropertyGroup_atIndex(int type, KRPropertyGroup* group,
                                                                                int64_t index) const {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source || !group) return false;
    base::RefPtr<KRFavoritesList> favorites = KRFavoritesList::sharedInstanceWithKinroll(source->kinroll());
    if (!favorites) return false;
    for (const KRRecordInfo& info : group->allRecordInfosAtIndex(index))
        if (info.identifier != kKRMultiValueInvalidIdentifier &&
            favorites->containsEntryWithType_forPerson_property_identifier(type, info.person->record(), group->property(),
                                                                           info.identifier))
            return true;
    return false;
}

// True as long as one value can still become a kind of favourite that the card allows. Every
// person needs a valid record ID and the list must have room. Phone values can be voice or video
// favourites, email values only video, so a card with nothing but email addresses gets no action
// when only voice is allowed.
bool KRPersonTableViewActionsDelegate::shouldShowAddToFavoritesAction() {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source || !source->allowsAddToFavorites() || source->people().empty()) return false;
    for (const auto& person : source->people())
        if (!person->hasValidRecordID()) return false;
    base::RefPtr<KRFavoritesList> favorites = KRFavoritesList::sharedInstanceWithKinroll(source->kinroll());
    if (!favorites || favorites->isFull()) return false;
    const bool voice = source->allowsVoiceFavorite();
    const bool video = source->allowsGlimcallFavorite();
    if (!voice && !video) return false;
    for (KRPropertyID property : {kKRPersonPhoneProperty, kKRPersonEmailProperty}) {
        bool can = anyValueOfProperty(property, [&](KRPropertyGroup& group, int64_t index) {
            return (video &&
                    !isFavoriteOfType_inPropertyGroup_atIndex(kKRPersonTableFavoriteEntryVideo, &group, index)) ||
                   (property == kKRPersonPhoneProperty && voice &&
                    !isFavoriteOfType_inPropertyGroup_atIndex(kKRPersonTableFavoriteEntryVoice, &group, index));
        });
        if (can) return true;
    }
    return false;
}

// Adds, updates or removes the built-in bottom actions of the kinds asked for. Only the action
// data changes here and the table is not told, so the caller has to refresh the cell or its
// section afterwards, as reloadBottomActionsAnimated_favorites_texting_sharing_conferencing does.
void KRPersonTableViewActionsDelegate::reloadBottomActionDataForFavorites_texting_sharing_conferencing(
    bool favorites, bool texting, bool sharing, bool conferencing) {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source) return;
    base::Ref<KRPersonTableViewActionsDelegate> keep(*this);
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    // When the card allows no actions, all the values derived from this are false too, and each
    // kind handled below ends in its removal branch.
    const bool actions = source->allowsActions();
    const bool phone = actions && shouldShowActionForProperty_propertyGroupContext(kKRPersonPhoneProperty, 0);
    const bool email = actions && shouldShowActionForProperty_propertyGroupContext(kKRPersonEmailProperty, 0);
    const bool sms = actions && capabilities.hasSMSCapability();
    const bool mail = actions && capabilities.isEmailConfigured();
    const bool mms = actions && capabilities.isMMSConfigured();
    const bool msgwave = actions && capabilities.isMsgwaveConfigured();
    auto lqz = m_lqzDelegate.lock();

    if (favorites) {
        if ((phone || email) && shouldShowAddToFavoritesAction()) {
            if (auto added = addBottomAction("PHONE_ACTION_ADD_TO_FAVORITES", "PHONE_ACTION_ADD_TO_FAVORITES_SHORT",
                                             favoritesSelector(), kKRPersonPhoneProperty, 3)) {
                // Picking the value is left to addToFavoritesButtonClicked, which offers only
                // values that can still be added and may have to ask for voice or video.
                added->setAllowDifferentiationSheet(false);
                std::vector<KRPropertyID> properties;
                if (phone) properties.push_back(kKRPersonPhoneProperty);
                if (email) properties.push_back(kKRPersonEmailProperty);
                added->setProperties(std::move(properties));
            }
        } else {
            removeBottomAction(favoritesSelector(), kKRPersonPhoneProperty);
        }
    }

    if (texting) {
        const bool shows = (phone || email) && source->allowsSendingTextMessage() && (sms || msgwave);
        base::RefPtr<KRPersonTableAction> added;
        if (shows) {
            added = addBottomAction("PHONE_ACTION_TEXT", "PHONE_ACTION_TEXT_SHORT", textSelector(),
                                    kKRPersonPhoneProperty, 0);
            if (added) {
                std::vector<KRPropertyID> properties{kKRPersonPhoneProperty};
                // Email addresses are offered for texting only with MMS or Msgwave; with SMS alone
                // the list holds just the phone property.
                if (mms || msgwave) properties.push_back(kKRPersonEmailProperty);
                added->setProperties(std::move(properties));
                added->setDifferentiationSheetTitle(KRLocalizedFrameworkString("PHONE_ACTION_TEXT_SHEET_TITLE"));
            }
        } else {
            removeBottomAction(textSelector(), kKRPersonPhoneProperty);
        }
        if (lqz) lqz->showLQZMessageButton_withAction(shows, added.get());
    }

    if (sharing) {
        // Only a card that may share asks whether it is a location card.
        KRPersonTableViewDataSourceDelegate* delegate = source->delegate();
        const bool mayShare = actions && source->allowsSharing();
        const bool location = mayShare && delegate && delegate->personTableViewDataSourceIsLocation(source);
        // A location card can do with Twitter or Weibo alone; any other card needs MMS, mail or
        // Msgwave.
        const bool shows =
            mayShare && ((mms || mail || msgwave) || (location && (capabilities.isTwitterServiceAvailable() ||
                                                                   capabilities.isWeiboServiceAvailable())));
        if (!shows) removeBottomAction(shareSelector(), kKRPersonTableActionNoProperty);
        else if (location)
            addBottomAction("MAPS_CARD_SHARE_LOCATION", std::nullopt, shareSelector(), kKRPersonTableActionNoProperty, 1);
        else
            addBottomAction("SHARE_CONTACT_ACTION_BUTTON_TITLE", "SHARE_CONTACT_ACTION_BUTTON_TITLE_SHORT",
                            shareSelector(), kKRPersonTableActionNoProperty, 2);
    }

    if (conferencing) {
        const bool shows = source->allowsConferencing() && capabilities.isConferencingAvailable() && (phone || email);
        if (!shows) {
            removeBottomAction(conferenceSelector(), kKRPersonPhoneProperty);
            if (lqz) lqz->showLQZGlimcallButton_withAction(false, nullptr);
        } else {
            if (auto added = addBottomAction("PHONE_ACTION_VIDEO_CONFERENCE", "PHONE_ACTION_VIDEO_CONFERENCE_SHORT",
                                             conferenceSelector(), kKRPersonPhoneProperty, 1))
                added->setProperties(std::vector<KRPropertyID>{kKRPersonPhoneProperty, kKRPersonEmailProperty});
            // Looked up again instead of using the added action, because the history mark is
            // renewed on every reload, also for an action that was there before. One phone or
            // email value called by video earlier is enough to set it.
            base::RefPtr<KRPersonTableAction> action = bottomAction(conferenceSelector(), kKRPersonPhoneProperty);
            action->setIndicatesGlimcallHistory(anyValueOfProperty(kKRPersonPhoneProperty, isCalledByVideoBefore) ||
                                                anyValueOfProperty(kKRPersonEmailProperty, isCalledByVideoBefore));
            action->setDifferentiationSheetTitle(KRLocalizedFrameworkString("PHONE_ACTION_VIDEO_CONFERENCE_SHEET_TITLE"));
            action->setDelegate(this);
            if (lqz) lqz->showLQZGlimcallButton_withAction(true, action.get());
        }
    }

    // Not tied to any of the four flags: whenever the style provider asks for it, each reload also
    // renews the call action. Without a provider or its consent, the call action is neither added
    // nor removed here.
    if (m_styleProvider && m_styleProvider->reloadCallAction()) {
        base::RefPtr<KRPersonTableAction> added;
        if (phone) {
            added = addBottomAction("PHONE_ACTION_CALL", "PHONE_ACTION_CALL", callSelector(), kKRPersonPhoneProperty, 0);
            if (added) {
                added->setProperties(std::vector<KRPropertyID>{kKRPersonPhoneProperty});
                added->setDifferentiationSheetTitle(KRLocalizedFrameworkString("PHONE_ACTION_CALL_SHEET_TITLE"));
            }
        } else {
            removeBottomAction(callSelector(), kKRPersonPhoneProperty);
        }
        if (lqz) lqz->showLQZCallButton_withAction(phone, added.get());
    }
}

// Asks for just one of the many positions the data source can report and passes null for the
// others. Not found means that the card has no bottom section at the moment, or that there is no
// data source.
int64_t KRPersonTableViewActionsDelegate::bottomSection() {
    KRPersonTableViewDataSource* source = dataSource();
    int64_t bottom = kKRPersonTableNotFound;
    if (source)
        source
            ->indexOfFirstPropertyGroupSection_lastPropertyGroupSection_addFieldSection_linkingUISection_primaryPropertyActionsSection_topGroupingActionSection_bottomGroupingActionSection_cardActionsSection_cardActionsSectionCount_totalSectionCount_whenEditing(
                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &bottom, nullptr, nullptr, nullptr, false);
    return bottom;
}

// Reloads the chosen kinds and makes the table follow. If the bottom section exists both before
// and after, or neither time, the cell is refreshed; if it exists only before, its section is
// deleted; if only after, one is inserted. Nothing happens while the card is being edited.
void KRPersonTableViewActionsDelegate::reloadBottomActionsAnimated_favorites_texting_sharing_conferencing(
    bool animated, bool favorites, bool texting, bool sharing, bool conferencing) {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source || source->isEditing()) return;
    base::Ref<KRPersonTableViewActionsDelegate> keep(*this);
    base::RefPtr<tk::TableView> table = source->tableView();
    AnimationsScope scope(animated);
    // The update starts before the actions change, so that a table that has
    // not loaded yet takes the counts of before.
    if (table) table->beginUpdates();
    // Read on both sides of the data change, because a deletion is given by the index the section
    // had and an insertion by the index it gets. With before 4 and after not found, section 4 is
    // deleted.
    const int64_t before = bottomSection();
    reloadBottomActionDataForFavorites_texting_sharing_conferencing(favorites, texting, sharing, conferencing);
    const int64_t after = bottomSection();
    if ((before == kKRPersonTableNotFound) == (after == kKRPersonTableNotFound)) reloadBottomActionCellAnimated(animated);
    else if (table && before != kKRPersonTableNotFound)
        table->deleteSections_withRowAnimation({before}, kUpdateAnimation);
    else if (table) table->insertSections_withRowAnimation({after}, kUpdateAnimation);
    if (table) table->endUpdates();
}

void KRPersonTableViewActionsDelegate::reloadBottomActionCellAnimated(bool animated) {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source || source->isEditing() || !source->tableView()) return;
    base::RefPtr<tk::TableView> table = source->tableView();
    AnimationsScope scope(animated);
    // The update pair around the refresh makes the table ask for row heights again. Going from
    // three actions to four takes the grid from one row to two, and the cell has to grow with it.
    table->beginUpdates();
    tinyActionCell()->refreshActions();
    table->endUpdates();
}

void KRPersonTableViewActionsDelegate::reloadPrimaryPropertyActionsSection() {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source || source->isEditing()) return;
    int64_t primary = kKRPersonTableNotFound;
    source
        ->indexOfFirstPropertyGroupSection_lastPropertyGroupSection_addFieldSection_linkingUISection_primaryPropertyActionsSection_topGroupingActionSection_bottomGroupingActionSection_cardActionsSection_cardActionsSectionCount_totalSectionCount_whenEditing(
            nullptr, nullptr, nullptr, nullptr, &primary, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    if (primary == kKRPersonTableNotFound) return;
    // The reset comes before the reload, so the table does not fill the section from the primary
    // property actions of before.
    source->actionsController()->resetPrimaryPropertyActions();
    if (base::RefPtr<tk::TableView> table = source->tableView())
        table->reloadSections_withRowAnimation({primary}, tk::TableViewRowAnimationNone);
}

// Made on first use and then kept, so one cell serves each refresh. The style provider is read
// from the data source at that moment only, so the data source should be set before the first
// call; setDataSource does not pass a later provider on to the cell.
KRPersonTableTinyActionCell* KRPersonTableViewActionsDelegate::tinyActionCell() {
    if (!m_tinyActionCell) {
        m_tinyActionCell =
            KRPersonTableTinyActionCell::initWithStyle_reuseIdentifier(0, "KRPersonTableViewTinyActionCell");
        m_tinyActionCell->setDelegate(this);
        m_tinyActionCell->setActionDataSource(m_actionDataSource.ptr());
        KRPersonTableViewDataSource* source = dataSource();
        m_tinyActionCell->setStyleProvider(source ? source->styleProvider() : nullptr);
    }
    return m_tinyActionCell.get();
}

// Nothing is excluded here. Since the check stores its answer, a refresh of the grid also renews
// the hidden flags of the bottom actions.
bool KRPersonTableViewActionsDelegate::personTableTinyActionCell_shouldShowAction(KRPersonTableTinyActionCell*,
                                                                                  KRPersonTableAction* action) {
    return shouldShowAction_excludingProperty_excludedPropertyGroupContext(action, kKRPersonTableActionNoProperty, 0);
}

// ---- Client actions

int64_t KRPersonTableViewActionsDelegate::_sectionForAction(const KRPersonTableAction* action) {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source || source->isEditing()) return kKRPersonTableNotFound;
    // Walks the sections as they are outside editing, which is why the editing card was turned
    // away above.
    const int64_t sections = source->numberOfSectionsWhenEditing(false);
    for (int64_t section = 0; section < sections; ++section) {
        std::optional<ActionList> actions;
        source->propertyGroup_orActions_forSection_whenEditing(nullptr, &actions, section, false);
        if (!actions) continue;
        // An action with the same target, selector and property counts as the same one, whatever
        // its title or grouping, so a separate but equal object is found as well.
        for (const auto& candidate : *actions)
            if (candidate.ptr() == action ||
                (candidate->target() == action->target() && candidate->selector() == action->selector() &&
                 candidate->property() == action->property()))
                return section;
    }
    return kKRPersonTableNotFound;
}

// Reloads the rows without the header view and without invalidating the property data, as only the
// actions have changed.
void KRPersonTableViewActionsDelegate::reloadCardData() {
    if (KRPersonTableViewDataSource* source = dataSource())
        source->reloadDataIncludingHeaderView_invalidatePropertyData(false, false);
}

// Adds a client's action and updates the table by the smallest step that fits. The whole card
// reloads when the action has no section or a count has changed. Otherwise only its section
// reloads, or the small button cell is refreshed for a bottom action. If the data source adds
// nothing, the result is null and the table is left alone.
base::RefPtr<KRPersonTableAction> KRPersonTableViewActionsDelegate::
    addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
        std::string title, std::optional<std::string> shortTitle, std::optional<std::string> detailText, KRInt style,
        base::Object* target, const Selector& selector, KRPropertyID property, int32_t grouping, int32_t ordering) {
    base::Ref<KRPersonTableViewActionsDelegate> keep(*this);
    // An existing action with other detail text is removed, so that the new text comes in with the
    // new action. Without detail text an existing action is not looked up here.
    if (detailText) {
        ActionList found;
        int64_t index = 0;
        if (m_actionDataSource->hasActionWithTarget_selector_property_actionGrouping_ordering_outActions_outIndex(
                target, selector, property, grouping, ordering, &found, &index) &&
            found[size_t(index)]->detailText() != detailText)
            m_actionDataSource->removeAction(found[size_t(index)].ptr());
    }
    // Decides what is counted: groupings of the property for ordinary actions, single actions for
    // the top and bottom groupings. A second action in a grouping the property already has leaves
    // the count as it was, so reloading one section will do; the first action of a new grouping
    // raises it and reloads the card.
    const bool ownSections = grouping != kKRPersonTableActionGroupingTop && grouping != kBottom;
    auto count = [&] {
        return ownSections ? m_actionDataSource->groupingCountForProperty(property)
                           : m_actionDataSource->actionCountForActionGrouping(grouping);
    };
    // Taken after the removal above, so an action replaced for its detail text can count as new
    // and lead to a full reload.
    const int64_t before = count();
    base::RefPtr<KRPersonTableAction> added =
        m_actionDataSource
            ->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
                std::move(title), std::move(shortTitle), std::move(detailText), style, target, selector, property,
                grouping, ordering);
    if (!added) return nullptr;
    added->setDelegate(this);
    const int64_t section = _sectionForAction(added.get());
    if (section == kKRPersonTableNotFound || count() != before) {
        reloadCardData();
    } else if (grouping != kBottom) {
        if (KRPersonTableViewDataSource* source = dataSource(); source && source->tableView())
            source->tableView()->reloadSections_withRowAnimation({section}, tk::TableViewRowAnimationNone);
    } else {
        reloadBottomActionCellAnimated(false);
    }
    return added;
}

// Goes through the add above with neither short title nor detail text, so it does not replace an
// existing action for a difference in detail text.
base::RefPtr<KRPersonTableAction> KRPersonTableViewActionsDelegate::
    addActionWithTitle_content_target_selector_property_actionGrouping_ordering(
        std::string title, base::RefPtr<tk::View> content, base::Object* target, const Selector& selector,
        KRPropertyID property, int32_t grouping, int32_t ordering) {
    base::RefPtr<KRPersonTableAction> added =
        addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
            std::move(title), std::nullopt, std::nullopt, kKRPersonTableActionStyleDefault, target, selector, property,
            grouping, ordering);
    if (added) added->setActionContentView(std::move(content));
    return added;
}

// Does nothing when no action matches. Otherwise the section is reloaded if something remains in
// it and deleted if this was its last action. The bottom grouping is judged by the number of
// actions still shown, because its buttons share a single cell and a row count would say nothing.
void KRPersonTableViewActionsDelegate::removeActionWithSelector_target_property_actionGrouping_ordering_animated(
    const Selector& selector, base::Object* target, KRPropertyID property, int32_t grouping, int32_t ordering,
    bool animated) {
    ActionList found;
    int64_t index = 0;
    if (!m_actionDataSource->hasActionWithTarget_selector_property_actionGrouping_ordering_outActions_outIndex(
            target, selector, property, grouping, ordering, &found, &index))
        return;
    base::Ref<KRPersonTableViewActionsDelegate> keep(*this);
    base::Ref<KRPersonTableAction> action = found[size_t(index)];
    action->setDelegate(nullptr);
    KRPersonTableViewDataSource* source = dataSource();
    // Section and row count are read while the action is still listed; after the removal it could
    // no longer be found.
    const int64_t section = _sectionForAction(action.ptr());
    // Also taken while the card is being edited, as the search then finds nothing. Past this
    // branch the data source is known to exist, because without one the answer is not found too.
    if (section == kKRPersonTableNotFound) {
        m_actionDataSource->removeAction(action.ptr());
        reloadCardData();
        return;
    }
    const int64_t rowsBefore = source->numberOfRowsInSection_whenEditing(section, false);
    base::RefPtr<tk::TableView> table = source->tableView();
    AnimationsScope scope(animated);
    // As above: the table takes its counts before the action goes.
    if (table) table->beginUpdates();
    m_actionDataSource->removeAction(action.ptr());
    if (!table) return;
    // The count is taken after the removal and so leaves the action out, while rowsBefore still
    // includes it: 2 rows before mean that one remains and the section reloads, 1 means that the
    // section goes.
    if (grouping == kBottom && actionCountForBottomGroupingExcludingProperty_excludedPropertyGroupContext(
                                   kKRPersonTableActionNoProperty, 0) >= 1)
        reloadBottomActionCellAnimated(animated);
    else if (grouping != kBottom && rowsBefore >= 2) table->reloadSections_withRowAnimation({section}, kUpdateAnimation);
    else table->deleteSections_withRowAnimation({section}, kUpdateAnimation);
    table->endUpdates();
}

// The title takes no part in the match, so an action is found under any title.
bool KRPersonTableViewActionsDelegate::
    hasActionWithTitle_target_selector_property_actionGrouping_ordering_outActions_outIndex(
        const std::string&, const base::Object* target, const Selector& selector, KRPropertyID property, int32_t grouping,
        int32_t ordering, ActionList* outActions, int64_t* outIndex) const {
    return m_actionDataSource->hasActionWithTarget_selector_property_actionGrouping_ordering_outActions_outIndex(
        target, selector, property, grouping, ordering, outActions, outIndex);
}

// ---- Sheets

KRPersonTableViewActionsDelegate::OpenSheet* KRPersonTableViewActionsDelegate::openSheet(const tk::ActionSheet* sheet) {
    // The result points into m_openSheets, so adding or erasing an entry can make it invalid.
    for (OpenSheet& open : m_openSheets)
        if (open.sheet.ptr() == sheet) return &open;
    return nullptr;
}

// The answer is None for a sheet that is not in the list, and also for one whose button was
// already clicked, since the click resets the kind.
KRPersonTableActionSheetKind KRPersonTableViewActionsDelegate::kindOfActionSheet(const tk::ActionSheet* sheet) const {
    for (const OpenSheet& open : m_openSheets)
        if (open.sheet.ptr() == sheet) return open.kind;
    return KRPersonTableActionSheetNone;
}

// Builds one button per offer and a cancel button, remembers the sheet, and leaves showing it to
// the data source's delegate. Without that delegate nothing is built or remembered.
void KRPersonTableViewActionsDelegate::presentSheet(KRPersonTableActionSheetKind kind, std::string title,
                                                    const std::vector<Offer>& offers,
                                                    base::RefPtr<KRPersonTableAction> action, tk::View* view) {
    KRPersonTableViewDataSource* source = dataSource();
    KRPersonTableViewDataSourceDelegate* delegate = source ? source->delegate() : nullptr;
    if (!delegate) return;
    base::Ref<KRActionSheet> sheet = KRActionSheet::init();
    sheet->setTitle(std::move(title));
    OpenSheet open{sheet, kind, std::move(action), {}};
    for (const Offer& offer : offers) {
        const int64_t index = sheet->kr_addButtonWithTitle_label_tag_tag2_tag3_tag4(
            offer.title, offer.label, int32_t(offer.choice.identifier), offer.choice.property,
            reinterpret_cast<void*>(intptr_t(offer.choice.context)), offer.choice.person.get());
        // The click callback gets no more than a button index, so each choice is filed under the
        // index its button received. The cancel button has no entry.
        open.choices[index] = offer.choice;
        if (offer.badged) KRConferenceIcon::kr_addConferenceIcon(*sheet->buttonAtIndex(index));
        // Only offers that carry a group are prepared by the action. The favourites offers have
        // none and get their icon through badged instead.
        if (open.action && offer.group)
            open.action->prepareButton_forValueAtIndex_inPropertyGroup(sheet->buttonAtIndex(index), offer.index,
                                                                       offer.group.get());
    }
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(KRLocalizedFrameworkString("CANCEL")));
    sheet->setDelegate(this);
    // Remembered before it is shown, so a callback that arrives during the presentation already
    // finds its entry.
    m_openSheets.push_back(std::move(open));
    base::Ref<KRPersonTableViewActionsDelegate> keep(*this);
    delegate->personTableViewDataSource_presentActionSheet_fromView(source, sheet.ptr(), view);
}

// Deals only with the choice; the entry is dropped later, when the sheet has been dismissed.
// Cancel and sheets of another class are ignored.
void KRPersonTableViewActionsDelegate::actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) {
    if (!dynamic_cast<KRActionSheet*>(sheet) || index == sheet->cancelButtonIndex()) return;
    base::Ref<KRPersonTableViewActionsDelegate> keep(*this);
    OpenSheet* open = openSheet(sheet);
    const KRPersonTableActionSheetKind kind = open ? open->kind : KRPersonTableActionSheetNone;
    // Marks the sheet as answered. A second click on it then finds the kind None and ends at the
    // warning, so an action does not run twice.
    if (open) open->kind = KRPersonTableActionSheetNone;
    const bool known = kind == KRPersonTableActionSheetValueChoice || kind == KRPersonTableActionSheetFavoritesValue ||
                       kind == KRPersonTableActionSheetFavoritesVoiceOrVideo;
    if (!known) {
        KR_LOG_WARNING(base::format("unknown actionSheetType: %d", int(kind)));
        return;
    }
    // The pointer is not null here, because a known kind can only have come from an entry in the
    // list.
    auto choice = open->choices.find(index);
    if (choice == open->choices.end()) return;
    // The handling may show another sheet: work on copies.
    const SheetChoice chosen = choice->second;
    // A counted reference, as erasing the entry while the action runs would drop the entry's own
    // hold on it.
    const base::RefPtr<KRPersonTableAction> action = open->action;
    runSheetChoice(kind, action.get(), chosen, sheet->buttonTitleAtIndex(index));
}

void KRPersonTableViewActionsDelegate::actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t) {
    base::Ref<KRPersonTableViewActionsDelegate> keep(*this);
    // The entry in m_openSheets may hold the last reference, and the sheet is still passed to the
    // data source's delegate after the entry is gone.
    base::Ref<tk::ActionSheet> held(*sheet);
    sheet->setDelegate(nullptr);
    m_openSheets.erase(std::remove_if(m_openSheets.begin(), m_openSheets.end(),
                                      [&](const OpenSheet& open) { return open.sheet.ptr() == sheet; }),
                       m_openSheets.end());
    KRPersonTableViewDataSource* source = dataSource();
    if (KRPersonTableViewDataSourceDelegate* delegate = source ? source->delegate() : nullptr)
        delegate->personTableViewDataSource_didDismissActionSheet(source, sheet);
}

// Carries out one choice, from a sheet or straight from addToFavoritesButtonClicked when there was
// a single candidate. A value choice runs its action. A favourites value that could be either
// voice or video leads to a second sheet, and any other favourites choice goes to the delegate
// with its entry type.
void KRPersonTableViewActionsDelegate::runSheetChoice(KRPersonTableActionSheetKind kind, KRPersonTableAction* action,
                                                      const SheetChoice& choice, const std::string& title) {
    if (kind == KRPersonTableActionSheetValueChoice) {
        if (action)
            action->performWithSender_person_property_identifier(action, choice.person.get(), choice.property,
                                                                 choice.identifier);
        return;
    }
    if (kind == KRPersonTableActionSheetFavoritesValue &&
        choice.entryType == kKRPersonTableFavoriteEntryAskVoiceOrVideo) {
        // Both buttons stand for the same value and differ only in the entry type. The answer
        // comes back to this method with that type settled, so it passes this branch and the
        // question is not asked again.
        SheetChoice voice = choice, video = choice;
        voice.entryType = kKRPersonTableFavoriteEntryVoice;
        video.entryType = kKRPersonTableFavoriteEntryVideo;
        presentSheet(KRPersonTableActionSheetFavoritesVoiceOrVideo,
                     base::format(KRLocalizedFrameworkString("PHONE_ACTION_FAVORITES_DIFFERENTIATE"), title),
                     {{KRLocalizedFrameworkString("PHONE_ACTION_VOICE"), "", voice, nullptr, -1, false},
                      {KRLocalizedFrameworkString("PHONE_ACTION_VIDEO_CONFERENCE"), "", video, nullptr, -1, false}},
                     nullptr, nullptr);
        return;
    }
    // The card may have reloaded since the sheet showed: find the value again.
    KRPersonTableViewDataSource* source = dataSource();
    KRPropertyGroup* group = source ? source->propertyGroupForProperty_context(choice.property, choice.context) : nullptr;
    const int64_t index =
        group ? group->indexOfIdentifier_person(choice.identifier, choice.person.get()) : kKRPropertyGroupNotFound;
    // The value has left the card in the meantime, so there is nothing to add.
    if (index == kKRPropertyGroupNotFound) return;
    tellDelegateAddToFavoriteWasSelectedForPropertyAtIndex_inPropertyGroup_entryType(index, group, choice.entryType);
}

// ---- Running actions

void KRPersonTableViewActionsDelegate::performPersonTableAction_atIndexPath(KRPersonTableAction* action,
                                                                            tk::IndexPath indexPath) {
    KRPersonTableViewDataSource* source = dataSource();
    if (!action || !source) return;
    base::Ref<KRPersonTableAction> keep(*action);
    // An action with its own property starts from that property's group in context 0; if there is
    // no such group, the null sends the next method to the listed properties. An action that only
    // lists properties gathers their groups. One without either runs at once, with the row's cell
    // as sender and neither person nor value, and that cell is null when there is no table.
    if (action->property() != kKRPersonTableActionNoProperty) {
        presentDifferentiationSheetIfNeededForAction_withPropertyGroup(
            action, source->propertyGroupForProperty_context(action->property(), 0));
    } else if (action->properties() && !action->properties()->empty()) {
        presentDifferentiationSheetIfNeededForAction_withPropertyGroup(action, nullptr);
    } else {
        tk::TableViewCell* cell = source->tableView() ? source->tableView()->cellForRowAtIndexPath(indexPath) : nullptr;
        action->performWithSender_person_property_identifier(cell, nullptr, kKRPersonTableActionNoProperty,
                                                             kKRMultiValueInvalidIdentifier);
    }
}

void KRPersonTableViewActionsDelegate::presentDifferentiationSheetForAction(KRPersonTableAction* action) {
    presentDifferentiationSheetIfNeededForAction_withPropertyGroup(action, nullptr);
}

void KRPersonTableViewActionsDelegate::action_willShowButton_forValueAtIndex_inPropertyGroup(KRPersonTableAction* action,
                                                                                             tk::Button* button,
                                                                                             int64_t index,
                                                                                             KRPropertyGroup* group) {
    // The icon is only for the video call action; the built-in one is recognised by its selector.
    // An index outside the group adds nothing.
    if (!action || !button || !group || !(action->selector() == conferenceSelector())) return;
    if (index >= 0 && index < group->itemCount() && isCalledByVideoBefore(*group, index))
        KRConferenceIcon::kr_addConferenceIcon(*button);
}

void KRPersonTableViewActionsDelegate::presentDifferentiationSheetIfNeededForAction_withPropertyGroup(
    KRPersonTableAction* action, KRPropertyGroup* given) {
    KRPersonTableViewDataSource* source = dataSource();
    if (!action || !source) return;
    // Running the action or showing the sheet calls out to clients, who may let go of this object
    // or of the action.
    base::Ref<KRPersonTableViewActionsDelegate> keep(*this);
    base::Ref<KRPersonTableAction> keepAction(*action);
    std::vector<base::Ref<KRPropertyGroup>> groups;
    // The first source that applies wins: the given group, then the groups of all contexts of the
    // listed properties, then the action's own property in context 0. Property lists such as phone
    // and email thus end up in one sheet.
    if (given) {
        groups.push_back(*given);
    } else if (action->properties()) {
        for (KRPropertyID property : *action->properties())
            source->_enumerateContextPointersForProperty_usingBlock(property, [&](int64_t context, bool*) {
                if (KRPropertyGroup* group = source->propertyGroupForProperty_context(property, context))
                    groups.push_back(*group);
            });
    } else if (KRPropertyGroup* group = source->propertyGroupForProperty_context(action->property(), 0)) {
        groups.push_back(*group);
    }
    // The highlight counts only when the flag is set and the action covers the highlighted
    // property. The values are then narrowed to the highlighted one, so a single match runs
    // without a sheet.
    const bool highlighted =
        m_actionShouldPickHighlightedValue &&
        (m_highlightedValueProperty == action->property() || lists(action->properties(), m_highlightedValueProperty));
    auto offers = [&](bool onlyHighlighted) {
        std::vector<Offer> found;
        for (const auto& group : groups) {
            for (int64_t i = 0; i < group->itemCount(); ++i) {
                SheetChoice choice;
                choice.property = group->property();
                choice.context = group->context();
                group->getAnyIdentifier_andPerson_atIndex(&choice.identifier, &choice.person, i);
                // Property, identifier and person all have to agree, because an identifier by
                // itself could also belong to a value of another property or person.
                if (onlyHighlighted &&
                    (choice.property != m_highlightedValueProperty || choice.identifier != m_highlightedValueIdentifier ||
                     !samePerson(choice.person.get(), m_highlightedValuePerson.get())))
                    continue;
                found.push_back({group->stringValueAtIndex(i).value_or(""),
                                 group->localizedPropertyLabelAtIndex(i).value_or(""), std::move(choice), group.ptr(),
                                 i});
            }
        }
        return found;
    };
    std::vector<Offer> found = offers(highlighted);
    // A highlighted value the card no longer has: offer every value instead.
    if (found.empty() && highlighted) found = offers(false);
    if (found.empty()) return;
    // With a single value there is nothing to ask, so the action runs right away and is passed as
    // its own sender.
    if (found.size() == 1) {
        const SheetChoice& only = found.front().choice;
        action->performWithSender_person_property_identifier(action, only.person.get(), only.property, only.identifier);
        return;
    }
    presentSheet(KRPersonTableActionSheetValueChoice, action->differentiationSheetTitle().value_or(""), found, action,
                 action->button());
}

// ---- Targets of the built-in actions

namespace {

// Tells the data source's delegate to run a value action on the item of the
// value in the property's group (context 0); the person is the given one,
// else the card's first.
using ValueAction = void (KRPersonTableViewDataSourceDelegate::*)(KRPersonTableViewDataSource*, int64_t,
                                                                  KRPropertyGroup*);
// The delegate is told even when the value cannot be found: the index is then
// kKRPropertyGroupNotFound and the group may be null, so the delegate's methods must accept both.
void tellValueAction(KRPersonTableViewDataSource* source, ValueAction action, KRUIPerson* person, KRPropertyID property,
                     KRMultiValueIdentifier identifier) {
    KRPersonTableViewDataSourceDelegate* delegate = source ? source->delegate() : nullptr;
    if (!delegate) return;
    KRPropertyGroup* group = source->propertyGroupForProperty_context(property, 0);
    if (!person && !source->people().empty()) person = source->people().front().ptr();
    const int64_t index = group ? group->indexOfIdentifier_person(identifier, person) : kKRPropertyGroupNotFound;
    (delegate->*action)(source, index, group);
}

}  // namespace

void KRPersonTableViewActionsDelegate::callContact_person_property_identifier(base::Object*, KRUIPerson* person,
                                                                              KRPropertyID property,
                                                                              KRMultiValueIdentifier identifier) {
    tellValueAction(dataSource(),
                    &KRPersonTableViewDataSourceDelegate::
                        personTableViewDataSource_selectedCallActionForPropertyAtIndex_inPropertyGroup,
                    person, property, identifier);
}

void KRPersonTableViewActionsDelegate::sendTextMessage_person_property_identifier(base::Object*, KRUIPerson* person,
                                                                                  KRPropertyID property,
                                                                                  KRMultiValueIdentifier identifier) {
    tellValueAction(dataSource(),
                    &KRPersonTableViewDataSourceDelegate::
                        personTableViewDataSource_selectedSMSActionForPropertyAtIndex_inPropertyGroup,
                    person, property, identifier);
}

// Passes person, property and identifier on as they came. Unlike calling and texting, it looks up
// no index and does not fill in the card's first person, so the delegate may receive a null
// person.
void KRPersonTableViewActionsDelegate::conference_person_property_identifier(base::Object* sender, KRUIPerson* person,
                                                                             KRPropertyID property,
                                                                             KRMultiValueIdentifier identifier) {
    KRPersonTableViewDataSource* source = dataSource();
    if (KRPersonTableViewDataSourceDelegate* delegate = source ? source->delegate() : nullptr)
        delegate->personTableViewDataSource_conference_person_property_identifier(source, sender, person, property,
                                                                                  identifier);
}

void KRPersonTableViewActionsDelegate::shareContactButtonClicked(base::Object* sender) {
    KRPersonTableViewDataSource* source = dataSource();
    if (KRPersonTableViewDataSourceDelegate* delegate = source ? source->delegate() : nullptr)
        delegate->personTableViewDataSource_shareContact(source, sender);
}

// Collects every phone and email value that can still become a favourite, with the entry type open
// to it. A single candidate goes straight to runSheetChoice, which may still ask for voice or
// video; several are offered in a sheet first.
void KRPersonTableViewActionsDelegate::addToFavoritesButtonClicked(base::Object* sender) {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source) return;
    base::Ref<KRPersonTableViewActionsDelegate> keep(*this);
    // Null when the sender is not an action; the sheet then opens without a view to start from.
    base::RefPtr<KRPersonTableAction> action = dynamic_cast<KRPersonTableAction*>(sender);
    const bool voice = source->allowsVoiceFavorite();
    const bool video = source->allowsGlimcallFavorite();
    std::vector<Offer> found;
    for (KRPropertyID property : {kKRPersonPhoneProperty, kKRPersonEmailProperty}) {
        if (!voice && !video) break;
        const bool phone = property == kKRPersonPhoneProperty;
        source->_enumerateContextPointersForProperty_usingBlock(property, [&](int64_t context, bool*) {
            KRPropertyGroup* group = source->propertyGroupForProperty_context(property, context);
            for (int64_t i = 0; group && i < group->itemCount(); ++i) {
                const bool videoPossible =
                    video && !isFavoriteOfType_inPropertyGroup_atIndex(kKRPersonTableFavoriteEntryVideo, group, i);
                const bool voicePossible =
                    phone && voice &&
                    !isFavoriteOfType_inPropertyGroup_atIndex(kKRPersonTableFavoriteEntryVoice, group, i);
                if (!videoPossible && !voicePossible) continue;
                SheetChoice choice;
                choice.property = property;
                choice.context = context;
                // With voice and video both allowed, a phone value in neither list gets the
                // question, one that is already a video favourite gets voice, and one that is
                // already a voice favourite gets video. Email values can only get video.
                choice.entryType = videoPossible ? (voicePossible ? kKRPersonTableFavoriteEntryAskVoiceOrVideo
                                                                  : kKRPersonTableFavoriteEntryVideo)
                                                 : kKRPersonTableFavoriteEntryVoice;
                group->getAnyIdentifier_andPerson_atIndex(&choice.identifier, &choice.person, i);
                // A video favourite (or the question) of a destination called by video before.
                const bool badged =
                    choice.entryType != kKRPersonTableFavoriteEntryVoice && isCalledByVideoBefore(*group, i);
                found.push_back({group->stringValueAtIndex(i).value_or(""),
                                 group->localizedPropertyLabelAtIndex(i).value_or(""), std::move(choice), nullptr, -1,
                                 badged});
            }
        });
    }
    if (found.empty()) return;
    if (found.size() == 1) {
        // The value's text goes along because it is put into the title of the voice or video
        // question.
        runSheetChoice(KRPersonTableActionSheetFavoritesValue, action.get(), found.front().choice, found.front().title);
        return;
    }
    presentSheet(KRPersonTableActionSheetFavoritesValue, KRLocalizedFrameworkString("PHONE_ACTION_FAVORITES_SHEET_TITLE"),
                 found, action, action ? action->button() : nullptr);
}

// The delegate comes first, so that the reloads after it see the new favourite. The value's row
// and the favourites action are then renewed, except while the card is being edited.
void KRPersonTableViewActionsDelegate::tellDelegateAddToFavoriteWasSelectedForPropertyAtIndex_inPropertyGroup_entryType(
    int64_t index, KRPropertyGroup* group, int entryType) {
    KRPersonTableViewDataSource* source = dataSource();
    KRPersonTableViewDataSourceDelegate* delegate = source ? source->delegate() : nullptr;
    if (!delegate || !group) return;
    // The delegate may reload or close the card, so this object and the group are held until the
    // method ends.
    base::Ref<KRPersonTableViewActionsDelegate> keep(*this);
    base::Ref<KRPropertyGroup> keepGroup(*group);
    delegate->personTableViewDataSource_selectedAddToFavoritesActionForPropertyAtIndex_inPropertyGroup_entryType(
        source, index, group, entryType);
    if (source->isEditing()) return;
    if (base::RefPtr<tk::TableView> table = source->tableView()) {
        const KRPropertyGroupList* groups = source->propertyGroupsForEditing(false);
        const int64_t section =
            groups ? source->sectionIndexForPropertyGroup_withPropertyGroups_whenEditing(group, *groups, false)
                   : kKRPersonTableNotFound;
        // The delegate may have changed the card, so the section is looked up only now and the
        // index is checked against the group's present count before the row is reloaded.
        if (section != kKRPersonTableNotFound && index >= 0 && index < group->itemCount())
            table->reloadRowsAtIndexPaths_withRowAnimation({{section, index}}, kUpdateAnimation);
    }
    // Asks for favourites only. If this was the last value that could be added,
    // shouldShowAddToFavoritesAction now answers false and the action is removed.
    reloadBottomActionsAnimated_favorites_texting_sharing_conferencing(true, true, false, false, false);
}
