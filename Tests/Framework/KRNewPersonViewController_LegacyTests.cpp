/*
 * Drives the legacy new-contact editor through its public surface and checks what its host is told
 * and what reaches the database. A test opens an editor on the fixture's handle, types through the
 * data source's name group, then taps a bar button or posts an application notification. Two host
 * doubles record the messages as strings, one with just the required callback and one with
 * optional parts too. Stored people are read through a second handle, so changes still pending on
 * the editor's own handle cannot pass for saved ones. Handle and restored state go in before the
 * view is requested, since that request loads the card.
 */
#include "KRNewPersonViewController_Legacy.h"

#include "KRCapabilitiesManager.h"
#include "KRContactsFilter.h"
#include "KRNamePropertyGroup.h"
#include "KRPersonTableHeaderView.h"
#include "KRPersonTableViewDataSource.h"
#include "KRUIPerson.h"

#include "Base/NotificationCenter.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/TestSupport/KRTestSupport.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Toolkit/Application.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/StateRestorationCoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

// What a host hears, in order: "declared <first name or nil>" or "inform YES|NO <first name>".
std::string nameOf(KRRecordRef person) {
    // A missing person and a person without a first name give different strings, so a Cancel
    // ("declared nil") cannot be mistaken for a saved card that has no name ("declared (none)").
    if (!person) return "nil";
    base::Value first = KRRecordCopyValue(person, kKRPersonFirstNameProperty);
    return first.asString() ? *first.asString() : "(none)";
}

// A host with the required callback alone. It stays open for derivation because the informing host
// below adds its optional parts to it and shares its two lists.
class DeclaredOnly : public base::Object, public KRNewPersonViewControllerDelegate {
public:
    void newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController*, KRRecordRef person) override {
        heard.push_back("declared " + nameOf(person));
        // The identifier is read inside the callback, so it shows whether the record was already
        // saved when the host heard of it. A cancel passes no person and adds no identifier.
        if (person) ids.push_back(KRRecordGetRecordID(person));
    }
    std::vector<std::string> heard;
    std::vector<KRRecordID> ids;
};

// A host that also takes the optional messages. With it a save arrives as "inform YES" or "inform
// NO" in place of "declared", while a cancel still comes through the required callback as
// "declared nil".
class Informed final
    : public DeclaredOnly,
      public KRNewPersonViewControllerDelegate::Opt_newPersonViewController_didCompleteWithNewPerson_informDelegate,
      public KRNewPersonViewControllerDelegate::Opt_newPersonViewController_didCreateRecordForNewPerson {
public:
    // The cases expect this message for saves alone, so the identifier is taken without the null
    // check that the required callback needs for Cancel.
    void newPersonViewController_didCompleteWithNewPerson_informDelegate(KRNewPersonViewController*, KRRecordRef person,
                                                                         bool inform) override {
        heard.push_back(std::string("inform ") + (inform ? "YES " : "NO ") + nameOf(person));
        ids.push_back(KRRecordGetRecordID(person));
    }
    // Counted apart from `heard`, so that the expected message lists hold nothing but completions
    // and cancels.
    void newPersonViewController_didCreateRecordForNewPerson(KRNewPersonViewController*, KRRecordRef) override {
        ++created;
    }
    int created = 0;
};

class KRNewPersonViewController_LegacyTests : public testing_support::DatabaseHandleTest {
protected:
    void TearDown() override {
        // The editor works on the handle owned by the base fixture, so it is let go before the
        // base tears down. The default capabilities manager is process-wide and would otherwise
        // carry over into the next test.
        editor = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }

    // An editor on the test's handle, its card loaded (in editing), heard by `delegate`.
    void open(KRNewPersonViewControllerDelegate* delegate) {
        // Replaces whatever editor the fixture held. A failed ASSERT in here returns from this
        // helper and not from the calling test, which then goes on with the editor as it stands.
        editor = KRNewPersonViewController_Legacy::init();
        editor->setKinroll(kinroll.get());
        editor->setNewPersonViewDelegate(delegate);
        editor->view();
        ASSERT_TRUE(editor->isRealViewLoaded());
        ASSERT_TRUE(editor->isEditing());
    }
    // Sets the value through the data source rather than a text field. The row is looked up by
    // property, so the tests do not depend on where the first name stands in the group.
    void type(const std::string& first) {
        KRNamePropertyGroup* names = editor->dataSource()->namePropertyGroup();
        ASSERT_TRUE(names);
        names->setValue_atRow(base::Value(first), names->rowForProperty(kKRPersonFirstNameProperty));
    }
    // The people stored, as a second handle reads them.
    std::vector<std::string> storedFirstNames() {
        // A handle opened now reads the store and knows nothing of records that wait unsaved on
        // the fixture's handle. That is what lets an empty result prove that nothing was saved.
        Ref<KRKinroll> fresh = DatabaseTest::open();
        std::vector<std::string> names;
        for (const Ref<KRRecord>& person : KRKinrollCopyArrayOfAllPeople(fresh.ptr()))
            names.push_back(firstName(person.ptr()));
        return names;
    }
    void tap(tk::BarButtonItem* button) {
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->sendAction());
    }
    // Done is the right button and Cancel the left one. Both are fetched from the navigation item
    // at the moment of the tap, not kept from when the card was loaded.
    void done() { tap(editor->navigationItem()->rightBarButtonItem()); }
    void cancel() { tap(editor->navigationItem()->leftBarButtonItem()); }
    // The steps that follow run without turning the run loop, so the tests count on the editor
    // having handled the notification by the time this returns.
    static void post(const char* notification) { base::NotificationCenter::defaultCenter().post(notification); }

    RefPtr<KRNewPersonViewController_Legacy> editor;
};

// ---- What the host hears -------------------------------------------------------------------

TEST_F(KRNewPersonViewController_LegacyTests, TheHostHearsEverySaveAndCancelAsItsDelegateListens) {
    enum Step { Type, Done, Suspend, Terminate, Cancel };
    // One row is a host kind, the suspend switch and a series of steps, followed by the messages
    // expected in order and the first names expected in the store afterwards.
    struct Case {
        const char* what;
        bool informing;
        bool savesOnSuspend;
        std::vector<Step> steps;
        std::vector<std::string> heard;
        std::vector<std::string> stored;
    };
    // In "suspension save then Done" the suspension stores the card and sends "inform NO", then
    // Done sends "inform YES", yet one Lena is stored: the second save updates the same record.
    // The declared-only host hears nothing of a suspension save, as its message has no flag to set
    // it apart from Done.
    const Case cases[] = {
        {"Done, declared only", false, false, {Type, Done}, {"declared Lena"}, {"Lena"}},
        {"Done, informing", true, false, {Type, Done}, {"inform YES Lena"}, {"Lena"}},
        {"suspension save, declared only", false, true, {Type, Suspend}, {}, {"Lena"}},
        {"suspension save, informing", true, true, {Type, Suspend}, {"inform NO Lena"}, {"Lena"}},
        {"suspension save then Done", true, true, {Type, Suspend, Done}, {"inform NO Lena", "inform YES Lena"}, {"Lena"}},
        {"termination save, informing", true, true, {Type, Terminate}, {"inform NO Lena"}, {"Lena"}},
        // Without the switch neither suspension nor termination stores what the user never confirmed.
        {"suspension without the switch", true, false, {Type, Suspend}, {}, {}},
        {"termination without the switch", true, false, {Type, Terminate}, {}, {}},
        {"Cancel, informing", true, false, {Type, Cancel}, {"declared nil"}, {}},
        // A record saved on suspension goes again when the user cancels.
        {"suspension save then Cancel", true, true, {Type, Suspend, Cancel}, {"inform NO Lena", "declared nil"}, {}},
        // Done with nothing to save is Cancel.
        {"Done on a blank card", true, false, {Done}, {"declared nil"}, {}},
        {"Done on a blank card after a suspension", false, true, {Suspend, Done}, {"declared nil"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one handle and one store, so the people of the case before are removed
        // first. The loop walks a copied array, which the removals do not disturb.
        for (const Ref<KRRecord>& person : KRKinrollCopyArrayOfAllPeople(kinroll.get()))
            ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.get(), person.ptr()));
        // The expectations read through another handle, and a removal that is not saved would
        // leave the earlier Lena visible there.
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        Ref<DeclaredOnly> host =
            c.informing ? Ref<DeclaredOnly>(base::adoptRef(new Informed)) : base::adoptRef(new DeclaredOnly);
        open(host.ptr());
        // Set after the card has loaded, so the switch has to work on an editor that is already
        // open.
        editor->setSavesNewContactOnSuspend(c.savesOnSuspend);
        for (Step step : c.steps) {
            switch (step) {
            case Type: type("Lena"); break;
            case Done: done(); break;
            case Suspend: post(tk::ApplicationWillSuspendNotification); break;
            case Terminate: post(tk::ApplicationWillTerminateNotification); break;
            case Cancel: cancel(); break;
            }
        }
        EXPECT_EQ(host->heard, c.heard);
        // A host must not be handed a record that has no identifier yet, neither on Done nor on a
        // suspension save.
        for (KRRecordID id : host->ids) EXPECT_NE(id, kKRRecordInvalidID);
        EXPECT_EQ(storedFirstNames(), c.stored);
        // The record is announced once per editor, whatever follows: the count is 1 for a
        // cancelled or blank card too, and stays 1 when a suspension save is followed by Done. The
        // cast holds because `informing` chose the class of the host.
        if (c.informing) {
            EXPECT_EQ(static_cast<Informed&>(*host).created, 1);
        }
        // Released while its host is still alive, and before the next round removes the records
        // from the shared handle.
        editor = nullptr;
    }
}

