// The rows of the legacy card: the cell of every kind of row, the row info
// binding a value row to its item, badges, backgrounds, heights, section
// headers, taps and the copy menu.

#include "KRPersonTableViewDataSource.h"

#include "KRCapabilitiesManager.h"
#include "KRCardPropertyPicker.h"
#include "KRChameleonCell.h"
#include "KRConferenceCell.h"
#include "KRCustomContentCell.h"
#include "KRFrameworkBundles.h"
#include "KRItemLabelPicker.h"
#include "KRMultiCell.h"
#include "KRMultiCellContentView_Simple.h"
#include "KRPersonTableTinyActionCellContentView.h"
#include "KRPropertyPickerViewController.h"
#include "KRStyleProvider.h"

#include "Base/Assert.h"
#include "Base/Bundle.h"
#include "Base/ClassRegistry.h"
#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/MenuController.h"
#include "Toolkit/Pasteboard.h"

#include <algorithm>
#include <limits>

namespace {

// Cells that are built differently must not share an identifier, because dequeue hands back any
// earlier cell filed under the same one. The add-value identifier does serve two kinds of row,
// adding a value and linking another contact. Both come from
// addValueCellForTableView_withReuseIdentifier and get their text set again on each use.
constexpr const char* kAddValueCellIdentifier = "KRPersonTableViewAddValueCell";
constexpr const char* kAddFieldCellIdentifier = "KRPersonTableViewAddFieldCell";
constexpr const char* kLinkedCardCellIdentifier = "KRPersonTableViewLinkedCardCell";
constexpr const char* kConferenceCellIdentifier = "KRPersonTableViewConferenceCell";
constexpr const char* kPrimaryPropertyActionCellIdentifier = "KRPrimaryPropertyActionsCell";
constexpr const char* kCustomContentCellIdentifier = "KRPersonTableViewCustomContentCell";
constexpr const char* kActionCellIdentifier = "KRPersonTableActionCellReuseIdentifier";
constexpr const char* kPlainCellIdentifier = "KRPersonTableViewPlainCell";
// The one menu action the rows answer to; the permission check and the performing method both
// compare against it.
constexpr const char* kCopyAction = "copy";
// The favourites entry type of a value the card badges.
constexpr int kFavoriteBadgeEntryType = 3;

// A style provider may have no font to give. The reference is dereferenced for the label, so a
// null one has to be skipped, and the label then keeps the font it had.
void setFont(tk::Label* label, const KRFontRef& font) {
    if (font) label->setFont(*font);
}

}  // namespace

// ---- What a position shows

int64_t KRPersonTableViewDataSource::tagForGroupRow(const KRPropertyGroup& group, int64_t row, bool editing) const {
    // Sound rows have one tag whatever their position, so neither the row count nor the adding
    // rule below is consulted for them.
    if (group.property() == kKRPersonSoundProperty) return kAlertRowTag;
    // With two rows counted while editing and adding allowed, rows 0 and 1 are value rows, row 2
    // is the add row and row 3 is another group row. Outside editing the add tag is not given, so
    // the row just past the count is tagged as another group row.
    const int64_t rows = group.rowCountWhenEditing(editing);
    if (row < rows) return kValueRowTag;
    if (group.allowsAdding() && row == rows && editing) return kAddRowTag;
    return kOtherGroupRowTag;
}

// Stricter than the add tag: the property must also use the separate add-value cell. If it does
// not, the row past the counted ones can still carry the add tag but is drawn with an ordinary
// content view.
bool KRPersonTableViewDataSource::isAddNewValueRow(const KRPropertyGroup& group, int64_t row, bool editing) const {
    return editing && row == group.rowCountWhenEditing(editing) && group.allowsAdding() &&
           shouldUseAddNewValueCellForProperty(group.property());
}

// The one place where a position becomes a meaning; building cells, reporting tags and handling
// taps all go through it, so they agree on what a row is. The layout is made afresh for the
// current editing state and dies with this call, which is why the actions and the group are copied
// into the target instead of being pointed to.
KRPersonTableViewDataSource::RowTarget KRPersonTableViewDataSource::rowTargetAtIndexPath(tk::IndexPath indexPath) {
    RowTarget target;
    const Layout layout = layoutWhenEditing(m_editing);
    const Section* section = layout.section(indexPath.section);
    // An unknown section or a negative row gives back the untouched target, which the cell builder
    // answers with a plain cell and a tap ignores.
    if (!section || indexPath.row < 0) return target;
    const int64_t row = indexPath.row;
    switch (section->kind) {
    case SectionKind::Top:
    case SectionKind::GroupActions:
    case SectionKind::CardActions:
        // A row past the last action leaves the target as it was made, so callers may index the
        // actions with the row whenever the kind is Actions.
        if (row < int64_t(section->actions.size())) {
            target.kind = RowKind::Actions;
            target.actions = section->actions;
            target.row = row;
        }
        break;
    case SectionKind::Group: {
        // A group section shows the group's rows first and its actions after them. With three
        // group rows and two actions, rows 0 to 2 belong to the group, row 3 is action 0, row 4 is
        // action 1 and row 5 is nothing.
        const int64_t groupRows = groupRowCount(*section->group, m_editing);
        if (row < groupRows) {
            target.kind = RowKind::GroupRow;
            target.group = section->group;
            target.row = row;
            target.tag = tagForGroupRow(*section->group, row, m_editing);
        } else if (row - groupRows < int64_t(section->actions.size())) {
            target.kind = RowKind::Actions;
            target.actions = section->actions;
            // Rebased to count from the first action, because users of the target index its action
            // list directly.
            target.row = row - groupRows;
        }
        break;
    }
    case SectionKind::Bottom: target.kind = RowKind::Bottom; break;
    case SectionKind::AddField:
        target.kind = RowKind::AddField;
        target.tag = kAddFieldRowTag;
        break;
    case SectionKind::Linking: {
        // Linked cards come first and the row for linking another contact follows them. With two
        // cards, rows 0 and 1 are cards and row 2 offers the linking. With no cards, row 0 already
        // does.
        const int64_t cards = linkingDelegate()->numberOfLinkedCardRows();
        target.row = row;
        if (row < cards) {
            target.kind = RowKind::LinkedCard;
            target.tag = kLinkedCardRowTag;
        } else {
            target.kind = RowKind::LinkAnotherContact;
            target.tag = kLinkAnotherContactRowTag;
        }
        break;
    }
    case SectionKind::PrimaryActions:
        target.kind = RowKind::PrimaryAction;
        target.row = row;
        target.tag = kPrimaryPropertyActionRowTag;
        break;
    }
    return target;
}

// ---- Cells

base::RefPtr<tk::TableViewCell> KRPersonTableViewDataSource::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                             tk::IndexPath indexPath) {
    // Registered with the first cell the table asks for, and only once because the stored observer
    // is tested. The time noted here is what tableView_willSelectRowAtIndexPath uses to swallow a
    // tap made while the copy menu is fading out.
    if (!m_menuWillHideObserver)
        m_menuWillHideObserver = base::NotificationCenter::defaultCenter().addObserver(
            tk::MenuControllerWillHideMenuNotification, nullptr,
            [this](const base::Notification&) { m_menuFadeStart = base::RunLoop::main().now(); });
    base::RefPtr<tk::TableViewCell> cell;
    tableView_cell_orTag_forRowAtIndexPath_allowDequeing(table, &cell, nullptr, indexPath, true);
    // The style provider gets the finished cell and may return a different one to show in its
    // place; a null answer keeps the card's own.
    if (m_styleProvider && cell)
        if (tk::TableViewCell* prepared =
                m_styleProvider->cardTableView_prepareCell_forRowAtIndexPath(table, cell.get(), indexPath))
            return base::RefPtr<tk::TableViewCell>(prepared);
    return cell;
}

