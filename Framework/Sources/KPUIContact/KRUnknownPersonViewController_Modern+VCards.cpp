// The vCard list of several people, adding all of them as new contacts,
// merging all of them into matching contacts, and the question about the
// people that matched nobody.

#include "KPUIContact/KRUnknownPersonViewController_Modern.h"

#include "KPUIContact/KPMutableContact.h"
#include "KRFrameworkBundles.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRSearchOperation.h"
#include "Toolkit/Label.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Screen.h"
#include "Toolkit/TableViewCell.h"

#include <array>

using base::Ref;
using base::RefPtr;

namespace {
constexpr std::string_view kCellReuseIdentifier = "TableViewCell";
// Button positions in the sheets, which must follow the order of the titles passed at their
// creation. Position 0 creates contacts in both sheets; position 1 exists in the add-all sheet
// alone.
constexpr int64_t kCreateButtonIndex = 0;
constexpr int64_t kAddButtonIndex = 1;
// Seconds between the end of a merge and the question about the people without a match.
constexpr double kUnmergedQuestionDelay = 0.5;

// The fields that decide whether two people are the same, in this order.
constexpr std::array<KRPropertyID, 6> kMatchedNameProperties = {
    kKRPersonFirstNameProperty, kKRPersonMiddleNameProperty, kKRPersonLastNameProperty,
    kKRPersonPrefixProperty,    kKRPersonSuffixProperty,     kKRPersonOrganizationProperty};

// A text value of the record; an empty one counts as none.
std::optional<std::string> textOf(KRRecordRef record, KRPropertyID property) {
    // A value that is not text yields none as well, because asString then gives no pointer.
    base::Value value = KRRecordCopyValue(record, property);
    const std::string* text = value.asString();
    if (!text || text->empty()) return std::nullopt;
    return *text;
}

int kindOf(KRRecordRef record) {
    base::Value value = KRRecordCopyValue(record, kKRPersonKindProperty);
    // A record without a kind counts as a person.
    return int(value.asInteger().value_or(kKRPersonKindPerson));
}

// The name the database is searched by, or empty.
std::string searchNameOf(KRRecordRef record) {
    // An organization is searched by its organization name alone. A person with first name "Ann"
    // and last name "Lee" gives "Ann Lee", and with one of the two just that one. A person with
    // neither gives an empty name, even if an organization is set, and so finds no match.
    if (kindOf(record) == kKRPersonKindOrganization) return textOf(record, kKRPersonOrganizationProperty).value_or("");
    std::optional<std::string> first = textOf(record, kKRPersonFirstNameProperty);
    std::optional<std::string> last = textOf(record, kKRPersonLastNameProperty);
    if (first && last) return base::format("%@ %@", *first, *last);
    return first ? *first : last.value_or("");
}

// Stricter than the search: the kind and all six fields must agree, and a field filled in on one
// side alone makes two people different. "Ann Lee" and "ann lee" are the same; "Ann Lee" and "Ann
// M. Lee", with "M." as middle name, are not.
bool sameNames(KRRecordRef one, KRRecordRef other) {
    if (kindOf(one) != kindOf(other)) return false;
    for (KRPropertyID property : kMatchedNameProperties) {
        std::optional<std::string> a = textOf(one, property), b = textOf(other, property);
        if (bool(a) != bool(b)) return false;
        if (a && base::localizedCaseInsensitiveCompare(*a, *b) != 0) return false;
    }
    return true;
}
}  // namespace

// ---- The list ------------------------------------------------------------------------

void KRUnknownPersonViewController_Modern::loadVCardTableView() {
    // The table is made once and kept; later calls show it again and reload its rows.
    if (!m_vCardTableView) {
        m_vCardTableView =
            tk::TableView::initWithFrame_style(tk::Screen::mainScreen().applicationFrame(), tk::TableViewStyleGrouped);
        m_vCardTableView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
        // The destructor clears both links to this controller, since the table may outlive it.
        m_vCardTableView->setDataSource(this);
        m_vCardTableView->setDelegate(this);
        m_vCardTableView->registerClass_forCellReuseIdentifier<tk::TableViewCell>(std::string(kCellReuseIdentifier));
    }
    setView(m_vCardTableView);
    m_vCardTableView->reloadData();
    m_vCardTableView->flashScrollIndicators();
}

int64_t KRUnknownPersonViewController_Modern::numberOfSectionsInTableView(tk::TableView*) { return 2; }

int64_t KRUnknownPersonViewController_Modern::tableView_numberOfRowsInSection(tk::TableView*, int64_t section) {
    // Section 0 is the single "add all" row; section 1 has one row for each person, in the order
    // of m_vCards.
    return section == 0 ? 1 : int64_t(m_vCards.size());
}

