// The store of the legacy card's actions: filing by grouping, what counts as
// the same action, removal of emptied lists, ordering within a list, the
// per-property groupings, the hidden record and the top-or-bottom-only questions.

#include "KRPersonTableActionDataSource.h"

#include "TableActionFixtures.h"

#include "ContactsDatabase/KRProperties.h"
#include "Testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace table_action_fixtures;
using ActionList = KRPersonTableActionDataSource::ActionList;

// These three groupings have a meaning of their own. The other numbers used below, such as 5, 7 or
// -2, are groupings kept separately for each property.
constexpr int32_t kTop = kKRPersonTableActionGroupingTop;
constexpr int32_t kInline = kKRPersonTableActionGroupingInline;
constexpr int32_t kBottom = kKRPersonTableActionGroupingBottom;
constexpr KRPropertyID kPhone = kKRPersonPhoneProperty;
constexpr KRPropertyID kEmail = kKRPersonEmailProperty;

// Two hosts serve as distinct targets. The fixture holds them for the length of a test because
// actions keep their targets only weakly.
class KRPersonTableActionDataSourceTests : public testing_support::KRTest {
protected:
    void SetUp() override {
        testing_support::KRTest::SetUp();
        store = KRPersonTableActionDataSource::init();
        host = base::makeRef<Host>();
        other = base::makeRef<Host>();
    }
    void TearDown() override {
        // The store goes first, while the hosts its actions point to are still there.
        store = nullptr;
        host = nullptr;
        other = nullptr;
        testing_support::KRTest::TearDown();
    }
    // Files an action with defaults, so that a test names just what matters to it. Without a
    // target the action goes to host, so two calls with the same property, grouping and selector
    // are duplicates and the second gives null. A test that wants several such actions in one list
    // has to pass different targets.
    base::RefPtr<KRPersonTableAction> add(std::string title, KRPropertyID property, int32_t grouping,
                                          int32_t ordering = 0, base::Object* target = nullptr,
                                          const KRPersonTableAction::Selector& selector = share()) {
        return store->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
            std::move(title), std::nullopt, std::nullopt, 0, target ? target : host.get(), selector, property, grouping,
            ordering);
    }
    // A missing list and an empty one both come out as no titles. Where the difference matters,
    // tests look at the optional itself.
    static std::vector<std::string> titles(const std::optional<ActionList>& list) {
        std::vector<std::string> out;
        if (list)
            for (const auto& action : *list) out.push_back(action->title());
        return out;
    }

    base::RefPtr<KRPersonTableActionDataSource> store;
    base::RefPtr<Host> host;
    base::RefPtr<Host> other;
};

TEST_F(KRPersonTableActionDataSourceTests, FilesEachGroupingInItsOwnList) {
    add("top phone", kPhone, kTop);
    add("top card", -1, kTop);
    add("bottom", kEmail, kBottom);
    add("inline phone", kPhone, kInline);
    add("inline email", kEmail, kInline);
    // The same number is used for the phone and for -1, the card as a whole, to show that the two
    // lists stay apart.
    add("phone 7", kPhone, 7);
    add("card 7", -1, 7);

    // Top and bottom ignore the property for filing.
    for (KRPropertyID property : {kPhone, kEmail, KRPropertyID(-1)}) {
        EXPECT_EQ(titles(store->actionsForProperty_withActionGrouping(property, kTop)),
                  (std::vector<std::string>{"top phone", "top card"}));
        EXPECT_EQ(titles(store->actionsForProperty_withActionGrouping(property, kBottom)),
                  (std::vector<std::string>{"bottom"}));
    }
    EXPECT_EQ(titles(store->actionsForProperty_withActionGrouping(kPhone, kInline)),
              (std::vector<std::string>{"inline phone"}));
    EXPECT_EQ(titles(store->actionsForProperty_withActionGrouping(kEmail, kInline)),
              (std::vector<std::string>{"inline email"}));
    EXPECT_EQ(titles(store->actionsForProperty_withActionGrouping(kPhone, 7)), (std::vector<std::string>{"phone 7"}));
    EXPECT_EQ(titles(store->actionsForProperty_withActionGrouping(-1, 7)), (std::vector<std::string>{"card 7"}));
    // Nothing for a property without actions in a per-property grouping.
    EXPECT_FALSE(store->actionsForProperty_withActionGrouping(kEmail, 7));
    EXPECT_FALSE(store->actionsForProperty_withActionGrouping(kPhone, 8));
    // Counting a list that does not exist gives 0, where asking for the list gives nullopt.
    EXPECT_EQ(store->actionCountForProperty_withActionGrouping(kEmail, 7), 0);

    EXPECT_EQ(store->actionCountForActionGrouping(kTop), 2);
    EXPECT_EQ(store->actionWithActionGrouping_atIndex(kBottom, 0)->title(), "bottom");
    // The bottom list holds one action, so index 1 is just past its end and gives null.
    EXPECT_FALSE(store->actionWithActionGrouping_atIndex(kBottom, 1));
    // Here the property does matter: it picks positions out of the shared top list, 0 for the
    // phone action and 1 for the card's.
    EXPECT_EQ(store->indexesOfActionsForProperty_withActionGrouping(kPhone, kTop), (std::vector<int64_t>{0}));
    EXPECT_EQ(store->indexesOfActionsForProperty_withActionGrouping(-1, kTop), (std::vector<int64_t>{1}));
    EXPECT_EQ(store->actionForProperty_withActionGrouping_atIndex(kPhone, kInline, 0)->title(), "inline phone");
    EXPECT_FALSE(store->actionForProperty_withActionGrouping_atIndex(kPhone, kInline, 1));
}

