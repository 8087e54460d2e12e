// The card's sections and rows: which groups each mode shows and in what
// order, the cell of every row, row, header and footer heights, separators,
// and what a tap, the accessory button and the copy menu do.

#include "KPUIContact/KRContactViewController.h"


#include "Categories/Font+KRFonts.h"
#include "Categories/IndexPath+KRContactView.h"
#include "Categories/Label+TextAttributes.h"
#include "KRCapabilitiesManager.h"
#include "KPUIContact/KRCardActionGroupItem.h"
#include "KPUIContact/KRCardGlimcallGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsPlaceholderGroupItem.h"
#include "KPUIContact/KRContactCell.h"
#include "KPUIContact/KRGroupHeaderFooterView.h"
#include "KRHostSwitches.h"
#include "KRPixelAlignment.h"
#include "KPUIContact/KRPropertyCell.h"
#include "KPUIContact/KRPropertyGroupAlertItem.h"
#include "KPUIContact/KRPropertyPlaceholderItem.h"
#include "KPUIContact/KRSpacerGroupItem.h"
#include "KRTransportButton.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Once.h"
#include "Toolkit/Font.h"
#include "Toolkit/Label.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

// The width of a label's text in a font. The card measures the same few
// labels ("home", "work", a custom one or two) on every reload of every card,
// so the widths are kept for the process, up to a bounded number of them.
float labelWidthInFont(const tk::Font& font, const std::string& label) {
    // The key joins the font's description, a newline and the label, so "home" in two fonts or
    // sizes with different descriptions makes two entries, and a new text size never gets an old
    // width.
    static base::OnceValue<std::unique_ptr<std::map<std::string, float, std::less<>>>> kept;
    auto& widths = *kept.get([] { return std::make_unique<std::map<std::string, float, std::less<>>>(); });
    std::string key = font.description();
    key += '\n';
    key += label;
    if (auto found = widths.find(key); found != widths.end()) return found->second;
    // At 512 entries the whole map is emptied instead of dropping single entries. Widths still in
    // use are simply measured again the next time they are asked for.
    if (widths.size() >= 512) widths.clear();
    // Rounded up, so that a text 31.2 wide gets 32 and not a column slightly too narrow for it.
    const float width = std::ceil(font.sizeOfString(label).width);
    widths.emplace(std::move(key), width);
    return width;
}

// A null object gives false, so the result of _itemAtIndexPath can be passed in without a check of
// its own.
template <typename T> bool isKind(const base::Object* object) { return dynamic_cast<const T*>(object) != nullptr; }

constexpr float kActionRowHeight = 44;
constexpr float kGlimcallRowHeight = 64;
constexpr float kEditingRowHeight = 44;
// Stands in for a row whose height has not been measured yet; see
// tableView_estimatedHeightForRowAtIndexPath.
constexpr float kEstimatedRowHeight = 44;
// Extra height of the first and the last row of a display property section.
constexpr float kSectionEdgePadding = 3.5f;

}  // namespace

// ---- Group access --------------------------------------------------------------------

int64_t KRContactViewController::indexOfGroup(const KRCardGroup* group) const {
    // Groups are compared by identity, and only in the list of the current mode. A group that
    // belongs to the other mode, or has no section at the moment, gives -1.
    const KRCardGroups& groups = isEditing() ? m_editingGroups : m_displayGroups;
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].ptr() == group) return int64_t(i);
    return -1;
}

// The section number is a position in the current mode's list, so the same number can name
// different groups in the two modes. A negative number or one past the end gives null, which
// callers have to expect.
KRCardGroup* KRContactViewController::_cardGroupAtIndex(int64_t section) const {
    const KRCardGroups& groups = isEditing() ? m_editingGroups : m_displayGroups;
    if (section < 0 || size_t(section) >= groups.size()) return nullptr;
    return groups[size_t(section)].ptr();
}

// Gives null for a property that has no group; both loaders below rely on that to skip it.
KRCardPropertyGroup* KRContactViewController::cardGroupForProperty(const std::string& property) const {
    auto it = m_propertyGroups.find(property);
    return it == m_propertyGroups.end() ? nullptr : it->second.ptr();
}

// Only records the wish: the group gets a section when _loadDisplayGroups next runs. Several
// groups added after the same one keep the order in which they were added, and the editing mode
// does not use these entries.
void KRContactViewController::addCardGroup_afterGroup(base::Ref<KRCardGroup> group, const KRCardGroup* after) {
    for (auto& [key, groups] : m_groupsAfterGroup)
        if (key.ptr() == after) {
            groups.push_back(std::move(group));
            return;
        }
    // First group for this key. The key is made from the dereferenced pointer, so the group to
    // follow must not be null.
    m_groupsAfterGroup.emplace_back(base::Ref<KRCardGroup>(const_cast<KRCardGroup&>(*after)), KRCardGroups{group});
}

