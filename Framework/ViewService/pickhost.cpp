// The view service of the out-of-process picker. The host application starts
// it with its end of a socket pair as descriptor 3; it refuses a host of
// another user, announces the controller it serves and runs the people
// picker (KRPeoplePickerServiceViewController) in a window of its own, on
// the database the user's contacts are in, until the host goes.
//
// With --test-channel it also takes messages that drive the picker as a user
// would (a tap on a person of the list, on a value of a person, on Cancel)
// and that report what it shows. It never logs record data.

#include "KPUIContact/KRContactViewController.h"
#include "KRMembersController.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerServiceViewController.h"

#include "Categories/ViewController+KRViewControllerType.h"
#include "ContactsDatabase/KRKinroll.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "Services/ViewServiceSession.h"
#include "Toolkit/TableView.h"
#include "Toolkit/Window.h"

#include <memory>
#include <optional>

namespace vs = svc::viewservice;

namespace {

class Service {
public:
    explicit Service(vs::ViewServiceSession& session) : m_picker(KRPeoplePickerServiceViewController::init()) {
        m_picker->setRemoteViewControllerProxy(&session.endpoint());
        vs::Endpoint& endpoint = session.endpoint();
        endpoint.setErrorHandler(
            [](const std::string& error) { KR_LOG_ERROR(base::format("remoteViewControllerProxy error, %@", error)); });
        endpoint.setDisconnectHandler([this] { m_picker->connectionLost(); });
        endpoint.setCallHandler([this](const vs::Frame& call, vs::Endpoint::ReplyFunction reply) {
            if (call.name.rfind("_test_", 0) == 0) return test(call, std::move(reply));
            const bool wasSetUp = m_picker->isSetUp();
            if (m_picker->handleCall(call) && !wasSetUp && m_picker->isSetUp()) show();
        });
    }
    ~Service() {
        if (m_window) m_window->setRootViewController(nullptr);
        m_picker->setRemoteViewControllerProxy(nullptr);
    }

private:
    void show() {
        m_window = tk::Window::create();
        m_window->setRootViewController(m_picker.ptr());
        m_window->makeKeyAndVisible();
        m_picker->_willAppearInRemoteViewController();
    }
    KRMembersController* members() const {
        KRMembersViewController* list = m_picker->membersViewController();
        return list ? list->membersController() : nullptr;
    }
    KRRecordRef person(int64_t recordID) const {
        return m_picker->isSetUp()
                   ? KRKinrollGetPersonWithRecordID(m_picker->kinroll(), static_cast<KRRecordID>(recordID))
                   : nullptr;
    }
    void test(const vs::Frame& call, vs::Endpoint::ReplyFunction reply) {
        auto integer = [&](size_t i) { return std::get<int64_t>(call.args.at(i)); };
        if (call.name == "_test_tapPersonWithRecordID:") {
            // As a finger would: the person's row of the list.
            KRMembersController* list = members();
            KRRecordRef chosen = person(integer(0));
            std::optional<tk::IndexPath> row = list && chosen ? list->tableViewPathToMember(chosen) : std::nullopt;
            if (row) list->tableView()->tapRowAtIndexPath(*row);
        } else if (call.name == "_test_tapValueOfPersonWithRecordID:property:identifier:") {
            if (KRRecordRef chosen = person(integer(0)))
                m_picker->shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
                    chosen, static_cast<KRPropertyID>(integer(1)), static_cast<KRMultiValueIdentifier>(integer(2)),
                    nullptr);
        } else if (call.name == "_test_cancel") {
            if (m_picker->isSetUp()) m_picker->_performCancel(nullptr);
        } else if (call.name == "_test_screen" && reply) {
            tk::ViewController* top = m_picker->topViewController();
            KRMembersController* list = members();
            const bool rowSelected = list && list->tableView() && list->tableView()->indexPathForSelectedRow();
            const int64_t kind = dynamic_cast<KRContactViewController*>(top) ? 2
                                 : top ? KRViewControllerType::krViewControllerType(*top)
                                       : -1;
            reply({kind, rowSelected, m_picker->isSetUp(), m_picker->isQuestionPending()});
        } else if (call.name == "_test_state" && reply) {
            std::vector<int64_t> properties;
            if (m_picker->displayedProperties())
                properties.assign(m_picker->displayedProperties()->begin(), m_picker->displayedProperties()->end());
            reply({m_picker->isSetUp(), int64_t(m_picker->isContactsApplicationMode()), int64_t(0), properties,
                   std::vector<int64_t>{}});
        }
        base::RunLoop::main().runUntilIdle();
    }

    base::Ref<KRPeoplePickerServiceViewController> m_picker;
    base::RefPtr<tk::Window> m_window;
};

}  // namespace

int main(int argc, char** argv) {
    base::RunLoop& loop = base::RunLoop::main();
    loop.setClockKind(base::RunLoop::ClockKind::Real);
    std::optional<vs::ServiceArguments> arguments = vs::ServiceArguments::parse(argc, argv);
    std::string error;
    std::unique_ptr<vs::ViewServiceSession> session =
        arguments ? vs::ViewServiceSession::attach(*arguments, &error) : nullptr;
    if (!session) {
        if (!error.empty()) KR_LOG_ERROR(base::format("View Service Error, %@", error));
        return 2;
    }
    {
        Service service(*session);
        session->serve();
    }
    loop.runUntilIdle();
    return 0;
}
