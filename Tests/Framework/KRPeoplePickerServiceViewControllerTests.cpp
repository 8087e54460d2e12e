// The picker as the view service runs it, over a socket pair whose other end
// plays the host: what it takes of the host's set-up and displayed
// properties, and how it asks about a chosen person and acts on the answer
// (one question at a time, NO when the host goes, a late answer dropped).

#include "KRPeoplePickerServiceViewController.h"

#include "KPUIContact/KRContactViewController.h"
#include "KRMembersController.h"
#include "KRMembersViewController.h"

#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRRecord.h"

#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
namespace vs = svc::viewservice;

const char kRequest[] = "requestContinueAfterSelectingPerson:vcard:replyHandler:";

class KRPeoplePickerServiceTests : public testing_support::WindowTest<testing_support::ContactListTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        {
            Ref<KRKinroll> kinroll = open();
            addPerson(kinroll.ptr(), Saving::Saved, "Ann", "Archer");
            addPerson(kinroll.ptr(), Saving::Saved, "Bob", "Baker");
        }
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        serviceEnd =
            std::make_unique<vs::Endpoint>(fds[0], std::vector<const vs::ProtocolTable*>{&vs::servicePickerProtocol()},
                                           std::vector<const vs::ProtocolTable*>{&vs::hostPickerProtocol()});
        hostEnd = std::make_unique<vs::Endpoint>(fds[1], std::vector<const vs::ProtocolTable*>{&vs::hostPickerProtocol()},
                                                 std::vector<const vs::ProtocolTable*>{&vs::servicePickerProtocol()});
        hostEnd->setCallHandler([this](const vs::Frame& call, vs::Endpoint::ReplyFunction reply) {
            requests.push_back(call);
            replies.push_back(std::move(reply));
        });
        service = KRPeoplePickerServiceViewController::init().ptr();
        service->setRemoteViewControllerProxy(serviceEnd.get());
        serviceEnd->setDisconnectHandler([this] { service->connectionLost(); });
    }
    void releaseTestObjects() override {
        if (service) service->setRemoteViewControllerProxy(nullptr);
        service = nullptr;
    }
    void settle() {
        runLoads();
        driver->settle();
        runLoads();
    }
    bool call(const std::string& name, vs::Arguments arguments) {
        return service->handleCall({vs::FrameKind::Call, 1, name, std::move(arguments)});
    }
    void setUpAndShow() {
        ASSERT_TRUE(call("setupAsKinroll:withStyle:", {false, int64_t(0)}));
        window->setRootViewController(service.get());
        settle();
    }
    KRRecordRef person(const std::string& first) {
        for (const Ref<KRRecord>& p : KRKinrollCopyArrayOfAllPeople(service->kinroll()))
            if (KRRecordCopyValue(p.ptr(), kKRPersonFirstNameProperty) == base::Value(first)) return p.ptr();
        ADD_FAILURE() << first;
        return nullptr;
    }
    // A tap on the person's row of the list.
    void tap(const std::string& first) {
        KRMembersController* members = service->membersViewController()->membersController();
        std::optional<tk::IndexPath> row = members->tableViewPathToMember(person(first));
        ASSERT_TRUE(row);
        members->tableView()->tapRowAtIndexPath(*row);
        settle();
    }
    void hostReads() {
        hostEnd->pump(0.2);
        settle();
    }
    void serviceReads() {
        serviceEnd->pump(0.2);
        settle();
    }
    bool cardShown() { return dynamic_cast<KRContactViewController*>(service->topViewController()) != nullptr; }
    bool rowSelected() {
        return service->membersViewController()->membersController()->tableView()->indexPathForSelectedRow().has_value();
    }

    std::unique_ptr<vs::Endpoint> serviceEnd, hostEnd;
    std::vector<vs::Frame> requests;
    std::vector<vs::Endpoint::ReplyFunction> replies;
    RefPtr<KRPeoplePickerServiceViewController> service;
};