TEST_F(KRPersonTableActionDataSourceTests, AddedActionCarriesWhatItWasFiledWith) {
    base::RefPtr<KRPersonTableAction> action =
        store->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
            "Send Message", std::string("Text"), std::string("detail"), 0, host.get(), share(), kPhone, 9, 4);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->shortTitle(), std::optional<std::string>("Text"));
    EXPECT_EQ(action->detailText(), std::optional<std::string>("detail"));
    EXPECT_EQ(action->grouping(), 9);
    EXPECT_EQ(action->ordering(), 4);
    EXPECT_EQ(action->property(), kPhone);
    EXPECT_EQ(action->target().get(), host.get());
    // Not passed in the call, so this is what an action filed this way starts out with.
    EXPECT_TRUE(action->allowDifferentiationSheet());
}

// The same target, selector and property in one grouping is a duplicate,
// whatever the title or ordering; any other difference makes a second action.
TEST_F(KRPersonTableActionDataSourceTests, DuplicatesAreTheSameTargetSelectorAndPropertyInOneGrouping) {
    struct Case {
        const char* name;
        int32_t grouping;
        KRPropertyID property;
        // Both flags describe the second action; the first is filed for host with the share
        // selector in each case.
        bool otherTarget;
        bool otherSelector;
        int32_t secondGrouping;
        KRPropertyID secondProperty;
        bool duplicate;
    };
    const Case cases[] = {
        {"same in top, other ordering", kTop, kPhone, false, false, kTop, kPhone, true},
        {"same in bottom", kBottom, -1, false, false, kBottom, -1, true},
        {"same inline", kInline, kPhone, false, false, kInline, kPhone, true},
        {"same per-property grouping", 5, kPhone, false, false, 5, kPhone, true},
        {"top, other property", kTop, kPhone, false, false, kTop, kEmail, false},
        {"bottom, other property", kBottom, kPhone, false, false, kBottom, kEmail, false},
        {"inline, other property", kInline, kPhone, false, false, kInline, kEmail, false},
        {"other grouping", 5, kPhone, false, false, 6, kPhone, false},
        {"top then bottom", kTop, kPhone, false, false, kBottom, kPhone, false},
        {"other target", kTop, kPhone, true, false, kTop, kPhone, false},
        {"other selector", kTop, kPhone, false, true, kTop, kPhone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = KRPersonTableActionDataSource::init();
        // The first action has ordering 1 and the second 2, so each duplicate case also shows that
        // ordering is not compared.
        ASSERT_TRUE(add("first", c.property, c.grouping, 1));
        base::RefPtr<KRPersonTableAction> second =
            add("second, another title", c.secondProperty, c.secondGrouping, 2, c.otherTarget ? other.get() : host.get(),
                c.otherSelector ? call() : share());
        // A refused duplicate is reported by a null result.
        EXPECT_EQ(!second, c.duplicate);
        std::vector<std::string> secondList =
            titles(store->actionsForProperty_withActionGrouping(c.secondProperty, c.secondGrouping));
        // Counted by title because both actions may share a list. A duplicate must be absent from
        // it, not merely refused in the result, and the first action must not be replaced by it.
        EXPECT_EQ(std::count(secondList.begin(), secondList.end(), "second, another title"), c.duplicate ? 0 : 1);
        std::vector<std::string> firstList = titles(store->actionsForProperty_withActionGrouping(c.property, c.grouping));
        EXPECT_EQ(std::count(firstList.begin(), firstList.end(), "first"), 1);
    }
}

TEST_F(KRPersonTableActionDataSourceTests, FindingReportsTheListAndPositionWithoutComparingOrdering) {
    add("a", kPhone, kTop, 1);
    add("b", kEmail, kTop, 2);
    ActionList list;
    int64_t index = -1;
    // 99 is the ordering of no stored action, yet "b" is found by target, selector and property.
    // Its list comes back whole, with its position, 1.
    EXPECT_TRUE(store->hasActionWithTarget_selector_property_actionGrouping_ordering_outActions_outIndex(
        host.get(), share(), kEmail, kTop, 99, &list, &index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(titles(list), (std::vector<std::string>{"a", "b"}));
    // Both outputs may be null when the caller wants just the yes or no.
    EXPECT_FALSE(store->hasActionWithTarget_selector_property_actionGrouping_ordering_outActions_outIndex(
        host.get(), share(), kKRPersonURLProperty, kTop, 1, nullptr, nullptr));

    // Over a given list, without comparing the property the first match wins.
    const ActionList top = *store->actionsForProperty_withActionGrouping(-1, kTop);
    // No action has the URL property, but with property matching off that is not looked at. "a"
    // and "b" both fit by target and selector, so the first one, at 0, is reported.
    EXPECT_TRUE(
        KRPersonTableActionDataSource::hasActionWithTarget_selector_matchProperty_property_inArray_outActions_outIndex(
            host.get(), share(), false, kKRPersonURLProperty, top, nullptr, &index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(
        KRPersonTableActionDataSource::hasActionWithTarget_selector_matchProperty_property_inArray_outActions_outIndex(
            other.get(), share(), false, kPhone, top, nullptr, nullptr));
}

TEST_F(KRPersonTableActionDataSourceTests, ListsKeepAscendingOrdering) {
    for (int32_t grouping : {kTop, kBottom, kInline, 12}) {
        SCOPED_TRACE(grouping);
        store = KRPersonTableActionDataSource::init();
        // Four different targets are needed, because actions alike in target, selector and
        // property would be refused as duplicates whatever their ordering.
        base::Ref<Host> a = base::makeRef<Host>(), b = base::makeRef<Host>(), c = base::makeRef<Host>();
        // Filed in the order 3, 0, 2, -5, so new actions have to go to the end, to the front and
        // into the middle; a negative ordering comes before 0.
        add("three", kPhone, grouping, 3, a.ptr());
        add("zero", kPhone, grouping, 0, b.ptr());
        add("two", kPhone, grouping, 2, c.ptr());
        add("minus", kPhone, grouping, -5, host.get());
        EXPECT_EQ(titles(store->actionsForProperty_withActionGrouping(kPhone, grouping)),
                  (std::vector<std::string>{"minus", "zero", "two", "three"}));
    }
}

TEST_F(KRPersonTableActionDataSourceTests, GroupingsOfAPropertyAreAscendingAndFollowRemoval) {
    add("seven", kPhone, 7);
    add("five", kPhone, 5);
    // Filed for the other host, as a second action for the same one would be a duplicate.
    add("five again", kPhone, 5, 1, other.get());
    add("minus two", kPhone, -2);
    add("inline is not a grouping", kPhone, kInline);
    add("top is not a grouping", kPhone, kTop);
    // Filed as 7, 5, 5, -2 and reported as -2, 5, 7: grouping 5 counts once although it holds two
    // actions, and inline and top do not appear.
    EXPECT_EQ(store->groupingsForProperty(kPhone), (std::vector<int32_t>{-2, 5, 7}));
    EXPECT_EQ(store->groupingCountForProperty(kPhone), 3);
    EXPECT_EQ(store->groupingCountForProperty(kEmail), 0);
    // The index is a position among the ascending groupings, not a grouping number: position 1 is
    // grouping 5.
    EXPECT_EQ(titles(store->actionsForProperty_withActionGroupingAtIndex(kPhone, 1)),
              (std::vector<std::string>{"five", "five again"}));
    // With three groupings the last position is 2, so 3 gives nothing.
    EXPECT_FALSE(store->actionsForProperty_withActionGroupingAtIndex(kPhone, 3));
    // The lists come in the same ascending order as the groupings, so the entry at 1 is again
    // grouping 5 with its two actions.
    std::vector<ActionList> lists = store->newActionsForProperty(kPhone);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[1].size(), 2u);

    // "five again" is still filed, so grouping 5 stays.
    store->removeActionWithTarget_selector_forProperty_withActionGrouping_ordering(host.get(), share(), kPhone, 5, 0);
    EXPECT_EQ(store->groupingsForProperty(kPhone), (std::vector<int32_t>{-2, 5, 7}));
    // This action was filed with ordering 1 but is removed with 0: ordering plays no part in
    // finding what to remove. The list is now empty, and its grouping goes with it.
    store->removeActionWithTarget_selector_forProperty_withActionGrouping_ordering(other.get(), share(), kPhone, 5, 0);
    EXPECT_EQ(store->groupingsForProperty(kPhone), (std::vector<int32_t>{-2, 7}));
    EXPECT_FALSE(store->actionsForProperty_withActionGrouping(kPhone, 5));
    // Position 1 now means grouping 7. Positions shift when a grouping goes, so one obtained
    // before a removal must not be used after it.
    EXPECT_EQ(titles(store->actionsForProperty_withActionGroupingAtIndex(kPhone, 1)),
              (std::vector<std::string>{"seven"}));
}

// Emptied inline and per-property lists go; top and bottom stay, empty.
TEST_F(KRPersonTableActionDataSourceTests, RemovingTheLastActionDropsOnlyInlineAndPerPropertyLists) {
    const struct {
        int32_t grouping;
        bool listStays;
    } cases[] = {{kTop, true}, {kBottom, true}, {kInline, false}, {40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grouping);
        store = KRPersonTableActionDataSource::init();
        base::RefPtr<KRPersonTableAction> action = add("only", kEmail, c.grouping);
        ASSERT_TRUE(action);
        store->removeAction(action.get());
        EXPECT_EQ(store->actionCountForProperty_withActionGrouping(kEmail, c.grouping), 0);
        std::optional<ActionList> list = store->actionsForProperty_withActionGrouping(kEmail, c.grouping);
        // Tests the optional and not its content: for top and bottom an empty list is still a
        // list, while for the others there is none.
        EXPECT_EQ(bool(list), c.listStays);
        if (list) {
            EXPECT_TRUE(list->empty());
        }
        // Holds in all four cases: top, bottom and inline never count as groupings of a property,
        // and grouping 40 went with its last action.
        EXPECT_EQ(store->groupingCountForProperty(kEmail), 0);
        // The store let it go: only the test holds it now.
        EXPECT_EQ(action->retainCount(), 1);
    }
}

TEST_F(KRPersonTableActionDataSourceTests, RemovingSomethingThatIsNotThereChangesNothing) {
    add("kept", kPhone, kInline);
    // The four calls each miss the kept action in one respect: target, selector, property and
    // grouping in turn. All of these have to agree before anything is removed, and a null action
    // is accepted and ignored.
    store->removeActionWithTarget_selector_forProperty_withActionGrouping_ordering(other.get(), share(), kPhone, kInline,
                                                                                   0);
    store->removeActionWithTarget_selector_forProperty_withActionGrouping_ordering(host.get(), call(), kPhone, kInline,
                                                                                   0);
    store->removeActionWithTarget_selector_forProperty_withActionGrouping_ordering(host.get(), share(), kEmail, kInline,
                                                                                   0);
    store->removeActionWithTarget_selector_forProperty_withActionGrouping_ordering(host.get(), share(), kPhone, 3, 0);
    store->removeAction(nullptr);
    EXPECT_EQ(titles(store->actionsForProperty_withActionGrouping(kPhone, kInline)), (std::vector<std::string>{"kept"}));
}

// Targets are held weakly: once two hosts have gone, their actions of one list
// differ by nothing but themselves, and removing one must not take the other.
TEST_F(KRPersonTableActionDataSourceTests, RemovingAnActionWhoseTargetWentAwayTakesThatAction) {
    base::RefPtr<Host> first = base::makeRef<Host>(), second = base::makeRef<Host>();
    // The targets differ at this point, which is what lets both actions into one list.
    base::RefPtr<KRPersonTableAction> a = add("first", kPhone, kBottom, 0, first.get());
    base::RefPtr<KRPersonTableAction> b = add("second", kPhone, kBottom, 1, second.get());
    ASSERT_TRUE(a && b);
    // The count stays at 1 although an action was filed for this host, so the action does not keep
    // it alive.
    EXPECT_EQ(first->retainCount(), 1);
    first = nullptr;
    second = nullptr;
    EXPECT_FALSE(a->target());
    // Both actions now have a null target and the same selector and property. A search by those
    // would stop at "first", in position 0, so the action itself has to decide which one is taken.
    store->removeAction(b.get());
    EXPECT_EQ(titles(store->actionsForProperty_withActionGrouping(kPhone, kBottom)), (std::vector<std::string>{"first"}));
    // "second" is no longer stored, so asking to hide it leaves no record.
    store->setAction_hidden(b.get(), true);
    EXPECT_FALSE(store->isActionHidden(b.get()));
}

TEST_F(KRPersonTableActionDataSourceTests, HiddenRecordHoldsOnlyStoredActionsAndForgetsRemovedOnes) {
    base::RefPtr<KRPersonTableAction> shown = add("shown", kPhone, kBottom);
    base::RefPtr<KRPersonTableAction> hidden = add("hidden", kEmail, kBottom);
    // Made directly and not through the store, so it is in none of its lists.
    base::Ref<KRPersonTableAction> stray =
        KRPersonTableAction::initWithTitle_style_target_selector("stray", 0, other.get(), share());

    EXPECT_FALSE(store->isActionHidden(hidden.get()));
    store->setAction_hidden(hidden.get(), true);
    // Ignored without complaint, as the question about the stray action below shows.
    store->setAction_hidden(stray.ptr(), true);
    EXPECT_TRUE(store->isActionHidden(hidden.get()));
    EXPECT_FALSE(store->isActionHidden(shown.get()));
    EXPECT_FALSE(store->isActionHidden(stray.ptr()));
    // Null counts as not hidden, so callers need not check first.
    EXPECT_FALSE(store->isActionHidden(nullptr));

    store->setAction_hidden(hidden.get(), false);
    EXPECT_FALSE(store->isActionHidden(hidden.get()));
    // Hidden once more so that the removal meets an action that is still on record as hidden.
    store->setAction_hidden(hidden.get(), true);
    store->removeAction(hidden.get());
    EXPECT_FALSE(store->isActionHidden(hidden.get()));
    // Neither the list nor the hidden record keeps a reference to the removed action; the test
    // holds the last one.
    EXPECT_EQ(hidden->retainCount(), 1);
}

TEST_F(KRPersonTableActionDataSourceTests, TopOrBottomOnlyQuestionsRefuseOtherGroupings) {
    add("inline", kPhone, kInline);
    // The inline action is not counted under top, and a top list without actions counts as 0.
    EXPECT_EQ(store->actionCountForActionGrouping(kTop), 0);
    // An inline action is filed, yet asking for inline is refused and not answered with a count. A
    // per-property number such as 9 is refused in the same way.
    EXPECT_ASSERTION(store->actionCountForActionGrouping(kInline), "expected only top or bottom grouping");
    EXPECT_ASSERTION(store->actionWithActionGrouping_atIndex(9, 0), "expected only top or bottom grouping");
    EXPECT_ASSERTION(store->indexesOfActionsForProperty_withActionGrouping(kPhone, kInline),
                     "expected only top or bottom grouping");
}

TEST_F(KRPersonTableActionDataSourceTests, GoingAwayClearsTheDelegateOfEveryAction) {
    class Delegate : public base::Object, public KRPersonTableActionDelegate {
    public:
        // The delegate only has to be a living object that actions can point to, so it offers no
        // styles.
        KRStyleProviderProtocol* styleProvider() const override { return nullptr; }
    };
    base::Ref<Delegate> delegate = base::makeRef<Delegate>();
    // One action for each kind of list. They share target, selector and property but differ in
    // grouping, so none is refused, and this vector keeps them alive beyond their store.
    std::vector<base::RefPtr<KRPersonTableAction>> kept = {add("t", kPhone, kTop), add("b", kPhone, kBottom),
                                                           add("i", kPhone, kInline), add("g", kPhone, 3)};
    for (const auto& action : kept) action->setDelegate(delegate.ptr());
    // Giving the fixture a new store releases the old one, whose end must reset the delegates.
    store = KRPersonTableActionDataSource::init();
    for (const auto& action : kept) {
        // The delegate object is still alive here, so a null shows that it was cleared and not
        // that it had gone away. A count of 1 shows that the old store released the action too.
        EXPECT_FALSE(action->delegate());
        EXPECT_EQ(action->retainCount(), 1);
    }
}

}  // namespace
