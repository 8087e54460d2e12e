// The out-of-process picker with its real view service: the client picker
// presents the picker that a pickhost process runs on a temporary database;
// taps driven in the service reach the client's delegate with the person
// (the record of its identifier when the client may read the contacts, else
// the record of its vCard in no database), and the answer decides there
// whether the card shows. Cancel and a lost connection reach the delegate; a
// service that cannot be started leaves the time-out logged after 30 s of
// the run loop's clock; traces name operations only.

#include "KRPeoplePickerNavigationController_Remote.h"

#include "KRPeoplePickerHostViewController.h"
#include "KRPeoplePickerHostViewControllerProxy.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRRecord.h"

#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "Services/ViewServiceClient.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <signal.h>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
namespace vs = svc::viewservice;
using RemoteDelegate = KRPeoplePickerNavigationController_RemoteDelegate;

// Hears only Cancel: every question counts as YES.
class CancelOnly : public base::Object, public RemoteDelegate {
public:
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController_Remote*) override { ++cancels; }
    int cancels = 0;
    int questions = 0;
};

// Answers both questions with `answer` and keeps what it was given.
class Answering
    : public CancelOnly,
      public RemoteDelegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson,
      public RemoteDelegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier {
public:
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController_Remote*,
                                                                             KRRecordRef chosen) override {
        note(chosen);
        return answer;
    }
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        KRPeoplePickerNavigationController_Remote*, KRRecordRef chosen, KRPropertyID p,
        KRMultiValueIdentifier i) override {
        note(chosen);
        property = p;
        identifier = i;
        return answer;
    }
    bool answer = true;
    RefPtr<KRRecord> person;
    std::string name;
    bool inDatabase = false;
    KRPropertyID property = -1;
    KRMultiValueIdentifier identifier = -1;

private:
    void note(KRRecordRef chosen) {
        ++questions;
        person = chosen;
        name = chosen ? KRRecordCopyCompositeName(chosen).value_or("") : "(none)";
        inDatabase = chosen && KRRecordGetKinroll(chosen);
    }
};

struct Screen {
    int64_t topKind = -1;
    bool rowSelected = false;
    bool setUp = false;
    bool questionPending = false;
};

