/*
 * Works out which labels a contact value may carry and shows them in a table to choose from. The
 * static half combines built-in lists, the policy's limits and the labels already in use into an
 * ordered offer with a best index. The view half caches that offer as section 0 and the custom
 * labels as section 1, and the table methods read these caches. A property group must be set
 * before reloadItemLabels, which fills the caches and finds the selected row again. A tap, a new
 * label or a refused pop ends in endPicking, which tells the delegate.
 */
#include "KRItemLabelPicker.h"

#include "KRDatabaseLabels.h"
#include "KRFrameworkBundles.h"
#include "KRStyleProvider.h"
#include "KRTableViewHelper.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/Once.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPolicy.h"
#include "Toolkit/NavigationController.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using Labels = KRItemLabelPicker::Labels;

// These are the raw stored forms of the labels. Comparisons and usage counts work on raw labels,
// and the text shown comes from infoFor.
std::string home() { return "_$!<Home>!$_"; }
std::string work() { return "_$!<Work>!$_"; }
std::string other() { return std::string(kKROtherLabel); }

// The order within a list is the order offered. The transparent comparator of neverCustom lets
// isBuiltInLabel search with a string_view without building a string.
struct BuiltInLabels {
    std::map<KRPropertyID, Labels> byProperty;
    Labels fallback;
    std::set<std::string, std::less<>> neverCustom;
};

const BuiltInLabels& builtIns() {
    static base::OnceValue<BuiltInLabels> table;
    return table.get([] {
        BuiltInLabels t;
        std::string handix(kKRPersonPhoneHandixLabel);
        t.byProperty[kKRPersonPhoneProperty] = {
            "_$!<Mobile>!$_",   handix,          home(), work(), "_$!<Main>!$_", "_$!<HomeFAX>!$_", "_$!<WorkFAX>!$_",
            "_$!<OtherFAX>!$_", "_$!<Pager>!$_", other()};
        t.byProperty[kKRPersonURLProperty] = {"_$!<HomePage>!$_", home(), work(), other()};
        t.byProperty[kKRPersonDateProperty] = {"_$!<Anniversary>!$_", other()};
        t.byProperty[kKRPersonEmailProperty] = {home(), work(), other()};
        t.byProperty[kKRPersonRelatedNamesProperty] = {"_$!<Mother>!$_",    "_$!<Father>!$_",  "_$!<Parent>!$_",
                                                       "_$!<Brother>!$_",   "_$!<Sister>!$_",  "_$!<Child>!$_",
                                                       "_$!<Friend>!$_",    "_$!<Spouse>!$_",  "_$!<Partner>!$_",
                                                       "_$!<Assistant>!$_", "_$!<Manager>!$_", other()};
        // The explicit empty list matters: a property missing from the map would get the fallback
        // labels instead of none.
        t.byProperty[kKRPersonNoteProperty] = {};
        // Must follow the email entry: operator[] on a missing key would insert an empty list and
        // leave the fallback without labels.
        t.fallback = t.byProperty[kKRPersonEmailProperty];
        // Covers each label used in the lists above. One added there but not here would also
        // appear among the custom labels once the database returns it.
        t.neverCustom = {"_$!<Mobile>!$_",
                         handix,
                         "_$!<Main>!$_",
                         "_$!<WorkFAX>!$_",
                         "_$!<Pager>!$_",
                         "_$!<HomeFAX>!$_",
                         "_$!<HomePage>!$_",
                         "_$!<Mother>!$_",
                         "_$!<Father>!$_",
                         "_$!<Parent>!$_",
                         "_$!<Brother>!$_",
                         "_$!<Sister>!$_",
                         "_$!<Child>!$_",
                         "_$!<Friend>!$_",
                         "_$!<Spouse>!$_",
                         "_$!<Partner>!$_",
                         "_$!<Assistant>!$_",
                         "_$!<Manager>!$_",
                         home(),
                         work(),
                         other(),
                         "_$!<Anniversary>!$_",
                         "_$!<OtherFAX>!$_"};
        return t;
    });
}

// Compares object identity, so a second KRUIPerson for the same contact does not match.
bool contains(const std::vector<base::Ref<KRUIPerson>>& people, const KRUIPerson* person) {
    return std::any_of(people.begin(), people.end(), [&](const auto& p) { return p.ptr() == person; });
}