// Answers either or both questions about a position. A caller that wants only the tag passes no
// cell pointer and returns before anything is built or dequeued. Passing false for allowDequeing
// forces a new cell, so the table's reuse queue is left alone.
void KRPersonTableViewDataSource::tableView_cell_orTag_forRowAtIndexPath_allowDequeing(
    tk::TableView* table, base::RefPtr<tk::TableViewCell>* outCell, int64_t* outTag, tk::IndexPath indexPath,
    bool allowDequeing) {
    RowTarget target = rowTargetAtIndexPath(indexPath);
    if (outTag) *outTag = target.tag;
    if (!outCell) return;
    base::RefPtr<tk::TableViewCell> cell;
    switch (target.kind) {
    case RowKind::Actions:
        cell = tableViewCellForActions_tableView_row_editing_allowDequeing(target.actions, table, target.row, m_editing,
                                                                           allowDequeing);
        break;
    // This cell belongs to the actions delegate and holds all the bottom actions at once, so it
    // takes no part in dequeuing here.
    case RowKind::Bottom: cell = actionsDelegate()->tinyActionCell(); break;
    case RowKind::GroupRow:
        // No tag is asked for, since the target already has it: both come from tagForGroupRow with
        // the same group, row and editing state.
        cell = ieTableViewCellForPropertyGroup_tableView_indexPath_editing_allowDequeing_tag(
            target.group.get(), table, indexPath, m_editing, allowDequeing, nullptr);
        // The two casts pick out the rows that really have a related-name view. An add-value cell,
        // or a cell class supplied by the style provider, is not a KRMultiCell and is passed over
        // without a button being wired.
        if (target.group->property() == kKRPersonRelatedNamesProperty)
            if (auto* multi = dynamic_cast<KRMultiCell*>(cell.get()))
                if (auto* row = dynamic_cast<KRMultiCellContentView_RelatedName*>(multi->multiCellContentView())) {
                    KRMultiCellContentView_RelatedName::setupRelatedNamesView_withStyleProvider(row,
                                                                                                m_styleProvider.get());
                    if (tk::Button* button = row->accessoryButton())
                        button->addTarget_action_forControlEvents(
                            this,
                            tk::Selector::make<KRPersonTableViewDataSource>(
                                "presentRelatedNamesPicker:", &KRPersonTableViewDataSource::presentRelatedNamesPicker),
                            tk::ControlEventTouchUpInside);
                }
        break;
    case RowKind::AddField:
        cell = addValueCellForTableView_withReuseIdentifier(table, kAddFieldCellIdentifier, allowDequeing);
        cell->textLabel()->setText(KRLocalizedFrameworkString("ADD_MORE_PROPERTIES"));
        break;
    case RowKind::LinkedCard: {
        KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
        cell = linkedCardCellForTableView_withReuseIdentifier(table, kLinkedCardCellIdentifier, allowDequeing);
        // A missing name is written as an empty text instead of being skipped, because a dequeued
        // cell still shows the names of the card it displayed before.
        cell->textLabel()->setText(linking->sourceNameForCardAtRow(target.row).value_or(""));
        cell->detailTextLabel()->setText(linking->personNameForCardAtRow(target.row).value_or(""));
        break;
    }
    case RowKind::LinkAnotherContact:
        cell = addValueCellForTableView_withReuseIdentifier(table, kAddValueCellIdentifier, allowDequeing);
        cell->textLabel()->setText(KRLocalizedFrameworkString("LINK_ANOTHER_CONTACT_TABLE_CELL_TITLE"));
        break;
    case RowKind::PrimaryAction: {
        KRActionsController* controller = actionsController();
        // The controller may have no action at this index. The empty answer compares unequal to
        // the video call, so the row then gets the ordinary action cell and, through the fallback
        // below, an empty title.
        const std::optional<KRActionKind> action =
            controller->actionAtIndex_forProperty(size_t(target.row), m_primaryProperty);
        // Decides both the cell class and the identifier. They must change together, or a
        // conference row could be handed an ordinary cell out of the reuse queue.
        const bool conference = action == KRActionVideoCall;
        cell = actionCellForTableView_withReuseIdentifier_isConference_hasCustomContent(
            table, conference ? kConferenceCellIdentifier : kPrimaryPropertyActionCellIdentifier, conference, false,
            allowDequeing);
        cell->textLabel()->setText(
            controller->titleAtIndex_forProperty(size_t(target.row), m_primaryProperty).value_or(""));
        break;
    }
    case RowKind::None: break;
    }
    // The table needs a cell for every row it asks about, so a position without a meaning, or a
    // builder that returned nothing, ends with an empty plain cell and a logged warning.
    if (!cell) {
        KR_LOG_WARNING("We are not building the right kind of cell");
        cell = dequeue(table, kPlainCellIdentifier, allowDequeing);
        if (!cell) cell = tk::TableViewCell::initWithStyle_reuseIdentifier(0, kPlainCellIdentifier);
    }
    // Action and bottom cells keep whatever tag they have, because their targets are given none.
    // The plain fallback cell is tagged as well unless its row was one of those two kinds.
    if (target.kind != RowKind::Actions && target.kind != RowKind::Bottom) cell->setTag(target.tag);
    *outCell = std::move(cell);
}

base::RefPtr<tk::TableViewCell> KRPersonTableViewDataSource::dequeue(tk::TableView* table, const std::string& identifier,
                                                                     bool allowDequeing) {
    // A null result is not a failure: it tells the caller to build the cell itself and give it the
    // same identifier, so that it can be found here next time.
    if (!allowDequeing || !table) return nullptr;
    return table->dequeueReusableCellWithIdentifier(identifier);
}