class KRPeoplePickerRemoteTests : public testing_support::WindowTest<testing_support::DatabaseTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        base::Log::setAcceptedLevel(6);
        base::Log::setConsoleMaximum(base::kKRLogFacility, 6);
        base::Log::setDiagnosticsEnabled(true);
        log.emplace();
        // The service's database is the default one of its home.
        const std::string data = (tempDir().path() / "service-data").string();
        kinroll = KRKinrollCreateWithDatabaseDirectory(data + "/kinroll").get();
        ASSERT_TRUE(kinroll);
        ann = addPerson(kinroll.get(), Saving::Saved, "Ann", "Archer").ptr();
        vs::ConnectOptions options;
        options.testChannel = true;
        options.environment = {"XDG_DATA_HOME=" + data,
                               "XDG_CONFIG_HOME=" + (tempDir().path() / "service-config").string(),
                               "XDG_RUNTIME_DIR=" + notificationRuntimeDir().string()};
        vs::ViewServiceClient::setDefaultConnectOptions(options);
        hostScreen = tk::ViewController::create();
        driver->show(hostScreen.get());
    }
    void releaseTestObjects() override {
        picker = nullptr;
        hostScreen = nullptr;
        ann = nullptr;
        kinroll = nullptr;
    }
    void TearDown() override {
        WindowTest::TearDown();
        log.reset();
    }

    // Presents a client picker on the test's database and waits for the service.
    void present(base::Object* delegate) {
        picker = KRPeoplePickerNavigationController_Remote::initWithKinroll(kinroll.get()).ptr();
        picker->setPeoplePickerDelegate(dynamic_cast<RemoteDelegate*>(delegate));
        hostScreen->presentViewController_animated_completion(picker.get(), false, nullptr);
        runUntilIdle();
        ASSERT_TRUE(picker->hostViewController()) << "the service did not connect";
        EXPECT_FALSE(picker->isPresentationDelayed());
    }
    // Requests from now on name a program that is not there.
    void useMissingService() {
        vs::ConnectOptions missing;
        missing.executable = (tempDir().path() / "no-such-service").string();
        vs::ViewServiceClient::setDefaultConnectOptions(missing);
    }
    vs::ViewServiceClient& service() { return *picker->hostViewController()->serviceViewControllerProxy(); }
    void send(const std::string& name, vs::Arguments arguments = {}) { ASSERT_TRUE(service().send(name, arguments)); }
    // Lets frames come in (each wait bounded) until `done`.
    void until(const std::function<bool()>& done) {
        for (int i = 0; i < 50 && !done(); ++i) {
            if (!picker->hostViewController()->processIncoming(0.2)) break;
        }
        runUntilIdle();
    }
    Screen screen() {
        std::optional<vs::Frame> answer;
        service().send("_test_screen", {}, [&](const vs::Frame& f) { answer = f; });
        until([&] { return answer.has_value(); });
        EXPECT_TRUE(answer && answer->kind == vs::FrameKind::Reply);
        if (!answer || answer->kind != vs::FrameKind::Reply) return {};
        return {std::get<int64_t>(answer->args[0]), std::get<bool>(answer->args[1]), std::get<bool>(answer->args[2]),
                std::get<bool>(answer->args[3])};
    }
    // The service has answered every question (the card shown or the list left).
    Screen settled() {
        Screen now = screen();
        for (int i = 0; i < 20 && now.questionPending; ++i) now = screen();
        return now;
    }

    std::optional<testing_support::LogCapture> log;
    RefPtr<KRKinroll> kinroll;
    RefPtr<KRRecord> ann;
    RefPtr<tk::ViewController> hostScreen;
    RefPtr<KRPeoplePickerNavigationController_Remote> picker;
};

