// The legacy card's flows around other people: choosing a related person for
// a related-name row, opening one linked card of a unified card (and standing
// in as that card's person-view and edit delegate), and choosing which linked
// card gives the contact its name.

#include "KRPersonViewControllerHelper.h"

#include "KRFrameworkBundles.h"
#include "KRMultiCell.h"
#include "KRMultiCellContentView_Simple.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonTableAction.h"
#include "KRPersonTableViewActionsDelegate.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRPersonViewController_Legacy.h"
#include "KRPopoverManager.h"
#include "KRStyleProvider.h"
#include "KRStyleProviderProtocol.h"

#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"

using base::Ref;
using base::RefPtr;

namespace {

// A plain people picker on the helper's handle, answering to the helper, in
// the card's style when the style goes along with the card's actions.
KRPersonTableAction::Selector preferredCardSelector() {
    return KR_TABLE_ACTION_SELECTOR(KRPersonViewControllerHelper, setAsPreferredCardForName);
}

}  // namespace

// ---- Related names ---------------------------------------------------------------------------

bool KRPersonViewControllerHelper::presentPeoplePickerNavigationControllerForRelatedNames(tk::TableViewCell* cell) {
    auto* multiCell = dynamic_cast<KRMultiCell*>(cell);
    auto* row =
        multiCell ? dynamic_cast<KRMultiCellContentView_RelatedName*>(multiCell->multiCellContentView()) : nullptr;
    if (!row) return false;
    // A second tap while the picker is up changes nothing; one that went
    // away without a word is forgotten.
    if (keepPeoplePickerWhileShown(m_relatedNamesPeoplePicker)) return false;
    Ref keep(*this);
    Ref<KRPeoplePickerNavigationController> picker = _preparePeoplePicker();
    picker->setBehavior(0);
    m_relatedNamesPeoplePicker = picker.ptr();
    m_relatedNameCellContentView = row;
    if (m_styleProvider && m_styleProvider->presentModalViewInPopover()) {
        // The button, once the table has placed it in the cell; the cell until then.
        tk::View* anchor = cell->editingAccessoryView();
        if (!anchor || !anchor->isDescendantOfView(cell)) anchor = cell;
        std::optional<tk::IndexPath> indexPath =
            m_controllerTableView ? m_controllerTableView->indexPathForCell(cell) : std::nullopt;
        presentInPopover(picker.ptr(), anchor, indexPath, tk::PopoverArrowDirectionAny);
    } else {
        presentModalViewController(picker.ptr());
    }
    return true;
}

void KRPersonViewControllerHelper::peoplePickerNavigationController_setRelatedPerson(
    KRPeoplePickerNavigationController* picker, KRUIPerson* person) {
    if (!picker || picker != m_relatedNamesPeoplePicker.get()) return;
    Ref keep(*this);
    Ref<KRPeoplePickerNavigationController> keepPicker(*picker);
    if (RefPtr<tk::View> view = m_relatedNameCellContentView.get())
        if (auto* row = dynamic_cast<KRMultiCellContentView_RelatedName*>(view.get()); row && person)
            row->setName(person->name().value_or(std::string()));
    if (RefPtr<tk::PopoverController> popover = std::move(m_presentationPopover)) {
        m_presentationPopover = nullptr;
        popover->setDelegate(nullptr);
        KRPopoverManager::popoverController_dismissPopoverAnimated(popover.get(), true);
    } else if (RefPtr<tk::ViewController> presenter = viewControllerToPresentModal()) {
        presenter->dismissViewControllerAnimated_completion(true, nullptr);
    }
    picker->setPeoplePickerDelegate(nullptr);
    m_relatedNamesPeoplePicker = nullptr;
    m_relatedNameCellContentView = nullptr;
    if (KRPersonTableViewDataSource* source = dataSource()) source->endPinning();
}

bool KRPersonViewControllerHelper::peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
    KRPeoplePickerNavigationController* picker, KRRecordRef person) {
    if (!picker || picker != m_relatedNamesPeoplePicker.get()) return true;
    RefPtr<KRUIPerson> related = KRUIPerson::personWithKRPerson(person);
    peoplePickerNavigationController_setRelatedPerson(picker, related.get());
    return false;
}

// ---- Linked cards ----------------------------------------------------------------------------

void KRPersonViewControllerHelper::personTableViewDataSource_pushLinkedCardAtRow(KRPersonTableViewDataSource*,
                                                                                 int64_t row) {
    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    if (!linking) return;
    Ref keep(*this);
    RefPtr<KRPersonViewController_Legacy> card = linking->newPersonViewControllerForLinkedCardAtRow(row);
    if (!card) return;
    card->setStyleProvider(m_styleProvider);
    card->setPersonViewDelegate(this);
    card->setEditDelegate(this);
    tk::ViewController* controller = viewController();
    if (auto* picker =
            dynamic_cast<KRPeoplePickerNavigationController*>(controller ? controller->navigationController() : nullptr))
        card->navigationItem()->setPrompt(
            picker->promptForViewControllerType_orientation(2, picker->interfaceOrientation()).value_or(std::string()));
    pushViewController(card.get());
}