bool contains(const Labels& labels, std::string_view label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

void count(base::Dictionary& usage, const std::string& label) { usage.set(label, usage.get(label).intOr(0) + 1); }

// The labels of the person's own values of the property.
Labels labelsOfValues(KRPropertyID property, const KRUIPerson* person) {
    // A property that does not hold a multi-value gives an empty list. Values without a label are
    // skipped, and duplicates are kept because the usage counts depend on them.
    Labels labels;
    base::RefPtr<KRMultiValue> values = person->copyPropertyValue(property).asObjectOf<KRMultiValue>();
    if (!values) return labels;
    for (KRIndex i = 0, n = KRMultiValueGetCount(values.get()); i < n; ++i)
        if (auto label = KRMultiValueCopyLabelAtIndex(values.get(), i)) labels.push_back(std::move(*label));
    return labels;
}

}  // namespace

// The reference points into the process-wide table and stays valid. A property without its own
// list gets the email labels: home, work, other.
const Labels& KRItemLabelPicker::builtInLabelsForProperty(KRPropertyID property) {
    const BuiltInLabels& t = builtIns();
    auto found = t.byProperty.find(property);
    return found == t.byProperty.end() ? t.fallback : found->second;
}

bool KRItemLabelPicker::isBuiltInLabel(std::string_view label) { return builtIns().neverCustom.count(label) > 0; }

// A policy that names no labels is treated here like no policy and yields the built-in list.
// offeredLabels tells the two cases apart and leaves out a person whose policy returns an empty
// dictionary.
Labels KRItemLabelPicker::defaultLabelsForProperty_policy(KRPropertyID property, KRPolicyRef policy) {
    if (policy)
        if (auto supported = KRPolicyCopySupportedLabelsForProperty(policy, 0, property);
            supported && !supported->empty())
            return supported->keys();
    return builtInLabelsForProperty(property);
}

// Counts how often the person uses each label in the group, as it stands while being edited. Items
// the person cannot write are passed over. Two items labelled home and a new one labelled work
// give home 2, work 1.
base::Dictionary KRItemLabelPicker::copyLabelUsageForPropertyGroup_person(const KRPropertyGroup* group,
                                                                          const KRUIPerson* person) {
    base::Dictionary usage;
    if (!group) return usage;
    for (int64_t i = 0; i < group->itemCount(); ++i) {
        auto people = group->writablePeopleAtIndex(i);
        if (!people || !contains(*people, person)) continue;
        if (auto label = group->actualPropertyLabelAtIndex_forPerson(i, person)) count(usage, *label);
    }
    // The new item has its own index outside the loop's range, so it is counted separately, and
    // with the group's label rather than the person's actual one.
    if (auto adding = group->writablePeopleAtIndex(kKRPropertyGroupNewItemIndex); adding && contains(*adding, person))
        if (auto label = group->propertyLabelAtIndex(kKRPropertyGroupNewItemIndex)) count(usage, *label);
    return usage;
}

base::Dictionary KRItemLabelPicker::copyLabelUsageForProperty_person(KRPropertyID property, const KRUIPerson* person) {
    base::Dictionary usage;
    if (!person) return usage;
    for (const std::string& label : labelsOfValues(property, person)) count(usage, label);
    return usage;
}

// Offers labels for one item of the group, taking into account the people who can write it. With
// no such people the result is empty and the best index is kLabelIndexNotFound.
std::optional<Labels> KRItemLabelPicker::defaultLabelsForPropertyGroup_index_kinroll_outBestLabelIndex_forceIncludeLabels(
    const KRPropertyGroup* group, int64_t index, KRKinrollRef, int64_t* outBestLabelIndex,
    const std::optional<Labels>& forceIncludeLabels) {
    KR_ASSERT(group, "Tried to get default labels without property group or person.");
    std::vector<const KRUIPerson*> people;
    if (auto writable = group->writablePeopleAtIndex(index))
        for (const auto& p : *writable) people.push_back(p.ptr());
    return offeredLabels(group->property(), group, std::move(people), outBestLabelIndex, forceIncludeLabels);
}

