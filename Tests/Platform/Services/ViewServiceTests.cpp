/*
 * Checks the view service link from the bytes up: the frame codec, the protocol tables, two
 * Endpoints joined by a socket pair, and then a client talking to a service in a process of its
 * own. A call is checked against the sender's tables, sent as one frame, read when the other side
 * is pumped, and answered through a reply function that is matched to the waiting call. No threads
 * are involved, so each exchange needs an explicit order: call, pump the receiver, reply, pump the
 * caller. Tests that must show the receiving side's own checks go round the sender's by using
 * sendFrame instead of call.
 */
#include "Services/ViewServiceClient.h"
#include "Services/ViewServiceSession.h"
#include "Testing/TestEnvironment.h"

#include <cstring>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace svc::viewservice;
using ViewServiceTest = testing_support::KRTest;

// The names are matched as text by the protocol tables. The replyHandler: part carries no argument
// in the frame: kChoose travels with two arguments and kChooseValue with four, and the answer
// comes back as a Reply frame.
const char kSetup[] = "setupAsKinroll:withStyle:";
const char kChoose[] = "requestContinueAfterSelectingPerson:vcard:replyHandler:";
const char kChooseValue[] = "requestContinueAfterSelectingPerson:vcard:property:identifier:replyHandler:";

TEST_F(ViewServiceTest, FramesSurviveEncodingAndDamagedBytesAreRefused) {
    // The values are chosen for what a codec easily loses: a sign, the lowest 64-bit integer, and
    // data with a zero byte in the middle, which would end early if it were handled as a C string.
    Frame frame{FrameKind::Call,
                7,
                kChooseValue,
                {int64_t(-42), base::Data{'B', 'E', 'G', 0, 0xFF}, int64_t(3), int64_t(INT64_MIN)}};
    auto bytes = encode(frame);
    EXPECT_EQ(decode(bytes.data(), bytes.size()), frame);
    // Covers the two argument types the first frame lacks, a boolean and an integer array,
    // together with sequence number 0.
    Frame mixed{FrameKind::Reply, 0, "x", {true, std::vector<int64_t>{1, -2, 3}}};
    auto mixedBytes = encode(mixed);
    EXPECT_EQ(decode(mixedBytes.data(), mixedBytes.size()), mixed);

    // Tries each proper prefix, from no bytes at all to one byte short, so a cut inside a length,
    // a name or a value is refused rather than read past the end.
    for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(decode(bytes.data(), cut)) << cut;
    auto longer = bytes;
    // A frame must use up its bytes exactly; even a single spare byte after a complete frame makes
    // decode refuse the whole.
    longer.push_back(0);
    EXPECT_FALSE(decode(longer.data(), longer.size()));
    auto badKind = bytes;
    // Only the first byte is changed, to a number that is no frame kind, so the refusal can't come
    // from a wrong length.
    badKind[0] = 9;
    EXPECT_FALSE(decode(badKind.data(), badKind.size()));
    // An array whose count claims more than the frame holds.
    std::vector<uint8_t> hugeArray{1, 0, 0, 0, 0, 0, 0, 1, 4, 0xFF, 0xFF, 0xFF, 0x0F};
    EXPECT_FALSE(decode(hugeArray.data(), hugeArray.size()));
}

TEST_F(ViewServiceTest, ProtocolTablesCheckNamesAndArgumentTypes) {
    const auto& service = servicePickerProtocol();
    struct Case {
        Frame frame;
        bool ok;
    };
    // Each refused case breaks one rule: data where a number belongs, a boolean for the style,
    // which unlike argument 0 must be an integer, too few arguments, an integer for an array, a
    // name from the other table, or a frame that isn't a Call.
    const Case cases[] = {
        {{FrameKind::Call, 1, kSetup, {true, int64_t(2)}}, true},
        {{FrameKind::Call, 1, kSetup, {int64_t(1), int64_t(2)}}, true},  // argument 0 takes any number
        {{FrameKind::Call, 1, kSetup, {base::Data{1}, int64_t(2)}}, false},
        {{FrameKind::Call, 1, kSetup, {true, true}}, false},
        {{FrameKind::Call, 1, kSetup, {true}}, false},
        {{FrameKind::Call, 1, "setDisplayedProperties:", {std::vector<int64_t>{3, 4}}}, true},
        {{FrameKind::Call, 1, "setDisplayedProperties:", {int64_t(3)}}, false},
        {{FrameKind::Call, 1, "didCancel", {}}, false},  // the other side's message
        {{FrameKind::Reply, 1, kSetup, {true, int64_t(2)}}, false},
    };
    // validateCall gives back something only when it refuses, hence the negation: ok means an
    // empty result. In the same way, EXPECT_FALSE on the host table below means that the call is
    // accepted.
    for (const Case& c : cases) EXPECT_EQ(!validateCall(service, c.frame), c.ok) << c.frame.name;
    EXPECT_FALSE(validateCall(hostPickerProtocol(), {FrameKind::Call, 1, kChoose, {int64_t(1), base::Data{}}}));
}

