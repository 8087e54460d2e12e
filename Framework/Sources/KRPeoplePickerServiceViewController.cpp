/*
 * Runs a people picker on behalf of a host at the other end of an Endpoint. Calls from the host
 * enter through handleCall, which checks name, argument count and types before the set-up or
 * displayed-properties step validates the values. Once set up, the controller is its own picker's
 * delegate, so a choice arrives as an asynchronous question that _ask sends to the host with a
 * numbered pending reply. The host's answer, a failed send and a lost connection all end in
 * _settle, which runs that reply. Set-up has to come first, since displayed properties are refused
 * before it.
 */
#include "KRPeoplePickerServiceViewController.h"

#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRVCardExporter.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/Preferences.h"
#include "Toolkit/Application.h"

#include <algorithm>

namespace vs = svc::viewservice;

namespace {

// The argument list handed to _ask follows the order of the parts in these names. The reply
// handler is not in that list, because call takes it separately.
const char kRequestPerson[] = "requestContinueAfterSelectingPerson:vcard:replyHandler:";
const char kRequestValue[] = "requestContinueAfterSelectingPerson:vcard:property:identifier:replyHandler:";
// The styles the picker knows (KRStyleProvider::defaultStyleProviderForStyle).
constexpr int64_t kLastKnownStyle = 4;

// Callers prefix the name to show direction: two spaces for a call from the host, >> for one sent
// to it, << for its answer.
void trace(const char* operation) { KR_LOG_DIAGNOSTIC(std::string(operation)); }

// Only logs; the caller still has to return false itself.
void refuse(const std::string& what) { KR_LOG_ERROR(base::format("View Service Error, %@ refused", what)); }

// The person as it crosses to the host: its vCard (mode 1), none when it
// would not fit the connection.
base::Data vCardOf(KRRecordRef person) {
    base::Data data = person ? KRVCardExporter::vCardRepresentationOfRecord(person, 1) : base::Data();
    // A card of exactly the maximum size still goes. A larger one is emptied rather than cut, so
    // the question is still asked, with the record identifier alone.
    if (data.size() > vs::kMaximumVCardSize) data.clear();
    return data;
}

}  // namespace

base::Ref<KRPeoplePickerServiceViewController> KRPeoplePickerServiceViewController::init() {
    return base::adoptRef(new KRPeoplePickerServiceViewController);
}

KRPeoplePickerServiceViewController::~KRPeoplePickerServiceViewController() {
    // Set-up made this object its own picker's delegate. It is withdrawn here because the base
    // part is destroyed after this body and must not be left pointing at it.
    if (peoplePickerDelegate() == this) setPeoplePickerDelegate(nullptr);
}

const vs::ProtocolTable& KRPeoplePickerServiceViewController::_exportedInterface() { return vs::servicePickerProtocol(); }

const vs::ProtocolTable& KRPeoplePickerServiceViewController::_remoteViewControllerInterface() {
    return vs::hostPickerProtocol();
}

bool KRPeoplePickerServiceViewController::clientMayUseContactsApplicationMode(const std::string& programName) {
    // A host with no program name is turned away before the list is read, so an empty entry in the
    // setting cannot admit it.
    if (programName.empty()) return false;
    base::RefPtr<base::Preferences> settings = base::Preferences::domain(kKRPickhostPreferencesDomain);
    std::optional<base::Array> clients =
        settings ? settings->arrayForKey(kKRContactsApplicationModeClientsKey) : std::nullopt;
    if (!clients) return false;
    // Names must match exactly, and entries that are not strings are passed over.
    return std::any_of(clients->begin(), clients->end(), [&](const base::Value& client) {
        const std::string* name = client.asString();
        return name && *name == programName;
    });
}

bool KRPeoplePickerServiceViewController::handleCall(const vs::Frame& call) {
    // Keeps the controller alive until the call returns, even if applying it drops the last other
    // reference.
    base::Ref<KRPeoplePickerServiceViewController> keep(*this);
    if (call.name == "setupAsKinroll:withStyle:" && call.args.size() == 2) {
        const int64_t* style = std::get_if<int64_t>(&call.args[1]);
        return style && _setupAsKinroll_withStyle(call.args[0], *style);
    }
    if (call.name == "setDisplayedProperties:" && call.args.size() == 1) {
        const auto* properties = std::get_if<std::vector<int64_t>>(&call.args[0]);
        return properties && _setDisplayedProperties(*properties);
    }
    return false;
}

bool KRPeoplePickerServiceViewController::_setupAsKinroll_withStyle(const vs::Argument& mode, int64_t style) {
    trace("  setupAsKinroll:withStyle:");
    std::optional<bool> asKinroll;
    // The mode may come as a boolean or as the number 0 or 1. Any other number, such as 2, or
    // another type leaves asKinroll empty, and the check below refuses the call.
    if (const bool* flag = std::get_if<bool>(&mode)) asKinroll = *flag;
    else if (const int64_t* number = std::get_if<int64_t>(&mode); number && (*number == 0 || *number == 1))
        asKinroll = *number == 1;
    if (m_setUp || !asKinroll || style < 0 || style > kLastKnownStyle) {
        refuse("setupAsKinroll:withStyle:");
        return false;
    }
    // Picker mode skips this test. The other mode needs a connection, since the program name is
    // taken from the peer and not from the call's arguments.
    if (*asKinroll && !(m_remote && clientMayUseContactsApplicationMode(m_remote->peerProgramName()))) {
        refuse("setupAsKinroll:withStyle:");
        return false;
    }
    // Set only after all checks have passed, so a refused call leaves the host free to try again,
    // while a second call after a success is refused.
    m_setUp = true;
    setupAsKinroll_withKinroll_withStyle(*asKinroll, nullptr, style);
    setPeoplePickerDelegate(this);
    return true;
}