std::optional<Labels> KRItemLabelPicker::defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
    KRPropertyID property, const KRUIPerson* person, KRKinrollRef, int64_t* outBestLabelIndex,
    const std::optional<Labels>& forceIncludeLabels) {
    KR_ASSERT(person, "Tried to get default labels without property group or person.");
    return offeredLabels(property, nullptr, {person}, outBestLabelIndex, forceIncludeLabels);
}

std::optional<std::string> KRItemLabelPicker::defaultLabelForProperty_person_kinroll(KRPropertyID property,
                                                                                     const KRUIPerson* person,
                                                                                     KRKinrollRef kinroll) {
    if (!person) return std::nullopt;
    int64_t best = kLabelIndexNotFound;
    auto labels = defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(property, person, kinroll,
                                                                                               &best, std::nullopt);
    // The range check also catches kLabelIndexNotFound, so a property with nothing to offer gives
    // no label rather than a bad index.
    if (!labels || best < 0 || best >= int64_t(labels->size())) return std::nullopt;
    return (*labels)[size_t(best)];
}

// Builds the offer person by person and appends each one's labels to the result. The best index
// refers to the combined list and is set once, by the first person who contributes a label. The
// group may be null, in which case usage is read from the person's stored values.
std::optional<Labels> KRItemLabelPicker::offeredLabels(KRPropertyID property, const KRPropertyGroup* group,
                                                       std::vector<const KRUIPerson*> people, int64_t* outBestLabelIndex,
                                                       const std::optional<Labels>& forceIncludeLabels) {
    const Labels& built = builtInLabelsForProperty(property);
    Labels result;
    int64_t best = kLabelIndexNotFound;
    auto forced = [&](const std::string& label) { return forceIncludeLabels && contains(*forceIncludeLabels, label); };

    for (const KRUIPerson* person : people) {
        KRPolicyRef policy = person->policy();
        // The person's own policy wins, and the group's default only fills in for a missing one.
        // With neither, the built-in lists apply without limits.
        if (!policy && group) policy = group->defaultPolicy();
        std::optional<base::Dictionary> supported =
            policy ? KRPolicyCopySupportedLabelsForProperty(policy, 0, property) : std::nullopt;
        Labels taken;
        if (supported) {
            // An empty dictionary means the policy allows no labels here, so the person adds
            // nothing. An absent dictionary is different and leads to the default list below.
            if (supported->empty()) continue;
            base::Dictionary usage = group ? copyLabelUsageForPropertyGroup_person(group, person)
                                           : copyLabelUsageForProperty_person(property, person);
            auto qualifies = [&](const std::string& label) {
                // The policy's number is how many values may carry the label. With a limit of 2
                // and one use it is still offered; with a limit of 1 and one use it is not, unless
                // forced. Forcing lifts the limit but cannot add a label the policy does not list,
                // since both loops below go through the supported labels.
                int64_t allowed = supported->get(label).intOr(0);
                return (allowed >= 1 && usage.get(label).intOr(0) < allowed) || forced(label);
            };
            auto take = [&](const std::string& label) {
                // The best label is the first one not used yet. Its index is taken before the
                // push, so with an empty result, a used first label and an unused second one, best
                // becomes 1.
                if (best == kLabelIndexNotFound && usage.get(label).intOr(0) == 0)
                    best = int64_t(result.size() + taken.size());
                taken.push_back(label);
            };
            // Built-in labels come first in their fixed order. The policy's remaining labels
            // follow, sorted by raw label without regard to case, so the order does not depend on
            // the dictionary.
            for (const std::string& label : built)
                if (supported->find(label) && qualifies(label)) take(label);
            Labels rest;
            for (const std::string& label : supported->keys())
                if (!contains(taken, label) && qualifies(label)) rest.push_back(label);
            std::sort(rest.begin(), rest.end(), [](const std::string& a, const std::string& b) {
                return base::localizedCaseInsensitiveCompare(a, b) < 0;
            });
            for (const std::string& label : rest) take(label);
            // Every label taken is already in use but still below its limit or forced, so the
            // person's first label becomes the best.
            if (!taken.empty() && best == kLabelIndexNotFound) best = int64_t(result.size());
        } else {
            // Without limits from a policy, labels in use stay on offer, and usage only influences
            // the best index. That work is skipped when the caller did not ask for the index.
            taken = defaultLabelsForProperty_policy(property, policy);
            if (outBestLabelIndex && !taken.empty() && best == kLabelIndexNotFound) {
                Labels used;
                if (group) {
                    for (int64_t i = 0; i < group->itemCount(); ++i)
                        if (auto label = group->actualPropertyLabelAtIndex_forPerson(i, person)) used.push_back(*label);
                } else {
                    KR_ASSERT(result.empty(), "should only have one iteration of the outer for loop over the people, "
                                              "so allDefaultLabels should be empty right now");
                    // Without a group there is exactly one person, whose stored values show what
                    // is used.
                    used = labelsOfValues(property, person);
                }
                // Picks the first unused label, then the other label, then the first in the list.
                // For email with home used the index is 1, work; with home, work and other all
                // used it is 2, other.
                auto unused = std::find_if(taken.begin(), taken.end(),
                                           [&](const std::string& label) { return !contains(used, label); });
                // An index into taken is enough here: best is still unset only while no earlier
                // person has added labels, so result is empty.
                if (unused != taken.end()) best = int64_t(unused - taken.begin());
                else if (auto o = std::find(taken.begin(), taken.end(), other()); o != taken.end())
                    best = int64_t(o - taken.begin());
                else best = int64_t(result.size());
            }
        }
        result.insert(result.end(), taken.begin(), taken.end());
    }
    // Written even when nothing is offered, so the caller's variable does not keep an old value.
    if (outBestLabelIndex) *outBestLabelIndex = best;
    if (result.empty()) return std::nullopt;
    return result;
}

