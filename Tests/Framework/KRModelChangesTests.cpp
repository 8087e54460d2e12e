/*
 * Checks how a model reacts when its database, its handle, the orderings or the locale change
 * under it. Most tests open two handles on one store: a save through the model's own handle
 * arrives as a local change, one through the other handle as an external change. Listeners write
 * what they hear into a log, and the log's exact content and order is the result. Nothing arrives
 * by itself: a test has to call deliverChanges, or run the loads and the run loop, before it
 * looks.
 */
#include "KRModel.h"

#include "Base/Locale.h"
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRPersonList.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "Services/ProcessAssertions.h"
#include "Testing/DatabaseTest.h"

#include <set>

namespace {

using Records = std::vector<base::Ref<KRRecord>>;


// A change delegate that writes what it hears into a shared log.
class Listener final : public base::Object,
                       public KRModelDatabaseChangeDelegate,
                       public KRModelDatabaseChangeDelegate::Opt_model_localChangeWithInfo,
                       public KRModelDatabaseChangeDelegate::Opt_modelSelectedPersonWasDeleted,
                       public KRModelDatabaseChangeDelegate::Opt_modelDatabaseChange {
public:
    Listener(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}

    // Appends the IDs of the updated people, so a local change for record 12 reads "A local 12".
    // An entry that is not an integer shows as -1, and missing information leaves just "A local".
    void model_localChangeWithInfo(KRModel*, const base::Dictionary* info) override {
        std::string text = m_name + " local";
        if (info)
            if (const base::Array* updated = info->get(kKRChangeCallbackInfoUpdatedPeopleKey).asArray())
                for (const base::Value& id : *updated) text += " " + std::to_string(id.asInteger().value_or(-1));
        m_log->push_back(text);
        // Runs after the entry is written, so a callback that changes the delegate list cannot
        // lose the message that set it off.
        if (onChange) onChange();
    }
    // Does not run onChange; a deletion is only logged.
    void modelSelectedPersonWasDeleted(KRModel*) override { m_log->push_back(m_name + " deleted"); }
    void modelDatabaseChange(KRModel*) override {
        m_log->push_back(m_name + " change");
        if (onChange) onChange();
    }

    // Optional hook through which a test acts in the middle of the model's walk over its
    // delegates.
    std::function<void()> onChange;

private:
    std::string m_name;
    // Not owned. Several listeners may share one log, which is what makes the order between them
    // visible, and it must outlive them.
    std::vector<std::string>* m_log;
};

// Hears only database changes.
class ChangeOnlyListener final : public base::Object,
                                 public KRModelDatabaseChangeDelegate,
                                 public KRModelDatabaseChangeDelegate::Opt_modelDatabaseChange {
public:
    explicit ChangeOnlyListener(std::vector<std::string>* log) : m_log(log) {}
    // Without the local-change protocol this listener must be passed over for local changes, with
    // no database change sent in their place.
    void modelDatabaseChange(KRModel*) override { m_log->push_back("quiet change"); }

private:
    std::vector<std::string>* m_log;
};

// Adopts the reference that comes with new, so the caller's Ref is the only owner at first.
base::Ref<Listener> listener(const char* name, std::vector<std::string>* log) {
    return base::adoptRef(new Listener(name, log));
}

// Builds the text that Listener writes for a local change with exactly one updated person; the two
// formats must stay the same.
std::string localChange(const char* who, KRRecordRef person) {
    return std::string(who) + " local " + std::to_string(KRRecordGetRecordID(person));
}

// Some tests declare locals named kinroll, other or model that hide these members. The members
// then stay null, and TearDown has nothing to release for them.
class KRModelChangesTests : public testing_support::ContactListTest {
protected:
    // Delivers the change callbacks of `kinroll`: its local ones and an
    // external one for commits made through other handles.
    static void deliverChanges(KRKinrollRef kinroll) {
        // The check comes first because it notices commits of other handles; running the loop
        // afterwards hands over those and the local changes together.
        KRTestCheckForExternalChanges(kinroll);
        base::RunLoop::main().runUntilIdle();
    }
    // A model on `kinroll` that follows its changes.
    static base::Ref<KRModel> followingModel(KRKinrollRef kinroll) {
        base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll);
        // Needed for the listeners to hear anything: with the setting off, database changes reach
        // no delegate.
        model->setAutoInvalidateOnDatabaseChange(true);
        return model;
    }