// Builds a row of a property group in stages: an add-value row returns early; otherwise the
// position is turned into an item index and row info, a cell is dequeued or made, a content view
// is chosen for it, and the view is bound to the group and reloaded. The order matters, since the
// reload works on the group, info, style and cell set before it.
base::RefPtr<tk::TableViewCell> KRPersonTableViewDataSource::
    ieTableViewCellForPropertyGroup_tableView_indexPath_editing_allowDequeing_tag(KRPropertyGroup* group,
                                                                                  tk::TableView* table,
                                                                                  tk::IndexPath indexPath, bool editing,
                                                                                  bool allowDequeing, int64_t* outTag) {
    const int64_t row = indexPath.row;
    const int64_t tag = tagForGroupRow(*group, row, editing);
    if (outTag) *outTag = tag;
    const KRPropertyID property = group->property();

    // Add-value rows have no item behind them, so they leave before any row info or content view
    // is made.
    if (isAddNewValueRow(*group, row, editing)) {
        base::RefPtr<tk::TableViewCell> cell =
            addValueCellForTableView_withReuseIdentifier(table, kAddValueCellIdentifier, allowDequeing);
        cell->textLabel()->setText(KRCCopyLocalizedStringForPropertyWithFormatKey("ADD_NEW_ITEM", property));
        cell->setTag(tag);
        return cell;
    }

    int64_t index = kKRPropertyGroupNotFound;
    bool editable = true;
    // A row number need not be an item index, so the group's mapping is asked. The index and the
    // editable flag then travel together in the info dictionary, which the badge, label and
    // content view code read back.
    getIndex_editableFlag_forGroupRow(&index, &editable, *group, row, editing);
    const base::Dictionary info = rowInfoForIndex_editableFlag(index, editable);
    // The identifier depends on the group and the row info, so a dequeued cell comes from a row
    // for which the content view class gave the same identifier. Changing how it is composed
    // changes which rows may exchange cells.
    const std::string identifier = KRMultiCellContentView::reuseIdentifierForPropertyGroup_info(group, &info);
    KRStyleProviderProtocol* style = m_styleProvider.get();
    base::RefPtr<tk::TableViewCell> cell = dequeue(table, identifier, allowDequeing);
    if (!cell) {
        // A custom cell class of the style provider, else the card's own multi cell.
        if (const KRClassName custom = style ? style->customCardCellClass() : KRClassName(); !custom.empty())
            if ((cell = base::dynamicPointerCast<tk::TableViewCell>(base::ClassRegistry::create(custom))))
                cell->setReuseIdentifier(identifier);
        // Also reached when the style provider names a class that cannot be created or is not a
        // table view cell, so a bad class name falls back to the card's own cell.
        if (!cell) {
            base::Ref<KRMultiCell> made = KRMultiCell::initWithStyle_reuseIdentifier(0, identifier);
            made->setLayoutManager(cellLayoutManager());
            cell = made.ptr();
        }
    }
    // A custom cell keeps its row beside it, not as a subview.
    auto* multi = dynamic_cast<KRMultiCell*>(cell.get());
    // Set on each pass, not just at creation, so that a reused cell does not keep the answer from
    // an earlier moment. While some row of the table is swiped, the multi cells configured here
    // have their editing disabled.
    if (multi) multi->setEditingDisabled(table && table->swipedRow().has_value());

    // Sound rows have accessory types of their own, for both the normal and the editing state.
    // Without a style provider the cell's types are left as they are.
    if (style) {
        const bool alert = property == kKRPersonSoundProperty;
        cell->setAccessoryType(tk::TableViewCellAccessoryType(alert ? style->cardCellAccessoryTypeRingtone()
                                                                    : style->cardCellAccessoryType()));
        cell->setEditingAccessoryType(tk::TableViewCellAccessoryType(alert ? style->cardCellAccessoryTypeEditRingtone()
                                                                           : style->cardCellAccessoryTypeEdit()));
    }
    if (multi) {
        // Both views are assigned even when there is none, which strips a reused cell of the
        // previous row's badge. The helper answers null whenever it is asked for the editing
        // state, so the second call only clears.
        multi->setAccessoryView(newAccessoryViewWhenEditing_forDataProvider_info(false, group, info));
        multi->setEditingAccessoryView(newAccessoryViewWhenEditing_forDataProvider_info(true, group, info));
    }

    // The row being edited stays with its position; a cell whose own row is
    // that view (now shown by another position) gets a new one.
    KRMultiCellContentView* edited = m_lastActiveMultiCellContentView.get();
    base::RefPtr<KRMultiCellContentView> view;
    // The view is matched by position, not by cell: after a reload the table may offer any cell
    // for this row, and the view being edited must move into it with its unfinished input.
    if (edited && m_lastActiveMultiCellIndexPath == indexPath) view = edited;
    else {
        // Two ways to find the view a cell already has: a multi cell holds it itself, while a
        // custom cell is looked up in the pairs kept by this data source. Taking over the edited
        // view for another row would rebind it to a different value in the middle of editing.
        view = multi ? multi->multiCellContentView() : _multiCellContentViewForCustomPropertyCell(cell.get());
        if (!view || view.get() == edited)
            view = KRMultiCellContentView::initWithFrame_property(cell->bounds(), property);
    }
    KR_ASSERT(view, "multiCellContentView should not be NULL");
    if (multi) multi->setMultiCellContentView(view);
    else _setMultiCellContentView_forCustomPropertyCell(view, cell.get());

    // Configured without an update delegate, so that configuring reports nothing.
    view->setUpdateDelegate(nullptr);
    view->setPropertyGroup_andInfo(base::RefPtr<KRAbstractPropertyGroup>(group), info);
    view->setStyleProvider(m_styleProvider);
    view->setCell(cell.get());
    // Tells the view whether its cell is one of the style provider's classes, which do not hold
    // the view themselves.
    view->setUsesCustomPropertyCell(!multi);

    tk::TableViewCellSelectionStyle selection =
        style ? tk::TableViewCellSelectionStyle(style->cardCellSelectionStyle()) : tk::TableViewCellSelectionStyleBlue;
    // While editing, a row whose label cannot be chosen shows no selection, since highlighting it
    // would promise a choice that does not exist. Outside editing the style's selection stays, or
    // blue when there is no style.
    if (editing && !canSelectLabelForPropertyGroup_info(group, info)) selection = tk::TableViewCellSelectionStyleNone;
    cell->setSelectionStyle(selection);
    // Both must agree: the card has to allow editing as a whole, and the row's own flag has to
    // allow it for this value.
    view->setAllowsEditing(m_allowsEditing && KRPropertyGroup::editableFlagFromInfo(info));

    const bool emphasized = isEmphasizedRow(*group, index);
    view->setEmphasized(emphasized);
    // Important is a stronger form of emphasis, so the card-wide setting has no effect on rows
    // that are not emphasized.
    view->setImportant(emphasized && m_highlightedValueIsImportant);

    view->reloadIfNeeded_reloadFromModel(true, true);
    // Not animated, because the cell is only now being prepared for display and may come from a
    // table state with the other editing mode.
    cell->setEditing_animated(editing, false);
    // Attached after the reload, so from here on a change in the row is reported to the card.
    view->setUpdateDelegate(updateDelegateForRows());
    cell->setTag(tag);
    return cell;
}

// A row stands out for one of two reasons: it is the item at the group's insertion index for the
// card's insertion property, or it holds the value the card was asked to highlight. The first
// needs no actions delegate; the second reads the person and the identifier from it and is
// answered false when there is none.
bool KRPersonTableViewDataSource::isEmphasizedRow(KRPropertyGroup& group, int64_t index) const {
    const KRPropertyID property = group.property();
    if (property == m_insertionProperty && index == group.insertionIndex()) return true;
    if (property != m_highlightedValueProperty || !m_actionsDelegate) return false;
    KRUIPerson* person = m_actionsDelegate->highlightedValuePerson();
    // The index can be the not-found value or lie past the last item, as for a row that has no
    // value yet, and must not reach the record look-up.
    if (!person || index < 0 || index >= group.itemCount()) return false;
    const KRMultiValueIdentifier identifier = m_actionsDelegate->highlightedValueIdentifier();
    // One item can stand for several records, for instance the same value on linked people, so a
    // single match is enough. Person and identifier must match in the same record; an equal
    // identifier on another person does not count.
    for (const KRRecordInfo& info : group.allRecordInfosAtIndex(index))
        if (info.identifier == identifier && info.person->isEqual(person)) return true;
    return false;
}

base::RefPtr<tk::TableViewCell> KRPersonTableViewDataSource::tableViewCellForActions_tableView_row_editing_allowDequeing(
    const ActionList& actions, tk::TableView* table, int64_t row, bool, bool allowDequeing) {
    KRPersonTableViewActionsDelegate* delegate = actionsDelegate();
    KRPersonTableAction* shown = nullptr;
    // The search starts at the row's own action and moves forward past actions the delegate
    // currently refuses to show. A negative row starts at 0, and a row past the end finds nothing.
    for (size_t i = size_t(std::max<int64_t>(row, 0)); i < actions.size() && !shown; ++i)
        if (delegate->shouldShowAction_excludingProperty_excludedPropertyGroupContext(actions[i].ptr(), -1, 0))
            shown = actions[i].ptr();
    // An action that brings its own view needs the cell class that can host it, filed under its
    // own identifier. Other actions only contribute a title.
    if (shown && shown->actionContentView()) {
        base::RefPtr<tk::TableViewCell> cell = actionCellForTableView_withReuseIdentifier_isConference_hasCustomContent(
            table, kCustomContentCellIdentifier, false, true, allowDequeing);
        auto* custom = dynamic_cast<KRCustomContentCell*>(cell.get());
        KR_ASSERT(custom, "expected KRCustomContentCell here");
        if (custom) custom->setCustomContentView(shown->actionContentView());
        return cell;
    }
    // A row whose actions all stopped showing keeps an empty action cell.
    base::RefPtr<tk::TableViewCell> cell = actionCellForTableView_withReuseIdentifier_isConference_hasCustomContent(
        table, kActionCellIdentifier, false, false, allowDequeing);
    cell->textLabel()->setText(shown ? shown->title() : std::string());
    return cell;
}