void KRContactViewController::reloadCardGroup(const KRCardGroup* group) {
    if (!isViewLoaded()) return;
    // A group without a section in the current mode is left alone, as there is nothing on screen
    // to refresh. The section itself must still exist in the table: this reloads its rows and does
    // not add or remove sections.
    int64_t section = indexOfGroup(group);
    if (section < 0) return;
    KRContactView* table = contactView();
    table->beginUpdates();
    table->reloadSections_withRowAnimation({section}, tk::TableViewRowAnimationFade);
    table->endUpdates();
}

// ---- Sections ------------------------------------------------------------------------

void KRContactViewController::_appendGroupsAfter(const KRCardGroup* group) {
    // These groups go in without a test for rows, unlike the groups around them, so an added group
    // gets its section even while it is empty.
    for (auto& [key, groups] : m_groupsAfterGroup)
        if (key.ptr() == group)
            for (const base::Ref<KRCardGroup>& after : groups) m_displayGroups.push_back(after);
}

// A custom group is worth a section if it has actions of its own or if the data source supplies
// rows for it.
bool KRContactViewController::_customGroupShows(KRCardGroup* group) {
    return !group->actions().empty() || _numberOfItemsInCustomGroup(group) > 0;
}

// The order of the pushes is the order of the sections on the card. The linked-cards and Glimcall
// groups are only picked up here, so their reload methods have to run first for a change in them
// to show.
void KRContactViewController::_loadDisplayGroups() {
    m_displayGroups.clear();
    if (_customGroupShows(m_cardTopGroup.ptr())) m_displayGroups.push_back(m_cardTopGroup);
    _appendGroupsAfter(m_cardTopGroup.ptr());
    if (m_primaryProperty) m_displayGroups.push_back(m_cardPrimaryPropertyActionsGroup);
    for (const std::string& property : m_displayedProperties) {
        KRCardPropertyGroup* group = cardGroupForProperty(property);
        if (!group) continue;
        auto rows = group->displayItems();
        // The primary property gets no section of its own, since its actions group was placed
        // above. With no primary property set the comparison is true for every name, so nothing is
        // held back.
        if (rows && !rows->empty() && property != m_primaryProperty)
            m_displayGroups.push_back(base::Ref<KRCardGroup>(*group));
        // Outside the test above on purpose of order: groups hung after a property still appear
        // when that property has no rows or is the primary one.
        _appendGroupsAfter(group);
    }
    if (_customGroupShows(m_cardBottomGroup.ptr())) m_displayGroups.push_back(m_cardBottomGroup);
    _appendGroupsAfter(m_cardBottomGroup.ptr());
    // Finds the group that will really stand above the actions group: the last one added after the
    // bottom group, if there is one.
    KRCardGroup* lastAfterBottom = nullptr;
    for (auto& [key, groups] : m_groupsAfterGroup)
        if (key.ptr() == m_cardBottomGroup.ptr() && !groups.empty()) lastAfterBottom = groups.back().ptr();
    if (!m_hideCardActions && !m_cardActionsGroup->actions().empty()) {
        // The spacer depends on what comes before. Bottom actions always ask for it; otherwise the
        // last added group decides by its own actions, and only without such a group does a
        // primary property count. So an added group without actions means no spacer, even with a
        // primary property set.
        bool spacer = !m_cardBottomGroup->actions().empty() ||
                      (lastAfterBottom ? !lastAfterBottom->actions().empty() : m_primaryProperty.has_value());
        m_cardActionsGroup->setAddSpacerFromPreviousGroup(spacer);
        m_displayGroups.push_back(m_cardActionsGroup);
    }
    if (_customGroupShows(m_cardFooterGroup.ptr())) m_displayGroups.push_back(m_cardFooterGroup);
    if (m_allowsContactBlocking && !m_cardBlockContactGroup->actions().empty())
        m_displayGroups.push_back(m_cardBlockContactGroup);
    // Kept last: the display separators and the closing footer treat the final section
    // differently, so a group pushed after this one would take over that role.
    if (m_cardLinkedCardsGroup) m_displayGroups.push_back(base::Ref<KRCardGroup>(*m_cardLinkedCardsGroup));
}

void KRContactViewController::_loadEditingGroups() {
    m_editingGroups.clear();
    // Unlike in display mode, a group is listed whether or not it has rows, and the order is that
    // of allCardProperties, not of the displayed properties.
    for (const std::string& property : KRContactView::allCardProperties())
        if (KRCardPropertyGroup* group = cardGroupForProperty(property))
            m_editingGroups.push_back(base::Ref<KRCardGroup>(*group));
    if (!m_cardEditingActionsGroup->actions().empty()) m_editingGroups.push_back(m_cardEditingActionsGroup);
    if (m_cardLinkedCardsGroup) m_editingGroups.push_back(base::Ref<KRCardGroup>(*m_cardLinkedCardsGroup));
    if (!m_cardEditingDeleteContactGroup->actions().empty()) m_editingGroups.push_back(m_cardEditingDeleteContactGroup);
}