RefPtr<tk::TableViewCell> KRUnknownPersonViewController_Modern::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                                tk::IndexPath path) {
    Ref<tk::TableViewCell> cell =
        table->dequeueReusableCellWithIdentifier_forIndexPath(std::string(kCellReuseIdentifier), path);
    if (path.section == 0) {
        // Cells are shared between both kinds of row, so text, alignment and accessory are set in
        // each branch; otherwise a reused cell would keep those of the other kind.
        cell->textLabel()->setText(base::format(KRLocalizedFrameworkString("VCARD_ADD_ALL"), m_vCards.size()));
        cell->textLabel()->setTextAlignment(tk::TextAlignmentCenter);
        cell->setAccessoryType(tk::TableViewCellAccessoryNone);
    } else {
        // A row outside the list gets an empty text instead of an out-of-range access.
        const bool known = path.row >= 0 && size_t(path.row) < m_vCards.size();
        cell->textLabel()->setText(known ? KRRecordCopyCompositeName(m_vCards[size_t(path.row)].ptr()).value_or("")
                                         : std::string());
        cell->textLabel()->setTextAlignment(tk::TextAlignmentNatural);
        cell->setAccessoryType(tk::TableViewCellAccessoryDisclosureIndicator);
    }
    return cell;
}

void KRUnknownPersonViewController_Modern::tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) {
    // Holds the controller until the method ends, even if showing a sheet or pushing a screen
    // drops the last outside reference.
    Ref<KRUnknownPersonViewController_Modern> keep(*this);
    if (path.section == 0) {
        // The sheet is kept and shown again on later taps. The row stays selected while the sheet
        // is up; the sheet's click handler deselects it.
        if (!m_addAllVCardsSheet) m_addAllVCardsSheet = makeAddAllVCardsSheet();
        m_addAllVCardsSheet->showInView(view());
        return;
    }
    if (path.row < 0 || size_t(path.row) >= m_vCards.size()) return;
    // A single person gets another controller of this same class. Its own vCard list is empty, so
    // loadView shows the card and not a list.
    Ref<KRUnknownPersonViewController_Modern> one = init();
    // Sharing the kinroll keeps the pushed screen working on the same database handle as the list.
    one->setKinroll(kinroll());
    one->setDisplayedPerson(m_vCards[size_t(path.row)].ptr());
    one->setAllowsAddingToKinroll(true);
    one->setAllowsActions(true);
    if (tk::NavigationController* navigation = navigationController())
        navigation->pushViewController_animated(one.ptr(), true);
    table->deselectRowAtIndexPath_animated(path, true);
}

// The title order fixes the button positions: "create" is 0 and "add" is 1, as the click handler
// expects. The destructive title is left empty.
Ref<tk::ActionSheet> KRUnknownPersonViewController_Modern::makeAddAllVCardsSheet() {
    return tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "", this, KRLocalizedFrameworkString("VCARD_CANCEL"), "",
        {KRLocalizedFrameworkString("VCARD_CREATE"), KRLocalizedFrameworkString("VCARD_ADD")});
}

void KRUnknownPersonViewController_Modern::deselectVCardListRow() {
    if (!m_vCardTableView) return;
    if (std::optional<tk::IndexPath> selected = m_vCardTableView->indexPathForSelectedRow())
        m_vCardTableView->deselectRowAtIndexPath_animated(*selected, true);
}

void KRUnknownPersonViewController_Modern::actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) {
    // Dismissing or reporting to the delegate can release the controller while this method still
    // uses its members.
    Ref<KRUnknownPersonViewController_Modern> keep(*this);
    if (sheet == m_addAllVCardsSheet.get()) {
        if (index == kCreateButtonIndex) {
            // After a failed save the list stays on screen, so the user can choose again.
            const bool created = createNewContacts();
            deselectVCardListRow();
            if (created) dismissAnimated(true);
        } else if (index == kAddButtonIndex) {
            // The result is not needed here: a merge dismisses the screen by itself or schedules
            // the question about the rest.
            addToExistingContacts();
            deselectVCardListRow();
        } else {
            deselectVCardListRow();
        }
        return;
    }
    // The && order matters: the people are added only for this sheet's create button, and the
    // screen closes only if the save succeeded.
    if (sheet == m_unmergedAlertSheet.get() && index == kCreateButtonIndex && addUnmergedRecords()) dismissAnimated(true);
}

// ---- Adding and merging --------------------------------------------------------------

bool KRUnknownPersonViewController_Modern::addRecordsAndSave(const std::vector<Ref<KRRecord>>& people) {
    // Adds a whole group or none of it. The first person that cannot be added ends the loop, the
    // save is then skipped, and the revert drops those already added. With an empty group the loop
    // does nothing and the save decides the result.
    KRKinrollRef handle = kinroll();
    bool added = true;
    for (const Ref<KRRecord>& person : people)
        if (!(added = KRKinrollAddRecord(handle, person.ptr()))) break;
    if (added && KRKinrollSave(handle)) return true;
    // Nothing of it may reach a later save; the people keep what they were read with.
    KRKinrollRevert(handle);
    KR_LOG_ERROR(base::format("Unknown person screen could not add %@ people", people.size()));
    return false;
}

bool KRUnknownPersonViewController_Modern::createNewContacts() {
    // The delegate hears of the people only after the save has succeeded.
    if (!addRecordsAndSave(m_vCards)) return false;
    reportResolvedPeople(m_vCards);
    return true;
}