// Shared by action rows, custom content rows and primary actions. The class is chosen and the
// style applied only when a cell is made, so a dequeued cell keeps the look it was built with.
// Callers set the title afterwards in either case.
base::RefPtr<tk::TableViewCell> KRPersonTableViewDataSource::
    actionCellForTableView_withReuseIdentifier_isConference_hasCustomContent(tk::TableView* table,
                                                                             const std::string& identifier,
                                                                             bool isConference, bool hasCustomContent,
                                                                             bool allowDequeing) {
    KRStyleProviderProtocol* style = m_styleProvider.get();
    base::RefPtr<tk::TableViewCell> cell = dequeue(table, identifier, allowDequeing);
    if (!cell) {
        // A class from the style provider wins over the conference and custom content classes, and
        // its cells receive none of the fonts, colors and backgrounds below, because that styling
        // sits in the branch where the card makes its own cell.
        const KRClassName customClass = style ? style->customCardActionCellClass() : KRClassName();
        if (!customClass.empty()) {
            cell = base::dynamicPointerCast<tk::TableViewCell>(base::ClassRegistry::create(customClass));
            if (cell) cell->setReuseIdentifier(identifier);
        }
        if (!cell) {
            if (isConference) cell = KRConferenceCell::initWithStyle_reuseIdentifier(0, identifier);
            else if (hasCustomContent) cell = KRCustomContentCell::initWithStyle_reuseIdentifier(0, identifier);
            else cell = tk::TableViewCell::initWithStyle_reuseIdentifier(0, identifier);
            if (style) {
                tk::Label* text = cell->textLabel();
                setFont(text, style->personActionFont());
                text->setTextColor(style->personActionColor());
                // The highlighted color and both background images are optional, and an absent one
                // leaves the cell's default in place. The other colors are handed on as they come.
                if (KRColorRef highlighted = style->personActionHighlightedColor())
                    text->setHighlightedTextColor(highlighted);
                text->setShadowColor(style->personActionShadowColor());
                text->setShadowOffset(style->personActionShadowOffset());
                text->setTextAlignment(tk::TextAlignmentCenter);
                if (KRImageRef normal = style->cardActionButtonBackgroundNormal())
                    cell->setBackgroundView(tk::ImageView::initWithImage(normal));
                if (KRImageRef pressed = style->cardActionButtonBackgroundHighlighted())
                    cell->setSelectedBackgroundView(tk::ImageView::initWithImage(pressed));
            }
        }
    }
    if (isConference && style) {
        KRImageRef icon = style->cardActionConferenceIcon();
        // The icon marks that some value of the primary property has been video called before. One
        // such value among several is enough, and the loop stops at it. The values are not
        // searched at all when the style has no icon.
        bool called = false;
        if (icon)
            if (KRPropertyGroup* group = propertyGroupForProperty_context(m_primaryProperty, 0))
                for (int64_t i = 0; i < group->itemCount() && !called; ++i)
                    called = isVideoCalled(group->stringValueAtIndex(i));
        if (called) {
            tk::ImageView* image = cell->imageView();
            image->setImage(icon);
            if (KRImageRef pressed = style->cardActionConferenceIconPressed()) image->setHighlightedImage(pressed);
            // Resized after the image is set, because the size is taken from the image.
            image->sizeToFit();
        }
    }
    return cell;
}

// Returns a cell without a text of its own choosing: callers must set the label each time, since a
// dequeued cell still carries its last one. Styling happens once, when the cell is made.
base::RefPtr<tk::TableViewCell> KRPersonTableViewDataSource::addValueCellForTableView_withReuseIdentifier(
    tk::TableView* table, const std::string& identifier, bool allowDequeing) {
    if (base::RefPtr<tk::TableViewCell> cell = dequeue(table, identifier, allowDequeing)) return cell;
    base::Ref<KRChameleonCell> cell = KRChameleonCell::initWithStyle_reuseIdentifier(0, identifier);
    if (KRStyleProviderProtocol* style = m_styleProvider.get()) {
        tk::Label* text = cell->textLabel();
        setFont(text, style->personLabelFont());
        text->setTextColor(style->personLabelColor());
        text->setHighlightedTextColor(style->personLabelHighlightedColor());
        text->setShadowColor(style->personLabelShadowColor());
        text->setShadowOffset(style->personLabelShadowOffset());
        text->setTextAlignment(tk::TextAlignmentLeft);
        cell->setSelectionStyle(tk::TableViewCellSelectionStyle(style->cardCellSelectionStyle()));
    }
    return base::RefPtr<tk::TableViewCell>(cell.ptr());
}

base::RefPtr<tk::TableViewCell> KRPersonTableViewDataSource::linkedCardCellForTableView_withReuseIdentifier(
    tk::TableView* table, const std::string& identifier, bool allowDequeing) {
    if (base::RefPtr<tk::TableViewCell> cell = dequeue(table, identifier, allowDequeing)) return cell;
    // This cell style has two labels side by side; the caller puts the source name in the first
    // and the person's name in the second.
    base::Ref<KRChameleonCell> cell =
        KRChameleonCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleValue2, identifier);
    if (KRStyleProviderProtocol* style = m_styleProvider.get()) {
        KRColorRef shadow = style->shadowColorForCellStyle(style->krCellStyleForCardTableLinkingUI());
        tk::Label* text = cell->textLabel();
        setFont(text, m_editing ? style->cardLabelEditingTextFont() : style->cardLabelTextFont());
        text->setTextColor(style->cardLabelTextColor());
        text->setHighlightedTextColor(style->cardLabelHighlightedTextColor());
        text->setShadowColor(shadow);
        text->setShadowOffset(style->cardLabelShadowOffset());
        // The two settings work together: a long source name is shrunk to fit its label, but not
        // below the style's minimum size.
        text->setMinimumFontSize(style->personLabelFontMinSize());
        text->setAdjustsFontSizeToFitWidth(true);
        tk::Label* detail = cell->detailTextLabel();
        setFont(detail, style->cardValueTextFont());
        detail->setTextColor(style->cardValueTextColor());
        detail->setHighlightedTextColor(style->cardLabelHighlightedTextColor());
        detail->setShadowColor(shadow);
        detail->setShadowOffset(style->cardValueShadowOffset());
        cell->setSelectionStyle(tk::TableViewCellSelectionStyle(style->cardCellSelectionStyle()));
    }
    // Besides showing an arrow, this type is what tableView_willDisplayCell_forRowAtIndexPath
    // looks for when it swaps in the styled indicator views. With another type the linked cards
    // would keep their plain look.
    cell->setAccessoryType(tk::TableViewCellAccessoryDisclosureIndicator);
    cell->setEditingAccessoryType(tk::TableViewCellAccessoryDisclosureIndicator);
    return base::RefPtr<tk::TableViewCell>(cell.ptr());
}