// Both ends of one connection within the test. The first list given to an Endpoint holds the
// protocols it answers, the second those it may call, so the two sides get the same tables in
// opposite order. Each Endpoint takes over its descriptor: destroying one is what the other side
// sees as a lost connection.
struct EndpointPair {
    std::unique_ptr<Endpoint> host, service;
    EndpointPair() {
        int fds[2];
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and can't
        // be used in a constructor. SOCK_SEQPACKET keeps message boundaries, so one frame is never
        // merged with the next.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        host =
            std::make_unique<Endpoint>(fds[0], std::vector{&hostPickerProtocol()}, std::vector{&servicePickerProtocol()});
        service =
            std::make_unique<Endpoint>(fds[1], std::vector{&servicePickerProtocol()}, std::vector{&hostPickerProtocol()});
    }
};

TEST_F(ViewServiceTest, RepliesMatchTheirCallAndLateOnesAreDropped) {
    EndpointPair pair;
    std::vector<Endpoint::ReplyFunction> held;
    // Keeps the reply functions instead of answering, so the test can choose when and in which
    // order the answers go out.
    pair.host->setCallHandler([&](const Frame&, Endpoint::ReplyFunction reply) { held.push_back(std::move(reply)); });
    std::vector<bool> answers;
    auto record = [&](const Frame& f) { answers.push_back(std::get<bool>(f.args.at(0))); };
    ASSERT_TRUE(pair.service->call(kChoose, {int64_t(1), base::Data{'v'}}, record));
    ASSERT_TRUE(pair.service->call(kChooseValue, {int64_t(1), base::Data{'v'}, int64_t(3), int64_t(0)}, record));
    // One pump takes both waiting calls.
    pair.host->pump(1.0);
    ASSERT_EQ(held.size(), 2u);
    // The second call is answered first. Each reply still finds its own call, and the service runs
    // the functions in the order the replies arrive, so answers becomes {false, true}.
    held[1](Arguments{false});  // answered out of order
    held[0](Arguments{true});
    pair.service->pump(1.0);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));

    ASSERT_TRUE(pair.service->call(kChoose, {int64_t(2), base::Data{}}, record));
    pair.host->pump(1.0);
    // The host doesn't know that the call was dropped and still answers it. That reply finds no
    // waiting call on the service side, so record isn't run again and answers stays at two.
    pair.service->dropPendingReplies();  // the requester went away
    held[2](Arguments{true});
    pair.service->pump(1.0);
    EXPECT_EQ(answers.size(), 2u);
}