    // A following model with two listeners, A registered before B, writing
    // into one log; `other` is a second handle for changes made elsewhere.
    void listenWithTwo() {
        // Both handles are opened before any person is added, so every later save is a change for
        // the other one. The listeners are only created here; each test registers them in the
        // order it needs.
        kinroll = open();
        other = open();
        model = followingModel(kinroll.get());
        a = listener("A", &log);
        b = listener("B", &log);
    }
    // Lets go of the listeners, then the model, then the handles, so the model never outlasts the
    // handle it reads from, and all of it is gone before the base class cleans up.
    void TearDown() override {
        a = b = nullptr;
        model = nullptr;
        kinroll = other = nullptr;
        ContactListTest::TearDown();
    }
    base::RefPtr<KRKinroll> kinroll, other;
    base::RefPtr<KRModel> model;
    // Declared ahead of a and b, which keep its address, so it is destroyed after the fixture's
    // references to them.
    std::vector<std::string> log;
    base::RefPtr<Listener> a, b;
};


TEST_F(KRModelChangesTests, DelegatesHearEveryChangeLastRegisteredFirst) {
    listenWithTwo();
    base::Ref<ChangeOnlyListener> quiet = base::adoptRef(new ChangeOnlyListener(&log));
    model->addDatabaseChangeDelegate(a.get());
    model->addDatabaseChangeDelegate(quiet.ptr());
    model->addDatabaseChangeDelegate(b.get());

    // Kept in a Ref because its record ID is needed for the expected text; Bob's is not, as an
    // external change names nobody.
    base::Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    deliverChanges(kinroll.get());
    addPerson(other.get(), Saving::Saved, "Bob");
    deliverChanges(kinroll.get());
    // Registered as A, quiet, B, so the walk goes B, quiet, A. Ann's local change skips the quiet
    // listener and gives two entries, Bob's external one gives three.
    EXPECT_EQ(log, (std::vector<std::string>{localChange("B", ann.ptr()), localChange("A", ann.ptr()), "B change",
                                             "quiet change", "A change"}));
    // The model followed the change made elsewhere; a local one is the delegates' to act on.
    EXPECT_EQ(model->numberOfDisplayedMembers(), 2u);

    // Removing drops the first entry only; a delegate added twice hears twice.
    log.clear();
    // The list is now A, quiet, B, A. Without quiet it is A, B, A, which read from the back gives
    // the three entries expected below.
    model->addDatabaseChangeDelegate(a.get());
    model->removeDatabaseChangeDelegate(quiet.ptr());
    model->removeDatabaseChangeDelegate(quiet.ptr());  // not registered any more: nothing
    addPerson(other.get(), Saving::Saved, "Cy");
    deliverChanges(kinroll.get());
    EXPECT_EQ(log, (std::vector<std::string>{"A change", "B change", "A change"}));

    // Without automatic invalidation nobody is told.
    log.clear();
    // Covers both kinds: Di is saved elsewhere and Ed through the model's own handle, and neither
    // may be logged.
    model->setAutoInvalidateOnDatabaseChange(false);
    addPerson(other.get(), Saving::Saved, "Di");
    addPerson(kinroll.get(), Saving::Saved, "Ed");
    deliverChanges(kinroll.get());
    EXPECT_TRUE(log.empty());
    // Two removals for A, because it was added twice and each call takes out one entry.
    model->removeDatabaseChangeDelegate(a.get());
    model->removeDatabaseChangeDelegate(a.get());
    model->removeDatabaseChangeDelegate(b.get());
    EXPECT_TRUE(model->_databaseChangeDelegates().empty());
}

// A screen that stops listening while the model is telling the delegates
// (the list closing in answer to a change) is not messaged afterwards.
TEST_F(KRModelChangesTests, ADelegateRemovedDuringTheWalkHearsNothingMore) {
    listenWithTwo();
    model->addDatabaseChangeDelegate(a.get());
    model->addDatabaseChangeDelegate(b.get());
    // B was registered last and hears first, so it takes A off the list before A's turn in the
    // same walk.
    b->onChange = [&] { model->removeDatabaseChangeDelegate(a.get()); };

    base::Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    deliverChanges(kinroll.get());
    // The walk must look at the list as it is now. One that went on over a copy taken at the start
    // would also log A.
    EXPECT_EQ(log, (std::vector<std::string>{localChange("B", ann.ptr())}));

    log.clear();
    // Adding A again puts it behind B in the list, so this time A hears first and is removed only
    // afterwards by B's callback.
    model->addDatabaseChangeDelegate(a.get());
    addPerson(other.get(), Saving::Saved, "Bob");
    deliverChanges(kinroll.get());
    EXPECT_EQ(log, (std::vector<std::string>{"A change", "B change"}));
    // A needs no removal, since B's callback has just taken it off.
    model->removeDatabaseChangeDelegate(b.get());
}