// Either output may be null. For a position without a value, the info comes back empty and the
// group null, so nothing left over from an earlier call survives in the caller's variables.
void KRPersonTableViewDataSource::_getDataProvider_andInfo_forIndexPath(base::RefPtr<KRPropertyGroup>* outGroup,
                                                                        base::Dictionary* outInfo,
                                                                        tk::IndexPath indexPath) {
    ValueRow value = valueRowAtIndexPath(layoutWhenEditing(m_editing), indexPath);
    if (outInfo) {
        *outInfo = base::Dictionary();
        if (value.group) *outInfo = rowInfoForIndex_editableFlag(value.index, value.editable);
    }
    // Moved out last, because the test for the info above still needs the group in place.
    if (outGroup) *outGroup = std::move(value.group);
}

// ---- Badges and backgrounds

bool KRPersonTableViewDataSource::isVideoCalled(const std::optional<std::string>& value) const {
    // Missing and empty texts are answered here without asking the capabilities manager, since
    // there is no identity to look up.
    return value && !value->empty() &&
           KRCapabilitiesManager::defaultCapabilitiesManager().hasPreviouslyConferencedWithID(*value);
}

// At most one badge is shown, chosen by precedence. The mail mode excludes all others: emails get
// its badge and other properties get none. Otherwise a value that was video called comes before a
// favorite. Nothing is shown while editing or without a style provider, which supplies the badge
// views.
base::RefPtr<tk::View> KRPersonTableViewDataSource::newAccessoryViewWhenEditing_forDataProvider_info(
    bool editing, KRPropertyGroup* group, const base::Dictionary& info) {
    KRStyleProviderProtocol* style = m_styleProvider.get();
    if (editing || !group || !style) return nullptr;
    const KRPropertyID property = group->property();
    const int64_t index = KRPropertyGroup::indexFromInfo(info);
    // The info may carry the not-found index or one past the items. With two items, indexes 0 and
    // 1 pass and index 2 gets no badge.
    if (index < 0 || index >= group->itemCount()) return nullptr;
    if (m_badgeEmailPropertiesForMailVIP)
        return property == kKRPersonEmailProperty ? style->accessoryViewForMailVIPBadge() : nullptr;
    // The video badge is for cards that do not offer conferencing themselves, and only phone
    // numbers and emails are looked up. The cheap tests stand first, so the call history is asked
    // last.
    if (!m_allowsConferencing && (property == kKRPersonPhoneProperty || property == kKRPersonEmailProperty) &&
        KRCapabilitiesManager::defaultCapabilitiesManager().isConferencingAvailable() &&
        isVideoCalled(group->stringValueAtIndex(index)))
        return style->accessoryViewForVideoBadge();
    if (actionsDelegate()->isFavoriteOfType_inPropertyGroup_atIndex(kFavoriteBadgeEntryType, group, index))
        return style->accessoryViewForFavoritesBadge();
    return nullptr;
}

// Decides whether tapping the label can lead to a choice, which in turn decides whether the row
// shows a selection while editing. The order of the tests counts: birthdays are refused outright,
// while sound rows are accepted before the editing state is looked at.
bool KRPersonTableViewDataSource::canSelectLabelForPropertyGroup_info(KRPropertyGroup* group,
                                                                      const base::Dictionary& info) {
    if (!group || !KRPropertyGroup::editableFlagFromInfo(info) || !group->areLabelsEditable()) return false;
    const KRPropertyID property = group->property();
    if (property == kKRPersonBirthdayProperty) return false;
    if (property == kKRPersonSoundProperty) return true;
    if (!m_editing) return false;
    const int64_t index = KRPropertyGroup::indexFromInfo(info);
    // The value's present label is forced into the list along with the card's additional ones, so
    // that a custom label counts among the choices. It is added only if absent, because a
    // duplicate could make one label look like two.
    std::vector<std::string> forced = m_additionalLabels.value_or(std::vector<std::string>());
    if (std::optional<std::string> label = group->propertyLabelAtIndex(index))
        if (std::find(forced.begin(), forced.end(), *label) == forced.end()) forced.push_back(*label);
    auto labels = KRItemLabelPicker::defaultLabelsForPropertyGroup_index_kinroll_outBestLabelIndex_forceIncludeLabels(
        group, index, nullptr, nullptr, forced);
    // A single label leaves nothing to choose. A missing list counts as no choice too.
    return labels && labels->size() > 1;
}

// Colors the cell for its section and editing state each time it is about to appear, since a
// reused cell may come from another section or from the other state. Without a style provider, or
// for programs linked against an older SDK, the cell keeps its own look.
void KRPersonTableViewDataSource::_updateBackgroundForCell_atIndexPath(tk::TableViewCell* cell, tk::IndexPath indexPath) {
    KRStyleProviderProtocol* style = m_styleProvider.get();
    if (!cell || !style || !base::linkedOnOrAfter(base::kSDKVersionCode4)) return;
    const Layout layout = layoutWhenEditing(m_editing);
    if (auto* chameleon = dynamic_cast<KRChameleonCell*>(cell)) {
        chameleon->setStyleProvider(m_styleProvider);
        // Linked cards have a cell style that does not depend on editing; the other sections'
        // style does.
        const bool linking = indexPath.section == layout.linking;
        chameleon->setKrCellStyle(int32_t(linking ? style->krCellStyleForCardTableLinkingUI()
                                                  : style->krCellStyleForCardTableWhenEditing(m_editing)));
    }
    // The disabled color marks a row that cannot be edited, so it is used only while editing, when
    // that difference matters.
    const bool disabled = m_editing && !valueRowAtIndexPath(layout, indexPath).editable;
    cell->setBackgroundColor(disabled ? style->cardCellDisabledBackgroundColor() : style->cardCellBackgroundColor());
    // Cells whose rows or buttons draw their own texts are not given text labels.
    if (!dynamic_cast<KRMultiCell*>(cell) && !dynamic_cast<KRPersonTableTinyActionCell*>(cell)) {
        cell->textLabel()->setBackgroundColor(tk::Color::clearColor());
        if (tk::Label* detail = cell->detailTextLabel()) detail->setBackgroundColor(tk::Color::clearColor());
    }
    // The content view lies over the cell's background, so it has to be clear for the color set
    // above to show through.
    cell->contentView()->setBackgroundColor(tk::Color::clearColor());
}

// Besides the background, this replaces the stock arrow with the style's own. Both views are
// prepared at once, one for the normal and one for the editing state, so that switching editing
// needs no further call. Cells with another accessory type are left alone.
void KRPersonTableViewDataSource::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView*, tk::TableViewCell* cell,
                                                                              tk::IndexPath indexPath) {
    _updateBackgroundForCell_atIndexPath(cell, indexPath);
    KRStyleProviderProtocol* style = m_styleProvider.get();
    if (!cell || !style || cell->accessoryType() != tk::TableViewCellAccessoryDisclosureIndicator) return;
    cell->setAccessoryView(
        style->newAccessoryDisclosureIndicatorForCellStyle(style->krCellStyleForCardTableWhenEditing(false)));
    cell->setEditingAccessoryView(
        style->newAccessoryDisclosureIndicatorForCellStyle(style->krCellStyleForCardTableWhenEditing(true)));
}

// ---- Heights and section headers