// The groups are made anew on each call, so a header that was given the earlier list has to be
// given this one again.
void KRContactViewController::_loadNameEditingGroups() {
    m_nameEditingGroups.clear();
    const std::vector<std::string>& required = KRContactView::requiredNameProperties();
    for (const std::string& property : KRContactView::nameProperties()) {
        bool isRequired = std::find(required.begin(), required.end(), property) != required.end();
        // Required name properties stay even when empty, so that they can be filled in; the others
        // need a value. With a required first name and an optional nickname, an empty contact
        // gives one row, and two once a nickname is set.
        if (!isRequired && m_contact->valueForProperty(property).isAbsent()) continue;
        m_nameEditingGroups.push_back(KRCardPropertyGroup::groupForProperty_contact_withLinkedContacts(
            property, m_contact.ptr(), m_mutableContacts));
    }
}

void KRContactViewController::_reloadLinkedCardsGroup() {
    // Cleared first, so that each early return below leaves the card without the group.
    m_cardLinkedCardsGroup = nullptr;
    if (!m_shouldShowLinkedContacts) return;
    // Fewer than two linked contacts means there is nothing to list on the display card. While
    // editing, the group is made all the same.
    if (m_contact->linkedContacts().size() < 2 && !isEditing()) return;
    m_actions.makeLinkedCardsActionsIfNeeded();
    base::Ref<KRCardLinkedCardsGroup> group = KRCardLinkedCardsGroup::groupForContact(m_contact.ptr());
    KPContacts linked;
    // When the card's contact has a kinroll, contacts without one are left out; when it has none,
    // all are listed. With A having one and B not, a card whose contact has one lists A only.
    for (const base::Ref<KPContact>& contact : m_mutableContacts)
        if (contact->kinroll() || !m_contact->kinroll()) linked.push_back(contact);
    group->setLinkedContacts(std::move(linked));
    m_cardLinkedCardsGroup = group.ptr();
}

// The groups take the current contacts before they reload, as their rows come from those contacts.
// The group objects themselves are kept, which matters because m_groupsAfterGroup finds its
// entries by comparing pointers to them.
void KRContactViewController::_reloadPropertyGroups() {
    for (auto& [property, group] : m_propertyGroups) {
        group->setContacts(m_mutableContacts);
        group->reloadData();
    }
}

void KRContactViewController::_reloadGlimcallGroup() {
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    // Every condition has to hold: the card allows actions and conferencing, the device offers
    // both capabilities, there is a phone number or an e-mail address, and no primary property
    // narrows the card.
    bool applies = m_allowsActions && m_allowsConferencing && capabilities.isGlimcallAppAvailable() &&
                   capabilities.isConferencingAvailable() && (m_contact->phoneNumbers() || m_contact->emailAddresses()) &&
                   !m_primaryProperty;
    KRCardPropertyGroup* phones = cardGroupForProperty(std::string(KPContactPhoneNumbersProperty));
    if (applies) {
        // Made only once, so repeated reloads do not add a second section. It hangs after the
        // phone group, and without a phone group on the card it is not made at all.
        if (!m_cardGlimcallGroup && phones) {
            m_cardGlimcallGroup = KRCardGlimcallGroup::groupForContact(m_contact.ptr()).ptr();
            addCardGroup_afterGroup(base::Ref<KRCardGroup>(*m_cardGlimcallGroup), phones);
        }
        return;
    }
    if (m_cardGlimcallGroup) {
        std::erase_if(m_groupsAfterGroup, [&](const auto& entry) { return entry.first.ptr() == phones; });
        m_cardGlimcallGroup = nullptr;
    }
}

// Keeps the widest label of a section. Widths of 48, 61 and 52 leave 61, which lets all rows of
// the section line up. A stored width never shrinks here, and the first one is stored even if it
// is 0.
void KRContactViewController::_setLabelWidth_forGroup(float width, int64_t section) {
    auto it = m_cachedLabelWidth.find(section);
    if (it == m_cachedLabelWidth.end()) m_cachedLabelWidth[section] = width;
    else if (width > 0 && width > it->second) it->second = width;
}

// The widths are filed under the position in m_editingGroups, which is the section number that the
// cells look them up by, so _loadEditingGroups has to run before this.
void KRContactViewController::_cacheLabelWidths() {
    base::RefPtr<tk::Font> font = KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleSubheadline);
    for (size_t i = 0; i < m_editingGroups.size(); ++i) {
        auto* group = dynamic_cast<KRCardPropertyGroup*>(m_editingGroups[i].ptr());
        if (!group) continue;
        for (const base::Ref<KRPropertyGroupItem>& item : group->propertyItems()) {
            std::optional<std::string> label = item->displayLabel();
            // An item without a label is measured as empty text, and without a font the width is
            // 0, which cannot replace a wider one already kept.
            float width = font ? labelWidthInFont(*font, label.value_or("")) : 0;
            _setLabelWidth_forGroup(width, int64_t(i));
        }
    }
}