// While a delegate's messages are held, local changes queue each one with
// its own information, database changes once; the hold ends with delivery in
// the order of arrival, or with nothing.
TEST_F(KRModelChangesTests, HeldMessagesAreDeliveredInOrderOrDropped) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRKinroll> other = open();
    // Deliver and Drop end the hold with the flag true or false. Remove takes the delegate off the
    // model first and then ends the hold without delivery.
    enum class End { Deliver, Drop, Remove };
    struct Case {
        const char* name;
        const char* changes;  // L: saved through the model's handle, E: elsewhere
        End end;
        std::vector<std::string> heard;  // "L1": the first local change's person
    } cases[] = {
        {"locals and externals", "LLEE", End::Deliver, {"L1", "L2", "change"}},
        {"external first", "ELEL", End::Deliver, {"change", "L1", "L2"}},
        {"dropped", "LE", End::Drop, {}},
        {"removed while held", "LE", End::Remove, {}},
    };
    // For "ELEL" the first E queues the change, L queues its person, the second E adds nothing
    // because a change is already waiting, and the last L queues its own: change, L1, L2. The
    // single change keeps the place of its first arrival.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, so no hold or queue carries over. The two handles are
        // shared, so people pile up, which does no harm as only messages are compared.
        base::Ref<KRModel> model = followingModel(kinroll.ptr());
        std::vector<std::string> heldLog, liveLog;
        base::Ref<Listener> held = listener("H", &heldLog);
        base::Ref<Listener> live = listener("V", &liveLog);
        model->addDatabaseChangeDelegate(held.ptr());
        // The second listener is not held and shows that a hold concerns one delegate only.
        model->addDatabaseChangeDelegate(live.ptr());
        model->startDelayingNotificationsForDatabaseChangeDelegate(held.ptr());
        model->startDelayingNotificationsForDatabaseChangeDelegate(held.ptr());  // once is enough

        // The expected texts contain record IDs, which exist only after each save, so they are
        // collected on the way.
        std::vector<std::string> locals;
        for (const char* change = c.changes; *change; ++change) {
            if (*change == 'L') {
                base::Ref<KRRecord> person = addPerson(kinroll.ptr(), Saving::Saved, "Local");
                locals.push_back(localChange("H", person.ptr()));
            } else {
                addPerson(other.ptr(), Saving::Saved, "Elsewhere");
            }
            // Delivered after every single change, so that each makes its own round; the count of
            // live entries below relies on it.
            deliverChanges(kinroll.ptr());
        }
        EXPECT_TRUE(heldLog.empty());
        // One live entry for each letter: "LLEE" gives four here, while the held delegate will get
        // three.
        EXPECT_EQ(liveLog.size(), strlen(c.changes));

        // Removal must also forget the queue, and ending the hold of a delegate that is no longer
        // registered must not bring it back.
        if (c.end == End::Remove) model->removeDatabaseChangeDelegate(held.ptr());
        model->stopDelayingNotificationsForDatabaseChangeDelegate_andDeliverDelayedNotifications(held.ptr(),
                                                                                                 c.end == End::Deliver);
        std::vector<std::string> expected;
        // "L2" has the digit '2', and '2' - '1' is 1, the index of the second local text.
        for (const std::string& entry : c.heard)
            expected.push_back(entry == "change" ? "H change" : locals[entry[1] - '1']);
        EXPECT_EQ(heldLog, expected);

        // The hold is over: the next change arrives at once (not at all when removed).
        heldLog.clear();
        // After a single stop the message must come straight through, which also proves that the
        // doubled start did not count as two holds.
        addPerson(other.ptr(), Saving::Saved, "Later");
        deliverChanges(kinroll.ptr());
        EXPECT_EQ(heldLog, c.end == End::Remove ? std::vector<std::string>{} : std::vector<std::string>{"H change"});
        // For the removed case this is a second removal and does nothing.
        model->removeDatabaseChangeDelegate(held.ptr());
        model->removeDatabaseChangeDelegate(live.ptr());
    }
}