// A reply that doesn't fit its call is not passed on as it is. The waiting function gets an Error
// frame in its place, so the requester still hears an end to its call, and the error handler is
// told the same reason.
TEST_F(ViewServiceTest, RepliesWithTheWrongArgumentsAreRefused) {
    struct Case {
        const char* call;
        Arguments callArgs;
        Arguments reply;
        bool accepted;
    };
    // Both calls take exactly one boolean as their answer. An integer 1 is refused here, although
    // argument 0 of the setup call accepts either.
    const Case cases[] = {
        {kChoose, {int64_t(1), base::Data{}}, {true}, true},
        {kChoose, {int64_t(1), base::Data{}}, {int64_t(1)}, false},
        {kChoose, {int64_t(1), base::Data{}}, {}, false},
        {kChoose, {int64_t(1), base::Data{}}, {true, true}, false},
        {kChooseValue, {int64_t(1), base::Data{}, int64_t(3), int64_t(0)}, {base::Data{1}}, false},
        {kChooseValue, {int64_t(1), base::Data{}, int64_t(3), int64_t(0)}, {std::vector<int64_t>{1}}, false},
    };
    for (const Case& c : cases) {
        EndpointPair pair;
        std::vector<std::string> serviceErrors;
        pair.service->setErrorHandler([&](const std::string& e) { serviceErrors.push_back(e); });
        std::optional<Frame> call, answer;
        // Stores the call and lets its reply function go unused; the test writes the Reply frame
        // itself.
        pair.host->setCallHandler([&](const Frame& f, Endpoint::ReplyFunction) { call = f; });
        ASSERT_TRUE(pair.service->call(c.call, c.callArgs, [&](const Frame& f) { answer = f; }));
        pair.host->pump(1.0);
        // The stored call supplies the sequence number and name for the hand-made reply. Without
        // the right number it would match no waiting call and be dropped, and its arguments would
        // not come into play.
        ASSERT_TRUE(call);
        // A peer that bypasses its own checks.
        ASSERT_TRUE(pair.host->sendFrame({FrameKind::Reply, call->seq, call->name, c.reply}));
        pair.service->pump(1.0);

        ASSERT_TRUE(answer) << c.call;
        // A refused reply uses up the pending entry just as an accepted one does, so nothing is
        // left waiting.
        EXPECT_EQ(pair.service->pendingReplyCount(), 0u);
        if (c.accepted) {
            EXPECT_EQ(answer->kind, FrameKind::Reply);
            EXPECT_EQ(answer->args, c.reply);
            EXPECT_TRUE(serviceErrors.empty());
        } else {
            EXPECT_EQ(answer->kind, FrameKind::Error);
            EXPECT_NE(errorReason(*answer).find("a reply with the wrong arguments"), std::string::npos)
                << errorReason(*answer);
            ASSERT_EQ(serviceErrors.size(), 1u);
            EXPECT_EQ(serviceErrors[0], errorReason(*answer));
        }
    }

    // Answers this side gives are checked against the call's reply arguments
    // too, also for calls that answer with a fixed set of them.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    // The client only calls and the service only answers, so each has one empty table list.
    Endpoint client(fds[0], {}, {&serviceTestProtocol()});
    Endpoint service(fds[1], {&serviceTestProtocol()}, {});
    std::vector<std::string> errors;
    service.setErrorHandler([&](const std::string& e) { errors.push_back(e); });
    std::vector<Endpoint::ReplyFunction> replies;
    service.setCallHandler([&](const Frame&, Endpoint::ReplyFunction reply) { replies.push_back(std::move(reply)); });
    // No reply function is passed with either call, yet the service's handler still receives one
    // for each and has its answers checked.
    ASSERT_TRUE(client.call("_test_state", {}));
    ASSERT_TRUE(client.call("_test_stall:", {int64_t(1)}));
    service.pump(1.0);
    ASSERT_EQ(replies.size(), 2u);
    // A single boolean is wrong for both: _test_state answers with five values and _test_stall:
    // with none. Nothing is sent, and a refused attempt doesn't use up the reply function, so the
    // correct answers below can go through the same two functions.
    replies[0]({true});
    replies[1]({true});
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_TRUE(service.framesSent().empty());
    replies[0]({true, int64_t(0), int64_t(0), std::vector<int64_t>{}, std::vector<int64_t>{}});
    replies[1]({});
    EXPECT_EQ(service.framesSent().size(), 2u);
}