// ---- Saving ------------------------------------------------------------------------------------

TEST_F(KRNewPersonViewController_LegacyTests, AFailedSaveKeepsTheEditorAndTellsNobodyAndATryAgainStoresThePersonOnce) {
    Ref<Informed> host = base::adoptRef(new Informed);
    open(host.ptr());
    type("Lena");
    {
        testing_support::LogCapture log;
        // The armed failure is used up by one save: the second Done below succeeds although
        // nothing is switched off in between.
        KRTestFailOperation(KRTestOperation::Save);
        done();
        EXPECT_TRUE(host->heard.empty());
        EXPECT_TRUE(editor->isEditing());
        // After the failure the person still counts as unsaved, so the second attempt stores her
        // as a new record instead of updating one that does not exist.
        EXPECT_FALSE(editor->displayedUIPerson()->hasValidRecordID());
        std::vector<base::LogLine> lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().message.find("Saving the new contact failed"), std::string::npos);
    }
    EXPECT_TRUE(storedFirstNames().empty());
    done();
    // The single entry shows both that the failed attempt sent no message and that the successful
    // one sent no more than one.
    EXPECT_EQ(host->heard, std::vector<std::string>{"inform YES Lena"});
    EXPECT_EQ(storedFirstNames(), std::vector<std::string>{"Lena"});
}

TEST_F(KRNewPersonViewController_LegacyTests, CancelAfterAFailedSaveLeavesNothingForTheHandlesNextSave) {
    Ref<DeclaredOnly> host = base::adoptRef(new DeclaredOnly);
    open(host.ptr());
    type("Lena");
    {
        testing_support::LogCapture log;
        KRTestFailOperation(KRTestOperation::Save);
        done();
    }
    // The failed save left the new record waiting on the handle. Cancel has to take it out again,
    // or the next save by anyone would write it: the store would then hold Lena beside Mara.
    cancel();
    EXPECT_EQ(host->heard, std::vector<std::string>{"declared nil"});
    // Another part of the application saves the shared handle.
    addPerson(kinroll.get(), Saving::Saved, "Mara");
    EXPECT_EQ(storedFirstNames(), std::vector<std::string>{"Mara"});
}

TEST_F(KRNewPersonViewController_LegacyTests, ThePersonGoesIntoTheParentGroupAndIsLinkedWithTheSamePersonElsewhere) {
    KRRecordRef group = addGroup(kinroll.get(), "Climbing", nullptr);
    KRRecordRef directory = addDirectorySource(kinroll.get());
    Ref<KRRecord> elsewhere = addPerson(kinroll.get(), Saving::Saved, "Lena", "Brandt", directory);
    Ref<DeclaredOnly> host = base::adoptRef(new DeclaredOnly);
    // Built by hand instead of with the fixture's helper, because the parent group has to be set
    // before the view loads the card.
    editor = KRNewPersonViewController_Legacy::init();
    editor->setKinroll(kinroll.get());
    editor->setParentGroup(group);
    // Setting the group it already has must keep the filter object. The comparison is by pointer,
    // so an equal but newly built filter would fail.
    KRContactsFilter* filter = editor->parentContactsFilter();
    editor->setParentGroup(group);
    EXPECT_EQ(editor->parentContactsFilter(), filter);
    editor->setNewPersonViewDelegate(host.ptr());
    editor->view();
    type("Lena");
    KRNamePropertyGroup* names = editor->dataSource()->namePropertyGroup();
    // The contact in the directory source has both names, so the last name is filled in as well to
    // make the two people match.
    names->setValue_atRow(base::Value("Brandt"), names->rowForProperty(kKRPersonLastNameProperty));
    done();
    ASSERT_EQ(host->ids.size(), 1u);

    Ref<KRKinroll> fresh = DatabaseTest::open();
    KRRecordRef saved = KRKinrollGetPersonWithRecordID(fresh.ptr(), host->ids[0]);
    ASSERT_TRUE(saved);
    std::vector<Ref<KRRecord>> members =
        KRGroupCopyArrayOfAllMembers(KRKinrollGetGroupWithRecordID(fresh.ptr(), KRRecordGetRecordID(group)));
    ASSERT_EQ(members.size(), 1u);
    // The records come from different handles and are different objects, so people are compared by
    // identifier throughout.
    EXPECT_EQ(KRRecordGetRecordID(members[0].ptr()), host->ids[0]);
    std::vector<KRRecordID> linked;
    for (const Ref<KRRecord>& person : KRPersonCopyArrayOfAllLinkedPeople(saved))
        linked.push_back(KRRecordGetRecordID(person.ptr()));
    // The linked list includes the saved person herself, and the comparison is sensitive to order:
    // the older record first, then the new one.
    EXPECT_EQ(linked, (std::vector<KRRecordID>{KRRecordGetRecordID(elsewhere.ptr()), host->ids[0]}));
}

