#pragma once
// The table engine of the legacy person card: the data source and delegate of
// the card's table. It keeps the card's settings and its property groups and
// lays out the sections of both modes:
//
//   display mode  top actions, primary-property actions, each shown group
//                 followed by its property's action sections, card-level
//                 action sections, the bottom row of buttons, linked cards
//   edit mode     each shown group, the add-field row, linked cards
//
// A section is there only when it has something to show. The layout is not
// kept: every question about sections, rows and positions lays the card out
// again from the cached lists of shown groups and the actions delegate's
// answers. Each layout makes one list of the actions a section shows (hidden
// actions left out), which counts its rows and which the cells and taps read.
//
// Groups are made for every property of the default list (the sound property
// twice, for calls and texts, while vibrations are allowed) when the stores
// are reset, and move to the used store when a list first shows them.
//
// Main thread only.

#include "KRActionsController.h"
#include "KRMultiCellContentView.h"
#include "KRNamePropertyGroup.h"
#include "KRPersonCellLayoutManager.h"
#include "KRPersonCellLayoutManagerDelegate.h"
#include "KRLabelViewWithVariablePositioning.h"
#include "KRPersonTableFooterView.h"
#include "KRPersonTableHeaderView.h"
#include "KRPersonAdditions.h"
#include "KRPersonImageDataDelegate.h"
#include "KRPersonTableViewActionsDelegate.h"
#include "KRPersonTableViewDataSourceDelegate.h"
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRPersonPickersDelegate.h"
#include "KRPersonTableViewMultiCellDelegate.h"
#include "KRPersonTableViewSharingDelegate.h"
#include "KRPrimaryValueDelegate.h"
#include "KRPropertyGroup.h"
#include "KRPropertyGroupIdentifier.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"

#include "Base/NotificationCenter.h"
#include "Base/RunLoop.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/TableView.h"
#include "Toolkit/ViewAnimation.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// Absent sections and rows.
inline constexpr int64_t kKRPersonTableNotFound = 0x7FFFFFFF;
// The section of the rows of the name editor in the card header.
inline constexpr int64_t kKRPersonTableHeaderRowSection = 0x7FFFFFFE;

using KRPropertyGroupList = std::vector<base::Ref<KRPropertyGroup>>;

// The position of the last group of the list with that property and context;
// kKRPersonTableNotFound when none has them.
int64_t KRIndexOfPropertyGroupForProperty(const KRPropertyGroupList& groups, KRPropertyID property, int64_t context);