// ---- Rows ----------------------------------------------------------------------------

bool KRContactViewController::_isCustomGroup(const KRCardGroup* group) const {
    // Everything that is not one of these three kinds counts as custom, including the action,
    // delete and block groups. So does null, which is why callers test the group first.
    return !isKind<KRCardPropertyGroup>(group) && !isKind<KRCardGlimcallGroup>(group) &&
           !isKind<KRCardLinkedCardsGroup>(group);
}

// The controller is asked as its own data source, and the method is optional: without it a custom
// group has no rows besides its actions. Before the view is loaded the source receives a null
// table.
int64_t KRContactViewController::_numberOfItemsInCustomGroup(KRCardGroup* group) const {
    auto* self = const_cast<KRContactViewController*>(this);
    using Opt = KRContactViewDataSource::Opt_contactView_numberOfItemsInGroup;
    if (auto* source = base::implements<Opt>(static_cast<KRContactViewDataSource*>(self)))
        return source->contactView_numberOfItemsInGroup(self->isViewLoaded() ? self->contactView() : nullptr, group);
    return 0;
}

// No value means that the group has no rows in this mode; callers treat it like an empty list.
std::optional<KRCardGroupItems> KRContactViewController::_rowsOfGroup(KRCardGroup* group) const {
    return isEditing() ? group->editingItems() : group->displayItems();
}

int64_t KRContactViewController::numberOfSectionsInTableView(tk::TableView*) {
    return int64_t(isEditing() ? m_editingGroups.size() : m_displayGroups.size());
}

int64_t KRContactViewController::tableView_numberOfRowsInSection(tk::TableView*, int64_t section) {
    KRCardGroup* group = _cardGroupAtIndex(section);
    if (!group) return 0;
    if (!_isCustomGroup(group)) {
        auto rows = _rowsOfGroup(group);
        return rows ? int64_t(rows->size()) : 0;
    }
    // The data source's rows come first and the actions follow. Two supplied rows and three
    // actions make five rows: 0 and 1 belong to the source, 2 to 4 are actions.
    return int64_t(group->actionItems().size()) + _numberOfItemsInCustomGroup(group);
}

// Null has two meanings here: there is no such row, or the row is one that the data source
// supplies. tableView_cellForRowAtIndexPath tells them apart by the kind of group. The pointer is
// borrowed, so it should not be kept past a reload.
KRCardGroupItem* KRContactViewController::_itemAtIndexPath(tk::IndexPath path) const {
    KRCardGroup* group = _cardGroupAtIndex(KRContactViewIndexPath::kr_group(path));
    if (!group) return nullptr;
    int64_t row = KRContactViewIndexPath::kr_item(path);
    if (!_isCustomGroup(group)) {
        auto rows = _rowsOfGroup(group);
        if (!rows || row < 0 || size_t(row) >= rows->size()) return nullptr;
        return (*rows)[size_t(row)].ptr();
    }
    // Takes off the supplied rows to reach the action: with two of them, row 3 is actions[1].
    int64_t custom = _numberOfItemsInCustomGroup(group);
    if (row < custom) return nullptr;
    const KRCardGroupItems& actions = group->actionItems();
    if (size_t(row - custom) >= actions.size()) return nullptr;
    return actions[size_t(row - custom)].ptr();
}

bool KRContactViewController::_indexPathIsActionItem(tk::IndexPath path) const {
    KRCardGroup* group = _cardGroupAtIndex(KRContactViewIndexPath::kr_group(path));
    if (!group) return false;
    // Property groups mix values and actions in one list, so the item's type decides. In custom
    // groups the position decides, and the Glimcall and linked-cards groups never have action rows
    // in this sense.
    if (isKind<KRCardPropertyGroup>(group)) return isKind<KRCardActionGroupItem>(_itemAtIndexPath(path));
    if (!_isCustomGroup(group)) return false;
    return KRContactViewIndexPath::kr_item(path) >= _numberOfItemsInCustomGroup(group);
}