float KRPersonTableViewDataSource::tableView_heightForRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) {
    const bool editing = m_editing;
    // Without a style provider the fallback height is 0.
    const float rowHeight = m_styleProvider ? m_styleProvider->personViewRowHeightWhenEditing(editing) : 0;
    const Layout layout = layoutWhenEditing(editing);
    const Section* section = layout.section(indexPath.section);
    if (!section) return rowHeight;
    // Gives the width left for content once the accessory has taken its share. An empty rectangle
    // stands for no accessory.
    auto widthBeside = [&](const tk::Rect& accessory) {
        return cellLayoutManager()
            ->widthForCellContentViewInTableView_whenEditing_isShowingDeleteConfirmation_accessoryViewBounds(
                table, editing, false, accessory);
    };
    const ValueRow value = valueRowAtIndexPath(layout, indexPath);
    if (value.group) {
        // These rows show a single-line add cell instead of a content view, so measuring a content
        // view for them would give the wrong height.
        if (usesAddNewValueCellForProperty(value.group->property()) &&
            isAddNewValueRow(*value.group, indexPath.row, editing))
            return rowHeight;
        const base::Dictionary info = rowInfoForIndex_editableFlag(value.index, value.editable);
        // Built only to measure it: a badge narrows the text, and a narrower text can wrap onto
        // more lines. The conditions for a badge must therefore be the same here as where the cell
        // is made, which sharing the helper ensures.
        base::RefPtr<tk::View> accessory =
            newAccessoryViewWhenEditing_forDataProvider_info(editing, value.group.get(), info);
        // The width is fixed and the height practically unlimited, so the result is the full
        // height the value needs at that width.
        return KRMultiCellContentView::sizeThatFits_forPropertyGroup_info_styleProvider_whenEditing(
                   tk::Size(widthBeside(accessory ? accessory->bounds() : tk::Rect()), std::numeric_limits<float>::max()),
                   value.group.get(), &info, m_styleProvider.get(), editing)
            .height;
    }
    const float width = widthBeside(tk::Rect());
    float height = rowHeight;
    int64_t actionIndex = indexPath.row;
    const ActionList* actions = &section->actions;
    ActionList bottom;
    switch (section->kind) {
    // Actions follow the group's rows, so the row is rebased to the action list. With three group
    // rows, row 4 becomes action 1. A row of the group itself gives a negative index, which the
    // range check below turns away.
    case SectionKind::Group: actionIndex -= groupRowCount(*section->group, editing); break;
    case SectionKind::Bottom:
        // All bottom actions share one cell, so its height comes from how many of them are shown
        // and from the button height, not from the row. Filtering them keeps hidden actions from
        // taking up space.
        bottom = shownActions(
            actionsDelegate()->actionsForProperty_withActionGrouping(-1, kKRPersonTableActionGroupingBottom));
        return KRPersonTableTinyActionCellContentView::heightForActionCount_buttonHeight(
            bottom.size(), m_styleProvider ? m_styleProvider->cardActionButtonHeight() : 0);
    // Rows after the first include the gap above their button. With a button height of 44 and a
    // spacing of 10, row 0 is 44 high and row 1 is 54.
    case SectionKind::CardActions:
        if (m_styleProvider)
            height = m_styleProvider->cardActionButtonHeight() +
                     (indexPath.row > 0 ? m_styleProvider->cardActionButtonSpacing() : 0);
        break;
    default: break;
    }
    // An action with its own view is as high as that view wants to be at the available width, and
    // this overrides the height chosen above.
    if (actionIndex >= 0 && actionIndex < int64_t(actions->size()))
        if (tk::View* content = (*actions)[size_t(actionIndex)]->actionContentView())
            return content->sizeThatFits(tk::Size(width, std::numeric_limits<float>::max())).height;
    return height;
}

// The height and view methods below both ask this first. A style that always wants headers settles
// it for all sections; otherwise the style decides for each property group, and of the remaining
// sections only the linking section has one.
bool KRPersonTableViewDataSource::tableView_wantsHeaderForSection(tk::TableView* table, int64_t sectionIndex) {
    KRStyleProviderProtocol* style = m_styleProvider.get();
    if (style && style->cardSectionAlwaysWantsHeader()) return true;
    const Layout layout = layoutWhenEditing(m_editing);
    const Section* section = layout.section(sectionIndex);
    if (section && section->kind == SectionKind::Group)
        return style && style->cardTableView_wantsHeaderForProperty_inSection_whenEditing(
                            table, section->group->property(), sectionIndex, m_editing);
    return sectionIndex == layout.linking;
}

// The notes and linking headers are real views with heights of their own. The heights for the
// bottom and card action sections are plain spacing, and they are reached only when the style
// always wants headers, because the check in the next lines refuses those sections otherwise.
float KRPersonTableViewDataSource::tableView_heightForHeaderInSection(tk::TableView* table, int64_t sectionIndex) {
    KRStyleProviderProtocol* style = m_styleProvider.get();
    if (!style || !tableView_wantsHeaderForSection(table, sectionIndex)) return 0;
    const Layout layout = layoutWhenEditing(m_editing);
    const Section* section = layout.section(sectionIndex);
    if (section && section->kind == SectionKind::Group && section->group->property() == kKRPersonNoteProperty)
        return style->cardNotesHeaderViewHeight();
    if (sectionIndex == layout.linking) {
        KRLabelViewWithVariablePositioning* header = _linkingHeaderView();
        if (!header) return 0;
        // The header must be fitted before its frame is read, or the height would be that of its
        // previous size.
        header->sizeToFit();
        return header->frame().size.height;
    }
    // While editing, action sections get no extra spacing; the notes and linking headers were
    // dealt with above and keep their heights.
    if (m_editing) return 0;
    if (sectionIndex == layout.bottom) return style->cardSectionHeaderHeightForBottomActions();
    if (sectionIndex == layout.cardActions) return style->cardSectionHeaderHeightForFirstCardActions();
    // Card actions may spread over several sections in a row. If they start at section 4 and
    // number 3, section 4 has the first height, sections 5 and 6 the following height, and section
    // 7 is outside. The not-found test comes first because the comparison means nothing without a
    // start.
    if (layout.cardActions != kKRPersonTableNotFound && sectionIndex > layout.cardActions &&
        sectionIndex < layout.cardActions + layout.cardActionsCount)
        return style->cardSectionHeaderHeightForFollowingCardActions();
    return 0;
}

// A section can want a header and still get no view here. It then shows only the empty space of
// the height returned above.
base::RefPtr<tk::View> KRPersonTableViewDataSource::tableView_viewForHeaderInSection(tk::TableView* table,
                                                                                     int64_t sectionIndex) {
    if (!tableView_wantsHeaderForSection(table, sectionIndex)) return nullptr;
    const Layout layout = layoutWhenEditing(m_editing);
    const Section* section = layout.section(sectionIndex);
    if (section && section->kind == SectionKind::Group && section->group->property() == kKRPersonNoteProperty)
        return base::RefPtr<tk::View>(_notesHeaderView());
    if (sectionIndex == layout.linking) return base::RefPtr<tk::View>(_linkingHeaderView());
    return nullptr;
}

// ---- Taps

std::optional<tk::IndexPath> KRPersonTableViewDataSource::tableView_willSelectRowAtIndexPath(tk::TableView* table,
                                                                                             tk::IndexPath indexPath) {
    // A tap that dismisses the copy menu would otherwise also select the row beneath it. For the
    // length of the menu's animation after it begins to hide, selections are refused; before any
    // menu has been hidden there is no start time and the test is skipped.
    if (m_menuFadeStart && base::RunLoop::main().now() - *m_menuFadeStart < tk::MenuController::kAnimationDuration)
        return std::nullopt;
    // While editing, selection is passed on unchanged, and tableView_didSelectRowAtIndexPath sorts
    // out what was tapped.
    if (m_editing) return indexPath;
    RowTarget target = rowTargetAtIndexPath(indexPath);
    if (target.kind != RowKind::GroupRow || target.group->property() == kKRPersonSoundProperty) return indexPath;
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    const KRActionKind action = KRActionsController::defaultActionForProperty(target.group->property());
    // Whether the property's default action can run on this device. Texting needs SMS and calling
    // needs telephony; other actions count as possible, and having no action counts as impossible.
    const bool performable = action == KRActionTextMessage ? capabilities.hasSMSCapability()
                             : action == KRActionCall      ? capabilities.hasTelephonyCapability()
                                                           : action != KRActionNone;
    if (performable) return indexPath;
    // A value without a usable action is not selected, so the row does not highlight, but the
    // delegate still hears of the tap from here. The normal selection path does not run as well,
    // because the empty answer returned below stops it. Rows past the last item report nothing.
    if (target.row < target.group->itemCount()) {
        int64_t index = kKRPropertyGroupNotFound;
        getIndex_editableFlag_forGroupRow(&index, nullptr, *target.group, target.row, false);
        valueAtIndex_selectedForPropertyGroup_withMemberCell_forEditing(index, target.group.get(),
                                                                        table->cellForRowAtIndexPath(indexPath), false);
    }
    return std::nullopt;
}