TEST_F(KRModelChangesTests, ASelectedPersonDeletedElsewhereIsDeselectedAndReportedFirst) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRKinroll> other = open();
    base::Ref<KRRecord> ann = addPerson(kinroll.ptr(), Saving::Saved, "Ann");
    base::Ref<KRRecord> bob = addPerson(kinroll.ptr(), Saving::Saved, "Bob");
    base::RunLoop::main().runUntilIdle();  // the saves above are nobody's news
    base::Ref<KRModel> model = followingModel(kinroll.ptr());
    std::vector<std::string> log;
    base::Ref<Listener> live = listener("V", &log);
    base::Ref<Listener> held = listener("H", &log);
    // Both listeners write into one log, and while the hold lasts only the entries of V can appear
    // in it.
    model->addDatabaseChangeDelegate(held.ptr());
    model->addDatabaseChangeDelegate(live.ptr());
    model->startDelayingNotificationsForDatabaseChangeDelegate(held.ptr());

    // A change that leaves the selection: only the database change.
    model->setSelectedPerson(bob.ptr());
    addPerson(other.ptr(), Saving::Saved, "Cy");
    deliverChanges(kinroll.ptr());
    EXPECT_EQ(model->selectedPerson(), bob.ptr());
    EXPECT_EQ(log, (std::vector<std::string>{"V change"}));

    log.clear();
    model->setSelectedPerson(ann.ptr());
    // Records belong to their handle, so Ann is looked up by ID in the other handle before she is
    // removed there.
    ASSERT_TRUE(KRKinrollRemoveRecord(other.ptr(), KRKinrollGetPersonWithRecordID(other.ptr(), ann->recordID())));
    ASSERT_TRUE(KRKinrollSave(other.ptr()));
    deliverChanges(kinroll.ptr());
    EXPECT_EQ(model->selectedPerson(), nullptr);
    // Bob and Cy remain, so the displayed list has already been read again.
    EXPECT_EQ(model->numberOfDisplayedMembers(), 2u);
    // The deletion comes before the general change, so a screen can drop the person before it
    // refreshes.
    EXPECT_EQ(log, (std::vector<std::string>{"V deleted", "V change"}));
    log.clear();
    model->stopDelayingNotificationsForDatabaseChangeDelegate_andDeliverDelayedNotifications(held.ptr(), true);
    // The held queue keeps the order of arrival: Cy's save had already queued the change, the
    // deletion was added behind it, and the second change merged with the first. So the order is
    // the reverse of what V heard.
    EXPECT_EQ(log, (std::vector<std::string>{"H change", "H deleted"}));

    // Each reconciliation held the process running and let it go.
    const svc::FakeProcessAssertionService& assertions = svc::ProcessAssertions::standIn();
    // One for Cy and one for Ann's deletion. The first two saves came before the model existed and
    // took none.
    EXPECT_EQ(assertions.taken(), 2);
    EXPECT_EQ(assertions.held(), 0);
    EXPECT_EQ(assertions.assertions().back(),
              (svc::FakeProcessAssertionService::Taken{1, 4, "com.orvane.Kinroll.KRModelDatabaseChanged"}));
    model->removeDatabaseChangeDelegate(held.ptr());
    model->removeDatabaseChangeDelegate(live.ptr());
}

// Returns a set, so the filter's order does not matter. A filter without records gives an empty
// set, the same as one with an empty list.
std::set<std::string> names(const std::optional<Records>& records, KRPropertyID property) {
    std::set<std::string> result;
    if (records)
        for (const base::Ref<KRRecord>& record : *records)
            result.insert(KRRecordCopyValue(record.ptr(), property).stringOr("Local"));  // the default source has no name
    return result;
}

