// The out-of-process picker with its real view service, on a database of 1k
// generated people: from creating the client picker until the service
// reports its list on screen (the service program started, its handshake,
// the set-up and the list built there), and one selection round trip (a tap
// on a person in the service, the client's delegate asked with the person,
// its answer back in the service and the service settled, seen by one more
// query).
#include "KRModel.h"
#include "KRPeoplePickerHostViewController.h"
#include "KRPeoplePickerNavigationController_Remote.h"
#include "ListBenchPeople.h"
#include "ScratchDirectory.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Services/ViewServiceClient.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace vs = svc::viewservice;

class Host : public base::Object,
             public KRPeoplePickerNavigationController_RemoteDelegate,
             public KRPeoplePickerNavigationController_RemoteDelegate::
                 Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson {
public:
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController_Remote*) override {}
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController_Remote*,
                                                                             KRRecordRef person) override {
        ++asked;
        benchmark::DoNotOptimize(person);
        return false;  // the service stays on its list
    }
    int asked = 0;
};

// The service's home, for the whole run: its default database is the generated one.
const std::string& serviceDatabase() {
    static bench_support::ScratchDirectory scratch("kinroll-remotebench");
    static const std::string directory = [&] {
        const std::string people = list_bench::ScratchDatabases::shared().database(1000);
        std::filesystem::create_directories(std::filesystem::path(scratch.path()) / "data");
        std::filesystem::create_directory_symlink(people, std::filesystem::path(scratch.path()) / "data" / "kinroll");
        vs::ConnectOptions options;
        options.testChannel = true;
        options.environment = {"XDG_DATA_HOME=" + scratch.path() + "/data",
                               "XDG_CONFIG_HOME=" + scratch.path() + "/config",
                               "XDG_RUNTIME_DIR=" + scratch.path() + "/run"};
        vs::ViewServiceClient::setDefaultConnectOptions(options);
        return people;
    }();
    return directory;
}

// Waits (each wait bounded) for the answer of a query to the service.
std::optional<vs::Frame> ask(KRPeoplePickerHostViewController& host, const std::string& name) {
    std::optional<vs::Frame> answer;
    host.serviceViewControllerProxy()->send(name, {}, [&](const vs::Frame& f) { answer = f; });
    for (int i = 0; i < 200 && !answer; ++i)
        if (!host.processIncoming(0.05)) break;
    return answer;
}

bool listShown(KRPeoplePickerHostViewController& host) {
    std::optional<vs::Frame> screen = ask(host, "_test_screen");
    return screen && screen->kind == vs::FrameKind::Reply && std::get<bool>(screen->args[2]) &&
           std::get<int64_t>(screen->args[0]) == 1;
}

void BM_RemotePickerPresentToFirstScreen(benchmark::State& state) {
    const std::string& directory = serviceDatabase();
    base::Ref<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(directory).releaseNonNull();
    base::Ref<tk::Window> window = tk::Window::create();
    for (auto _ : state) {
        base::Ref<KRPeoplePickerNavigationController_Remote> picker =
            KRPeoplePickerNavigationController_Remote::initWithKinroll(kinroll.ptr());
        window->setRootViewController(picker.ptr());
        base::RunLoop::main().runUntilIdle();
        KRPeoplePickerHostViewController* host = picker->hostViewController();
        if (!host || !listShown(*host)) state.SkipWithError("the service did not show its list");

        state.PauseTiming();
        window->setRootViewController(nullptr);
        base::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemotePickerPresentToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RemotePickerSelectionRoundTrip(benchmark::State& state) {
    const std::string& directory = serviceDatabase();
    base::Ref<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(directory).releaseNonNull();
    // The first row of the list, which the service has read when it shows.
    const KRRecordID chosen = KRRecordGetRecordID(KRModel::initWithKinroll(kinroll.ptr())->displayedMemberAtIndex(0));
    base::Ref<tk::Window> window = tk::Window::create();
    base::Ref<Host> delegate = base::adoptRef(new Host);
    base::Ref<KRPeoplePickerNavigationController_Remote> picker =
        KRPeoplePickerNavigationController_Remote::initWithKinroll(kinroll.ptr());
    picker->setPeoplePickerDelegate(delegate.ptr());
    window->setRootViewController(picker.ptr());
    base::RunLoop::main().runUntilIdle();
    KRPeoplePickerHostViewController* host = picker->hostViewController();
    if (!host || !listShown(*host)) {
        state.SkipWithError("the service did not show its list");
        return;
    }
    for (auto _ : state) {
        const int before = delegate->asked;
        host->serviceViewControllerProxy()->send("_test_tapPersonWithRecordID:", {int64_t(chosen)});
        for (int i = 0; i < 200 && delegate->asked == before; ++i)
            if (!host->processIncoming(0.05)) break;
        std::optional<vs::Frame> screen = ask(*host, "_test_screen");
        if (delegate->asked != before + 1 || !screen || std::get<bool>(screen->args[3])) {
            state.SkipWithError("the selection did not come round");
        }
    }
    window->setRootViewController(nullptr);
    base::RunLoop::main().runUntilIdle();
}
BENCHMARK(BM_RemotePickerSelectionRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