TEST_F(ViewServiceTest, EachSideRefusesWhatItsTablesDoNotHold) {
    EndpointPair pair;
    std::vector<std::string> hostErrors, serviceErrors;
    pair.host->setErrorHandler([&](const std::string& e) { hostErrors.push_back(e); });
    pair.service->setErrorHandler([&](const std::string& e) { serviceErrors.push_back(e); });
    bool handled = false;
    pair.service->setCallHandler([&](const Frame&, Endpoint::ReplyFunction) { handled = true; });

    // Refused by the sender's own table, first for an unknown name and then for data in place of a
    // number. Both calls return false, report one error each and leave framesSent empty.
    EXPECT_FALSE(pair.host->call("deleteAllContacts", {}));  // never leaves this side
    EXPECT_FALSE(pair.host->call(kSetup, {base::Data{1}, int64_t(0)}));
    EXPECT_EQ(hostErrors.size(), 2u);
    EXPECT_TRUE(pair.host->framesSent().empty());

    // A peer that bypasses its own checks is refused by the receiving side.
    ASSERT_TRUE(pair.host->sendFrame({FrameKind::Call, 9, "deleteAllContacts", {}}));
    // The service refuses the frame before its call handler sees it and sends back an Error frame,
    // which the host's pump then reads.
    pair.service->pump(1.0);
    pair.host->pump(1.0);
    EXPECT_FALSE(handled);
    ASSERT_EQ(serviceErrors.size(), 1u);
    ASSERT_EQ(pair.service->framesSent().size(), 1u);
    EXPECT_EQ(pair.service->framesSent()[0].kind, FrameKind::Error);
}

TEST_F(ViewServiceTest, LostConnectionDropsPendingRepliesAndTellsOnce) {
    EndpointPair pair;
    int disconnects = 0, answers = 0;
    pair.service->setDisconnectHandler([&] { ++disconnects; });
    ASSERT_TRUE(pair.service->call(kChoose, {int64_t(1), base::Data{}}, [&](const Frame&) { ++answers; }));
    // Destroying the host's Endpoint closes its socket while the service still waits for an
    // answer.
    pair.host.reset();
    // pump returns false once the connection is gone, and goes on doing so, but the disconnect
    // handler runs for the first time only. The waiting call is discarded without running its
    // function, so a caller must treat the disconnect as the end of all its open calls.
    EXPECT_FALSE(pair.service->pump(1.0));
    EXPECT_FALSE(pair.service->pump(0));
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(pair.service->pendingReplyCount(), 0u);
    EXPECT_FALSE(pair.service->call("didCancel", {}));
}

// The _test_ messages are refused unless the connection asks for them, so the tests that steer the
// service through them connect with these options.
ConnectOptions withTestChannel() {
    ConnectOptions options;
    options.testChannel = true;
    return options;
}

class ViewServiceProcessTest : public testing_support::KRTest {
protected:
    // Against the layer's stand-in of the service unless another program is named.
    base::RefPtr<ViewServiceClient> connect(ConnectOptions options, std::string* error = nullptr) {
        // Only an empty path is replaced, which lets a test name a program that doesn't exist.
        if (options.executable.empty()) options.executable = KR_PICKHOST_STANDIN;
        base::RefPtr<ViewServiceClient> client;
        bool called = false;
        // The completion refers to this function's locals and therefore has to run before connect
        // returns. It comes through the run loop, which runUntilIdle drives; on failure the client
        // is null and the text says why.
        ViewServiceClient::requestViewController(
            kPickerServiceControllerName, kPickerServiceName,
            [&](base::RefPtr<ViewServiceClient> c, const std::string& e) {
                called = true;
                client = std::move(c);
                if (error) *error = e;
            },
            std::move(options));
        EXPECT_FALSE(called);  // never inline
        runUntilIdle();
        EXPECT_TRUE(called);
        return client;
    }
};