// The picker ------------------------------------------------------------------------------------------

namespace {

std::string localizedFrameworkString(std::string_view key) {
    return KRKinrollUIBundle()->localizedStringForKey_value_table(key, key, "KR");
}

KRItemLabelPicker::LabelInfo infoFor(const std::string& label) { return {label, KRLocalizedDatabaseLabel(label)}; }

// Null means the list is not loaded or the row is outside it. In section 1 the row just past the
// last label is the add row, which callers recognise by this null. The pointer is valid only until
// the list changes.
const KRItemLabelPicker::LabelInfo* infoAt(const std::optional<std::vector<KRItemLabelPicker::LabelInfo>>& list,
                                           int64_t row) {
    if (!list || row < 0 || row >= int64_t(list->size())) return nullptr;
    return &(*list)[size_t(row)];
}

}  // namespace

std::string KRItemLabelPicker::LabelInfo::description() const {
    return base::format("{ label=%@, localized=%@ }", label, localizedLabel);
}

base::Ref<KRItemLabelPicker> KRItemLabelPicker::initWithFrame(const tk::Rect& frame) {
    auto picker = base::adoptRef(new KRItemLabelPicker(frame));
    // The table is connected once the picker is fully built and owned, so it cannot call back into
    // a half-constructed object.
    picker->m_tableView->setDataSource(picker.ptr());
    picker->m_tableView->setDelegate(picker.ptr());
    return picker;
}

KRItemLabelPicker::KRItemLabelPicker(const tk::Rect& frame)
    : tk::View(frame),
      m_tableView(tk::TableView::initWithFrame_style(tk::Rect{{0, 0}, frame.size}, tk::TableViewStyleGrouped)) {
    setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    m_tableView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    m_tableView->setAllowsSelectionDuringEditing(true);
    addSubview(m_tableView.ptr());
}

// The table is reference counted and can outlive the picker, so its pointers back are cleared
// here.
KRItemLabelPicker::~KRItemLabelPicker() {
    m_tableView->setDataSource(nullptr);
    m_tableView->setDelegate(nullptr);
}

base::Ref<KRStyleProviderProtocol> KRItemLabelPicker::provider() const {
    if (m_styleProvider) return base::Ref<KRStyleProviderProtocol>(*m_styleProvider);
    return KRStyleProvider::defaultStyleProvider();
}

// Does not refresh the cached labels, so reloadItemLabels has to follow before the table shows the
// new group's offer. A null group leaves the property at 0.
void KRItemLabelPicker::setPropertyGroup_itemIndex(KRPropertyGroup* group, int64_t index) {
    if (group == m_propertyGroup.get()) return;
    m_propertyGroup = group;
    m_property = group ? group->property() : 0;
    m_itemIndex = index;
}

