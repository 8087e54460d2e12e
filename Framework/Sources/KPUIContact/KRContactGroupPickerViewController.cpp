/*
 * Lists the contact fields that can still be added to a card and reports the one tapped. loadView
 * asks the delegate which fields the card has, subtracts them from the fixed name and job lists,
 * and stores the rest in m_pickableGroups before the table is created. The data source and
 * selection methods read that stored list, through keyAtIndexPath when they need a row's key. The
 * remaining code dresses table, rows and headers for the video-call application and for popovers.
 */
#include "KPUIContact/KRContactGroupPickerViewController.h"

#include "Base/Once.h"
#include "Categories/Color+KRGlimcallColors.h"
#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/ViewController+KRPresentation.h"
#include "ContactsDatabase/KRProperties.h"
#include "KPUIContact/KPContact.h"
#include "KRBlurSupport.h"
#include "KRFrameworkBundles.h"
#include "KRHostSwitches.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Label.h"
#include "Toolkit/Layer.h"
#include "Toolkit/NavigationItem.h"

#include <algorithm>

namespace {
constexpr const char* kCellReuseIdentifier = "KRContactGroupPickerCell";

// Over the video-call application's blur, a selected row is drawn as an overlay of what lies behind.
void drawSelectionOverBlur(tk::TableViewCell* cell) {
    // Does nothing for a null cell, so callers can pass the result of a cell lookup unchecked.
    if (!cell || !KRUIIsGlimcall() || !KRUIIsBlurSupported()) return;
    base::Ref<tk::View> selected = tk::View::create();
    selected->layer()->setBlendMode(tk::BlendModeBackdropOverlay);
    cell->setSelectedBackgroundView(selected);
    // Group opacity and group blending would composite the cell by itself first; with both off,
    // the overlay blend can reach what lies behind the cell.
    cell->layer()->setAllowsGroupOpacity(false);
    cell->layer()->setAllowsGroupBlending(false);
}
}  // namespace

base::Ref<KRContactGroupPickerViewController> KRContactGroupPickerViewController::init() {
    return base::adoptRef(new KRContactGroupPickerViewController);
}

base::Ref<KRContactGroupPickerViewController> KRContactGroupPickerViewController::initWithGroups(
    const std::vector<std::string>&) {
    return init();
}

KRContactGroupPickerViewController::KRContactGroupPickerViewController() {
    setTitle(KRLocalizedFrameworkString("ADD_MORE_PROPERTIES_NAV_TITLE"));
}

// The order of the keys here is the order of the rows on screen. The value is static, so the
// returned reference stays valid after the call.
const KRContactGroupSections& KRContactGroupPickerViewController::propertySections() {
    static base::OnceValue<KRContactGroupSections> sections;
    return sections.get([] {
        return KRContactGroupSections{
            {std::string(KPContactNamePrefixProperty), std::string(KPContactGivenNameProperty),
             std::string(KPContactPhoneticGivenNameProperty), std::string(KPContactMiddleNameProperty),
             std::string(KPContactPhoneticMiddleNameProperty), std::string(KPContactFamilyNameProperty),
             std::string(KPContactPhoneticFamilyNameProperty), std::string(KPContactNameSuffixProperty),
             std::string(KPContactNicknameProperty)},
            {std::string(KPContactJobTitleProperty), std::string(KPContactDepartmentNameProperty),
             std::string(KPContactOrganizationNameProperty)},
        };
    });
}

// Keeps the order of propertySections. If the three job keys are picked, the result has one
// section; if the nine name keys are picked, the job keys become section 0. A section index in the
// table is therefore not an index into propertySections.
KRContactGroupSections KRContactGroupPickerViewController::pickableGroupsWithPickedGroups(
    const std::vector<std::string>& picked) {
    KRContactGroupSections pickable;
    for (const std::vector<std::string>& section : propertySections()) {
        std::vector<std::string> left;
        std::copy_if(section.begin(), section.end(), std::back_inserter(left), [&](const std::string& key) {
            return std::find(picked.begin(), picked.end(), key) == picked.end();
        });
        if (!left.empty()) pickable.push_back(std::move(left));
    }
    return pickable;
}

// False only when all twelve keys are among the picked ones. Unknown keys in the list have no
// effect.
bool KRContactGroupPickerViewController::propertiesLeftToPickWithPickedGroups(const std::vector<std::string>& picked) {
    return !pickableGroupsWithPickedGroups(picked).empty();
}

void KRContactGroupPickerViewController::loadView() {
    std::vector<std::string> picked;
    // Without a delegate the picked list stays empty and all fields are offered.
    if (auto delegate = m_groupPickerDelegate.lock()) picked = delegate->alreadyPickedGroups();
    m_pickableGroups = pickableGroupsWithPickedGroups(picked);

    // The frame is only a starting size; the flexible width and height below let the table follow
    // its container.
    base::Ref<tk::TableView> table =
        tk::TableView::initWithFrame_style(tk::Rect(0, 0, 320, 480), tk::TableViewStyleGrouped);
    table->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    table->setDataSource(this);
    table->setDelegate(this);
    if (KRUIIsGlimcall()) {
        table->setBackgroundColor(tk::Color::clearColor());
        table->setSeparatorStyle(tk::TableViewCellSeparatorStyleSingleLine);
        // Both branches are wrapped in the same RefPtr type because the conditional operator needs
        // a common type.
        table->setSeparatorColor(KRUIIsBlurSupported()
                                     ? base::RefPtr<tk::Color>(KRGlimcallColors::glimcallLightSeparatorColor())
                                     : base::RefPtr<tk::Color>(tk::Color::colorWithRed_green_blue_alpha(
                                           128.f / 255, 128.f / 255, 128.f / 255, 0.8f)));
    }
    m_tableView = table.ptr();
    setView(table.ptr());
}