// Runs once the selection was allowed. Each kind of row has its own way to end: actions are
// performed and deselected at once, value rows leave the deselection to the delegate's answer, and
// the pickers and linked cards are passed to the delegate, which does the presenting.
void KRPersonTableViewDataSource::tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath indexPath) {
    RowTarget target = rowTargetAtIndexPath(indexPath);
    tk::TableViewCell* cell = table->cellForRowAtIndexPath(indexPath);
    switch (target.kind) {
    case RowKind::Actions:
        actionsDelegate()->performPersonTableAction_atIndexPath(target.actions[size_t(target.row)].ptr(), indexPath);
        table->deselectRowAtIndexPath_animated(indexPath, true);
        return;
    case RowKind::GroupRow: {
        KRPropertyGroup* group = target.group.get();
        // Rows inside the count hold values. The row after them can be the add row, which has no
        // item index to look up.
        if (target.row < group->rowCountWhenEditing(m_editing)) {
            auto* multi = dynamic_cast<KRMultiCell*>(cell);
            KRMultiCellContentView* view = multi ? multi->multiCellContentView() : nullptr;
            // A row without a divider between label and value has no separate parts to tap, so the
            // whole tap is treated as a touch that ended on its picker view. While such a cell is
            // already selected, further taps are dropped.
            if (view && !view->wantsLabelDivider()) {
                if (m_selectedPropertyForCellWithoutLabelDivider) return;
                if (auto delegate = m_multiCellDelegate.lock())
                    delegate->multiCellContentView_touchesEndedForView(view, view->pickerView());
                return;
            }
            int64_t index = kKRPropertyGroupNotFound;
            // The delegate expects an item index, not a row number, so the row goes through the
            // group's mapping first.
            getIndex_editableFlag_forGroupRow(&index, nullptr, *group, target.row, m_editing);
            valueAtIndex_selectedForPropertyGroup_withMemberCell_forEditing(index, group, cell, m_editing);
        } else if (shouldUseAddNewValueCellForProperty(group->property())) {
            // The add cell becomes an editor with the editing of the card's rows.
            table->deselectRowAtIndexPath_animated(indexPath, true);
        }
        return;
    }
    case RowKind::AddField: addFieldCellSelected(cell); return;
    case RowKind::LinkedCard: showLinkedCardAtRow(target.row); return;
    case RowKind::LinkAnotherContact:
        // The linking row comes right after the last card, so any larger row means the section's
        // row count and this count disagree.
        KR_ASSERT(target.row == linkingDelegate()->numberOfLinkedCardRows(),
                  "Selected row beyond the Link Contact... button in the linking UI section.");
        if (auto delegate = m_delegate.lock()) delegate->presentLinkingPeoplePickerForPersonTableViewDataSource(this);
        return;
    case RowKind::PrimaryAction: {
        KRActionsController* controller = actionsController();
        // The controller is given the first value of the primary property before it acts, because
        // performing the action takes only an index and a property. When the group does not exist,
        // the controller acts with what it already has.
        if (KRPropertyGroup* group = propertyGroupForProperty_context(m_primaryProperty, 0))
            group->prepareActionsController_withValueAtIndex(*controller, 0);
        controller->performActionAtIndex_forProperty(size_t(target.row), m_primaryProperty);
        return;
    }
    // The bottom cell holds several buttons, so a tap on the row as a whole names no action and is
    // ignored.
    case RowKind::Bottom:
    case RowKind::None: return;
    }
}

// Reached from a completed selection and also from a refused one in
// tableView_willSelectRowAtIndexPath, which is why the selected row is asked of the table instead
// of being assumed. Without a delegate nothing happens, and a selected row stays selected.
void KRPersonTableViewDataSource::valueAtIndex_selectedForPropertyGroup_withMemberCell_forEditing(int64_t index,
                                                                                                  KRPropertyGroup* group,
                                                                                                  tk::TableViewCell* cell,
                                                                                                  bool editing) {
    auto delegate = m_delegate.lock();
    if (!delegate) return;
    if (!delegate->personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing(
            this, index, group, cell, editing))
        return;
    if (m_tableView)
        if (std::optional<tk::IndexPath> selected = m_tableView->indexPathForSelectedRow())
            m_tableView->deselectRowAtIndexPath_animated(*selected, true);
}

void KRPersonTableViewDataSource::showLinkedCardAtRow(int64_t row) {
    if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSource_pushLinkedCardAtRow(this, row);
}

// Called ahead of the selection: the add-field row has no label and value parts, so it is
// highlighted as a whole.
void KRPersonTableViewDataSource::addFieldCellWillSelect(tk::TableViewCell* cell) { selectWholePartForCell(cell); }

void KRPersonTableViewDataSource::addFieldCellSelected(tk::TableViewCell* cell) {
    auto picker = KRPropertyPickerViewController::initWithFormfileName_bundle(std::nullopt, nullptr);
    // The card's style reaches the picker only if the style itself asks for that; in all other
    // cases, including a card without a style, the picker gets the default provider.
    const bool propagate = m_styleProvider && m_styleProvider->shouldPropagateStylesToPickers();
    picker->setStyleProvider(propagate ? m_styleProvider
                                       : base::RefPtr<KRStyleProviderProtocol>(KRStyleProvider::defaultStyleProvider()));
    // The first person is enough, because the policies cover all the people linked to it. A card
    // without people sets none.
    if (!m_people.empty())
        picker->setPolicies(KRCardPropertyPicker::policiesForAllLinkedPeopleOfPerson(*m_people.front()));
    picker->setProperties(additionalProperties());
    // The cell may be missing or no longer in the table. The picker is then anchored to the first
    // row of the add-field section.
    std::optional<tk::IndexPath> indexPath =
        m_tableView && cell ? m_tableView->indexPathForCell(cell) : std::optional<tk::IndexPath>();
    if (auto delegate = m_delegate.lock())
        delegate->personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(
            this, picker.ptr(), cell, indexPath.value_or(tk::IndexPath{layoutWhenEditing(m_editing).addField, 0}));
}

void KRPersonTableViewDataSource::presentRelatedNamesPicker(base::Object* sender) {
    if (!m_editing) return;
    auto* sent = dynamic_cast<tk::View*>(sender);
    // The button sits somewhere inside its row, so the search climbs the superviews until it meets
    // the cell. It stops at null if the sender is not in a cell, or is not a view at all.
    tk::View* view = sent;
    while (view && !dynamic_cast<KRMultiCell*>(view)) view = view->superview();
    auto* cell = static_cast<KRMultiCell*>(view);
    // An accessory the table has not placed yet is found through its cell.
    if (!cell && sent && m_tableView)
        for (tk::TableViewCell* shown : m_tableView->visibleCells()) {
            // The sender may be the accessory itself or a view inside it, and both identify the
            // row. Only visible cells are searched, which is enough for a button that was just
            // tapped.
            tk::View* accessory = shown->editingAccessoryView();
            if (accessory && (accessory == sent || sent->isDescendantOfView(accessory)))
                cell = dynamic_cast<KRMultiCell*>(shown);
            if (cell) break;
        }
    if (!cell) return;
    // Done before the picker is presented, so that the row stays the active one: a reload while
    // the picker is up then keeps this view for its position instead of giving the row a new one.
    setLastActiveMultiCellContentView(cell->multiCellContentView());
    // ---- Related names: the row's field keeps the keyboard while the picker is up.
    beginPinning();
    if (auto delegate = m_delegate.lock()) delegate->presentPeoplePickerNavigationControllerForRelatedNames(cell);
}