base::RefPtr<tk::TableViewCell> KRContactViewController::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                         tk::IndexPath path) {
    auto* card = static_cast<KRContactView*>(table);
    // A cell the table still holds for this path is returned as it is, without being configured
    // again.
    if (tk::TableViewCell* cached = card->cachedCellForIndexPath(path)) return cached;
    KRCardGroup* group = _cardGroupAtIndex(path.section);
    KRCardGroupItem* item = _itemAtIndexPath(path);
    // A custom group's row without an item belongs to the data source, which has to supply the
    // cell as well. This test must come before the assertion below, since a missing item is normal
    // here.
    if (group && _isCustomGroup(group) && !item) {
        using Opt = KRContactViewDataSource::Opt_contactView_cellForItemAtIndex_inGroup;
        if (auto* source = base::implements<Opt>(static_cast<KRContactViewDataSource*>(this)))
            return source->contactView_cellForItemAtIndex_inGroup(card, path.row, group);
        return nullptr;
    }
    if (!item) {
        KR_ASSERT(false, base::format("No item for the card row %@ of section %@", path.row, path.section));
        return nullptr;
    }
    const std::string identifier = item->cellClassInGroup(group);
    base::Ref<tk::TableViewCell> cell = card->dequeueReusableCellWithIdentifier_forIndexPath(identifier, path);
    if (auto* contactCell = dynamic_cast<KRContactCell*>(cell.ptr())) {
        // Filled in completely for every cell, because a dequeued cell may have served another row
        // before.
        KRCardCellConfiguration configuration;
        configuration.item = item;
        configuration.delegate = this;
        configuration.presentingDelegate = presentingDelegate();
        configuration.allowsEditing = m_allowsEditing;
        configuration.allowsActions = m_allowsActions;
        if (isEditing()) {
            // Label widths are only passed on while editing. A section for which none was measured
            // passes 0.
            auto width = m_cachedLabelWidth.find(path.section);
            configuration.labelWidth = width == m_cachedLabelWidth.end() ? 0 : width->second;
        }
        contactCell->configureForCard(configuration);
    }
    // The very-important-person mark reaches the e-mail cell here once it exists.
    return cell;
}

void KRContactViewController::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                                          tk::IndexPath path) {
    auto* contactCell = dynamic_cast<KRContactCell*>(cell);
    // The styling below runs once for a cell, until its displayed flag is cleared. A change to the
    // colour or separator rules does not reach a cell that still has the flag set.
    if (!contactCell || contactCell->hasBeenDisplayed()) return;
    auto* card = static_cast<KRContactView*>(table);
    card->applyCellAppearance(contactCell);
    if (auto* propertyCell = dynamic_cast<KRPropertyCell*>(contactCell)) {
        // The delegate's highlight colour wins. Only when it gives none, or does not implement the
        // method, is the table's value text colour used.
        base::RefPtr<tk::Color> color;
        auto delegate = m_contactDelegate.lock();
        using Opt = KRContactViewControllerDelegate::Opt_contactViewController_highlightColorForPropertyItem_contact;
        if (auto* d = delegate.optional<Opt>(); d && propertyCell->propertyItem())
            color = d->contactViewController_highlightColorForPropertyItem_contact(
                this, propertyCell->propertyItem(), propertyCell->propertyItem()->contact());
        if (!color)
            color = card->valueTextAttributes().get(TextAttributes::kForegroundColorAttribute).asObjectOf<tk::Color>();
        propertyCell->valueLabel()->setTextColor(color);
    }

    KRCardGroup* group = _cardGroupAtIndex(path.section);
    KRCardGroupItem* item = _itemAtIndexPath(path);
    bool bottomOrOnly = cell->sectionLocation() == tk::TableViewCellSectionLocationBottom ||
                        cell->sectionLocation() == tk::TableViewCellSectionLocationSingle;
    // Left empty when no branch decides, and then the cell keeps the separator setting it has.
    // That happens for an action row that is not the last of its section when the contact has two
    // or more linked contacts.
    std::optional<bool> separator;
    if (isEditing()) {
        // While editing, every row has a separator except the linked-cards placeholder and the
        // delete row.
        separator =
            !(isKind<KRCardLinkedCardsPlaceholderGroupItem>(item) || group == m_cardEditingDeleteContactGroup.ptr());
    } else if (isKind<KRSpacerGroupItem>(item)) {
        separator = false;
        cell->setSelectionStyle(tk::TableViewCellSelectionStyleNone);
        // A spacer is a real row to the table, so selection and touches have to be turned off for
        // it to act as empty space.
        cell->setUserInteractionEnabled(false);
    } else if (group && !group->addSpacerFromPreviousGroup() && path.section == int64_t(m_displayGroups.size()) - 1 &&
               bottomOrOnly) {
        // The last row of the last section has nothing below it to be separated from. This is
        // tested before the action and group branches, which could otherwise turn the line on.
        separator = false;
    } else if (_indexPathIsActionItem(path)) {
        if (m_contact->linkedContacts().size() >= 2) {
            if (bottomOrOnly) separator = false;
        } else {
            separator = true;
        }
    } else if (group && (isKind<KRCardGlimcallGroup>(group) || isKind<KRCardLinkedCardsGroup>(group))) {
        separator = true;
    } else if (auto* propertyGroup = dynamic_cast<KRCardPropertyGroup*>(group)) {
        auto rows = propertyGroup->displayItems();
        int64_t valueRows = 0;
        if (rows)
            for (const auto& row : *rows)
                if (!isKind<KRCardActionGroupItem>(row.ptr())) ++valueRows;
        bool hasActionRows = rows && int64_t(rows->size()) > valueRows;
        // Only the last value row has a line, and only if no action row is in the section. Three
        // values alone put it at row 2; three values and an action put it at none of the values,
        // and the action row was settled by the earlier branch.
        separator = path.row == valueRows - 1 && !hasActionRows;
    } else {
        separator = false;
    }
    if (separator) contactCell->setShowSeparator(*separator);
    contactCell->layoutIfNeeded();
    // Set last, once the colours, separator and layout are in place, as it stops all later passes.
    contactCell->setHasBeenDisplayed(true);
}