// Opened on first need when no handle has been set. Opening can fail, so callers check for null,
// and a failed attempt is repeated on the next call.
KRKinrollRef KRItemLabelPicker::kinroll() {
    if (!m_kinroll) m_kinroll = KRKinrollCreateWithOptionsAndPolicy(nullptr, 1);
    return m_kinroll.get();
}

// One writable person who allows custom labels is enough, even if others do not. The answer
// decides whether the table has a second section, and it needs a property group.
bool KRItemLabelPicker::allowsCustomLabels() const {
    KR_ASSERT(m_propertyGroup, "Should have property group if we're asking about whether we allow custom labels.");
    auto people = m_propertyGroup->writablePeopleAtIndex(m_itemIndex);
    if (!people) return false;
    return std::any_of(people->begin(), people->end(),
                       [&](const auto& person) { return person->allowsCustomLabelsForProperty(m_property); });
}

bool KRItemLabelPicker::canEdit() const { return m_customInfos && !m_customInfos->empty(); }

bool KRItemLabelPicker::isEditing() const { return m_tableView->isEditing(); }

void KRItemLabelPicker::setIsEditing_animate(bool editing, bool animate) {
    if (editing == isEditing()) return;
    m_tableView->setEditing_animated(editing, animate);
}

void KRItemLabelPicker::toggleEditing() { setIsEditing_animate(!isEditing(), false); }

// Unset lists mean not loaded, which differs from loaded and empty: while either is unset, taps
// are ignored and setSelectedLabel only remembers the label.
void KRItemLabelPicker::resetLabelCaches() {
    m_defaultInfos.reset();
    m_customInfos.reset();
}

void KRItemLabelPicker::displayScrollerIndicators() { m_tableView->flashScrollIndicators(); }

void KRItemLabelPicker::reloadItemLabels() {
    resetLabelCaches();
    std::vector<LabelInfo> custom;
    if (allowsCustomLabels()) {
        Labels labels;
        // Labels created in this picker are added to those in the database. The seen set below
        // keeps one row for a label present in both.
        if (KRKinrollRef handle = kinroll()) labels = KRKinrollCopyAllLabels(handle);
        labels.insert(labels.end(), m_additionalLabels.begin(), m_additionalLabels.end());
        std::set<std::string> seen;
        for (const std::string& label : labels)
            if (!isBuiltInLabel(label) && seen.insert(label).second) custom.push_back(infoFor(label));
        // Sorted by the text the user sees, not by the raw label.
        std::stable_sort(custom.begin(), custom.end(), [](const LabelInfo& a, const LabelInfo& b) {
            return base::compareStrings(a.localizedLabel, b.localizedLabel) < 0;
        });
    }
    m_customInfos = std::move(custom);

    std::optional<Labels> force;
    // The item's own label counts as used, so a label with a limit of 1 would vanish from its own
    // picker. Forcing the saved label keeps it on offer where the policy lists it.
    if (m_savedLabel) force = Labels{*m_savedLabel};
    std::vector<LabelInfo> offered;
    if (auto labels = defaultLabelsForPropertyGroup_index_kinroll_outBestLabelIndex_forceIncludeLabels(
            m_propertyGroup.get(), m_itemIndex, m_kinroll.get(), nullptr, force))
        for (const std::string& label : *labels) offered.push_back(infoFor(label));
    m_defaultInfos = std::move(offered);

    m_tableView->reloadData();
    // The rows may have moved, so the selected path is looked up again, after the table has taken
    // in the new lists. The argument is passed by value, so handing over the member itself is
    // fine.
    setSelectedLabel(m_selectedLabel);
}