bool KRPeoplePickerServiceViewController::_setDisplayedProperties(const std::vector<int64_t>& properties) {
    trace("  setDisplayedProperties:");
    const std::vector<KRPropertyID> known = KRPersonCreateArrayOfAllPropertyIDs();
    // The size is compared first, which bounds the search below however long the list is. Repeated
    // properties count towards the size, and an empty list passes.
    const bool valid = m_setUp && properties.size() <= known.size() &&
                       std::all_of(properties.begin(), properties.end(),
                                   [&](int64_t p) { return std::find(known.begin(), known.end(), p) != known.end(); });
    if (!valid) {
        refuse("setDisplayedProperties:");
        return false;
    }
    // Each value was compared as a 64-bit number with the known identifiers, so narrowing it to
    // KRPropertyID here cannot change it.
    setDisplayedProperties(std::vector<KRPropertyID>(properties.begin(), properties.end()));
    return true;
}

void KRPeoplePickerServiceViewController::peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController*) {
    trace(">>didCancel");
    if (m_remote) m_remote->call("didCancel", {});
}

bool KRPeoplePickerServiceViewController::peoplePickerNavigationController_shouldContinueAfterSelectingPerson(
    KRPeoplePickerNavigationController*, KRRecordRef) {
    // The host's answer comes later through a callback, so there is none to return here; NO keeps
    // the picker from going on without it.
    KR_LOG_ERROR("Not supported for service-side people picker, use the async version.");
    return false;
}

bool KRPeoplePickerServiceViewController::
    peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        KRPeoplePickerNavigationController*, KRRecordRef, KRPropertyID, KRMultiValueIdentifier) {
    KR_LOG_ERROR("Not supported for service-side people picker, use the async version.");
    return false;
}

void KRPeoplePickerServiceViewController::
    peoplePickerNavigationController_shouldContinueAfterSelectingPerson_replyHandler(KRPeoplePickerNavigationController*,
                                                                                     KRRecordRef person,
                                                                                     ReplyHandler reply) {
    // Without a person the question still goes out, with the invalid identifier and an empty
    // vCard.
    const int64_t recordID = person ? KRRecordGetRecordID(person) : kKRRecordInvalidID;
    _ask(kRequestPerson, {recordID, vCardOf(person)}, std::move(reply));
}

void KRPeoplePickerServiceViewController::
    peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier_replyHandler(
        KRPeoplePickerNavigationController*, KRRecordRef person, KRPropertyID property, KRMultiValueIdentifier identifier,
        ReplyHandler reply) {
    const int64_t recordID = person ? KRRecordGetRecordID(person) : kKRRecordInvalidID;
    _ask(kRequestValue, {recordID, vCardOf(person), int64_t(property), int64_t(identifier)}, std::move(reply));
}

void KRPeoplePickerServiceViewController::_ask(const char* request, vs::Arguments arguments, ReplyHandler reply) {
    base::Ref<KRPeoplePickerServiceViewController> keep(*this);
    if (m_pendingReply || !m_remote || !m_remote->isConnected()) {
        // One question at a time, and none without a host to answer it.
        reply(false);
        return;
    }
    // Numbering starts at 1 and rises with each question sent, which lets _settle tell a late
    // answer from one to the open question.
    const uint64_t question = ++m_lastQuestion;
    m_pendingQuestion = question;
    // Stored before the call is made, so an answer delivered while call is still running finds its
    // question open.
    m_pendingReply = std::move(reply);
    const std::string name = request;
    tk::Application& application = tk::Application::shared();
    tk::BackgroundTaskIdentifier task = application.beginBackgroundTaskWithExpirationHandler(
        [name] { KR_LOG_ERROR(base::format("%@ background task expired", name)); });
    trace((">>" + name).c_str());
    base::WeakPtr<KRPeoplePickerServiceViewController> weak = this;
    // The callback holds the controller weakly, so a question left open at the host does not keep
    // the controller alive.
    const bool sent = m_remote->call(name, std::move(arguments), [weak, question, name](const vs::Frame& answer) {
        base::RefPtr<KRPeoplePickerServiceViewController> self = weak.get();
        if (!self) return;
        trace(("<<" + name).c_str());
        // Only a reply frame with exactly one boolean can mean YES; another kind of frame,
        // argument count or type counts as NO.
        const bool* proceed =
            answer.kind == vs::FrameKind::Reply && answer.args.size() == 1 ? std::get_if<bool>(&answer.args[0]) : nullptr;
        self->_settle(question, proceed && *proceed);
    });
    application.endBackgroundTask(task);
    // Harmless if the callback has already settled this question, because _settle then finds
    // nothing to do.
    if (!sent) _settle(question, false);
}

void KRPeoplePickerServiceViewController::_settle(uint64_t question, bool answer) {
    // An answer to a question settled before (by a lost connection) is dropped.
    if (!m_pendingReply || question != m_pendingQuestion) return;
    base::Ref<KRPeoplePickerServiceViewController> keep(*this);
    // The handler is taken out and the member emptied before it runs, so it runs at most once and
    // may itself lead to a new question, which _ask would refuse while m_pendingReply is set.
    ReplyHandler reply = std::move(m_pendingReply);
    m_pendingReply = nullptr;
    reply(answer);
}

void KRPeoplePickerServiceViewController::connectionLost() {
    if (m_pendingReply) _settle(m_pendingQuestion, false);
}