// Merges each vCard person into the first matching contact and saves after each one. People
// without a match collect in m_unmergedRecords for a later question. Returns false as soon as one
// merge cannot be saved.
bool KRUnknownPersonViewController_Modern::addToExistingContacts() {
    Ref<KRUnknownPersonViewController_Modern> keep(*this);
    // Each merge starts afresh, so that a second one does not offer a person twice.
    m_unmergedRecords.clear();
    std::vector<Ref<KRRecord>> merged;
    for (size_t i = 0; i < m_vCards.size(); ++i) {
        KRRecordRef person = m_vCards[i].ptr();
        std::vector<Ref<KRRecord>> matches = findMatchingCardsForRecord(person);
        if (matches.empty()) {
            m_unmergedRecords.push_back(m_vCards[i]);
            continue;
        }
        // With several matches the first one found is used; the others stay untouched.
        Ref<KPMutableContact> existing = KPMutableContact::contactWithRecord(matches.front().ptr());
        RefPtr<KPContact> read = KPContact::contactWithRecord_unify(person, false);
        // The property list at index i belongs to the person at index i, so just the properties
        // read from that vCard are merged. If the IDs cannot be translated, the list is empty.
        std::vector<std::string> properties =
            KPContact::propertiesFromPropertyIDs(m_vCardsProperties[i]).value_or(std::vector<std::string>());
        if (read) existing->addProperties_excludingProperties_fromContact(properties, {}, read.get());
        // A failure ends the whole run: unsaved changes are dropped, and the unmatched list is
        // emptied so that no question about it can follow.
        if (!existing->kinroll() || !existing->saveContact()) {
            KRKinrollRevert(kinroll());
            m_unmergedRecords.clear();
            KR_LOG_ERROR(base::format("Unknown person screen could not merge person %@ of %@", i + 1, m_vCards.size()));
            return false;
        }
        // If two vCards match the same contact, it appears here twice and is reported twice.
        merged.push_back(matches.front());
    }
    KR_LOG_DIAGNOSTIC(base::format("Unknown person screen merged %@ people, %@ without a match", merged.size(),
                                   m_unmergedRecords.size()));
    reportResolvedPeople(merged);
    if (m_unmergedRecords.empty()) {
        dismissAnimated(true);
        return true;
    }
    // The pending task does not keep the controller alive. It is also scheduled with this
    // controller as its owner, which lets the destructor cancel it.
    base::WeakPtr<KRUnknownPersonViewController_Modern> weak(this);
    base::RunLoop::main().schedule(
        kUnmergedQuestionDelay,
        [weak] {
            if (RefPtr<KRUnknownPersonViewController_Modern> self = weak.get()) self->showUnmergedContactsAlert();
        },
        this, "unmerged");
    return true;
}

void KRUnknownPersonViewController_Modern::showUnmergedContactsAlert() {
    // An earlier question may still be around; without a delegate its buttons can no longer reach
    // this controller.
    if (m_unmergedAlertSheet) m_unmergedAlertSheet->setDelegate(nullptr);
    // One person has texts of their own without a number; two or more put the count into the
    // title.
    const bool one = m_unmergedRecords.size() == 1;
    std::string title =
        one ? KRLocalizedFrameworkString("VCARD_UNMERGED_MESSAGE_1")
            : base::format(KRLocalizedFrameworkString("VCARD_UNMERGED_MESSAGE"), m_unmergedRecords.size());
    m_unmergedAlertSheet =
        tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
            std::move(title), this, KRLocalizedFrameworkString("VCARD_CANCEL"), "",
            {KRLocalizedFrameworkString(one ? "VCARD_CREATE_NEW_1" : "VCARD_CREATE_NEW")});
    m_unmergedAlertSheet->showInView(view());
}

bool KRUnknownPersonViewController_Modern::addUnmergedRecords() {
    // On failure the list is left as it is, so the people are not lost.
    if (!addRecordsAndSave(m_unmergedRecords)) return false;
    // The list is emptied before the delegate is told, so code called back from there cannot find
    // the same people still waiting. The explicit clear is needed because a moved-from vector has
    // no guaranteed content.
    std::vector<Ref<KRRecord>> created = std::move(m_unmergedRecords);
    m_unmergedRecords.clear();
    reportResolvedPeople(created);
    return true;
}

// Finds contacts in two steps: the database search by name gives candidates, then sameNames keeps
// those that agree in all compared fields. Searching "Ann Lee" may bring up an "Ann Lee" with a
// suffix, which is dropped if the record has none. No record or no searchable name gives an empty
// result.
std::vector<Ref<KRRecord>> KRUnknownPersonViewController_Modern::findMatchingCardsForRecord(KRRecordRef record) {
    std::vector<Ref<KRRecord>> matches;
    if (!record) return matches;
    const std::string name = searchNameOf(record);
    if (name.empty()) return matches;
    // The name is bound into the search as it stands; it never forms a pattern.
    KRNameMatches found = KRCCopyPeopleAndIdentifiersMatchingName(kinroll(), name, KRPersonGetSortOrdering());
    for (Ref<KRRecord>& candidate : found.people)
        if (sameNames(record, candidate.ptr())) matches.push_back(std::move(candidate));
    return matches;
}