bool KRPersonViewControllerHelper::personViewController_shouldPerformDefaultActionForPerson_property_identifier(
    KRPersonViewController*, KRRecordRef person, KRPropertyID property, KRMultiValueIdentifier identifier) {
    // The linked card's taps are answered as the card below would answer its own.
    KRPersonViewControllerDelegate* delegate = personViewDelegate();
    RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(delegate);
    auto* controller = dynamic_cast<KRPersonViewController*>(viewController());
    using Ask =
        KRPersonViewControllerDelegate::Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier;
    using AskWithCell = KRPersonViewControllerDelegate::
        Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell;
    if (auto* withCell = base::implements<AskWithCell>(delegate))
        return withCell->personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
            controller, person, property, identifier, nullptr);
    if (auto* ask = base::implements<Ask>(delegate))
        return ask->personViewController_shouldPerformDefaultActionForPerson_property_identifier(controller, person,
                                                                                                 property, identifier);
    return false;
}

void KRPersonViewControllerHelper::personWasDeleted() {
    Ref keep(*this);
    if (m_displayedPerson && m_displayedPerson->recordWasDeleted()) {
        setDisplayedPerson(m_displayedPerson->reloadFromDB());
    } else if (KRPersonTableViewLinkingDelegate* linking = linkingDelegate()) {
        if (linking->shouldShowLinkedPeople()) {
            // A fresh wrapper: the displayed one keeps the links it first read,
            // the deleted record among them.
            if (m_displayedPerson) m_displayedPerson = m_displayedPerson->copy();
            _updateDisplayedPeople();
        } else {
            linking->reloadLinkingUI();
        }
    }
    auto delegate = m_editDelegate.lock();
    if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_personWasDeleted>()) d->personWasDeleted();
}

void KRPersonViewControllerHelper::imageUpdatedForPerson(KRRecordRef person) {
    auto delegate = m_editDelegate.lock();
    if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_imageUpdatedForPerson>()) d->imageUpdatedForPerson(person);
}

void KRPersonViewControllerHelper::preferredPersonDidChangeToPerson(KRRecordRef person) {
    Ref keep(*this);
    if (KRPersonTableViewDataSource* source = dataSource()) source->reloadPreferredPersonForName();
    auto delegate = m_editDelegate.lock();
    if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_preferredPersonDidChangeToPerson>())
        d->preferredPersonDidChangeToPerson(person);
}

bool KRPersonViewControllerHelper::shouldBeRemovedFromNavigationStack() {
    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    return !linking || linking->numberOfLinkedCardRows() == 0;
}

// ---- Preferred card for the name -------------------------------------------------------------

void KRPersonViewControllerHelper::updateAllowsSettingAsPreferredCardForName() {
    KRPersonTableViewDataSource* source = dataSource();
    if (!source) return;
    KRPersonTableViewLinkingDelegate* linking = linkingDelegate();
    bool offered = source->allowsActions() && m_allowsSettingAsPreferredCardForName && m_displayedPerson &&
                   !(linking && linking->shouldShowLinkedPeople()) && m_displayedPerson->hasLinkedPeople();
    // Two people without a name have the same name.
    if (offered) offered = m_displayedPerson->name() == m_displayedPerson->preferredName();
    KRPersonTableViewActionsDelegate* actions = source->actionsDelegate();
    if (offered)
        actions->addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
            KRLocalizedFrameworkString("SET_PREFERRED_NAME_ACTION_BUTTON_TITLE"), std::nullopt, this,
            preferredCardSelector(), KRPropertyID(-1), 0, 0);
    else
        actions->removeActionWithSelector_target_property_actionGrouping_ordering(preferredCardSelector(), this,
                                                                                  KRPropertyID(-1), 0, 0);
}

void KRPersonViewControllerHelper::setAsPreferredCardForName(base::Object*) {
    if (!m_displayedPerson) return;
    Ref keep(*this);
    Ref<KRUIPerson> person(*m_displayedPerson);
    person->setAsPreferredPersonForName();
    if (KRPersonTableViewDataSource* source = dataSource())
        source->actionsDelegate()->removeActionWithSelector_target_property_actionGrouping_ordering_animated(
            preferredCardSelector(), this, KRPropertyID(-1), 0, 0, true);
    auto delegate = m_editDelegate.lock();
    if (auto* d = delegate.optional<KRPersonEditDelegate::Opt_preferredPersonDidChangeToPerson>())
        d->preferredPersonDidChangeToPerson(person->record());
}