// Can be called before the first reload: the label is stored and its row is found when the lists
// load. The offered labels are searched before the custom ones, and a label in neither list stays
// selected without a row.
void KRItemLabelPicker::setSelectedLabel(std::optional<std::string> label) {
    m_selectedLabel = std::move(label);
    if (!m_defaultInfos || !m_customInfos) return;
    std::optional<tk::IndexPath> found;
    if (m_selectedLabel) {
        auto matches = [&](const LabelInfo& info) { return info.label == *m_selectedLabel; };
        if (auto d = std::find_if(m_defaultInfos->begin(), m_defaultInfos->end(), matches); d != m_defaultInfos->end())
            found = tk::IndexPath{0, int64_t(d - m_defaultInfos->begin())};
        else if (auto c = std::find_if(m_customInfos->begin(), m_customInfos->end(), matches); c != m_customInfos->end())
            found = tk::IndexPath{1, int64_t(c - m_customInfos->begin())};
    }
    m_selectedPath = found;
    if (found)
        KRTableViewHelper::syncTableView_withIndexPath_animated_styleProvider(m_tableView.ptr(), found, false,
                                                                              provider().ptr());
}

// Tells the owner whether it may go back by itself. If the selected label is in neither the
// database's list nor m_additionalLabels, or none is selected, the selection is cleared and
// picking ends as confirmed with no label. The false result then leaves the next step to the
// delegate. A delegate without the ending callback gets true.
bool KRItemLabelPicker::shouldPopItem() {
    bool known = false;
    if (m_selectedLabel) {
        Labels stored;
        if (KRKinrollRef handle = kinroll()) stored = KRKinrollCopyAllLabels(handle);
        known = contains(stored, *m_selectedLabel) || contains(m_additionalLabels, *m_selectedLabel);
    }
    using Ended = KRItemLabelPickerDelegate::Opt_itemLabelPicker_endedWithSelectionConfirmed_animate;
    if (known || !base::implements<Ended>(m_delegate.unsafeGet())) return true;
    m_selectedLabel.reset();
    m_selectedPath.reset();
    endPicking(true, true);
    return false;
}

void KRItemLabelPicker::endPicking(bool confirmed, bool animate) {
    // The delegate may let go of the picker during the callback, so a reference is held until it
    // returns.
    base::Ref keep(*this);
    auto delegate = m_delegate.lock();
    using Ended = KRItemLabelPickerDelegate::Opt_itemLabelPicker_endedWithSelectionConfirmed_animate;
    if (auto* d = delegate.optional<Ended>())
        d->itemLabelPicker_endedWithSelectionConfirmed_animate(this, confirmed, animate);
}

void KRItemLabelPicker::setBackgroundColor(base::RefPtr<tk::Color> color) {
    tk::View::setBackgroundColor(color);
    m_tableView->setBackgroundColor(color);
    if (m_styleProvider && !m_styleProvider->labelPickerUsesOpaqueBackground()) m_tableView->setBackgroundView(nullptr);
    std::vector<tk::TableViewCell*> cells = m_tableView->visibleCells();
    if (cells.empty()) return;
    // Read before the first loop, which would otherwise overwrite it, and retained because the
    // cells may drop it. The visible cells all end up with the colour the last of them had before.
    base::RefPtr<tk::Color> kept(cells.back()->backgroundColor());
    for (tk::TableViewCell* cell : cells) cell->setBackgroundColor(color);
    for (tk::TableViewCell* cell : cells) cell->setBackgroundColor(kept);
}

// Table ------------------------------------------------------------------------------------------------

int64_t KRItemLabelPicker::numberOfSectionsInTableView(tk::TableView*) { return allowsCustomLabels() ? 2 : 1; }

int64_t KRItemLabelPicker::tableView_numberOfRowsInSection(tk::TableView*, int64_t section) {
    if (section == 0) return m_defaultInfos ? int64_t(m_defaultInfos->size()) : 0;
    // The add row comes after the labels: with three custom labels there are four rows, and row 3
    // adds a new one. Disabling it leaves three.
    return (m_customInfos ? int64_t(m_customInfos->size()) : 0) + (m_addLabelDisabled ? 0 : 1);
}

base::RefPtr<tk::TableViewCell> KRItemLabelPicker::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                   tk::IndexPath path) {
    base::Ref<KRChameleonCell> cell =
        KRTableViewHelper::pickerRowCell(table, kKRItemLabelPickerReuseIdentifier, m_styleProvider.get());
    const LabelInfo* info = infoAt(path.section == 0 ? m_defaultInfos : m_customInfos, path.row);
    cell->textLabel()->setText(info ? info->localizedLabel : localizedFrameworkString("ADD_CUSTOM_LABEL_BUTTON"));
    return cell;
}