// The pairs refer to the cells weakly but hold the views, so a cell can go away at any time
// without leaving a usable entry.
void KRPersonTableViewDataSource::_setMultiCellContentView_forCustomPropertyCell(
    base::RefPtr<KRMultiCellContentView> view, tk::TableViewCell* cell) {
    auto& pairs = m_multiCellContentViewsByCustomCell;
    // Removing the cell's old entry first keeps at most one view per cell, and entries of cells
    // that no longer exist are cleared in the same pass. Passing a null view therefore simply
    // unbinds the cell.
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [cell](const auto& pair) { return pair.first.expired() || pair.first.refersTo(cell); }),
                pairs.end());
    if (view && cell) pairs.emplace_back(base::WeakPtr<base::Object>(cell), *view);
}

KRMultiCellContentView* KRPersonTableViewDataSource::_multiCellContentViewForCustomPropertyCell(
    tk::TableViewCell* cell) const {
    for (const auto& [held, view] : m_multiCellContentViewsByCustomCell)
        if (held.refersTo(cell)) return view.ptr();
    // Null means the cell has not been given a view yet, and the cell builder then makes one.
    return nullptr;
}

bool KRPersonTableViewDataSource::usesAddNewValueCellForProperty(KRPropertyID property) const {
    return std::find(m_addNewValueProperties.begin(), m_addNewValueProperties.end(), property) !=
           m_addNewValueProperties.end();
}

// The list works as a set: switching a property on twice stores it once, and switching off one
// that is not listed does nothing. Without the first test, a single removal would leave a
// duplicate behind and the property would stay on.
void KRPersonTableViewDataSource::setUsesAddNewValueCell_forProperty(bool uses, KRPropertyID property) {
    auto found = std::find(m_addNewValueProperties.begin(), m_addNewValueProperties.end(), property);
    if (uses && found == m_addNewValueProperties.end()) m_addNewValueProperties.push_back(property);
    else if (!uses && found != m_addNewValueProperties.end()) m_addNewValueProperties.erase(found);
}

// ---- Part selection

void KRPersonTableViewDataSource::selectLabelPartForCell(tk::TableViewCell* cell) {
    // The cell is remembered even without a style provider, since unselectAllCellParts needs it to
    // know where the selection lies. The three methods after this one follow the same pattern and
    // differ only in which part is highlighted.
    setPartiallySelectedCell(cell);
    if (m_styleProvider) m_styleProvider->selectLabelPartForCell(cell);
}

void KRPersonTableViewDataSource::selectValuePartForCell(tk::TableViewCell* cell) {
    setPartiallySelectedCell(cell);
    if (m_styleProvider) m_styleProvider->selectValuePartForCell(cell);
}

void KRPersonTableViewDataSource::selectWholePartForCell(tk::TableViewCell* cell) {
    setPartiallySelectedCell(cell);
    if (m_styleProvider) m_styleProvider->selectWholePartForCell(cell);
}

void KRPersonTableViewDataSource::selectCustomPartWithFrame_occupiedCorners_forCell(const tk::Rect& frame, KRInt corners,
                                                                                    tk::TableViewCell* cell) {
    setPartiallySelectedCell(cell);
    if (m_styleProvider) m_styleProvider->selectCustomPartWithFrame_occupiedCorners_forCell(frame, corners, cell);
}

// Clears both kinds of selection, the table's selected row and the highlighted part of a cell. The
// selected cell is looked up before the row is deselected, because afterwards the table no longer
// tells which one it was.
void KRPersonTableViewDataSource::unselectAllCellParts() {
    tk::TableViewCell* selectedCell = nullptr;
    if (m_tableView)
        if (std::optional<tk::IndexPath> selected = m_tableView->indexPathForSelectedRow()) {
            selectedCell = m_tableView->cellForRowAtIndexPath(*selected);
            m_tableView->deselectRowAtIndexPath_animated(*selected, false);
        }
    // A selected multi cell may be showing a highlight though no cell was remembered, so the style
    // provider is called in that case too, then with a null cell.
    if (m_partiallySelectedCell || dynamic_cast<KRMultiCell*>(selectedCell)) {
        if (m_styleProvider) m_styleProvider->unselectAllCellParts(m_partiallySelectedCell.get());
        m_partiallySelectedCell = nullptr;
    }
}

// ---- The copy menu

KRPersonTableViewDataSource::ValueRow KRPersonTableViewDataSource::copyableValueAtIndexPath(tk::IndexPath indexPath) {
    // Starts from the value at the position and drops the group unless the row is one of the
    // counted value rows and has a real item index. Callers of this method test only the group to
    // learn whether there is something to copy.
    ValueRow value = valueRowAtIndexPath(layoutWhenEditing(m_editing), indexPath);
    if (value.group && (indexPath.row >= value.group->rowCountWhenEditing(m_editing) || value.index < 0))
        value.group = nullptr;
    return value;
}

bool KRPersonTableViewDataSource::tableView_shouldShowMenuForRowAtIndexPath(tk::TableView*, tk::IndexPath indexPath) {
    // Offers the menu by position alone; whether the value has any text is checked afterwards,
    // when the menu asks whether it can copy.
    return !m_editing && copyableValueAtIndexPath(indexPath).group;
}

bool KRPersonTableViewDataSource::tableView_canPerformAction_forRowAtIndexPath_withSender(tk::TableView*,
                                                                                          const std::string& action,
                                                                                          tk::IndexPath indexPath,
                                                                                          base::Object*) {
    if (m_editing || action != kCopyAction) return false;
    // Only a value can be copied: a position without one has nothing to put on the pasteboard.
    const ValueRow value = copyableValueAtIndexPath(indexPath);
    if (!value.group) return false;
    const std::optional<std::string> text = value.group->stringValueAtIndex(value.index);
    if (!text || text->empty()) return false;
    // Notes need a further test: when the note's own row is the last active one, the card does not
    // offer to copy it.
    if (value.group->property() == kKRPersonNoteProperty)
        if (KRMultiCellContentView* edited = m_lastActiveMultiCellContentView.get()) {
            if (edited->propertyGroup() == value.group.get()) return false;
            if (const base::Dictionary* info = edited->propertyGroupInfoOrNull())
                if (KRPropertyGroup::indexFromInfo(*info) == value.index) return false;
        }
    return true;
}

void KRPersonTableViewDataSource::tableView_performAction_forRowAtIndexPath_withSender(tk::TableView*,
                                                                                       const std::string& action,
                                                                                       tk::IndexPath indexPath,
                                                                                       base::Object*) {
    // The explicit return keeps another action from overwriting the pasteboard even where the
    // assertion does not stop the program.
    if (action != kCopyAction) {
        KR_ASSERT(false, "only prepared to perform copy");
        return;
    }
    // The value is looked up again from the position, because nothing is carried over from the
    // moment the menu asked for permission.
    const ValueRow value = copyableValueAtIndexPath(indexPath);
    if (!value.group) return;
    // An absent text leaves the pasteboard as it was rather than clearing it.
    if (std::optional<std::string> text = value.group->stringValueAtIndex(value.index))
        tk::Pasteboard::generalPasteboard().setString(*text);
}