class KRPersonTableViewDataSource
    : public base::Object,
      public tk::TableViewDataSource,
      public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
      public tk::TableViewDelegate,
      public tk::TableViewDelegate::Opt_tableView_heightForRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_willSelectRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_heightForHeaderInSection,
      public tk::TableViewDelegate::Opt_tableView_viewForHeaderInSection,
      public tk::TableViewDelegate::Opt_tableView_shouldShowMenuForRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_canPerformAction_forRowAtIndexPath_withSender,
      public tk::TableViewDelegate::Opt_tableView_performAction_forRowAtIndexPath_withSender,
      public KRPrimaryValueDelegate,
      public KRPersonCellLayoutManagerDelegate,
      public KRPersonImageDataSource,
      // Table editing and focus.
      public tk::TableViewDataSource::Opt_tableView_canEditRowAtIndexPath,
      public tk::TableViewDataSource::Opt_tableView_commitEditingStyle_forRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_editingStyleForRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_titleForDeleteConfirmationButtonForRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_willBeginEditingRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_didEndEditingRowAtIndexPath,
      public tk::TableViewDelegate::Opt_scrollViewDidScroll,
      public tk::TableViewDelegate::Opt_scrollViewWillBeginDragging,
      public tk::ViewAnimationDelegate,
      public tk::ViewAnimationDelegate::Opt_animationDidStop_finished_context {
public:
    using ActionList = KRPersonTableActionDataSource::ActionList;

    static base::Ref<KRPersonTableViewDataSource> init() { return base::adoptRef(new KRPersonTableViewDataSource(0)); }
    ~KRPersonTableViewDataSource() override;

    // Wiring.
    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    void setKinroll(KRKinrollRef kinroll);
    const std::vector<base::Ref<KRUIPerson>>& people() const override { return m_people; }
    // The groups read new people only when the stores are reset.
    void setPeople(std::vector<base::Ref<KRUIPerson>> people);
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider);
    tk::TableView* tableView() const { return m_tableView.get(); }
    // A table needs a style provider first.
    void setTableView(base::RefPtr<tk::TableView> table);

    // Settings. The setters with andReload rebuild the bottom actions when
    // actions are allowed and a reload is asked; the plain setters ask.
    bool allowsEditing() const { return m_allowsEditing; }
    // Also the card header's.
    void setAllowsEditing(bool allows);
    bool allowsActions() const { return m_allowsActions; }
    void setAllowsActions(bool allows);
    // YES only while the database is available.
    bool allowsAddToFavorites() const;
    void setAllowsAddToFavorites_andReload(bool allows, bool reload);
    void setAllowsAddToFavorites(bool allows) { setAllowsAddToFavorites_andReload(allows, true); }
    bool allowsSendingTextMessage() const { return m_allowsSendingTextMessage; }
    void setAllowsSendingTextMessage_andReload(bool allows, bool reload);
    void setAllowsSendingTextMessage(bool allows) { setAllowsSendingTextMessage_andReload(allows, true); }
    bool allowsSharing() const { return m_allowsSharing; }
    void setAllowsSharing_andReload(bool allows, bool reload);
    void setAllowsSharing(bool allows) { setAllowsSharing_andReload(allows, true); }
    bool allowsConferencing() const { return m_allowsConferencing; }
    void setAllowsConferencing_andReload(bool allows, bool reload);
    void setAllowsConferencing(bool allows) { setAllowsConferencing_andReload(allows, true); }
    bool allowsDeletion() const { return m_allowsDeletion; }
    // Updates the footer's delete button.
    void setAllowsDeletion(bool allows);
    // Read when the groups are next built.
    bool allowsSounds() const { return m_allowsSounds; }
    void setAllowsSounds(bool allows) { m_allowsSounds = allows; }
    // Ignored on a device without a vibrator.
    bool allowsVibrations() const { return m_allowsVibrations; }
    void setAllowsVibrations(bool allows);
    bool shouldShowContactSourcesStringAsMessage() const { return m_shouldShowContactSourcesStringAsMessage; }
    // Switching it off leaves the message as it is.
    void setShouldShowContactSourcesStringAsMessage(bool show);
    bool badgeEmailPropertiesForMailVIP() const { return m_badgeEmailPropertiesForMailVIP; }
    void setBadgeEmailPropertiesForMailVIP(bool badge) { m_badgeEmailPropertiesForMailVIP = badge; }
    bool allowsVoiceFavorite() const;
    bool allowsGlimcallFavorite() const;

    // The properties the card shows, in order; nothing shows no group.
    const std::optional<KRPropertyList>& displayedProperties() const { return m_displayedProperties; }
    void setDisplayedProperties_andRefreshUI(std::optional<KRPropertyList> properties, bool refresh);
    void setDisplayedProperties(std::optional<KRPropertyList> properties) {
        setDisplayedProperties_andRefreshUI(std::move(properties), true);
    }
    bool isPropertyDisplayed(KRPropertyID property) const;
    bool isPropertyOptional(KRPropertyID property) const;

    // The property whose actions the card lists at the top instead of a group (-1: none).
    KRPropertyID primaryProperty() const { return m_primaryProperty; }
    void setPrimaryProperty_countryCode(KRPropertyID property, const std::optional<std::string>& countryCode);
    KRActionsController* actionsController();
    void reloadConferencing();

    // A value to prefill as a new item of its property. A second, different
    // insertion over a set one is a programming error; setting the same again
    // changes nothing.
    KRPropertyID insertionProperty() const { return m_insertionProperty; }
    const base::Value& insertionValue() const { return m_insertionValue; }
    const std::optional<std::string>& insertionLabel() const { return m_insertionLabel; }
    void setInsertionProperty_value_label(KRPropertyID property, base::Value value, std::optional<std::string> label);
    void setInsertionValue(base::Value value) { m_insertionValue = std::move(value); }
    void setInsertionLabel(std::optional<std::string> label) {
        m_givenInsertionLabel = label;
        m_insertionLabel = std::move(label);
    }

    KRPropertyID highlightedValueProperty() const { return m_highlightedValueProperty; }
    KRMultiValueIdentifier highlightedValueIdentifier() const { return m_highlightedValueIdentifier; }
    bool highlightedValueIsImportant() const { return m_highlightedValueIsImportant; }
    void setHighlightedItemForProperty_withIdentifier_person_important(KRPropertyID property,
                                                                       KRMultiValueIdentifier identifier,
                                                                       KRRecordRef person, bool important);

    // Custom labels made while the card is edited.
    std::optional<std::vector<std::string>>& additionalLabels() { return m_additionalLabels; }

    // Modes.
    bool isEditing() const { return m_editing; }
    bool isInFullEditingMode() const { return m_editing; }
    // The cell layout manager's question: the card's edit mode.
    bool personCellLayoutManager_isCellInFullEditMode(KRPersonCellLayoutManager*, tk::TableViewCell*) override {
        return isInFullEditingMode();
    }
    // The flag only; the animated switch between the modes lies elsewhere.
    void setEditing(bool editing) { m_editing = editing; }

    // Helpers, each made on first use.
    KRPersonTableViewActionsDelegate* actionsDelegate();
    KRPersonTableViewLinkingDelegate* linkingDelegate();
    void setLinkingDelegate(base::Ref<KRPersonTableViewLinkingDelegate> delegate);
    // The layout manager of the card's value cells, which also gives the width
    // a value row is measured at.
    KRPersonCellLayoutManager* cellLayoutManager();

    // Property groups.
    KRNamePropertyGroup* namePropertyGroup();
    KRPropertyGroup* propertyGroupForProperty_context(KRPropertyID property, int64_t context) {
        return propertyGroupForProperty_context_createIfEmpty(property, context, false);
    }
    KRPropertyGroup* propertyGroupForProperty_context_createIfEmpty(KRPropertyID property, int64_t context,
                                                                    bool createIfEmpty);
    KRPropertyGroup* displayedPropertyGroupForProperty_context_whenEditing(KRPropertyID property, int64_t context,
                                                                           bool editing);
    // The shown groups of a mode; nothing while there are no people or no displayed properties.
    const KRPropertyGroupList* propertyGroupsForEditing(bool editing);
    std::optional<KRPropertyGroupList> newPropertyGroupsForEditing(bool editing) {
        return newPropertyGroupsForEditing_withDisplayedProperties(editing, m_displayedProperties);
    }
    std::optional<KRPropertyGroupList> newPropertyGroupsForEditing_withDisplayedProperties(
        bool editing, const std::optional<KRPropertyList>& properties);
    void invalidatePropertyGroupsForEditing(bool editing);
    void invalidateAllPropertyGroups();
    // Makes and reads a group for every property of the default list.
    void resetPropertyGroupStores();
    // The properties the add-field row offers.
    const KRPropertyList& additionalProperties();
    KRPropertyList newAdditionalProperties();
    void invalidateAdditionalProperties() { m_additionalProperties.reset(); }
    // The contexts of the property's groups, in order; setting the flag stops the walk.
    void _enumerateContextPointersForProperty_usingBlock(KRPropertyID property,
                                                         const std::function<void(int64_t, bool*)>& block) const;
    // The new, unsaved person that takes edits while every linked person is read-only.
    KRUIPerson* preinsertedPerson() const { return m_preinsertedPerson.get(); }

    // The first value of the property's group (context 0).
    std::optional<std::string> namePropertyGroup_primaryValueForProperty(KRNamePropertyGroup* group,
                                                                         KRPropertyID property) override;

    // Layout. Absent sections are kKRPersonTableNotFound, the card-action count 0.
    void
    indexOfFirstPropertyGroupSection_lastPropertyGroupSection_addFieldSection_linkingUISection_primaryPropertyActionsSection_topGroupingActionSection_bottomGroupingActionSection_cardActionsSection_cardActionsSectionCount_totalSectionCount_whenEditing(
        int64_t* firstPropertyGroupSection, int64_t* lastPropertyGroupSection, int64_t* addFieldSection,
        int64_t* linkingUISection, int64_t* primaryPropertyActionsSection, int64_t* topGroupingActionSection,
        int64_t* bottomGroupingActionSection, int64_t* cardActionsSection, int64_t* cardActionsSectionCount,
        int64_t* totalSectionCount, bool editing);
    int64_t indexOfLinkingUISectionWhenEditing(bool editing);
    int64_t numberOfSectionsWhenEditing(bool editing);
    int64_t numberOfRowsInSection_whenEditing(int64_t section, bool editing);
    // The group and the shown actions of a section (either may be absent).
    void propertyGroup_orActions_forSection_whenEditing(base::RefPtr<KRPropertyGroup>* outGroup,
                                                        std::optional<ActionList>* outActions, int64_t section,
                                                        bool editing);
    // Whom a row belongs to, the group (first) or the actions after its rows,
    // and its index there; kKRPersonTableNotFound for a row of neither.
    int64_t rowIndexInPropertyGroup_orActions_forRow_inSection_whenEditing(base::RefPtr<KRPropertyGroup>* outGroup,
                                                                           std::optional<ActionList>* outActions,
                                                                           int64_t row, int64_t section, bool editing);
    // Current mode: the group's item at a position (index -2 for the add
    // row, not found for a row that is no item; writable unless the group
    // says otherwise) and back (nothing when the item has no row).
    void _getPropertyGroup_index_editableFlag_atIndexPath(base::RefPtr<KRPropertyGroup>* outGroup, int64_t* outIndex,
                                                          bool* outEditable, tk::IndexPath indexPath);
    bool _isReadonlyAtIndexPath(tk::IndexPath indexPath);
    std::optional<tk::IndexPath> _indexPathForPropertyGroup_index_editableFlag(KRPropertyGroup* group, int64_t index,
                                                                               bool editable);
    // The sections before the group in the layout of that mode, counted over the given list.
    int64_t sectionIndexForPropertyGroup_withPropertyGroups_whenEditing(const KRPropertyGroup* group,
                                                                        const KRPropertyGroupList& groups, bool editing) {
        return _sectionIndexForPropertyGroup_orProperty_propertyGroupContext_withPropertyGroups_whenEditing(
            group, -1, 0, groups, editing);
    }
    int64_t sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(KRPropertyID property,
                                                                                        int64_t context,
                                                                                        const KRPropertyGroupList& groups,
                                                                                        bool editing) {
        return _sectionIndexForPropertyGroup_orProperty_propertyGroupContext_withPropertyGroups_whenEditing(
            nullptr, property, context, groups, editing);
    }
    int64_t _sectionIndexForPropertyGroup_orProperty_propertyGroupContext_withPropertyGroups_whenEditing(
        const KRPropertyGroup* group, KRPropertyID property, int64_t context, const KRPropertyGroupList& groups,
        bool editing);
    int64_t editingSectionForNonEditingSection(int64_t section);
    tk::IndexPath _indexPathForHeaderViewRow(int64_t row) const { return {kKRPersonTableHeaderRowSection, row}; }

    // The table (current mode).
    int64_t numberOfSectionsInTableView(tk::TableView*) override { return numberOfSectionsWhenEditing(m_editing); }
    int64_t tableView_numberOfRowsInSection(tk::TableView*, int64_t section) override {
        return numberOfRowsInSection_whenEditing(section, m_editing);
    }
    // Each row gets the cell of its kind (tableView_cell_orTag_forRowAtIndexPath_allowDequeing),
    // which the style provider prepares.
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                    tk::IndexPath indexPath) override;
    // A value row (the add row too) is measured without a view by its row
    // class at the width the layout manager leaves it beside its badge; an
    // "add" cell takes the style provider's row height; the bottom row is the
    // height of its button grid, a card-action row a button and the spacing
    // above it (none on the first row); every other row the style provider's
    // row height. An action with a content view of its own takes that view's
    // fitted height.
    float tableView_heightForRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) override;
    // The row info binding a value row to its group's item.
    static base::Dictionary rowInfoForIndex_editableFlag(int64_t index, bool editable);

    // ---- Header, footer and messages (KRPersonTableViewDataSource_HeaderFooter.cpp) ----
    //
    // The card header (or a client's in its place) rides in a container that
    // is the table's header view while the header scrolls with the table; when
    // it does not, the controller shows it above the table. The footer (the
    // own one, with the delete button and the attribution, or a client's) is
    // the table's footer view.

    // The card header; none while a custom header is set.
    KRPersonTableHeaderView* tableHeaderView() const;
    // The old header lets go of its delegates.
    void setTableHeaderView(base::RefPtr<KRPersonTableHeaderView> header);
    // A new card header, configured for the card.
    base::Ref<KRPersonTableHeaderView> newHeaderView();
    tk::View* customPersonTableHeaderView() const { return m_customPersonTableHeaderView.get(); }
    // A new view drops the card header; the header is placed again in any case.
    void setCustomPersonTableHeaderView(base::RefPtr<tk::View> view);
    // The custom header, else the card header when made (never makes one).
    tk::View* realHeaderView() const;
    // Made on first use.
    tk::View* tableHeaderViewContainer();
    void updateTableHeaderViewAnimated(bool animated) {
        updateTableHeaderViewAnimated_andSkipTableViewHeaderHeightNotification(animated, false);
    }
    // Only while a table is attached. The height notice goes out only when the height changed.
    void updateTableHeaderViewAnimated_andSkipTableViewHeaderHeightNotification(bool animated, bool skip);
    void notifyHeaderViewHeightDidChange();
    KRPersonImageView* personImageView();
    // Whether the header scrolls with the table in the current mode.
    bool headerViewScrolls() const;

    // The card header's texts (made on demand); each setter sizes the card to fit.
    std::optional<std::string> alternateName();
    void setAlternateName(std::optional<std::string> name);
    std::optional<std::string> message();
    void setMessage(std::optional<std::string> message);
    tk::Font* messageFont();
    void setMessageFont(base::RefPtr<tk::Font> font);
    std::optional<std::string> messageDetail();
    void setMessageDetail(std::optional<std::string> detail);
    tk::Font* messageDetailFont();
    void setMessageDetailFont(base::RefPtr<tk::Font> font);
    base::RefPtr<tk::View> customMessageView();
    void setCustomMessageView(base::RefPtr<tk::View> view);
    // The header's extra view and its alignment; the setters place the header again.
    tk::View* personHeaderView();
    void setPersonHeaderView(base::RefPtr<tk::View> view);
    bool shouldAlignPersonHeaderViewToImage();
    void setShouldAlignPersonHeaderViewToImage(bool aligns);

    // The own footer; none while a custom footer is set.
    KRPersonTableFooterView* tableFooterView() const;
    // The own footer, made on demand (none while a custom footer is set).
    KRPersonTableFooterView* _footerView();
    tk::View* customPersonTableFooterView() const { return m_customPersonTableFooterView.get(); }
    void setCustomPersonTableFooterView(base::RefPtr<tk::View> view);
    void updateTableFooterViewAnimated(bool animated);
    std::optional<std::string> attribution() const;
    bool isAttributionEnabled() const;
    void setAttribution_enabled_target_action(std::optional<std::string> attribution, bool enabled, base::Object* target,
                                              tk::Selector action);
    // The delete button, titled for the linked people that can be deleted;
    // none when deletion is not allowed or nobody can be deleted.
    void _updateDeleteButtonIfNeededForFooterView(KRPersonTableFooterView* footer);
    void reloadDeleteButton() { _updateDeleteButtonIfNeededForFooterView(m_footerView.get()); }

    // What the table shows above and below its sections.
    tk::View* viewForHeaderInTableView(tk::TableView* table);
    // The fitted header's height plus the delegate's padding; 0 when the header does not scroll.
    float heightForHeaderInTableView(tk::TableView* table);
    tk::View* viewForFooterInTableView(tk::TableView* table);
    float heightForFooterInTableView(tk::TableView* table);
    float lastReturnedHeaderHeight() const { return m_lastReturnedHeaderHeight; }
    // Gives the table the header container and the footer with their heights,
    // as the table asks for them (the card's table does at every reload).
    void supplyHeaderAndFooterViewsToTable();

    // Layout for a mode.
    void updateHeadersAndFootersForEditing_animated(bool editing, bool animated);
    void updateSectionHeaderAndFooterHeightsForEditing(bool editing);
    // The toolkit's table takes header and footer only when handed them: the
    // table the card was just given has them from here.
    void prepareView() {
        updateHeadersAndFootersForEditing_animated(m_editing, false);
        supplyHeaderAndFooterViewsToTable();
    }
    // The header and the footer laid out again without animation.
    void sizeToFit();

    // Section header views.
    KRLabelViewWithVariablePositioning* _linkingHeaderView();
    tk::View* _notesHeaderView();

    // Messages.
    // The centred label of a card that shows one property and has no value
    // for it; none while no property is displayed.
    tk::Label* noValueLabel();
    static std::string titleForNoValueWithProperty(KRPropertyID property);
    // In the table only in display mode, with no groups, exactly one displayed
    // property and no linked-cards section; centred below the header.
    void reloadNoValueLabelAnimated(bool animated);
    // The primary source names of the linked people, in order; none without people.
    std::optional<std::string> _contactSourcesString() const;
    void updateContactSourcesStringIfNeeded();

    // ---- end of header, footer and messages ----

    // The card cell of which a part (label, value, the whole row or a custom
    // part) is shown selected; none when no part is.
    tk::TableViewCell* partiallySelectedCell() const { return m_partiallySelectedCell.get(); }
    void setPartiallySelectedCell(base::RefPtr<tk::TableViewCell> cell);

    // ---- Delegate, write-back, reloads and notices (KRPersonTableViewDataSource_WriteBack.cpp) ----

    // The card's controller side; not retained.
    KRPersonTableViewDataSourceDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPersonTableViewDataSourceDelegate* delegate) { m_delegate = delegate; }

    // The photo changes waiting to be written and the choice of whose photo
    // the card shows; made on first use.
    KRPersonTableViewImageDataDelegate* imageDataDelegate();

    // Changes. The controller reads them, asks canSave, lets updateRecord
    // write the edits into the records and saves the database itself: the
    // data source never saves.
    // NO without people; else whether the name group or a group in use holds
    // something worth saving.
    bool canSave();
    // A group in use, the name group, the photos or the choice of the shown
    // photo changed.
    bool hasChanges();
    bool hasNameChanges();
    bool hasImageChanges();
    // Only alert groups changed (at least one of them), no other group, no
    // name and no photo.
    bool hasOnlyRingtoneChanges();
    // Writes the card's edits into the records (not saved). While every linked
    // person is read-only, edits of the name or of a value go into the
    // preinserted person, which is first added to the database and linked to
    // the card's first person; alert changes alone go to the read-only records
    // and make no new record. NO when the new record could not be added or
    // linked (then nothing is written and every edit stays pending, the
    // record back out of the database) or a photo could not be written (its
    // change stays pending).
    bool updateRecord();

    // In-place editing ends: the field being edited gives up the keyboard.
    void endEditingTransactions();
    bool isEndingEditingTransactions() const { return m_isEndingEditingTransactions; }

    // Reloads from the records. With the header, the name group is made again
    // and the photo choice forgotten; with the property data, the group
    // stores are made again.
    void reloadData() { reloadDataIncludingHeaderView(true); }
    void reloadDataIncludingHeaderView(bool includingHeader) {
        reloadDataIncludingHeaderView_invalidatePropertyData(includingHeader, true);
    }
    void reloadDataIncludingHeaderView_invalidatePropertyData(bool includingHeader, bool invalidatePropertyData);
    void reloadImageData();
    // Display mode only: the phone sections (and, with video favourites, the
    // e-mail sections) show their favourite badges again.
    void reloadFavoritesData();
    void notifyDataWasReloaded();
    // ---- Linked cards (KRPersonTableViewDataSource_LinkedCards.cpp)
    // Another linked person gives the name now: the name group and the
    // header take it, without reading the records again.
    void reloadPreferredPersonForName();
    // ---- end of linked cards

    // The footer's and the add-to-contacts buttons; the sender is ignored.
    void deleteButtonClicked(base::Object* sender);
    void addToContactsButtonClicked(base::Object* sender);

    // Notices observed from init on: the user-made vibrations (while
    // vibrations are allowed) and the video-call history (when video calls
    // may ever be available); all of it ends with the data source.
    void _registerForVibrationsChangedNotifications();
    void _unregisterForVibrationsChangedNotifications();
    bool isObservingVibrationsChanged() const { return m_observesVibrations; }
    void _handleUserGeneratedVibrationsDidChangeNotification();
    // Set while the card's own vibration picker edits: its changes do not
    // reload the alert sections.
    bool ignoreVibrationsDidChangeNotification() const { return m_ignoreVibrationsDidChangeNotification; }
    void setIgnoreVibrationsDidChangeNotification(bool ignore) { m_ignoreVibrationsDidChangeNotification = ignore; }
    // The alert groups of the current mode read the records again and their
    // sections reload.
    void _updateTableForVibrationChanges();
    void _conferenceHistoryChanged();

    // The table's superview.
    tk::View* controllerMainView() const;

    // What the image data delegate asks of the card.
    bool imageDataShouldShowLinkedPeople() override;
    void imageDataWillSave() override;
    void reloadHeaderImageWithPerson(KRUIPerson* person) override;

    // ---- end of delegate, write-back, reloads and notices ----

    // ---- Rows and cells: the cell of every kind of row, accessories and
    // badges, backgrounds, heights, section headers, taps and the copy menu
    // (KRPersonTableViewDataSource_Cells.cpp) ----

    // The tags of the cells the data source builds; action rows and the bottom row get none.
    static constexpr int64_t kOtherGroupRowTag = 0;
    static constexpr int64_t kValueRowTag = 10;
    static constexpr int64_t kAddRowTag = 11;
    static constexpr int64_t kAlertRowTag = 12;
    static constexpr int64_t kPrimaryPropertyActionRowTag = 100;
    static constexpr int64_t kAddFieldRowTag = 200;
    static constexpr int64_t kLinkedCardRowTag = 201;
    static constexpr int64_t kLinkAnotherContactRowTag = 202;

    // With an out cell, builds the cell of a row (current mode); without one
    // only answers the row's tag (tag mode: nothing is made, nothing logged).
    // A row of no kind gets a plain cell and a warning.
    void tableView_cell_orTag_forRowAtIndexPath_allowDequeing(tk::TableView* table,
                                                              base::RefPtr<tk::TableViewCell>* outCell, int64_t* outTag,
                                                              tk::IndexPath indexPath, bool allowDequeing);
    // A group's row: value, add, alert rows and the empty note.
    base::RefPtr<tk::TableViewCell> ieTableViewCellForPropertyGroup_tableView_indexPath_editing_allowDequeing_tag(
        KRPropertyGroup* group, tk::TableView* table, tk::IndexPath indexPath, bool editing, bool allowDequeing,
        int64_t* outTag);
    // The row shows the first shown action from its position on in the list.
    base::RefPtr<tk::TableViewCell> tableViewCellForActions_tableView_row_editing_allowDequeing(const ActionList& actions,
                                                                                                tk::TableView* table,
                                                                                                int64_t row, bool editing,
                                                                                                bool allowDequeing);
    base::RefPtr<tk::TableViewCell> actionCellForTableView_withReuseIdentifier_isConference_hasCustomContent(
        tk::TableView* table, const std::string& identifier, bool isConference, bool hasCustomContent,
        bool allowDequeing = true);
    base::RefPtr<tk::TableViewCell> addValueCellForTableView_withReuseIdentifier(tk::TableView* table,
                                                                                 const std::string& identifier,
                                                                                 bool allowDequeing = true);
    base::RefPtr<tk::TableViewCell> linkedCardCellForTableView_withReuseIdentifier(tk::TableView* table,
                                                                                   const std::string& identifier,
                                                                                   bool allowDequeing = true);
    // The group of a position and a new row info for it (no group: nothing).
    void _getDataProvider_andInfo_forIndexPath(base::RefPtr<KRPropertyGroup>* outGroup, base::Dictionary* outInfo,
                                               tk::IndexPath indexPath);
    // A value row's badge, or none; the caller owns it.
    base::RefPtr<tk::View> newAccessoryViewWhenEditing_forDataProvider_info(bool editing, KRPropertyGroup* group,
                                                                            const base::Dictionary& info);
    bool canSelectLabelForPropertyGroup_info(KRPropertyGroup* group, const base::Dictionary& info);
    void _updateBackgroundForCell_atIndexPath(tk::TableViewCell* cell, tk::IndexPath indexPath);

    // The table's questions (current mode).
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath indexPath) override;
    std::optional<tk::IndexPath> tableView_willSelectRowAtIndexPath(tk::TableView* table,
                                                                    tk::IndexPath indexPath) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) override;
    bool tableView_wantsHeaderForSection(tk::TableView* table, int64_t section);
    float tableView_heightForHeaderInSection(tk::TableView* table, int64_t section) override;
    // The notes header for the note group, the linking header for linked cards.
    base::RefPtr<tk::View> tableView_viewForHeaderInSection(tk::TableView* table, int64_t section) override;
    bool tableView_shouldIndentWhileEditingRowAtIndexPath(tk::TableView*, tk::IndexPath) { return true; }
    float marginForTableView(tk::TableView*) { return 9.0f; }
    // Copy, offered only for a value with text, in display mode.
    bool tableView_shouldShowMenuForRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) override;
    bool tableView_canPerformAction_forRowAtIndexPath_withSender(tk::TableView* table, const std::string& action,
                                                                 tk::IndexPath indexPath, base::Object* sender) override;
    void tableView_performAction_forRowAtIndexPath_withSender(tk::TableView* table, const std::string& action,
                                                              tk::IndexPath indexPath, base::Object* sender) override;

    // Taps.
    void valueAtIndex_selectedForPropertyGroup_withMemberCell_forEditing(int64_t index, KRPropertyGroup* group,
                                                                         tk::TableViewCell* cell, bool editing);
    void showLinkedCardAtRow(int64_t row);
    void addFieldCellWillSelect(tk::TableViewCell* cell);
    void addFieldCellSelected(tk::TableViewCell* cell);
    // The related-names row's button (edit mode only).
    void presentRelatedNamesPicker(base::Object* sender);

    // Part selection: the cell is recorded as partially selected and the
    // style provider draws it.
    void selectLabelPartForCell(tk::TableViewCell* cell);
    void selectValuePartForCell(tk::TableViewCell* cell);
    void selectWholePartForCell(tk::TableViewCell* cell);
    void selectCustomPartWithFrame_occupiedCorners_forCell(const tk::Rect& frame, KRInt corners, tk::TableViewCell* cell);
    void unselectAllCellParts();

    // The value rows' update delegate, set on each row once it is configured; not retained.
    KRMultiCellContentViewUpdateDelegate* multiCellDelegate() const { return m_multiCellDelegate.unsafeGet(); }
    void setMultiCellDelegate(KRMultiCellContentViewUpdateDelegate* delegate) { m_multiCellDelegate = delegate; }
    // The row being edited and its position: a reload of that row gives its
    // cell this very view.
    KRMultiCellContentView* lastActiveMultiCellContentView() const { return m_lastActiveMultiCellContentView.get(); }
    const std::optional<tk::IndexPath>& lastActiveMultiCellIndexPath() const { return m_lastActiveMultiCellIndexPath; }
    void setLastActiveMultiCellContentView(base::RefPtr<KRMultiCellContentView> view);
    // The row view shown with a cell of the style provider's custom cell class.
    void _setMultiCellContentView_forCustomPropertyCell(base::RefPtr<KRMultiCellContentView> view,
                                                        tk::TableViewCell* cell);
    KRMultiCellContentView* _multiCellContentViewForCustomPropertyCell(tk::TableViewCell* cell) const;
    // The properties whose add row shows an "add" cell instead of an editor (edit mode only).
    bool usesAddNewValueCellForProperty(KRPropertyID property) const;
    void setUsesAddNewValueCell_forProperty(bool uses, KRPropertyID property);
    // Edit mode, and the add row has not become an editor (see _resetAddNewValueCells).
    bool shouldUseAddNewValueCellForProperty(KRPropertyID property) const;
    // While set, a tap on a value row without a label divider does nothing.
    bool selectedPropertyForCellWithoutLabelDivider() const { return m_selectedPropertyForCellWithoutLabelDivider; }
    void setSelectedPropertyForCellWithoutLabelDivider(bool selected) {
        m_selectedPropertyForCellWithoutLabelDivider = selected;
    }

    // ---- end of rows and cells ----

    // ---- Table editing: the mode switch, row animations, swipe-to-delete,
    // delete and insert buttons, adding fields, add-new cells
    // (KRPersonTableViewDataSource_Editing.cpp) ----

    // Update actions of tableViewRowAnimationForUpdateAction_isFirstRow.
    enum UpdateAction : int {
        kInsertSectionsAction = 1,
        kDeleteSectionsAction = 2,
        kReloadSectionsAction = 3,
        kInsertRowsAction = 4,
        kDeleteRowsAction = 5,
        kReloadRowsAction = 6
    };
    // The keys of an animation dictionary: sets of sections and lists of
    // index paths; insertions in the new numbering, the rest in the old one.
    static constexpr const char* kInsertSectionsKey = "KRTVDS_InsertSectionsKey";
    static constexpr const char* kDeleteSectionsKey = "KRTVDS_DeleteSectionsKey";
    static constexpr const char* kReloadSectionsKey = "KRTVDS_ReloadSectionsKey";
    static constexpr const char* kInsertRowsKey = "KRTVDS_InsertRowsKey";
    static constexpr const char* kDeleteRowsKey = "KRTVDS_DeleteRowsKey";
    struct AnimationDictionary {
        std::set<int64_t> insertSections, deleteSections, reloadSections;
        std::vector<tk::IndexPath> insertRows, deleteRows;
        bool empty() const {
            return insertSections.empty() && deleteSections.empty() && reloadSections.empty() && insertRows.empty() &&
                   deleteRows.empty();
        }
    };

    // The mode switch: the table changes in one animated batch (or reloads
    // without animation). The mode the card is in only reaches the table.
    void setEditing_animated(bool editing, bool animated);
    // What the table does to go from the other mode's layout to this one's.
    AnimationDictionary sectionAnimationsDictionaryForEditing(bool editing);
    AnimationDictionary sectionAnimationsDictionaryForOriginalPropertyGroups_newPropertyGroups_whenEditing(
        const KRPropertyGroupList& original, const KRPropertyGroupList& updated, bool editing);
    // Display mode only: the row goes, and with the last value of a group the
    // sections and action rows that showed only for it.
    AnimationDictionary sectionAnimationsDictionaryForSwipeToDeleteAtIndexPath(tk::IndexPath indexPath);
    // The groups read the records again and the sections that came, went or
    // stayed change in one batch.
    void reloadPropertyGroups();

    tk::TableViewRowAnimation tableViewRowAnimationForUpdateAction_isFirstRow(int action, bool isFirstRow);
    // Splits index paths into those of row 0 and the others, in order.
    static void _getFirstRows_andOtherRows_fromIndexPaths(std::vector<tk::IndexPath>* firstRows,
                                                          std::vector<tk::IndexPath>* otherRows,
                                                          const std::vector<tk::IndexPath>& indexPaths);
    // Ends the table's batch keeping its content offset.
    void _endTableViewUpdatesWithoutScroll();

    // The table's editing questions and operations (current mode).
    bool tableView_canEditRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) override;
    tk::TableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(tk::TableView* table,
                                                                          tk::IndexPath indexPath) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(tk::TableView* table, tk::TableViewCellEditingStyle style,
                                                        tk::IndexPath indexPath) override;
    std::string tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(tk::TableView* table,
                                                                            tk::IndexPath indexPath) override;
    void tableView_willBeginEditingRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) override;
    void tableView_didEndEditingRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) override;
    // The editing control of a loaded row follows its value's deletability.
    void updateCellEditingStyleAtIndexPath(tk::IndexPath indexPath);
    // The shown rows after the removed item move up one index.
    void _updateCellsForDataProvider_afterDeleteAtIndex_isInsertionIndex_inTableView(KRPropertyGroup* group,
                                                                                     int64_t index, bool isInsertionIndex,
                                                                                     tk::TableView* table);

    // Add-new cells: the properties whose add row may be a one-line "add"
    // cell (usesAddNewValueCellForProperty) and, while editing, those whose
    // add row still is one (an open editor takes it off the list).
    void _resetAddNewValueCells();
    void setShouldUseAddNewValueCell_forProperty(bool uses, KRPropertyID property);
    // The add row turns into an editor (or back) and takes the focus.
    void swapAddNewValueCellForProperty_atIndexPath(KRPropertyID property, tk::IndexPath indexPath);

    // A field chosen in the add-field picker: its section (or name row)
    // comes in, is scrolled to, then focused.
    void updateByAddingFieldForProperty_whenEditing(KRPropertyID property, bool editing);
    void tableViewAddFieldUpdateAnimationsDidStop_finished_context(const std::string& animationID, bool finished,
                                                                   const void* context);
    void animationDidStop_finished_context(const std::string& animationID, bool finished, const void* context) override;
    static constexpr const char* kEditingAnimationID = "KRPersonTableViewEditingAnimation";
    static constexpr const char* kAddFieldAnimationID = "KRPersonTableViewDataSourceTableViewAddFieldAnimation";
    // Pinning is cancelled this long after a new field took the focus.
    static constexpr double kAddFieldCancelPinningDelay = 0.2;

    // Around a change of the linked people: the section before, then the table follows.
    int64_t prepareForLinkingUIUpdate();
    void updateLinkingUI(int64_t previousLinkingSection);
    bool isUnlinkingPerson() const { return m_isUnlinkingPerson; }

    // ---- end of table editing ----

    // ---- Focus, pinning and keyboard (KRPersonTableViewDataSource_Focus.cpp) ----

    // The row of the header's name editor (section kKRPersonTableHeaderRowSection), or
    // a row that is not loaded yet; a row named this way is focused when it shows.
    void setLastActiveMultiCellIndexPath(std::optional<tk::IndexPath> indexPath);
    bool attemptDelayedBecomeFirstResponder() const { return m_attemptDelayedBecomeFirstResponder; }
    KRMultiCellContentView* multiCellContentViewForWillEndEditing() const {
        return m_multiCellContentViewForWillEndEditing.get();
    }
    void setMultiCellContentViewForWillEndEditing(base::RefPtr<KRMultiCellContentView> view) {
        m_multiCellContentViewForWillEndEditing = std::move(view);
    }
    void scrollToLastActiveEntryFieldAnimated(bool animated) {
        scrollToLastActiveEntryFieldAnimated_becomeFirstResponder(animated, true);
    }
    void scrollToLastActiveEntryFieldAnimated_becomeFirstResponder(bool animated, bool becomeFirstResponder);

    // Pinning keeps the keyboard up while the table reloads the edited row
    // under its field, and gives the focus back to the same field afterwards.
    void beginPinning();
    void endPinning();
    void cancelPinning();
    bool isPinning() const { return m_pinningResponder != nullptr; }
    tk::Responder* pinningResponder() const { return m_pinningResponder.get(); }
    const std::optional<tk::IndexPath>& pinningMultiCellIndexPath() const { return m_pinningMultiCellIndexPath; }
    void setPinningMultiCellIndexPath(std::optional<tk::IndexPath> indexPath) {
        m_pinningMultiCellIndexPath = std::move(indexPath);
    }
    const std::vector<size_t>& pinningMultiCellRelativeIndexPath() const { return m_pinningMultiCellRelativeIndexPath; }
    KRMultiCellContentView* pinningMultiCellContentViewAlternate() const {
        return m_pinningMultiCellContentViewAlternate.get();
    }
    void setPinningMultiCellContentViewAlternate(base::RefPtr<KRMultiCellContentView> view) {
        m_pinningMultiCellContentViewAlternate = std::move(view);
    }
    bool isPinningLocked() const { return m_isPinningLocked; }
    void setPinningLocked(bool locked) { m_isPinningLocked = locked; }

    // Set while the card itself moves the first responder, so that the end
    // of the previous field's editing keeps the keyboard up.
    bool isSettingFirstResponder() const { return m_isSettingFirstResponder; }
    void setIsSettingFirstResponder(bool setting) { m_isSettingFirstResponder = setting; }
    bool viewControllerWillSlideOut() const { return m_viewControllerWillSlideOut; }
    void setViewControllerWillSlideOut(bool slides) { m_viewControllerWillSlideOut = slides; }
    int64_t customKeyboardOutDirection() const { return m_customKeyboardOutDirection; }
    void setCustomKeyboardOutDirection(int64_t direction) { m_customKeyboardOutDirection = direction; }
    const std::optional<base::Dictionary>& cachedKeyboardInfo() const { return m_cachedKeyboardInfo; }

    // The table's bottom insets follow the keyboard's overlap with it (none in a popover).
    void adjustTableViewForKeyboardInfo_animated(const base::Dictionary* info, bool animated);
    // ---- An input view of the card's own (the date picker sliding up in a popover)
    // The same adjustment for a view the card slides up over its table
    // itself: it covers the table in a popover too, where the keyboard's
    // notices change nothing.
    void adjustTableViewForInputViewInfo_animated(const base::Dictionary* info, bool animated);
    // ---- end of the card's own input view
    void _keyboardWillShow(const base::Notification& notice);
    void _keyboardWillHide(const base::Notification& notice);
    void _startObservingKeyboard();
    void _stopObservingKeyboard();

    void scrollViewDidScroll(tk::ScrollView* scrollView) override;
    void scrollViewWillBeginDragging(tk::ScrollView* scrollView) override;

    // ---- end of focus, pinning and keyboard ----

    // ---- Multi-cell and pickers delegates (KRPersonTableViewDataSource_MultiCell.cpp) ----
    // The delegate of the value rows, their pickers and the card header's
    // name editor, made on first use with this data source, its style
    // provider and the pickers delegate.
    KRPersonTableViewMultiCellDelegate* multiCellContentViewDelegate();
    // Applies the pickers' results; made on first use.
    KRPersonPickersDelegate* pickersDelegate();
    // What the value rows are given: a delegate set with setMultiCellDelegate,
    // else the own one.
    KRMultiCellContentViewUpdateDelegate* updateDelegateForRows();
    // ---- end of multi-cell and pickers delegates ----
    // ---- Sharing (KRPersonTableViewDataSource_Sharing.cpp) ----
    // Made on first use, with the data source's style provider.
    KRPersonTableViewSharingDelegate* sharingDelegate();
    // ---- end of sharing ----