void KRItemLabelPicker::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView*, tk::TableViewCell* cell,
                                                                    tk::IndexPath path) {
    // Set each time a cell is about to appear, because a reused cell may still carry the look of
    // another row. With no selected path no row matches.
    KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(cell, m_selectedPath == path, provider().ptr());
}

void KRItemLabelPicker::tableView_didSelectRowAtIndexPath(tk::TableView*, tk::IndexPath path) {
    if (!m_defaultInfos || !m_customInfos) return;
    const LabelInfo* info = infoAt(path.section == 0 ? m_defaultInfos : m_customInfos, path.row);
    if (!info) {
        createNewCustomLabel();
        return;
    }
    selectRowAtIndexPath(path);
    // Stored before picking ends, so the delegate finds the new choice when it is called.
    m_selectedLabel = info->label;
    endPicking(true, true);
}

void KRItemLabelPicker::selectRowAtIndexPath(tk::IndexPath path) {
    // The old row is unmarked first, so tapping the row already selected still leaves it marked.
    if (m_selectedPath)
        KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(m_tableView->cellForRowAtIndexPath(*m_selectedPath),
                                                                    false, provider().ptr());
    m_selectedPath = path;
    KRTableViewHelper::prepareCell_asSelectedCell_styleProvider(m_tableView->cellForRowAtIndexPath(path), true,
                                                                provider().ptr());
}

// Includes the add row, which gets the insert control in edit mode while the labels get the delete
// control.
bool KRItemLabelPicker::tableView_canEditRowAtIndexPath(tk::TableView*, tk::IndexPath path) { return path.section == 1; }

tk::TableViewCellEditingStyle KRItemLabelPicker::tableView_editingStyleForRowAtIndexPath(tk::TableView*,
                                                                                         tk::IndexPath path) {
    if (path.section != 1) return tk::TableViewCellEditingStyleNone;
    return infoAt(m_customInfos, path.row) ? tk::TableViewCellEditingStyleDelete : tk::TableViewCellEditingStyleInsert;
}

void KRItemLabelPicker::tableView_commitEditingStyle_forRowAtIndexPath(tk::TableView*,
                                                                       tk::TableViewCellEditingStyle style,
                                                                       tk::IndexPath path) {
    if (style == tk::TableViewCellEditingStyleInsert) {
        createNewCustomLabel();
        return;
    }
    if (style != tk::TableViewCellEditingStyleDelete) return;
    KR_ASSERT(path.section == 1, "should only be editing custom labels");
    // deleteCustomLabelAtIndexPath indexes the list without a check, so the add row and stale rows
    // are turned away here.
    if (!infoAt(m_customInfos, path.row)) return;
    deleteCustomLabelAtIndexPath(path);
}

bool KRItemLabelPicker::deleteLabelFromDatabase(const std::string& label) {
    KRKinrollRef shared = kinroll();
    if (!shared) return false;
    // The picker's handle may be the card's while it edits: saving it would
    // store the card's unfinished changes with the deletion.
    base::RefPtr<KRKinroll> own = KRKinrollCreateWithDatabaseDirectory(KRCKinrollCopyKinrollDBDirectory(shared));
    if (!own) {
        KR_LOG_ERROR("Could not open the contacts database to delete a custom label");
        return false;
    }
    // A failed deletion skips the save. Either failure reverts this handle and returns false, and
    // the caller then leaves the row and the selection as they were.
    if (!KRCDeleteLabel(own.get(), label) || !KRCSave(own.get())) {
        KR_LOG_ERROR("Could not delete a custom label from the contacts database");
        KRKinrollRevert(own.get());
        return false;
    }
    return true;
}