// ---- Access and restoration ------------------------------------------------------------------

TEST_F(KRNewPersonViewController_LegacyTests, WithoutAccessTheDeniedViewShowsAndAGrantLoadsTheCardInEditing) {
    KRTestSetAuthorizationStatus(kKRAuthorizationStatusDenied);
    Ref<DeclaredOnly> host = base::adoptRef(new DeclaredOnly);
    editor = KRNewPersonViewController_Legacy::init();
    editor->setKinroll(kinroll.get());
    editor->setNewPersonViewDelegate(host.ptr());
    EXPECT_EQ(editor->view(), editor->accessDeniedView());
    EXPECT_FALSE(editor->isRealViewLoaded());
    EXPECT_FALSE(editor->displayedPerson());
    // Editing is already on although no card exists yet. The card that loads after the grant takes
    // this state over.
    EXPECT_TRUE(editor->isEditing());

    KRTestSetAuthorizationStatus(kKRAuthorizationStatusAuthorized);
    // The status change alone is not relied on to reach the editor, so the test calls the handler
    // itself.
    editor->accessChanged();
    EXPECT_TRUE(editor->isRealViewLoaded());
    EXPECT_NE(editor->view(), static_cast<tk::View*>(nullptr));
    EXPECT_TRUE(editor->dataSource()->isEditing());
    type("Lena");
    done();
    EXPECT_EQ(host->heard, std::vector<std::string>{"declared Lena"});
}

// The whole card enters editing, not only the data source's flag: the header
// shows its name editor (else nothing takes the name) and the table edits.
TEST_F(KRNewPersonViewController_LegacyTests, TheCardsHeaderAndTableEditFromTheStartAndAfterAGrant) {
    for (const bool grantedLater : {false, true}) {
        SCOPED_TRACE(grantedLater ? "granted later" : "granted before");
        // Set in both rounds, since the status is global and a round must not depend on what the
        // one before left behind.
        KRTestSetAuthorizationStatus(grantedLater ? kKRAuthorizationStatusDenied : kKRAuthorizationStatusAuthorized);
        editor = KRNewPersonViewController_Legacy::init();
        editor->setKinroll(kinroll.get());
        editor->view();
        if (grantedLater) {
            KRTestSetAuthorizationStatus(kKRAuthorizationStatusAuthorized);
            editor->accessChanged();
        }
        ASSERT_TRUE(editor->isRealViewLoaded());
        KRPersonTableViewDataSource* source = editor->dataSource();
        ASSERT_TRUE(source->tableHeaderView());
        EXPECT_TRUE(source->tableHeaderView()->isEditing());
        ASSERT_TRUE(source->tableView());
        EXPECT_TRUE(source->tableView()->isEditing());
    }
}

TEST_F(KRNewPersonViewController_LegacyTests, ARestoredEditorGoesOnWithTheValuesTypedBefore) {
    open(nullptr);
    type("Lena");
    Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
    editor->encodeRestorableStateWithCoder(*coder);
    // Encoding must carry the typed values in the coder alone and not save them on the way.
    EXPECT_TRUE(storedFirstNames().empty());

    Ref<DeclaredOnly> host = base::adoptRef(new DeclaredOnly);
    editor = KRNewPersonViewController_Legacy::init();
    editor->setKinroll(kinroll.get());
    editor->setNewPersonViewDelegate(host.ptr());
    // Decoded before the view is requested, so the card is loaded with the restored values.
    editor->decodeRestorableStateWithCoder(*coder);
    editor->view();
    // Nothing is typed into this editor. On a blank card Done acts as Cancel and would give
    // "declared nil", so hearing "declared Lena" proves that the name came out of the coder.
    done();
    EXPECT_EQ(host->heard, std::vector<std::string>{"declared Lena"});
    EXPECT_EQ(storedFirstNames(), std::vector<std::string>{"Lena"});
}

}  // namespace