TEST_F(ViewServiceProcessTest, RoundTripWithTheServiceProcess) {
    auto client = connect(withTestChannel());
    ASSERT_TRUE(client);
    std::vector<std::string> requests;
    // The reply function is empty for a message that expects no answer, such as didCancel, hence
    // the test before it is used. kChoose is answered true and kChooseValue false, which the
    // service's state must show later as {1, 0}.
    client->setHostCallHandler([&](const Frame& call, Endpoint::ReplyFunction reply) {
        requests.push_back(call.name);
        if (call.name == kChooseValue) {
            EXPECT_EQ(std::get<int64_t>(call.args[2]), 3);        // property
            EXPECT_EQ(std::get<int64_t>(call.args[3]), 1 << 30);  // value identifier, unchanged
        }
        if (reply) reply({call.name == kChoose});
    });
    EXPECT_TRUE(client->send(kSetup, {true, int64_t(1)}));
    EXPECT_TRUE(client->send("setDisplayedProperties:", {std::vector<int64_t>{3, 4}}));
    // The _test_ messages make the service act as if a person, a single value or cancel had been
    // picked. It then sends the matching request back to the host.
    EXPECT_TRUE(client->send("_test_choosePerson:vcard:", {int64_t(12), base::Data{'B', 'E', 'G'}}));
    EXPECT_TRUE(client->send("_test_choosePerson:vcard:property:identifier:",
                             {int64_t(12), base::Data{'B'}, int64_t(3), int64_t(1 << 30)}));
    EXPECT_TRUE(client->send("_test_cancel", {}));

    std::optional<Frame> state;
    auto askState = [&] { client->send("_test_state", {}, [&](const Frame& f) { state = f; }); };
    // Waits for the three requests in rounds of 0.2 seconds, at most 50 of them, so a silent
    // service fails the test after about 10 seconds instead of hanging it.
    for (int i = 0; i < 50 && requests.size() < 3; ++i) client->processIncoming(0.2);
    EXPECT_EQ(requests, (std::vector<std::string>{kChoose, kChooseValue, "didCancel"}));
    // Asked only now, because the handler has by then answered both choices. Those replies precede
    // the question on the same connection, so the state already counts them.
    askState();
    for (int i = 0; i < 50 && !state; ++i) client->processIncoming(0.2);
    ASSERT_TRUE(state);
    ASSERT_EQ(state->args.size(), 5u);
    // The first two values are those given to the setup call, and the fourth is the property list
    // {3, 4}.
    EXPECT_EQ(std::get<bool>(state->args[0]), true);
    EXPECT_EQ(std::get<int64_t>(state->args[1]), 1);
    EXPECT_EQ(std::get<int64_t>(state->args[2]), 1);
    EXPECT_EQ(std::get<std::vector<int64_t>>(state->args[3]), (std::vector<int64_t>{3, 4}));
    EXPECT_EQ(std::get<std::vector<int64_t>>(state->args[4]), (std::vector<int64_t>{1, 0}));
}

TEST_F(ViewServiceProcessTest, TheServiceSurvivesAReplyOfTheWrongType) {
    auto client = connect(withTestChannel());
    ASSERT_TRUE(client);
    int requests = 0;
    // The first choice is answered with an integer where a boolean belongs, the second correctly.
    // A service that stopped at the bad reply would never report the second.
    client->setHostCallHandler([&](const Frame& call, Endpoint::ReplyFunction reply) {
        ++requests;
        if (call.name == kChoose)  // bypasses this side's checks
            client->endpoint().sendFrame({FrameKind::Reply, call.seq, call.name, {int64_t(1)}});
        else if (reply) reply({true});
    });
    bool lost = false;
    client->setDisconnectHandler([&] { lost = true; });
    EXPECT_TRUE(client->send("_test_choosePerson:vcard:", {int64_t(12), base::Data{'B'}}));
    EXPECT_TRUE(client->send("_test_choosePerson:vcard:property:identifier:",
                             {int64_t(12), base::Data{'B'}, int64_t(3), int64_t(0)}));
    for (int i = 0; i < 50 && requests < 2; ++i) client->processIncoming(0.2);
    ASSERT_EQ(requests, 2);

    std::optional<Frame> state;
    client->send("_test_state", {}, [&](const Frame& f) { state = f; });
    // Also ends when the connection is lost, so a service that died is noticed without using up
    // all the rounds.
    for (int i = 0; i < 50 && !state && !lost; ++i) client->processIncoming(0.2);
    EXPECT_FALSE(lost);
    ASSERT_TRUE(state);
    // A reply function may be handed an Error frame too, so the kind is checked before the
    // arguments are read.
    ASSERT_EQ(state->kind, FrameKind::Reply);
    // Only the well-formed answer counts.
    EXPECT_EQ(std::get<std::vector<int64_t>>(state->args.at(4)), (std::vector<int64_t>{1}));
}

TEST_F(ViewServiceProcessTest, TestChannelIsClosedUnlessAskedFor) {
    auto client = connect({});
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->send("_test_cancel", {}));
}