// ---- Heights -------------------------------------------------------------------------

std::map<tk::IndexPath, float>& KRContactViewController::currentHeightCache() {
    // Each mode has its own cache because the same index path names different rows in the two
    // modes.
    return isEditing() ? m_cachedCellsHeightsEditing : m_cachedCellsHeights;
}

void KRContactViewController::tableView_didUpdateRows(tk::TableView* table) {
    // Chosen by the table that was updated, not by the current mode, so an update to one table
    // cannot renumber the heights of the other.
    std::map<tk::IndexPath, float>& cache =
        table == m_editingContactView.get() ? m_cachedCellsHeightsEditing : m_cachedCellsHeights;
    // Heights follow their rows to the new positions, and deleted rows drop out. After an insert
    // above it, the height at row 2 moves to row 3. A second map is needed because a new path can
    // equal the old path of a row not yet moved.
    std::map<tk::IndexPath, float> moved;
    for (const auto& [path, height] : cache)
        if (auto now = table->lastUpdateNewIndexPathForRow(path)) moved.emplace(*now, height);
    cache = std::move(moved);
}

// The cache holds the bare height, without edge padding or rounding. Both are added on every call,
// so a row that becomes the first or last of its section gets the right padding without being
// measured again.
float KRContactViewController::_cellHeightForPropertyItem_atIndexPath(KRPropertyGroupItem* item, tk::IndexPath path) {
    auto* group = dynamic_cast<KRCardPropertyGroup*>(_cardGroupAtIndex(path.section));
    std::map<tk::IndexPath, float>& cache = currentHeightCache();
    float height;
    if (auto it = cache.find(path); it != cache.end()) {
        height = it->second;
    } else {
        if (group && group->isMultiLine()) {
            KRContactView* table = contactView();
            // Rows whose text can wrap are measured with a sizing cell, given the same appearance,
            // item and editing state as the real one, at the table's width. If the sizing cell is
            // not a property cell, the plain editing height is used.
            tk::TableViewCell* sizing =
                table->sizingCellWithIdentifier(KRContactView::cellIdentifierForProperty(item->property()));
            height = kEditingRowHeight;
            if (auto* cell = dynamic_cast<KRPropertyCell*>(sizing)) {
                table->applyCellAppearance(cell);
                cell->setCardGroupItem(item);
                cell->setEditing_animated(isEditing(), false);
                cell->setAllowsEditing(m_allowsEditing);
                height = cell->sizeThatFits(tk::Size{table->frame().size.width, 0}).height;
            }
        } else if (!isEditing()) {
            // One height serves all single-line display rows. Zero marks it as not yet measured.
            if (m_cachedSingleLineCellHeight == 0) m_cachedSingleLineCellHeight = KRPropertyCell::cellHeight();
            height = m_cachedSingleLineCellHeight;
        } else {
            height = kEditingRowHeight;
        }
        cache[path] = height;
    }
    if (!isEditing() && group) {
        // A bare height of 50 in a section of three rows gives 53.5, 50 and 53.5. A single row is
        // both first and last and gets 57.
        if (path.row == 0) height += kSectionEdgePadding;
        // The last value row of the section, counted in rows shown (merged
        // values make one row), not in the group's unmerged values.
        auto rows = group->displayItems();
        int64_t valueRows = 0;
        if (rows)
            for (const auto& row : *rows)
                if (isKind<KRPropertyGroupItem>(row.ptr())) ++valueRows;
        if (path.row == valueRows - 1) height += kSectionEdgePadding;
    }
    // Rounded after the padding is added, so that the whole height is adjusted to the view's scale
    // and not just the measured part.
    return KRUIRoundToViewScale(height, contactView());
}

float KRContactViewController::tableView_heightForRowAtIndexPath(tk::TableView*, tk::IndexPath path) {
    KRCardGroup* group = _cardGroupAtIndex(path.section);
    KRCardGroupItem* item = _itemAtIndexPath(path);
    // Tested first because action rows also occur inside property groups, where the later tests
    // would not tell them apart by group.
    if (_indexPathIsActionItem(path) || isKind<KRPropertyPlaceholderItem>(item)) return kActionRowHeight;
    if (isKind<KRCardGlimcallGroup>(group)) return kGlimcallRowHeight;
    if (isKind<KRCardLinkedCardsGroup>(group))
        // The linked-cards cell answers its own height here once it exists.
        return KRUIRoundToViewScale(kEditingRowHeight, contactView());
    if (auto* property = dynamic_cast<KRPropertyGroupItem*>(item))
        return _cellHeightForPropertyItem_atIndexPath(property, path);
    using Opt = KRContactViewDelegate::Opt_contactView_heightForItemAtIndex_inGroup;
    // Reached by rows that the data source supplies. If the optional height method is not
    // implemented, such a row has height 0.
    if (auto* d = base::implements<Opt>(static_cast<KRContactViewDelegate*>(this)); d && group)
        return d->contactView_heightForItemAtIndex_inGroup(contactView(), path.row, group);
    return 0;
}