void KRItemLabelPicker::deleteCustomLabelAtIndexPath(tk::IndexPath path) {
    base::Ref keep(*this);
    // Copied because the entry is erased below while the label is still needed for the delegate.
    std::string label = (*m_customInfos)[size_t(path.row)].label;
    if (!deleteLabelFromDatabase(label)) return;

    // Without this, the next reload would bring back a label that was created in this picker.
    m_additionalLabels.erase(std::remove(m_additionalLabels.begin(), m_additionalLabels.end(), label),
                             m_additionalLabels.end());
    // The list must shrink before the table is told to delete the row, since the table checks its
    // row count against the data source.
    m_customInfos->erase(m_customInfos->begin() + path.row);

    auto delegate = m_delegate.lock();
    // Rows below the deleted one move up: with row 3 selected, deleting row 1 puts the selection
    // at row 2. Deleting the selected row switches to the other label and reports the change. A
    // selection above it or in section 0 is unaffected.
    if (m_selectedPath && m_selectedPath->section == 1) {
        if (m_selectedPath->row > path.row) {
            setSelectedLabel(m_selectedLabel);
        } else if (m_selectedPath->row == path.row) {
            setSelectedLabel(std::string(kKROtherLabel));
            if (auto* d = delegate.optional<KRItemLabelPickerDelegate::Opt_itemLabelPickerDidChangeSelection>())
                d->itemLabelPickerDidChangeSelection(this);
        }
    }
    if (auto* d = delegate.optional<KRItemLabelPickerDelegate::Opt_itemLabelPicker_deletedCustomLabel>())
        d->itemLabelPicker_deletedCustomLabel(this, label);
    m_tableView->deleteRowsAtIndexPaths_withRowAnimation({path}, tk::TableViewRowAnimationRight);

    // With no custom label left there is nothing to delete, so edit mode ends before the delegate
    // is told.
    if (m_customInfos->empty()) {
        setIsEditing_animate(false, false);
        if (auto* d = delegate.optional<KRItemLabelPickerDelegate::Opt_itemLabelPickerDeletedLastCustomLabel>())
            d->itemLabelPickerDeletedLastCustomLabel(this);
    }
}

// Creating a custom label ---------------------------------------------------------------------------------

void KRItemLabelPicker::createNewCustomLabel() {
    // The delegate doubles as the presenting screen: unless it is a view controller inside a
    // navigation controller, nothing happens.
    auto* host = dynamic_cast<tk::ViewController*>(m_delegate.unsafeGet());
    tk::NavigationController* navigation = host ? host->navigationController() : nullptr;
    if (!navigation) return;
    base::Ref<tk::NavigationController> keepNavigation(*navigation);
    auto editor = KRSimpleTextInputViewController::init();
    editor->setStyleProvider(m_styleProvider);
    editor->setDelegate(this);
    editor->setTitleLocalizationKey("CUSTOM_NAVIGATION_TITLE");
    editor->setPlaceholder(localizedFrameworkString("CUSTOM_LABEL_PLACEHOLDER"));
    // Pushed onto the current stack when that is shown as a sheet or the style asks for it.
    // Otherwise the editor is presented modally and gets its own navigation controller.
    if (navigation->isShownAsSheet() || provider()->labelPickerShouldPushCustomLabelCreator()) {
        navigation->pushViewController_animated(editor.ptr(), true);
        return;
    }
    auto wrapper = tk::NavigationController::initWithRootViewController(editor.ptr());
    wrapper->setModalPresentationStyle(tk::ModalPresentationOverCurrentContext);
    navigation->presentViewController_animated_completion(wrapper.ptr(), true, nullptr);
}

void KRItemLabelPicker::simpleTextInputViewController_didCompleteWithValue(KRSimpleTextInputViewController*,
                                                                           const std::optional<std::string>& value) {
    base::Ref keep(*this);
    bool created = value && !value->empty();
    if (created) {
        // The label has to be in m_additionalLabels before the reload, or it would have no row to
        // select. It is kept in memory here and not written to the database.
        m_additionalLabels.push_back(*value);
        m_selectedLabel = *value;
        reloadItemLabels();
        // True only while endPicking runs, so the delegate can tell a new label from an existing
        // one. An absent or empty value skips all this and ends picking as not confirmed.
        m_didCreateNewLabel = true;
    }
    endPicking(created, false);
    m_didCreateNewLabel = false;
}

bool KRItemLabelPicker::simpleTextInputViewControllerShouldDismissKeyboard(KRSimpleTextInputViewController*) {
    auto delegate = m_delegate.lock();
    if (auto* d = delegate.optional<KRItemLabelPickerDelegate::Opt_itemLabelPickerShouldDismissKeyboard>())
        return d->itemLabelPickerShouldDismissKeyboard(this);
    // The keyboard may be dismissed unless a delegate that implements the question says otherwise.
    return true;
}