void KRContactGroupPickerViewController::viewWillAppear(bool animated) {
    tk::ViewController::viewWillAppear(animated);
    // The button is added only where the presentation calls for it. It is set on each appearance,
    // since the answer depends on how the picker is presented.
    if (KRPresentation::kr_shouldShowNavBarButtons(*this))
        navigationItem()->setLeftBarButtonItem(tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
            tk::BarButtonSystemItemCancel, this, TK_SELECTOR(KRContactGroupPickerViewController, cancel)));
    // Runs after loadView, so in a popover this colour replaces the clear background set there.
    // The rows copy it from the table in tableView_willDisplayCell_forRowAtIndexPath.
    if (m_tableView && KRPresentation::kr_shouldUseTransparentBackgroundInPopovers(*this))
        m_tableView->setBackgroundColor(KRUIDefaultColors::cardBackgroundInPopoverColor());
}

void KRContactGroupPickerViewController::cancel(base::Object*) {
    // The delegate may dismiss the picker from inside this call and drop the last reference to it.
    base::Ref keep(*this);
    if (auto delegate = m_groupPickerDelegate.lock()) delegate->contactGroupPickerDidCancel(this);
}

// Returns null for a path outside the list. The pointer leads into m_pickableGroups, so it is good
// only while that list is unchanged.
const std::string* KRContactGroupPickerViewController::keyAtIndexPath(tk::IndexPath path) const {
    if (path.section < 0 || size_t(path.section) >= m_pickableGroups.size()) return nullptr;
    const std::vector<std::string>& section = m_pickableGroups[size_t(path.section)];
    if (path.row < 0 || size_t(path.row) >= section.size()) return nullptr;
    return &section[size_t(path.row)];
}

int64_t KRContactGroupPickerViewController::numberOfSectionsInTableView(tk::TableView*) {
    return int64_t(m_pickableGroups.size());
}

int64_t KRContactGroupPickerViewController::tableView_numberOfRowsInSection(tk::TableView*, int64_t section) {
    // A section out of range has no rows. The sign is tested before the cast to an unsigned size.
    return section >= 0 && size_t(section) < m_pickableGroups.size() ? int64_t(m_pickableGroups[size_t(section)].size())
                                                                     : 0;
}

base::RefPtr<tk::TableViewCell> KRContactGroupPickerViewController::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                                    tk::IndexPath path) {
    base::RefPtr<tk::TableViewCell> cell = table->dequeueReusableCellWithIdentifier(kCellReuseIdentifier);
    // The pool is empty at first, so a cell is made when there is none to reuse.
    if (!cell)
        cell = tk::TableViewCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, kCellReuseIdentifier);
    const std::string* key = keyAtIndexPath(path);
    // A key without a localized name is shown as the key itself. A path out of range sets an empty
    // text, which also wipes what a reused cell showed before.
    cell->textLabel()->setText(
        key ? KRPersonCopyLocalizedPropertyName(KPContact::propertyIDForProperty(*key)).value_or(*key) : std::string());
    return cell;
}

void KRContactGroupPickerViewController::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table,
                                                                                     tk::TableViewCell* cell,
                                                                                     tk::IndexPath) {
    if (KRUIIsGlimcall()) {
        cell->setBackgroundColor(tk::Color::clearColor());
        cell->textLabel()->setTextColor(tk::Color::whiteColor());
        drawSelectionOverBlur(cell);
    }
    // Comes after the clear colour above so that the popover background wins when both conditions
    // hold.
    if (KRPresentation::kr_shouldUseTransparentBackgroundInPopovers(*this))
        cell->setBackgroundColor(table->backgroundColor());
}

std::optional<tk::IndexPath> KRContactGroupPickerViewController::tableView_willSelectRowAtIndexPath(tk::TableView* table,
                                                                                                    tk::IndexPath path) {
    // The lookup gives null for a row that is not on screen, which the helper accepts. Returning
    // the same path lets the selection go ahead.
    drawSelectionOverBlur(table->cellForRowAtIndexPath(path));
    return path;
}

base::RefPtr<tk::View> KRContactGroupPickerViewController::tableView_viewForHeaderInSection(tk::TableView*, int64_t) {
    // Null supplies no custom view. The label made below has no text; it only colours the band
    // above a section.
    if (!KRUIIsGlimcall()) return nullptr;
    base::Ref<tk::Label> header = tk::Label::create();
    header->setTextColor(tk::Color::whiteColor());
    header->setBackgroundColor(tk::Color::colorWithRed_green_blue_alpha(0.25f, 0.25f, 0.25f, 1));
    return header.ptr();
}

void KRContactGroupPickerViewController::tableView_didSelectRowAtIndexPath(tk::TableView*, tk::IndexPath path) {
    const std::string* key = keyAtIndexPath(path);
    if (!key) return;
    // The key is copied because the pointer leads into m_pickableGroups, while the delegate is
    // handed a reference to the string and may act on the picker during the call.
    const std::string group = *key;
    base::Ref keep(*this);
    if (auto delegate = m_groupPickerDelegate.lock()) delegate->contactGroupPickerDidFinish_withGroup(this, group);
}