// Answers from the cache and never measures, so it stays cheap for long cards. A cached value
// lacks the edge padding, so the estimate can be slightly below the final height.
float KRContactViewController::tableView_estimatedHeightForRowAtIndexPath(tk::TableView*, tk::IndexPath path) {
    std::map<tk::IndexPath, float>& cache = currentHeightCache();
    auto it = cache.find(path);
    return it == cache.end() ? kEstimatedRowHeight : it->second;
}

float KRContactViewController::tableView_heightForHeaderInSection(tk::TableView*, int64_t section) {
    KRCardGroup* group = _cardGroupAtIndex(section);
    // Only the linked-cards section has a header, and it takes up room only if the group has a
    // title.
    if (group && group == m_cardLinkedCardsGroup.get() && (m_contact->linkedContacts().size() >= 2 || isEditing()))
        return group->title() ? 55 : 0;
    return 0;
}

base::RefPtr<tk::View> KRContactViewController::tableView_viewForHeaderInSection(tk::TableView* table, int64_t section) {
    KRCardGroup* group = _cardGroupAtIndex(section);
    // The same condition as in tableView_heightForHeaderInSection; the two have to change
    // together, or a header would get a view without height or height without a view.
    if (!group || group != m_cardLinkedCardsGroup.get() || !(m_contact->linkedContacts().size() >= 2 || isEditing()))
        return nullptr;
    auto* card = static_cast<KRContactView*>(table);
    base::RefPtr<tk::TableViewHeaderFooterView> view =
        card->dequeueReusableHeaderFooterViewWithIdentifier(KRContactView::headerFooterIdentifierForGroupHeaderFooter());
    if (auto* header = dynamic_cast<KRGroupHeaderFooterView*>(view.get())) {
        header->titleLabel()->setText(group->title().value_or(""));
        header->setEditing(isEditing());
    }
    return view;
}

float KRContactViewController::tableView_heightForFooterInSection(tk::TableView* table, int64_t section) {
    KRCardGroup* group = _cardGroupAtIndex(section);
    // The group's own rules come before the general one, so linked cards get 35 while editing and
    // not the 44 of other sections. In display mode, apart from this section, only the last one
    // has a footer.
    if (group && group == m_cardLinkedCardsGroup.get()) return isEditing() ? 35 : 44;
    if (group && group == m_cardEditingDeleteContactGroup.ptr()) return 44;
    if (table->isEditing() || section == numberOfSectionsInTableView(table) - 1) return 44;
    return 0;
}

base::RefPtr<tk::View> KRContactViewController::tableView_viewForFooterInSection(tk::TableView* table, int64_t section) {
    KRCardGroup* group = _cardGroupAtIndex(section);
    auto* card = static_cast<KRContactView*>(table);
    // Follows the order of the tests in tableView_heightForFooterInSection, so that each footer
    // with a height also has a view.
    if (group && (group == m_cardLinkedCardsGroup.get() || group == m_cardEditingDeleteContactGroup.ptr()))
        return card->dequeueReusableHeaderFooterViewWithIdentifier(
            KRContactView::headerFooterIdentifierForGroupHeaderFooter());
    if (table->isEditing() || section == numberOfSectionsInTableView(table) - 1) {
        // A plain view fills the gap below the section. While editing outside Glimcall it takes
        // the table's background colour, so the gap does not stand out.
        base::Ref<tk::View> view = tk::View::create();
        if (isEditing() && !KRUIIsGlimcall()) view->setBackgroundColor(table->backgroundColor());
        return view.ptr();
    }
    return nullptr;
}


// ---- Taps ----------------------------------------------------------------------------

