#pragma once
// The people picker as the view service runs it for a host application in
// another process. The host sets it up once (mode and style) and may set the
// displayed properties; when the user chooses a person or a value the
// controller sends the person across as its record identifier and its vCard
// and waits for the host's answer, which it hands to the picker: YES shows
// the card, NO leaves the list. Only the asynchronous questions are answered
// here (KRPeoplePickerNavigationControllerInternalDelegate).
//
// What comes from the host is outside input: set-up is taken once, in picker
// mode unless the host's program is named in the service's setting
// "ContactsApplicationModeClients" (preferences domain "com.orvane.Pickhost",
// an array of program names; none by default), with a known style; displayed
// properties must be known person properties, at most as many as there are.
// One question is open at a time; a tap while one is open is answered NO, a
// lost connection answers the open one NO, and an answer that comes after
// its question was settled is dropped. Traces name only the operation.

#include "KRPeoplePickerNavigationController.h"
#include "KRPeoplePickerNavigationControllerInternalDelegate.h"

#include "Services/ViewServiceEndpoint.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kKRPickhostPreferencesDomain = "com.orvane.Pickhost";
inline constexpr const char* kKRContactsApplicationModeClientsKey = "ContactsApplicationModeClients";

class KRPeoplePickerServiceViewController final
    : public KRPeoplePickerNavigationController,
      public KRPeoplePickerNavigationControllerInternalDelegate,
      public KRPeoplePickerNavigationControllerDelegate::
          Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson,
      public KRPeoplePickerNavigationControllerDelegate::
          Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier {
public:
    // No set-up until the host asks for it.
    static base::Ref<KRPeoplePickerServiceViewController> init();
    ~KRPeoplePickerServiceViewController() override;

    // What the service takes and what it sends.
    static const svc::viewservice::ProtocolTable& _exportedInterface();
    static const svc::viewservice::ProtocolTable& _remoteViewControllerInterface();
    // The connection to the host (not retained: the session that owns it
    // outlives the controller).
    svc::viewservice::Endpoint* remoteViewControllerProxy() const { return m_remote; }
    void setRemoteViewControllerProxy(svc::viewservice::Endpoint* remote) { m_remote = remote; }

    // A call of the service protocol, checked by the connection against its
    // table; answers whether it was taken.
    bool handleCall(const svc::viewservice::Frame& call);
    // The host went away: an open question is answered NO.
    void connectionLost();

    bool isSetUp() const { return m_setUp; }
    bool isQuestionPending() const { return static_cast<bool>(m_pendingReply); }
    // Whether the program may open the picker in the contacts application's mode.
    static bool clientMayUseContactsApplicationMode(const std::string& programName);

    // KRPeoplePickerNavigationControllerDelegate.
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController* picker) override;
    // The synchronous questions have no answer here.
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController* picker,
                                                                             KRRecordRef person) override;
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        KRPeoplePickerNavigationController* picker, KRRecordRef person, KRPropertyID property,
        KRMultiValueIdentifier identifier) override;
    // KRPeoplePickerNavigationControllerInternalDelegate.
    void peoplePickerNavigationController_shouldContinueAfterSelectingPerson_replyHandler(
        KRPeoplePickerNavigationController* picker, KRRecordRef person, ReplyHandler reply) override;
    void peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier_replyHandler(
        KRPeoplePickerNavigationController* picker, KRRecordRef person, KRPropertyID property,
        KRMultiValueIdentifier identifier, ReplyHandler reply) override;

    // Shown in the host's remote view: nothing to do.
    void _willAppearInRemoteViewController() {}

protected:
    bool isSupportedSubclass() const override { return true; }

private:
    KRPeoplePickerServiceViewController() = default;
    bool _setupAsKinroll_withStyle(const svc::viewservice::Argument& mode, int64_t style);
    bool _setDisplayedProperties(const std::vector<int64_t>& properties);
    void _ask(const char* request, svc::viewservice::Arguments arguments, ReplyHandler reply);
    void _settle(uint64_t question, bool answer);

    svc::viewservice::Endpoint* m_remote = nullptr;
    bool m_setUp = false;
    ReplyHandler m_pendingReply;
    uint64_t m_pendingQuestion = 0;
    uint64_t m_lastQuestion = 0;
};
