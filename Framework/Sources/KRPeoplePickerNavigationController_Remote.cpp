/*
 * Stands in the host application for a picker whose screens come from a view service. Every
 * initialiser ends in one that holds back presentation, requests the remote controller and sends
 * the setup to a proxy that exists before the connection does. When the controller arrives,
 * _connected embeds its view, becomes its delegate, hands it to the proxy and ends the delay; a
 * timer ends it otherwise. Questions come back with a record ID and a vCard, which _personFor
 * turns into a person for the host's delegate to judge.
 */
#include "KRPeoplePickerNavigationController_Remote.h"

#include "KRPeoplePickerHostViewControllerProxy.h"
#include "KRPersonAdditions.h"

#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRVCardParser.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "Services/ViewServiceProtocol.h"

namespace vs = svc::viewservice;

namespace {
void trace(const char* operation) { KR_LOG_DIAGNOSTIC(std::string(operation)); }
}  // namespace

base::Ref<KRPeoplePickerNavigationController_Remote> KRPeoplePickerNavigationController_Remote::init() {
    return initAsKinroll_withKinroll_withStyle(false, nullptr, 0);
}
base::Ref<KRPeoplePickerNavigationController_Remote> KRPeoplePickerNavigationController_Remote::
    initWithFormfileName_bundle(const std::optional<std::string>&, base::Bundle*) {
    return init();
}
base::Ref<KRPeoplePickerNavigationController_Remote> KRPeoplePickerNavigationController_Remote::initWithKinroll(
    KRKinrollRef kinroll) {
    return initAsKinroll_withKinroll_withStyle(false, kinroll, 0);
}
base::Ref<KRPeoplePickerNavigationController_Remote> KRPeoplePickerNavigationController_Remote::initWithStyle(
    int64_t style) {
    return initAsKinroll_withKinroll_withStyle(false, nullptr, style);
}
base::Ref<KRPeoplePickerNavigationController_Remote> KRPeoplePickerNavigationController_Remote::initAsKinroll(
    bool asKinroll) {
    return initAsKinroll_withKinroll_withStyle(asKinroll, nullptr, 0);
}
base::Ref<KRPeoplePickerNavigationController_Remote> KRPeoplePickerNavigationController_Remote::initAsKinroll_withKinroll(
    bool asKinroll, KRKinrollRef kinroll) {
    return initAsKinroll_withKinroll_withStyle(asKinroll, kinroll, 0);
}
base::Ref<KRPeoplePickerNavigationController_Remote> KRPeoplePickerNavigationController_Remote::initAsKinroll_withStyle(
    bool asKinroll, int64_t style) {
    return initAsKinroll_withKinroll_withStyle(asKinroll, nullptr, style);
}

// The proxy is made here, before any host controller exists, so setters can use it from the start.
// The handle may be null; kinroll() then opens one on first use.
KRPeoplePickerNavigationController_Remote::KRPeoplePickerNavigationController_Remote(KRKinrollRef kinroll)
    : m_hostViewControllerProxy(KRPeoplePickerHostViewControllerProxy::init()), m_kinroll(kinroll) {}

base::Ref<KRPeoplePickerNavigationController_Remote> KRPeoplePickerNavigationController_Remote::
    initAsKinroll_withKinroll_withStyle(bool asKinroll, KRKinrollRef kinroll, int64_t style) {
    base::Ref<KRPeoplePickerNavigationController_Remote> picker =
        base::adoptRef(new KRPeoplePickerNavigationController_Remote(kinroll));
    if (asKinroll) picker->m_displayedProperties = KRPersonAdditions::copyDefaultDisplayedProperties();

    // Nothing of the service shows until its view is ready, for at most 30 s.
    picker->m_presentationDelayed = true;
    // Weak, so neither the timer nor the pending connection keeps a released picker alive.
    base::WeakPtr<KRPeoplePickerNavigationController_Remote> weak = picker.ptr();
    base::RunLoop::main().schedule(
        vs::kConnectionTimeout,
        [weak] {
            base::RefPtr<KRPeoplePickerNavigationController_Remote> self = weak.get();
            if (!self || !self->m_presentationDelayed) return;
            KR_LOG_ERROR("View Service Error, timed out connecting to view service");
            self->_endDelayingPresentation();
        },
        picker.ptr(), "presentation");

    KRPeoplePickerHostViewController::requestViewController_fromServiceWithBundleIdentifier_connectionHandler(
        std::string(vs::kPickerServiceControllerName), std::string(vs::kPickerServiceName),
        [weak](base::RefPtr<KRPeoplePickerHostViewController> host, const std::string& error) {
            // If the picker is gone when the service answers, nothing will embed the controller,
            // so its service side is invalidated instead.
            if (base::RefPtr<KRPeoplePickerNavigationController_Remote> self = weak.get())
                self->_connected(std::move(host), error);
            else if (host) host->serviceViewControllerProxy()->invalidate();
        });
    trace(">>setupAsKinroll:withStyle");
    // The setup goes to the proxy because the host controller is handed over only in _connected.
    picker->m_hostViewControllerProxy->setupAsKinroll_withStyle(asKinroll, style);
    return picker;
}

KRPeoplePickerNavigationController_Remote::~KRPeoplePickerNavigationController_Remote() {
    // The timer is registered under this object and the host controller may outlive it, so both
    // links are cut here.
    base::RunLoop::main().cancelAll(this);
    if (KRPeoplePickerHostViewController* host = hostViewController()) host->setDelegate(nullptr);
}