protected:
    // Subclasses of the tests that only answer rows.
    KRPersonTableViewDataSource() : KRPersonTableViewDataSource(0) {}
    explicit KRPersonTableViewDataSource(int);

private:
    enum class SectionKind { Top, PrimaryActions, Group, GroupActions, CardActions, Bottom, AddField, Linking };
    struct Section {
        SectionKind kind;
        base::RefPtr<KRPropertyGroup> group;
        // The shown actions (inline ones with a group).
        ActionList actions;
    };
    struct Layout {
        std::vector<Section> sections;
        int64_t firstPropertyGroup = kKRPersonTableNotFound, lastPropertyGroup = kKRPersonTableNotFound;
        int64_t addField = kKRPersonTableNotFound, linking = kKRPersonTableNotFound;
        int64_t primaryActions = kKRPersonTableNotFound, top = kKRPersonTableNotFound;
        int64_t bottom = kKRPersonTableNotFound, cardActions = kKRPersonTableNotFound, cardActionsCount = 0;
        bool editing = false;
        const Section* section(int64_t index) const {
            return index >= 0 && index < int64_t(sections.size()) ? &sections[size_t(index)] : nullptr;
        }
    };
    Layout layoutWhenEditing(bool editing);
    bool hasPrimaryPropertyActionsSection();
    ActionList shownActions(const std::optional<ActionList>& actions);
    // The rows of the group itself: its items, the empty note a card always
    // shows, the add row while editing.
    int64_t groupRowCount(const KRPropertyGroup& group, bool editing) const;
    bool isAlwaysShownEmptyNote(const KRPropertyGroup& group, bool editing) const;
    // The item of a row of the group's own rows: index -2 for the add row,
    // not found for a row that is no item; writable unless the group says otherwise.
    void getIndex_editableFlag_forGroupRow(int64_t* outIndex, bool* outEditable, const KRPropertyGroup& group,
                                           int64_t row, bool editing) const;
    // The value row at a position of the layout (its group null when the row is none).
    struct ValueRow {
        base::RefPtr<KRPropertyGroup> group;
        int64_t index = kKRPropertyGroupNotFound;
        bool editable = true;
    };
    ValueRow valueRowAtIndexPath(const Layout& layout, tk::IndexPath indexPath) const;
    void reloadBottomActionsIfAllowed(bool reload, bool favorites, bool texting, bool sharing, bool conferencing);

    // ---- Alert groups (KRPersonTableViewDataSource_Alerts.cpp).
    // Takes the vibration flag and replaces the sound property's groups in
    // the stores by new ones, read from the people, for the contexts the flag
    // gives; drops the shown lists and reloads the table. The groups of other
    // properties stay, with their edits.
    void rebuildAlertGroupsAllowingVibrations(bool allows);

    using Store = std::unordered_map<KRPropertyGroupIdentifier, base::Ref<KRPropertyGroup>>;

    // ---- Header, footer and messages ----
    void headerFooterStyleProviderDidChange();
    void dropHeaderAndFooter();
    void supplyHeaderViewToTable();
    void supplyFooterViewToTable();
    KRPersonTableHeaderView* headerView();
    base::RefPtr<KRPersonTableHeaderView> m_headerView;
    base::RefPtr<tk::View> m_customPersonTableHeaderView;
    base::RefPtr<tk::View> m_tableHeaderViewContainer;
    float m_lastReturnedHeaderHeight = 0;
    base::RefPtr<KRPersonTableFooterView> m_footerView;
    base::RefPtr<tk::View> m_customPersonTableFooterView;
    base::RefPtr<KRLabelViewWithVariablePositioning> m_linkingHeaderView;
    std::optional<base::RefPtr<tk::View>> m_notesHeaderView;
    base::RefPtr<tk::Label> m_noValueLabel;
    std::optional<std::string> m_primaryPropertyCountryCode;
    // ---- end of header, footer and messages ----

    base::RefPtr<KRKinroll> m_kinroll;
    std::vector<base::Ref<KRUIPerson>> m_people;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::RefPtr<tk::TableView> m_tableView;
    base::RefPtr<KRActionsController> m_actionsController;
    KRPropertyList m_optionalProperties;
    std::optional<KRPropertyList> m_additionalProperties;
    base::RefPtr<KRPersonTableViewActionsDelegate> m_actionsDelegate;
    base::RefPtr<KRPersonTableViewLinkingDelegate> m_linkingDelegate;
    base::RefPtr<KRPersonCellLayoutManager> m_cellLayoutManager;
    Store m_propertyGroupsStore;
    std::optional<Store> m_unusedPropertyGroupsStore;
    std::optional<KRPropertyGroupList> m_editablePropertyGroups;
    std::optional<KRPropertyGroupList> m_propertyGroups;
    base::RefPtr<KRUIPerson> m_preinsertedPerson;
    base::RefPtr<KRPolicy> m_defaultPolicy;
    base::RefPtr<KRNamePropertyGroup> m_namePropertyGroup;
    base::RefPtr<tk::TableViewCell> m_partiallySelectedCell;
    std::optional<KRPropertyList> m_displayedProperties;
    KRPropertyID m_primaryProperty = -1;
    KRPropertyID m_insertionProperty = -1;
    base::Value m_insertionValue;
    std::optional<std::string> m_insertionLabel;
    std::optional<std::string> m_givenInsertionLabel;
    KRPropertyID m_highlightedValueProperty = -1;
    KRMultiValueIdentifier m_highlightedValueIdentifier = -1;
    bool m_highlightedValueIsImportant = false;
    std::optional<std::vector<std::string>> m_additionalLabels;
    bool m_editing = false;
    bool m_allowsEditing = false;
    bool m_allowsActions = false;
    bool m_allowsAddToFavorites = true;
    bool m_allowsSendingTextMessage = true;
    bool m_allowsSharing = true;
    bool m_allowsConferencing = true;
    bool m_allowsDeletion = false;
    bool m_allowsSounds = false;
    bool m_allowsVibrations = false;
    bool m_shouldShowContactSourcesStringAsMessage = false;
    bool m_badgeEmailPropertiesForMailVIP = false;

    // ---- Delegate, write-back, reloads and notices ----
    base::WeakDelegate<KRPersonTableViewDataSourceDelegate> m_delegate;
    base::RefPtr<KRPersonTableViewImageDataDelegate> m_imageDataDelegate;
    base::ObserverToken m_conferenceHistoryObserver;
    bool m_isEndingEditingTransactions = false;
    bool m_observesVibrations = false;
    bool m_ignoreVibrationsDidChangeNotification = false;
    // The card header's share of a full reload: the header view, the table
    // header's layout, the messages and the delete button.
    void _reloadHeaderAndFooterIncludingHeaderView(bool includingHeader);
    // The groups in use that changed, the alert groups apart.
    bool hasPropertyGroupChangesOtherThanAlerts() const;
    bool hasAlertGroupChanges() const;
    // Called by init and the destructor.
    void _startObservingNotices();
    void _stopObservingNotices();
    // ---- end of delegate, write-back, reloads and notices ----

    // ---- Rows and cells ----
    // What a position shows (tag mode and cell building read the same answer).
    enum class RowKind { None, GroupRow, Actions, Bottom, AddField, LinkedCard, LinkAnotherContact, PrimaryAction };
    struct RowTarget {
        RowKind kind = RowKind::None;
        base::RefPtr<KRPropertyGroup> group;
        ActionList actions;
        int64_t row = 0;  // in the group, the actions or the section
        int64_t tag = 0;
    };
    RowTarget rowTargetAtIndexPath(tk::IndexPath indexPath);
    int64_t tagForGroupRow(const KRPropertyGroup& group, int64_t row, bool editing) const;
    bool isAddNewValueRow(const KRPropertyGroup& group, int64_t row, bool editing) const;
    base::RefPtr<tk::TableViewCell> dequeue(tk::TableView* table, const std::string& identifier, bool allowDequeing);
    bool isVideoCalled(const std::optional<std::string>& value) const;
    bool isEmphasizedRow(KRPropertyGroup& group, int64_t index) const;
    // The value row whose text the copy menu offers; no group when there is none.
    ValueRow copyableValueAtIndexPath(tk::IndexPath indexPath);
    base::WeakDelegate<KRMultiCellContentViewUpdateDelegate> m_multiCellDelegate;
    base::RefPtr<KRMultiCellContentView> m_lastActiveMultiCellContentView;
    std::optional<tk::IndexPath> m_lastActiveMultiCellIndexPath;
    std::vector<KRPropertyID> m_addNewValueProperties;
    bool m_selectedPropertyForCellWithoutLabelDivider = false;
    std::vector<std::pair<base::WeakPtr<base::Object>, base::Ref<KRMultiCellContentView>>>
        m_multiCellContentViewsByCustomCell;
    // When the edit menu last began to fade: a tap that dismisses it selects nothing.
    base::ObserverToken m_menuWillHideObserver;
    std::optional<double> m_menuFadeStart;
    // ---- end of rows and cells ----

    // ---- Table editing ----
    // The edit-mode working copy of the add-new properties.
    // Nothing: the same as the properties that use add-new cells.
    std::optional<std::vector<KRPropertyID>> m_shownAddNewValueProperties;
    bool m_isUnlinkingPerson = false;
    // The deferred cancel of pinning after a field was added.
    base::TimerID m_addFieldCancelPinningTimer = 0;
    void addRowsToTable(const std::vector<tk::IndexPath>& paths, int action);
    // ---- end of table editing ----

    // ---- Focus, pinning and keyboard ----
    bool m_attemptDelayedBecomeFirstResponder = false;
    base::RefPtr<KRMultiCellContentView> m_multiCellContentViewForWillEndEditing;
    base::RefPtr<tk::Responder> m_pinningResponder;
    std::optional<tk::IndexPath> m_pinningMultiCellIndexPath;
    std::vector<size_t> m_pinningMultiCellRelativeIndexPath;
    base::RefPtr<KRMultiCellContentView> m_pinningMultiCellContentViewAlternate;
    bool m_isPinningLocked = false;
    bool m_isSettingFirstResponder = false;
    bool m_viewControllerWillSlideOut = false;
    int64_t m_customKeyboardOutDirection = 0;
    std::optional<base::Dictionary> m_cachedKeyboardInfo;
    base::ObserverToken m_keyboardWillShowObserver, m_keyboardWillHideObserver;
    // Called by the destructor: no notice, deferred call or held keyboard outlives the card.
    void _tearDownFocusAndEditing();
    // The field that takes the focus for the active row or a header row.
    tk::View* entryFieldForIndexPath(tk::IndexPath indexPath);
    // ---- end of focus, pinning and keyboard ----

    // ---- Multi-cell and pickers delegates ----
    base::RefPtr<KRPersonTableViewMultiCellDelegate> m_multiCellContentViewDelegate;
    base::RefPtr<KRPersonPickersDelegate> m_pickersDelegate;
    // ---- end of multi-cell and pickers delegates ----
    // ---- Sharing ----
    base::RefPtr<KRPersonTableViewSharingDelegate> m_sharingDelegate;
    // ---- end of sharing ----
};