void KRContactViewController::tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) {
    // Holds the controller until the method ends. The actions and delegate calls below may close
    // the card, and the table is still used after them.
    base::Ref<KRContactViewController> keep(*this);
    tk::TableViewCell* cell = table->cellForRowAtIndexPath(path);
    if (_indexPathIsActionItem(path)) {
        // A tap performs only the first action of the row, with the cell as sender. A row without
        // actions is just deselected.
        if (auto* row = dynamic_cast<KRCardActionGroupItem*>(_itemAtIndexPath(path)); row && !row->actions().empty())
            row->actions().front()->performActionWithSender(cell);
        table->deselectRowAtIndexPath_animated(path, true);
        return;
    }
    auto* contactCell = dynamic_cast<KRContactCell*>(cell);
    // Rows with the data source's own kind of cell are handed to the delegate method. They are not
    // deselected here, so that is up to whoever handles the tap.
    if (!contactCell) {
        using Opt = KRContactViewDelegate::Opt_contactView_didSelectItemAtIndex_inGroup;
        KRCardGroup* group = _cardGroupAtIndex(path.section);
        if (auto* d = base::implements<Opt>(static_cast<KRContactViewDelegate*>(this)); d && group)
            d->contactView_didSelectItemAtIndex_inGroup(contactView(), path.row, group);
        return;
    }
    if (isEditing() && isKind<KRPropertyPlaceholderItem>(contactCell->cardGroupItem())) {
        // Deselected before the item is added, because adding may move rows and the path could
        // then point to a different one.
        table->deselectRowAtIndexPath_animated(path, true);
        addEditingItemAtIndexPath(path);
        return;
    }
    // The cell's own answer is the starting point. In display mode the delegate's answer replaces
    // it, so the delegate can stop a default action as well as allow one that the cell declined.
    bool perform = contactCell->shouldPerformDefaultAction();
    auto* propertyCell = dynamic_cast<KRPropertyCell*>(contactCell);
    if (!isEditing() && propertyCell && propertyCell->propertyItem()) {
        auto delegate = m_contactDelegate.lock();
        using Opt = KRContactViewControllerDelegate::
            Opt_contactViewController_shouldPerformDefaultActionForContact_property_labeledValue;
        if (auto* d = delegate.optional<Opt>())
            perform = d->contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(
                this, m_contact.ptr(), propertyCell->propertyItem()->property(),
                propertyCell->propertyItem()->labeledValue().ptr());
    }
    if (perform) contactCell->performDefaultAction();
    table->deselectRowAtIndexPath_animated(path, true);
}

void KRContactViewController::tableView_accessoryButtonTappedForRowWithIndexPath(tk::TableView* table,
                                                                                 tk::IndexPath path) {
    // A path without a cell, or with a cell of another kind, makes the cast give null, and the tap
    // does nothing.
    if (auto* cell = dynamic_cast<KRContactCell*>(table->cellForRowAtIndexPath(path)))
        if (cell->shouldPerformAccessoryAction()) cell->performAccessoryAction();
}

bool KRContactViewController::tableView_shouldShowMenuForRowAtIndexPath(tk::TableView*, tk::IndexPath path) {
    KRCardGroupItem* item = _itemAtIndexPath(path);
    // The copy menu is for property values in display mode. Alert items are ruled out by name
    // because they would otherwise pass as property items, and a missing item gives false.
    return !isEditing() && isKind<KRPropertyGroupItem>(item) && !isKind<KRPropertyGroupAlertItem>(item);
}

bool KRContactViewController::tableView_canPerformAction_forRowAtIndexPath_withSender(tk::TableView* table,
                                                                                      const std::string& action,
                                                                                      tk::IndexPath path, base::Object*) {
    // Copy is the only action offered. Action rows are refused here too, as they hold a command
    // and not a value.
    return action == "copy" && !table->isEditing() && !_indexPathIsActionItem(path);
}

void KRContactViewController::tableView_performAction_forRowAtIndexPath_withSender(tk::TableView* table,
                                                                                   const std::string& action,
                                                                                   tk::IndexPath path,
                                                                                   base::Object* sender) {
    tk::TableViewCell* cell = table->cellForRowAtIndexPath(path);
    if (!cell) return;
    if (action == "copy") cell->copy(sender);
    else if (action == "cut") cell->cut(sender);
    else if (action == "paste") cell->paste(sender);
}

// ---- Cells report ----------------------------------------------------------------------

void KRContactViewController::propertyCell_didUpdateItem_withNewLabel(KRPropertyCell* cell, KRPropertyGroupItem* item,
                                                                      const std::optional<std::string>& label) {
    // The item is changed first, since the cell then refreshes itself from the item and would
    // otherwise show the old label.
    item->updateLabeledValueWithLabel(label);
    cell->updateWithPropertyItem(item);
}

void KRContactViewController::propertyCell_didUpdateItem_withNewValue(KRPropertyCell* cell, KRPropertyGroupItem* item,
                                                                      const base::Value& value) {
    item->updateLabeledValueWithValue(value);
    cell->updateWithPropertyItem(item);
}

void KRContactViewController::propertyCellDidChangeLayout(KRPropertyCell* cell) {
    if (!isViewLoaded()) return;
    KRContactView* table = contactView();
    // The old height has to go before the update below, or the height method would return it
    // again. The path is looked up in the present table, so a cell that is not in it leaves the
    // cache as it is.
    if (auto path = table->indexPathForCell(cell)) currentHeightCache().erase(*path);
    // An update without changes makes the table ask for its heights again while the cells stay in
    // place, so typing in the changed cell is not interrupted.
    table->beginUpdates();
    table->endUpdates();
}