void KRPeoplePickerNavigationController_Remote::_connected(base::RefPtr<KRPeoplePickerHostViewController> host,
                                                           const std::string& error) {
    // A failed connection is only logged here; the presentation delay lasts until the timer ends
    // it.
    if (!host) {
        KR_LOG_ERROR(base::format("View Service Error, %@", error));
        return;
    }
    base::Ref<KRPeoplePickerNavigationController_Remote> keep(*this);
    // The child is added before its view enters the hierarchy and told of the move afterwards. The
    // view fills this one and follows its size.
    addChildViewController(host.get());
    tk::View* remoteView = host->view();
    remoteView->setFrame(view()->bounds());
    remoteView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    view()->addSubview(remoteView);
    host->didMoveToParentViewController(this);
    host->setDelegate(this);
    m_hostViewControllerProxy->setHostViewController(host.get());
    // The call must name the base class: this class's own setNavigationBarHidden_animated does
    // nothing, so an unqualified call would leave the bar showing.
    tk::NavigationController::setNavigationBarHidden_animated(true, false);
    _endDelayingPresentation();
}

void KRPeoplePickerNavigationController_Remote::_endDelayingPresentation() {
    m_presentationDelayed = false;
    base::RunLoop::main().cancel(this, "presentation");
}

KRPeoplePickerHostViewController* KRPeoplePickerNavigationController_Remote::hostViewController() const {
    return m_hostViewControllerProxy->hostViewController();
}

// Does nothing, so callers of this method cannot bring back the bar that _connected hides.
void KRPeoplePickerNavigationController_Remote::setNavigationBarHidden_animated(bool, bool) {}

// Opens a handle on the first call if none was given and keeps it, so later calls return the same
// one until setKinroll replaces it. If opening yields null, the next call tries again.
KRKinrollRef KRPeoplePickerNavigationController_Remote::kinroll() {
    if (!m_kinroll) m_kinroll = KRKinrollCreateWithOptions(nullptr);
    return m_kinroll.get();
}

void KRPeoplePickerNavigationController_Remote::setKinroll(KRKinrollRef kinroll) {
    if (!kinroll || kinroll == m_kinroll.get()) return;
    m_kinroll = kinroll;
}

void KRPeoplePickerNavigationController_Remote::setDisplayedProperties(
    std::optional<std::vector<KRPropertyID>> properties) {
    trace(">>setDisplayedProperties:");
    if (properties)
        m_hostViewControllerProxy->setDisplayedProperties(std::vector<int64_t>(properties->begin(), properties->end()));
    m_displayedProperties = std::move(properties);
}

void KRPeoplePickerNavigationController_Remote::didCancel() {
    // The delegate may release the picker from inside its callback; this reference keeps it alive
    // until the method returns.
    base::Ref<KRPeoplePickerNavigationController_Remote> keep(*this);
    if (auto delegate = m_peoplePickerDelegate.lock()) delegate->peoplePickerNavigationControllerDidCancel(this);
}

// Finds the person a question is about by one of two routes. With contacts access the record ID is
// looked up in this picker's own handle and the vCard is not read; otherwise the ID is not used
// and the vCard is parsed. For example, ID 12 with a vCard of two people means record 12 when
// authorised, and the vCard's first person when not. An invalid ID, an empty or oversized vCard,
// or one that yields nobody gives null.
base::RefPtr<KRRecord> KRPeoplePickerNavigationController_Remote::_personFor(KRRecordID recordID,
                                                                             const base::Data& vcard) {
    if (KRKinrollGetAuthorizationStatus() == kKRAuthorizationStatusAuthorized) {
        if (recordID == kKRRecordInvalidID || !kinroll()) return nullptr;
        return KRKinrollGetPersonWithRecordID(kinroll(), recordID);
    }
    // The service's vCard is outside input: bounded, and read by the
    // database's own parser.
    if (vcard.empty() || vcard.size() > vs::kMaximumVCardSize) return nullptr;
    base::RefPtr<KRVCardParser> parser = KRVCardParser::initWithData(vcard);
    if (!parser || parser->people().empty()) return nullptr;
    return parser->people().front()->record().ptr();
}

// When _personFor finds nobody, the delegate is still asked, with a null person. A delegate that
// does not adopt the question counts as a yes.
bool KRPeoplePickerNavigationController_Remote::shouldContinueAfterSelectingPerson_vcard(KRRecordID recordID,
                                                                                         const base::Data& vcard) {
    base::Ref<KRPeoplePickerNavigationController_Remote> keep(*this);
    base::RefPtr<KRRecord> person = _personFor(recordID, vcard);
    auto delegate = m_peoplePickerDelegate.lock();
    using Opt = KRPeoplePickerNavigationController_RemoteDelegate::
        Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson;
    if (auto* d = delegate.optional<Opt>())
        return d->peoplePickerNavigationController_shouldContinueAfterSelectingPerson(this, person.get());
    return true;
}

// Takes the same route for a tapped value. The property and identifier pass through unchanged,
// while the person may have been parsed from the vCard and so need not be a record from the
// picker's handle.
bool KRPeoplePickerNavigationController_Remote::shouldContinueAfterSelectingPerson_vcard_property_identifier(
    KRRecordID recordID, const base::Data& vcard, KRPropertyID property, KRMultiValueIdentifier identifier) {
    base::Ref<KRPeoplePickerNavigationController_Remote> keep(*this);
    base::RefPtr<KRRecord> person = _personFor(recordID, vcard);
    auto delegate = m_peoplePickerDelegate.lock();
    using Opt = KRPeoplePickerNavigationController_RemoteDelegate::
        Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier;
    if (auto* d = delegate.optional<Opt>())
        return d->peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
            this, person.get(), property, identifier);
    return true;
}
