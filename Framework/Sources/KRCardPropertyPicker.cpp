/*
 * Offers optional contact properties in a grouped table and reports the tapped one to a delegate.
 * setProperties filters the given list by the account policies and files it into m_sections, which
 * the table callbacks then read, so the table has no rows until it is called. Twitter is a
 * property known only to the picker: it is filed beside the social profile and turned back into it
 * on a tap.
 */
#include "KRCardPropertyPicker.h"

#include "KRFrameworkBundles.h"
#include "KRPersonAdditions.h"
#include "KRStyleProvider.h"
#include "KRTableViewHelper.h"
#include "KRUIPerson.h"

#include "ContactsDatabase/KRProperties.h"
#include "Toolkit/Label.h"

#include <algorithm>
#include <array>

namespace {

// The sections, in the order they are shown.
enum Section : size_t {
    // These values index the filed array in setProperties only. Empty sections are dropped
    // afterwards, so a table section number is not one of these values.
    NameAffixes,
    Job,
    Twitter,
    SocialProfile,
    InstantMessage,
    Dates,
    RelatedNames,
    Note,
    // Sizes the filed array, so it must stay last.
    SectionCount,
};

bool contains(const KRPropertyList& list, KRPropertyID property) {
    return std::find(list.begin(), list.end(), property) != list.end();
}

}  // namespace

base::Ref<KRCardPropertyPicker> KRCardPropertyPicker::initWithFrame_policies(const tk::Rect& frame,
                                                                             KRCardPropertyPickerPolicies policies) {
    base::Ref<KRCardPropertyPicker> picker = base::adoptRef(new KRCardPropertyPicker(frame, std::move(policies)));
    // The table is wired here, once the picker is fully built and held by a reference, not in the
    // constructor.
    picker->m_tableView->setDataSource(picker.ptr());
    picker->m_tableView->setDelegate(picker.ptr());
    return picker;
}

KRCardPropertyPicker::KRCardPropertyPicker(const tk::Rect& frame, KRCardPropertyPickerPolicies policies)
    : tk::View(frame), m_policies(std::move(policies)),
      m_tableView(tk::TableView::initWithFrame_style(tk::Rect{{0, 0}, frame.size}, tk::TableViewStyleGrouped)) {
    m_tableView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    addSubview(m_tableView.ptr());
}

KRCardPropertyPicker::~KRCardPropertyPicker() {
    // The table is reference counted and outlives the picker if someone else holds it, so both
    // links back are cut first.
    m_tableView->setDataSource(nullptr);
    m_tableView->setDelegate(nullptr);
}

KRCardPropertyPickerPolicies KRCardPropertyPicker::policiesForAllLinkedPeopleOfPerson(const KRUIPerson& person) {
    KRCardPropertyPickerPolicies policies;
    for (const base::Ref<KRUIPerson>& linked : person.linkedPeople()) policies.emplace_back(linked->policy());
    return policies;
}

// One accepting account is enough: with limits of 0 and 1 the property is allowed. With no
// policies at all any_of is false, so a picker made by initWithFrame offers nothing.
bool KRCardPropertyPicker::propertyIsAllowed(KRPropertyID property) const {
    // An empty entry reads as no limit, the database's own rule for an account without a policy.
    return std::any_of(m_policies.begin(), m_policies.end(), [property](const base::RefPtr<KRPolicy>& policy) {
        return KRPolicyMaximumNumberOfValuesForProperty(policy.get(), kKRPersonType, property) > 0;
    });
}

void KRCardPropertyPicker::setProperties(const std::optional<std::vector<KRPropertyID>>& properties) {
    if (!properties) return;
    const KRPropertyList nameAffixes = KRPersonAdditions::copyOptionalNameAffixProperties();
    const KRPropertyList job = KRPersonAdditions::copyOptionalJobProperties();
    const KRPropertyList others = KRPersonAdditions::copyOptionalProperties();
    std::array<std::vector<KRPropertyID>, SectionCount> filed;
    for (KRPropertyID property : *properties) {
        if (!propertyIsAllowed(property)) continue;
        // The lists are tried in order and the first that has the property wins. Within a section
        // the rows keep the order of the given list, and a property given twice gets two rows.
        if (contains(nameAffixes, property)) {
            filed[NameAffixes].push_back(property);
        } else if (contains(job, property)) {
            filed[Job].push_back(property);
        } else if (contains(others, property)) {
            switch (property) {
            case kKRPersonBirthdayProperty:
            case kKRPersonDateProperty: filed[Dates].push_back(property); break;
            case kKRPersonSocialProfileProperty:
                // One social-profile entry makes two rows in two sections. Given note then social
                // profile, the table shows Twitter, social profile and note, since the section
                // order comes from the enum and not from the input.
                filed[Twitter].push_back(kKRCardPropertyPickerTwitterProperty);
                filed[SocialProfile].push_back(property);
                break;
            case kKRPersonInstantMessageProperty: filed[InstantMessage].push_back(property); break;
            case kKRPersonRelatedNamesProperty: filed[RelatedNames].push_back(property); break;
            case kKRPersonNoteProperty: filed[Note].push_back(property); break;
            // An optional property that has no section here is left out of the list.
            default: break;
            }
        }
    }
    m_sections.clear();
    // Dropping the empty sections closes the gaps: with only job and note filed, job becomes table
    // section 0 and note section 1.
    for (std::vector<KRPropertyID>& section : filed)
        if (!section.empty()) m_sections.push_back(std::move(section));
    // The section and row counts have changed, so the table has to ask for them again before it
    // uses an old index path.
    m_tableView->reloadData();
}