// How the selected and displayed filters follow sources and groups added
// and deleted elsewhere.
TEST_F(KRModelChangesTests, FiltersFollowSourcesAndGroupsChangedElsewhere) {
    // The two name sets are compared only when showsAll is false; otherwise the number of sources
    // is checked.
    struct Expected {
        bool showsAll;
        std::set<std::string> sources;  // of a filter that does not show all contacts
        std::set<std::string> groups;
    };
    struct Case {
        const char* name;
        const char* selected;  // "all", "local", "team", "team+club", "directory over team"
        // Makes the change through the second handle, so the model learns of it only as an
        // external one.
        std::function<void(KRKinrollRef other, KRRecordRef local)> change;
        Expected expected;
        // True when the list must go on showing the directory although the selected filter beneath
        // it has changed.
        bool directoryStaysDisplayed;
    };
    // Returns the new source as a record of the given handle, so a group can be put into it
    // through the same handle.
    auto seedSource = [](KRKinrollRef kinroll, const char* name) {
        KRTestSourceSeed seed;
        seed.name = name;
        return KRTestSeedSource(kinroll, seed);
    };
    // Saves once after the loop. A failing assertion in here leaves only this lambda, and the test
    // goes on to its own checks.
    auto removeGroup = [](KRKinrollRef kinroll, const char* name) {
        for (const base::Ref<KRRecord>& group : KRKinrollCopyArrayOfAllGroups(kinroll))
            if (KRRecordCopyValue(group.ptr(), kKRGroupNameProperty).stringOr("") == name) {
                ASSERT_TRUE(KRKinrollRemoveRecord(kinroll, group.ptr()));
            }
        ASSERT_TRUE(KRKinrollSave(kinroll));
    };
    const Case cases[] = {
        {"a new source joins chosen sources",
         "local",
         [&](KRKinrollRef other, KRRecordRef) { seedSource(other, "New"); },
         {false, {"Local", "New"}, {}},
         false},
        {"all contacts stay all contacts",
         "all",
         [&](KRKinrollRef other, KRRecordRef) { seedSource(other, "New"); },
         {true, {}, {}},
         false},
        {"a group of a new source comes with its source",
         "local",
         [&](KRKinrollRef other, KRRecordRef) { addGroup(other, "Band", seedSource(other, "New")); },
         {false, {"Local", "New"}, {}},
         false},
        {"a new group of a known source joins",
         "team",
         [&](KRKinrollRef other, KRRecordRef) { addGroup(other, "Band", KRKinrollCopyDefaultSource(other).get()); },
         {false, {}, {"Band", "Team"}},
         false},
        {"the only group deleted: all contacts",
         "team",
         [&](KRKinrollRef other, KRRecordRef) { removeGroup(other, "Team"); },
         {true, {}, {}},
         false},
        {"one of two groups deleted",
         "team+club",
         [&](KRKinrollRef other, KRRecordRef) { removeGroup(other, "Team"); },
         {false, {}, {"Club"}},
         false},
        {"a displayed directory stays while its source does",
         "directory over team",
         [&](KRKinrollRef other, KRRecordRef) { removeGroup(other, "Team"); },
         {true, {}, {}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index of the case names its database, "db-0" for the first, so sources and groups of
        // one case never reach another. Both handles use the same name and therefore the same
        // store.
        base::Ref<KRKinroll> kinroll = open(std::string("db-") + std::to_string(&c - cases));
        base::Ref<KRKinroll> other = open(std::string("db-") + std::to_string(&c - cases));
        base::RefPtr<KRRecord> local = KRKinrollCopyDefaultSource(kinroll.ptr());
        KRTestSourceSeed ldap;
        ldap.name = "Directory";
        ldap.type = kKRSourceTypeLDAP;
        KRRecordRef directory = KRTestSeedSource(kinroll.ptr(), ldap);
        // An ordinary source that no case selects by itself. In "a new source joins chosen
        // sources" the result is Local and New without Work: only sources that are new join, not
        // those the user left out.
        KRRecordRef work = [&] {
            KRTestSourceSeed seed;
            seed.name = "Work";
            return KRTestSeedSource(kinroll.ptr(), seed);
        }();
        KRRecordRef team = addGroup(kinroll.ptr(), "Team", local.get());
        KRRecordRef club = addGroup(kinroll.ptr(), "Club", work);
        addPerson(kinroll.ptr(), Saving::Saved, "Ann", "", work);

        // Made after the seeding, so the sources and groups above count as known and only the
        // case's own change is new.
        base::Ref<KRModel> model = followingModel(kinroll.ptr());
        const std::string selected = c.selected;
        // "team" and "directory over team" both end in the last branch; the directory is laid over
        // the selection afterwards.
        base::Ref<KRContactsFilter> filter =
            selected == "all" ? KRContactsFilter::initWithKinroll(kinroll.ptr())
            : selected == "local"
                ? KRContactsFilter::initWithGroups_sources_kinroll({}, {base::Ref<KRRecord>(*local)}, kinroll.ptr())
            : selected == "team+club"
                ? KRContactsFilter::initWithGroups_sources_kinroll(
                      {base::Ref<KRRecord>(*team), base::Ref<KRRecord>(*club)}, {}, kinroll.ptr())
                : KRContactsFilter::initWithGroups_sources_kinroll({base::Ref<KRRecord>(*team)}, {}, kinroll.ptr());
        // Displaying an ordinary filter also selects it. The directory displayed next replaces
        // only what is shown, so Team stays selected underneath.
        model->setDisplayedContactsFilter(filter.ptr());
        if (selected == "directory over team")
            model->setDisplayedContactsFilter(
                KRContactsFilter::initWithDirectorySource_kinroll(directory, kinroll.ptr()).ptr());

        c.change(other.ptr(), local.get());
        deliverChanges(kinroll.ptr());

        // Fetched after the delivery, because the reconciliation may have put another filter in
        // place of the one set above.
        KRContactsFilter* now = model->selectedContactsFilter();
        EXPECT_EQ(now->showsAllContacts(), c.expected.showsAll);
        // One source is taken off the count for the directory. In "all contacts stay all contacts"
        // the database has Local, Directory, Work and New, so the filter must hold three.
        if (c.expected.showsAll) {
            // Every source there is now, the new ones too.
            EXPECT_EQ(now->sources()->size(), KRKinrollCopyArrayOfAllSources(kinroll.ptr()).size() - 1);
        } else {
            EXPECT_EQ(names(now->sources(), kKRSourceNameProperty), c.expected.sources);
            EXPECT_EQ(names(now->groups(), kKRGroupNameProperty), c.expected.groups);
        }
        // Unless a directory covers it, the list shows the selection, so the two filters must
        // agree after the change.
        if (c.directoryStaysDisplayed) {
            EXPECT_TRUE(model->displayedContactsFilter()->isDirectory());
        } else {
            EXPECT_TRUE(model->displayedContactsFilter()->isEqual(now));
        }
        // The reconciled selection is the one stored for the next list.
        model->invalidateLastSelectedContactsFilter();
        // The remembered filter was dropped just before, so this one is made from what was stored
        // and not from memory.
        EXPECT_TRUE(model->lastSelectedContactsFilter()->isEqual(now)) << now->description();
    }
}

// The sort ordering is the process's: a change through one model reorders
// every live one (a second picker, the car list), not only the model asked.
TEST_F(KRModelChangesTests, ANewSortOrderingReordersEveryLiveModel) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<KRRecord> ann = addPerson(kinroll.ptr(), Saving::Saved, "Ann", "Zeller");
    base::Ref<KRRecord> bob = addPerson(kinroll.ptr(), Saving::Saved, "Bob", "Young");
    // The expectations need this starting point: by last name Young comes before Zeller, so Bob is
    // first.
    ASSERT_EQ(KRModel::sortOrdering(), 1u);  // by last name
    base::Ref<KRModel> picker = KRModel::initWithKinroll(kinroll.ptr());
    base::Ref<KRModel> second = KRModel::initWithKinroll(kinroll.ptr());
    auto headers = [](KRModel& model) {
        std::vector<std::string> result;
        for (uint32_t i = 0; i < model.displayedMemberSectionListsCount(); ++i)
            result.push_back(model.displayedMemberSectionLists().entries[i].header);
        return result;
    };
    // Reading a row from each model also prepares their rows, which the range checks below depend
    // on.
    EXPECT_EQ(picker->displayedMemberAtIndex(0), bob.ptr());
    EXPECT_EQ(second->displayedMemberAtIndex(0), bob.ptr());
    EXPECT_EQ(headers(*second), (std::vector<std::string>{"Y", "Z"}));

    picker->setSortOrdering(1);  // the same: nothing is read again
    // Both rows are still prepared. A setter that reset the models for an equal value would have
    // left an empty range.
    EXPECT_EQ(second->displayedMemberPreparedRange(), (KRModelRange{0, 2}));

    picker->setSortOrdering(0);
    EXPECT_EQ(KRModel::sortOrdering(), 0u);
    // Only picker was asked, yet second must also have gone from the sections Y and Z to A and B,
    // with Ann now first.
    for (KRModel* model : {picker.ptr(), second.ptr()}) {
        EXPECT_EQ(headers(*model), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(model->displayedMemberAtIndex(0), ann.ptr());
        std::vector<std::string> pieces;
        // Starts at -1, so a call that left the highlight alone could not pass for index 0.
        long highlight = -1;
        model->copyDisplayedNamePieces_isGroup_highlightIndex_forMemberID_atindex(&pieces, nullptr, &highlight, nullptr,
                                                                                  1);
        EXPECT_EQ(pieces, (std::vector<std::string>{"Bob", "Young"}));
        EXPECT_EQ(highlight, 0);  // the first name now
    }

    // The display ordering is the model's own.
    picker->setDisplayNameOrdering(0);  // unchanged: the rows stay
    // Keeping the prepared range shows that the rows were not thrown away for an equal value.
    EXPECT_EQ(picker->displayedMemberPreparedRange(), (KRModelRange{0, 2}));
    picker->setDisplayNameOrdering(1);
    EXPECT_EQ(picker->displayOrdering(), 1u);
    // Prepared rows hold names composed in the old order, so a real change must drop them.
    EXPECT_EQ(picker->displayedMemberPreparedRange(), (KRModelRange{}));
    // Unlike the sort ordering, this setting does not reach the other model.
    EXPECT_EQ(second->displayOrdering(), 0u);
}

TEST_F(KRModelChangesTests, ANewHandleRebuildsTheFiltersAndFollowsItsChanges) {
    base::Ref<KRKinroll> first = open();
    base::Ref<KRRecord> ann = addPerson(first.ptr(), Saving::Saved, "Ann", "Ames");
    addPerson(first.ptr(), Saving::Saved, "Bob", "Berg");
    KRRecordRef team = addGroup(first.ptr(), "Team", nullptr);
    ASSERT_TRUE(KRGroupAddMember(team, ann.ptr()));
    // Saved before the second handle is opened, so the group and its member can be found through
    // it.
    ASSERT_TRUE(KRKinrollSave(first.ptr()));
    // The ID is what both handles have in common; the record pointer is good for the first one
    // only.
    const KRRecordID teamID = KRRecordGetRecordID(team);

    base::Ref<KRModel> model = KRModel::initWithKinroll(first.ptr());
    model->setAutoInvalidateOnDatabaseChange(true);
    model->setDisplayedContactsFilter(
        KRContactsFilter::initWithGroups_sources_kinroll({base::Ref<KRRecord>(*team)}, {}, first.ptr()).ptr());
    std::vector<std::string> log;
    base::Ref<Listener> heard = listener("L", &log);
    model->addDatabaseChangeDelegate(heard.ptr());

    base::Ref<KRKinroll> second = open();
    model->setKinroll(second.ptr());
    EXPECT_EQ(model->kinroll(), second.ptr());
    // The filter on display and the selected one are both checked, since either could be left
    // pointing at the old handle.
    for (KRContactsFilter* filter : {model->displayedContactsFilter(), model->selectedContactsFilter()}) {
        EXPECT_EQ(filter->kinroll(), second.ptr());
        ASSERT_TRUE(filter->groups());
        ASSERT_EQ(filter->groups()->size(), 1u);
        // Compares addresses: the group must be the new handle's own record, not the old one with
        // an equal ID.
        EXPECT_EQ((*filter->groups())[0].ptr(), KRKinrollGetGroupWithRecordID(second.ptr(), teamID));
    }
    // Ann alone is in Team, so a count of two would mean that the group had been lost and all
    // contacts were shown.
    EXPECT_EQ(model->numberOfDisplayedMembers(), 1u);
    EXPECT_EQ(model->displayedMemberAtIndex(0), KRKinrollGetPersonWithRecordID(second.ptr(), ann->recordID()));

    // The callbacks moved with the handle: a save through the new handle is
    // local, one through the old handle comes from elsewhere.
    base::Ref<KRRecord> cy = addPerson(second.ptr(), Saving::Saved, "Cy");
    addPerson(first.ptr(), Saving::Saved, "Di");
    // The old handle is delivered as well, to show that the model no longer listens there. Had the
    // callbacks stayed behind, Di would be the local change and Cy the external one.
    deliverChanges(first.ptr());
    deliverChanges(second.ptr());
    EXPECT_EQ(log, (std::vector<std::string>{localChange("L", cy.ptr()), "L change"}));
    model->removeDatabaseChangeDelegate(heard.ptr());
}

// The orderings are read from the preferences the user's settings write:
// an integer clamped to the two orderings; anything else counts as absent.
TEST_F(KRModelChangesTests, StoredOrderingsAreClampedAndTypeChecked) {
    base::Ref<KRKinroll> kinroll = open();
    base::Ref<base::Preferences> prefs = base::Preferences::peoplePicker();
    // An empty ordering means that the preference counts as absent, which is not the same as a
    // stored 0.
    struct Case {
        const char* name;
        base::Value stored;
        std::optional<unsigned> ordering;
    } cases[] = {
        {"nothing", base::Value(), std::nullopt},     {"zero", base::Value(int64_t(0)), 0u},
        {"one", base::Value(int64_t(1)), 1u},         {"larger", base::Value(int64_t(7)), 1u},
        {"negative", base::Value(int64_t(-3)), 0u},   {"text", base::Value("1"), std::nullopt},
        {"boolean", base::Value(true), std::nullopt}, {"real", base::Value(1.0), std::nullopt},
    };
    // 7 is clamped to 1 and -3 to 0, but the real 1.0 and the boolean true are refused although
    // they could be read as one: the type is checked before the range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys go through the same rules, so each value is tried under the display and the
        // sort key.
        for (const char* key : {kKRPersonNameOrderingKey, kKRContactsSortOrderKey}) {
            if (c.stored.isNone()) prefs->removeValue(key);
            else prefs->setValue(key, c.stored);
            EXPECT_EQ(KRModel::storedOrderingPreference(key), c.ordering) << key;
        }
        // Takes a new model for each value, as the stored ordering is picked up when a model is
        // made. An absent one gives 0.
        EXPECT_EQ(KRModel::initWithKinroll(kinroll.ptr())->displayOrdering(), c.ordering.value_or(0));
    }
}

// Sort data follows the collation locale. After a change of locale the list
// keeps the order and sections it has while a worker makes the data again;
// then it reads them anew and tells its delegates. Traditional Chinese indexes
// Han names by stroke count, not in the Latin sections of their Pinyin.
TEST_F(KRModelChangesTests, SortDataOfAnotherLocaleIsMadeAgainOnAWorker) {
    // Set before anyone is added, so the sort data of both people is made for this locale.
    base::Locale::setCurrentIdentifier("zh_CN");
    kinroll = open();
    addPerson(kinroll.get(), Saving::Pending, "", "王");
    addPerson(kinroll.get(), Saving::Pending, "Adam", "");
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    model = KRModel::initWithKinroll(kinroll.get());
    a = listener("A", &log);
    model->addDatabaseChangeDelegate(a.get());
    auto headers = [&] {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < model->displayedMemberSectionListsCount(); ++i)
            out.push_back(model->displayedMemberSectionLists().entries[i].header);
        return out;
    };
    // 王 is read Wang and so stands under W in the Pinyin order, after Adam. It has four strokes,
    // and the stroke sections come before the Latin ones, so A moves to the end.
    const std::vector<std::string> pinyin{"A", "W"}, strokes{"4劃", "A"};
    EXPECT_EQ(headers(), pinyin);
    EXPECT_EQ(pendingLoadCount(), 0u) << "nothing to make again";

    // From zh_TW to zh_HK the sections stay the same, so the second pass shows the remaking only
    // through the delegate's message and the collator's locale.
    for (const char* locale : {"zh_TW", "zh_HK"}) {
        SCOPED_TRACE(locale);
        log.clear();
        base::Locale::setCurrentIdentifier(locale);
        // The change of locale alone queues the work; nobody has asked the model for anything yet.
        ASSERT_EQ(pendingLoadCount(), 1u);
        // Forces a new read while the data is still the old one, so the next check cannot pass
        // merely because earlier rows were kept.
        model->invalidateDisplayedMembers();
        EXPECT_EQ(headers(), std::string(locale) == "zh_TW" ? pinyin : strokes) << "the old order until it is done";
        EXPECT_TRUE(log.empty());

        // First the worker makes the data, then the loop brings the result back to the model; both
        // are needed before the new order shows.
        runLoads();
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(headers(), strokes);
        // Exactly one message, although the sort data of both people was made again.
        EXPECT_EQ(log, std::vector<std::string>{"A change"});
        EXPECT_EQ(KRKinrollGetCollator(kinroll.get())->localeIdentifier(), locale);
        // The model's own rewriting of the data must not set off another round.
        EXPECT_EQ(pendingLoadCount(), 0u);
    }

    // A model made on outdated data starts the worker itself.
    model = nullptr;
    // The model is gone before the locale changes, so nothing reacts and the stored data stays
    // behind.
    base::Locale::setCurrentIdentifier("zh_CN");
    EXPECT_EQ(pendingLoadCount(), 0u) << "no model follows the locale";
    model = KRModel::initWithKinroll(kinroll.get());
    // The new model must show a usable list at once, in the order the data has, and not wait for
    // the worker.
    EXPECT_EQ(headers(), strokes) << "the data is still made for zh_HK";
    ASSERT_EQ(pendingLoadCount(), 1u);
    runLoads();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(headers(), pinyin);
}

}  // namespace