// A tap on a person in the service asks the client's delegate with the
// person; the answer decides there: YES shows her card, NO leaves the list
// with no row selected. A delegate that does not answer counts as YES. With
// contacts access the person is the record of her identifier; without it,
// the record made from her vCard, in no database.
TEST_F(KRPeoplePickerRemoteTests, ATapInTheServiceAsksTheClientAndItsAnswerDecidesThere) {
    struct Case {
        const char* name;
        std::optional<bool> answer;  // none: the delegate answers nothing
        KRAuthorizationStatus status;
        int64_t topKind;
    } cases[] = {
        {"YES with access", true, kKRAuthorizationStatusAuthorized, 2},
        {"NO with access", false, kKRAuthorizationStatusAuthorized, 1},
        {"YES without access", true, kKRAuthorizationStatusDenied, 2},
        {"no answer", std::nullopt, kKRAuthorizationStatusAuthorized, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRTestSetAuthorizationStatus(c.status);
        Ref<Answering> answering = base::adoptRef(new Answering);
        Ref<CancelOnly> silent = base::adoptRef(new CancelOnly);
        answering->answer = c.answer.value_or(true);
        present(c.answer ? static_cast<base::Object*>(answering.ptr()) : silent.ptr());
        EXPECT_TRUE(screen().setUp);

        send("_test_tapPersonWithRecordID:", {int64_t(KRRecordGetRecordID(ann.get()))});
        const Screen after = settled();
        EXPECT_EQ(after.topKind, c.topKind);
        EXPECT_FALSE(after.rowSelected && c.topKind == 1);
        if (c.answer) {
            ASSERT_EQ(answering->questions, 1);
            EXPECT_EQ(answering->name, "Ann Archer");
            if (c.status == kKRAuthorizationStatusAuthorized) {
                EXPECT_EQ(answering->person.get(), ann.get());
            }
            EXPECT_EQ(answering->inDatabase, c.status == kKRAuthorizationStatusAuthorized);
        }
        hostScreen->dismissViewControllerAnimated_completion(false, nullptr);
        picker = nullptr;
        runUntilIdle();
    }
}

// A value chosen in the service comes with its property and value
// identifier as they were; the displayed properties set before the
// connection stood reach the service after its set-up.
TEST_F(KRPeoplePickerRemoteTests, MessagesKeepTheirOrderAndValuesCrossUnchanged) {
    Ref<Answering> delegate = base::adoptRef(new Answering);
    picker = KRPeoplePickerNavigationController_Remote::initWithKinroll(kinroll.get()).ptr();
    picker->setPeoplePickerDelegate(delegate.ptr());
    picker->setDisplayedProperties(std::vector<KRPropertyID>{kKRPersonPhoneProperty, kKRPersonEmailProperty});
    EXPECT_EQ(picker->hostViewControllerProxy().queuedInvocationCount(), 2u);
    hostScreen->presentViewController_animated_completion(picker.get(), false, nullptr);
    runUntilIdle();
    ASSERT_TRUE(picker->hostViewController());
    EXPECT_EQ(picker->hostViewControllerProxy().queuedInvocationCount(), 0u);

    std::optional<vs::Frame> state;
    service().send("_test_state", {}, [&](const vs::Frame& f) { state = f; });
    until([&] { return state.has_value(); });
    ASSERT_TRUE(state && state->kind == vs::FrameKind::Reply);
    EXPECT_TRUE(std::get<bool>(state->args[0]));
    EXPECT_EQ(std::get<std::vector<int64_t>>(state->args[3]),
              (std::vector<int64_t>{kKRPersonPhoneProperty, kKRPersonEmailProperty}));

    const int64_t identifier = 0x7FFFFFF0;
    send("_test_tapValueOfPersonWithRecordID:property:identifier:",
         {int64_t(KRRecordGetRecordID(ann.get())), int64_t(kKRPersonEmailProperty), identifier});
    until([&] { return delegate->questions > 0; });
    EXPECT_EQ(delegate->name, "Ann Archer");
    EXPECT_EQ(delegate->property, kKRPersonEmailProperty);
    EXPECT_EQ(delegate->identifier, identifier);
}

// Cancel in the service and the service going away both reach the delegate
// as a Cancel; traces name the operations and nothing of the person.
TEST_F(KRPeoplePickerRemoteTests, CancelAndALostConnectionAreReportedAndTracesHoldNoRecordData) {
    Ref<Answering> delegate = base::adoptRef(new Answering);
    present(delegate.ptr());
    send("_test_tapPersonWithRecordID:", {int64_t(KRRecordGetRecordID(ann.get()))});
    until([&] { return delegate->questions > 0; });
    send("_test_cancel");
    until([&] { return delegate->cancels > 0; });
    EXPECT_EQ(delegate->cancels, 1);

    ::kill(service().servicePid(), SIGKILL);
    until([&] { return delegate->cancels > 1; });
    EXPECT_EQ(delegate->cancels, 2);
    EXPECT_TRUE(log->contains("View Service Error, connection lost"));

    EXPECT_TRUE(log->contains(">>setupAsKinroll:withStyle"));
    EXPECT_TRUE(log->contains("  requestContinueAfterSelectingPerson:vcard:replyHandler:"));
    EXPECT_TRUE(log->contains("  didCancel"));
    const std::string id = std::to_string(KRRecordGetRecordID(ann.get()));
    for (const std::string& line : log->messages()) {
        EXPECT_EQ(line.find("Ann"), std::string::npos) << line;
        EXPECT_EQ(line.find("Archer"), std::string::npos) << line;
        EXPECT_EQ(line.find("VCARD"), std::string::npos) << line;
        EXPECT_EQ(line.find(id), std::string::npos) << line;
    }
}

// A service that cannot be started: its error is logged at once, and the
// time-out when 30 s of the run loop's clock have passed; nothing of the
// service is shown.
TEST_F(KRPeoplePickerRemoteTests, AMissingServiceTimesOutAfterThirtySeconds) {
    useMissingService();
    Ref<CancelOnly> delegate = base::adoptRef(new CancelOnly);
    picker = KRPeoplePickerNavigationController_Remote::initWithKinroll(kinroll.get()).ptr();
    picker->setPeoplePickerDelegate(delegate.ptr());
    hostScreen->presentViewController_animated_completion(picker.get(), false, nullptr);
    runUntilIdle();
    EXPECT_TRUE(log->contains("View Service Error, cannot start the view service: No such file or directory"));
    const std::string timedOut = "View Service Error, timed out connecting to view service";
    advanceBy(29.9);
    EXPECT_FALSE(log->contains(timedOut));
    EXPECT_TRUE(picker->isPresentationDelayed());
    advanceBy(0.2);
    EXPECT_TRUE(log->contains(timedOut));
    EXPECT_FALSE(picker->isPresentationDelayed());
    EXPECT_FALSE(picker->hostViewController());
    EXPECT_EQ(delegate->cancels, 0);
}

// What the client makes of the person the service sends: with contacts
// access the record of the identifier in its own database; without, the
// record of the vCard, which must be of a bounded size and is read by the
// database's own parser. When neither gives a person the delegate is asked
// with none.
TEST_F(KRPeoplePickerRemoteTests, TheChosenPersonIsTheRecordOfItsIdentifierOrOfItsVCard) {
    useMissingService();
    Ref<Answering> delegate = base::adoptRef(new Answering);
    picker = KRPeoplePickerNavigationController_Remote::initWithKinroll(kinroll.get()).ptr();
    picker->setPeoplePickerDelegate(delegate.ptr());
    runUntilIdle();

    const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Zed;Zoe;;;\r\nFN:Zoe Zed\r\nEND:VCARD\r\n";
    const base::Data vcard(card.begin(), card.end());
    base::Data oversized = vcard;
    oversized.insert(oversized.end() - 11, vs::kMaximumVCardSize, 'x');
    const std::string junk = "not a card at all";
    const KRRecordID annID = KRRecordGetRecordID(ann.get());
    struct Case {
        const char* name;
        KRAuthorizationStatus status;
        KRRecordID recordID;
        base::Data vcard;
        std::string person;  // "(none)" for none
        bool inDatabase;
    } cases[] = {
        {"access: by identifier, whatever the vCard", kKRAuthorizationStatusAuthorized, annID, vcard, "Ann Archer", true},
        {"access: an unknown identifier", kKRAuthorizationStatusAuthorized, annID + 1000, vcard, "(none)", false},
        {"access: no identifier", kKRAuthorizationStatusAuthorized, kKRRecordInvalidID, vcard, "(none)", false},
        {"no access: from the vCard", kKRAuthorizationStatusDenied, annID, vcard, "Zoe Zed", false},
        {"restricted: from the vCard", kKRAuthorizationStatusRestricted, annID, vcard, "Zoe Zed", false},
        {"no access: a vCard too large", kKRAuthorizationStatusDenied, annID, oversized, "(none)", false},
        {"no access: no card in the data", kKRAuthorizationStatusDenied, annID, base::Data(junk.begin(), junk.end()),
         "(none)", false},
        {"no access: no data", kKRAuthorizationStatusDenied, annID, {}, "(none)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRTestSetAuthorizationStatus(c.status);
        delegate->answer = false;
        EXPECT_FALSE(picker->shouldContinueAfterSelectingPerson_vcard(c.recordID, c.vcard));
        EXPECT_EQ(delegate->name, c.person);
        EXPECT_EQ(delegate->inDatabase, c.inDatabase);
        delegate->answer = true;
        EXPECT_TRUE(picker->shouldContinueAfterSelectingPerson_vcard_property_identifier(c.recordID, c.vcard,
                                                                                         kKRPersonPhoneProperty, 7));
        EXPECT_EQ(delegate->name, c.person);
        EXPECT_EQ(delegate->property, kKRPersonPhoneProperty);
        EXPECT_EQ(delegate->identifier, 7);
    }
    delegate->person = nullptr;
}

}  // namespace