KRStyleProviderProtocol* KRCardPropertyPicker::styleProvider() const {
    auto delegate = m_delegate.lock();
    return delegate ? delegate->styleProvider() : nullptr;
}

void KRCardPropertyPicker::deselectAllRowsWithAnimation(bool animated) {
    if (std::optional<tk::IndexPath> selected = m_tableView->indexPathForSelectedRow())
        m_tableView->deselectRowAtIndexPath_animated(*selected, animated);
}

void KRCardPropertyPicker::setBackgroundColor(base::RefPtr<tk::Color> color) {
    tk::View::setBackgroundColor(color);
    m_tableView->setBackgroundColor(std::move(color));
    KRStyleProviderProtocol* provider = styleProvider();
    // Without a delegate or a provider the table keeps its background view.
    if (provider && !provider->labelPickerUsesOpaqueBackground()) m_tableView->setBackgroundView(nullptr);
}

std::optional<KRPropertyID> KRCardPropertyPicker::propertyAtIndexPath(tk::IndexPath path) const {
    // The sign is tested before the cast, which would turn a negative index into a huge one. A
    // path outside the sections gives nothing, so callers need no check of their own.
    if (path.section < 0 || size_t(path.section) >= m_sections.size()) return std::nullopt;
    const std::vector<KRPropertyID>& section = m_sections[size_t(path.section)];
    if (path.row < 0 || size_t(path.row) >= section.size()) return std::nullopt;
    return section[size_t(path.row)];
}

int64_t KRCardPropertyPicker::numberOfSectionsInTableView(tk::TableView*) {
    return m_sections.empty() ? 1 : int64_t(m_sections.size());
}

int64_t KRCardPropertyPicker::tableView_numberOfRowsInSection(tk::TableView*, int64_t section) {
    // Section 0 of an empty picker fails the bound check and reports 0 rows, which fits the single
    // section announced for that case.
    return section >= 0 && size_t(section) < m_sections.size() ? int64_t(m_sections[size_t(section)].size()) : 0;
}

base::RefPtr<tk::TableViewCell> KRCardPropertyPicker::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                      tk::IndexPath path) {
    // The provider is held by reference while the cell is built. The default one steps in when the
    // delegate gives none, because the text colour below is read without a null check.
    base::RefPtr<KRStyleProviderProtocol> provider(styleProvider());
    if (!provider) provider = KRStyleProvider::defaultStyleProvider();
    base::Ref<KRChameleonCell> cell =
        KRTableViewHelper::pickerRowCell(table, kKRCardPropertyPickerReuseIdentifier, provider.get());
    cell->textLabel()->setTextColor(provider->personLabelColor());
    // A path without a property falls back to 0, so the table still gets a cell.
    const KRPropertyID property = propertyAtIndexPath(path).value_or(0);
    // The Twitter value is the social-profile property plus 50000 and not a database property, so
    // its title comes from the framework's strings.
    cell->textLabel()->setText(property == kKRCardPropertyPickerTwitterProperty
                                   ? KRLocalizedFrameworkString("TWITTER_FIELD_NAME")
                                   : KRPersonCopyLocalizedPropertyName(property).value_or(std::string()));
    // The tag holds the picker's own value, so the Twitter row carries the Twitter property here
    // and not the social-profile one.
    cell->setTag(property);
    return cell;
}

void KRCardPropertyPicker::tableView_didSelectRowAtIndexPath(tk::TableView*, tk::IndexPath path) {
    const std::optional<KRPropertyID> property = propertyAtIndexPath(path);
    if (!property) return;
    // The delegate may drop its last reference to the picker during the callback; this one keeps
    // it alive until the method returns.
    base::Ref keep(*this);
    auto delegate = m_delegate.lock();
    using Selected = KRCardPropertyPickerDelegate::Opt_propertyPicker_selectedProperty;
    using WithDefault = KRCardPropertyPickerDelegate::Opt_propertyPicker_selectedProperty_withDefaultValue;
    auto* selected = delegate.optional<Selected>();
    // A delegate with only the default-value operation hears nothing, not even for the Twitter
    // row.
    if (!selected) return;
    if (*property != kKRCardPropertyPickerTwitterProperty) {
        selected->propertyPicker_selectedProperty(this, *property);
    } else if (auto* withDefault = delegate.optional<WithDefault>()) {
        withDefault->propertyPicker_selectedProperty_withDefaultValue(this, kKRPersonSocialProfileProperty,
                                                                      base::Value(kKRPersonSocialProfileServiceTwitter));
    } else {
        selected->propertyPicker_selectedProperty(this, kKRPersonSocialProfileProperty);
    }
}