// Set-up is taken once, in picker mode, with a style the picker knows; the
// contacts application's mode only for a host program the service's
// settings name.
TEST_F(KRPeoplePickerServiceTests, SetUpIsTakenOnceAndTheContactsApplicationModeOnlyForNamedHosts) {
    const std::string self = serviceEnd->peerProgramName();
    ASSERT_FALSE(self.empty());
    struct Case {
        const char* name;
        std::vector<std::string> namedHosts;
        vs::Argument mode;
        int64_t style;
        bool taken;
    } cases[] = {
        {"picker mode", {}, false, 0, true},
        {"picker mode as a number, the last style", {}, int64_t(0), 4, true},
        {"contacts application, no host named", {}, true, 0, false},
        {"contacts application, another host named", {"other-host"}, true, 0, false},
        {"contacts application, this host named", {"other-host", self}, int64_t(1), 0, true},
        {"a mode that is neither", {}, int64_t(2), 0, false},
        {"an unknown style", {}, false, 5, false},
        {"a negative style", {}, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service = KRPeoplePickerServiceViewController::init().ptr();
        service->setRemoteViewControllerProxy(serviceEnd.get());
        base::Array named;
        for (const std::string& host : c.namedHosts) named.emplace_back(host);
        base::Preferences::domain(kKRPickhostPreferencesDomain)
            ->setValue(kKRContactsApplicationModeClientsKey, base::Value(named));
        EXPECT_EQ(call("setupAsKinroll:withStyle:", {c.mode, c.style}), c.taken);
        EXPECT_EQ(service->isSetUp(), c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(service->peoplePickerDelegate(), service.get());
        const bool asKinroll = service->isContactsApplicationMode();
        // A second set-up changes nothing.
        EXPECT_FALSE(call("setupAsKinroll:withStyle:", {!asKinroll, int64_t(0)}));
        EXPECT_EQ(service->isContactsApplicationMode(), asKinroll);
    }
}

// Displayed properties are taken after set-up, when every one is a person
// property and there are no more of them than there are properties.
TEST_F(KRPeoplePickerServiceTests, DisplayedPropertiesMustBeKnownAndFew) {
    const std::vector<KRPropertyID> all = KRPersonCreateArrayOfAllPropertyIDs();
    std::vector<int64_t> tooMany(all.begin(), all.end());
    tooMany.push_back(all.front());
    const std::vector<int64_t> phoneAndMail{kKRPersonPhoneProperty, kKRPersonEmailProperty};
    EXPECT_FALSE(call("setDisplayedProperties:", {phoneAndMail})) << "before set-up";
    ASSERT_TRUE(call("setupAsKinroll:withStyle:", {false, int64_t(0)}));
    struct Case {
        const char* name;
        std::vector<int64_t> properties;
        bool taken;
    } cases[] = {
        {"phone and mail", phoneAndMail, true},
        {"none", {}, true},
        {"every property", std::vector<int64_t>(all.begin(), all.end()), true},
        {"an unknown property", {kKRPersonPhoneProperty, 999}, false},
        {"a group's property", {kKRGroupNameProperty}, false},
        {"more than there are", tooMany, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->setDisplayedProperties(std::vector<KRPropertyID>{kKRPersonNoteProperty});
        EXPECT_EQ(call("setDisplayedProperties:", {c.properties}), c.taken);
        const std::vector<KRPropertyID> expected =
            c.taken ? std::vector<KRPropertyID>(c.properties.begin(), c.properties.end())
                    : std::vector<KRPropertyID>{kKRPersonNoteProperty};
        EXPECT_EQ(service->displayedProperties(), expected);
    }
}

// The chosen person crosses as her identifier and vCard; while the host
// decides, another tap is answered NO at once; YES shows her card.
TEST_F(KRPeoplePickerServiceTests, OneQuestionAtATimeAndYesShowsTheCard) {
    setUpAndShow();
    tap("Ann");
    EXPECT_TRUE(service->isQuestionPending());
    EXPECT_FALSE(cardShown());
    hostReads();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name, kRequest);
    EXPECT_EQ(std::get<int64_t>(requests[0].args[0]), KRRecordGetRecordID(person("Ann")));
    const base::Data& vcard = std::get<base::Data>(requests[0].args[1]);
    EXPECT_NE(std::string(vcard.begin(), vcard.end()).find("Archer"), std::string::npos);
    EXPECT_LE(vcard.size(), vs::kMaximumVCardSize);

    tap("Bob");
    hostReads();
    EXPECT_EQ(requests.size(), 1u) << "no second question while one is open";
    EXPECT_FALSE(cardShown());

    replies[0]({true});
    serviceReads();
    EXPECT_FALSE(service->isQuestionPending());
    EXPECT_TRUE(cardShown());
}

// The host going away answers the open question NO: no card, no row left
// selected. An answer that comes after its question was settled is dropped
// and does not settle the question asked since.
TEST_F(KRPeoplePickerServiceTests, ALostHostAnswersNoAndLateAnswersAreDropped) {
    setUpAndShow();
    tap("Ann");
    hostReads();
    ASSERT_EQ(replies.size(), 1u);
    service->connectionLost();  // as when the host's end goes
    settle();
    EXPECT_FALSE(service->isQuestionPending());
    EXPECT_FALSE(cardShown());
    EXPECT_FALSE(rowSelected());

    tap("Bob");
    hostReads();
    ASSERT_EQ(replies.size(), 2u);
    replies[0]({true});  // late: its question was settled
    serviceReads();
    EXPECT_TRUE(service->isQuestionPending());
    EXPECT_FALSE(cardShown());
    replies[1]({false});
    serviceReads();
    EXPECT_FALSE(service->isQuestionPending());
    EXPECT_FALSE(cardShown());
    EXPECT_FALSE(rowSelected());

    tap("Ann");
    EXPECT_TRUE(service->isQuestionPending());
    hostEnd.reset();
    serviceReads();
    EXPECT_FALSE(service->isQuestionPending());
    EXPECT_FALSE(cardShown());
    tap("Bob");
    EXPECT_FALSE(service->isQuestionPending()) << "nobody to ask: NO at once";
}

}  // namespace