TEST_F(ViewServiceProcessTest, ConnectionFailsCleanly) {
    std::string error;
    ConnectOptions slow;
    slow.timeout = 0.2;
    // The service would be ready after 5 seconds, far beyond the limit of 0.2, so the time limit
    // decides the outcome.
    slow.arguments = {"--ready-delay-ms=5000"};
    EXPECT_FALSE(connect(slow, &error));
    EXPECT_EQ(error, "timed out connecting to view service");

    ConnectOptions missing;
    missing.executable = (tempDir().path() / "no-such-service").string();
    EXPECT_FALSE(connect(missing, &error));
    EXPECT_EQ(error, "cannot start the view service: No such file or directory");

    base::RefPtr<ViewServiceClient> none;
    // Called directly because connect always asks for the known controller name. The failure still
    // arrives through the run loop, like any other result.
    ViewServiceClient::requestViewController("OtherController", kPickerServiceName,
                                             [&](base::RefPtr<ViewServiceClient> c, const std::string& e) {
                                                 none = c;
                                                 error = e;
                                             });
    runUntilIdle();
    EXPECT_FALSE(none);
    EXPECT_EQ(error, "no such view service or controller");
}

TEST_F(ViewServiceProcessTest, ServiceGoingAwayCountsAsCancel) {
    auto client = connect({});
    ASSERT_TRUE(client);
    bool cancelled = false;
    // SIGKILL can't be caught, so the service has no chance to send didCancel. The closed
    // connection is the host's only sign that it has gone.
    client->setDisconnectHandler([&] { cancelled = true; });
    ::kill(client->servicePid(), SIGKILL);
    for (int i = 0; i < 50 && !cancelled; ++i) client->processIncoming(0.2);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(client->isConnected());
}

// The service serves only a host of its own user: one that connects as
// another user is refused before the handshake; one of the same user (the
// pair of this process) is served.
TEST_F(ViewServiceTest, TheServiceRefusesAHostOfAnotherUser) {
    std::string error;
    int same[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, same), 0);
    ServiceArguments ours{same[1], std::string(kPickerServiceControllerName)};
    // Nothing has been written to the other end, so attach can't depend on a message from the
    // host; both ends belong to this process and thus to one user.
    std::unique_ptr<ViewServiceSession> served = ViewServiceSession::attach(ours, &error);
    EXPECT_TRUE(served) << error;
    ::close(same[0]);

    // Changing to another user needs root. The check above has already run by then, so a skip
    // gives up only the second half.
    if (::geteuid() != 0) GTEST_SKIP() << "needs to run a host as another user";
    // A listening socket in the abstract namespace, which any user may reach.
    int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "kinroll-view-service-test-" + std::to_string(::getpid());
    // The first byte of sun_path stays zero, which puts the name in the abstract namespace and
    // leaves no file to remove. The process id keeps test runs at the same time apart.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // Every byte within the length belongs to an abstract name, so the size must stop at its last
    // character. With process id 1234 the name has 30 characters and the size is 2 + 1 + 30 = 33.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    // Listening starts before the fork, so the child's connect can't come too early.
    ASSERT_EQ(::listen(listener, 1), 0);
    pid_t other = ::fork();
    ASSERT_GE(other, 0);
    // The group is changed before the user, since setgid would fail once root is given up. Both
    // come before connect, so the connection is made as the other user. The child leaves through
    // _exit and never runs the rest of the test.
    if (other == 0) {
        // Only calls that are safe after fork.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
        int host = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        if (host < 0 || ::connect(host, reinterpret_cast<sockaddr*>(&address), size) != 0) ::_exit(1);
        char byte;
        // Holds the connection open until the other end closes it, so the host is still there
        // while attach examines it.
        while (::recv(host, &byte, 1, 0) > 0) {}
        ::_exit(0);
    }
    int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    ASSERT_GE(accepted, 0);
    ServiceArguments theirs{accepted, std::string(kPickerServiceControllerName)};
    // Nothing here closes the accepted socket, so the test counts on the refused attach to do it.
    // Otherwise the child would stay in recv and waitpid would not return.
    std::unique_ptr<ViewServiceSession> refused = ViewServiceSession::attach(theirs, &error);
    EXPECT_FALSE(refused);
    EXPECT_EQ(error, "the host runs as another user");
    int status = 0;
    ::waitpid(other, &status, 0);
    // Exit status 0 shows that the child did change its user and connect; 1 would mean that one of
    // those steps failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
