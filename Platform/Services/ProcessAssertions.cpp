/*
 * Keeps a record of the keep-running assertions taken and counts their release, which happens when
 * the returned object is destroyed.
 */
#include "Services/ProcessAssertions.h"

namespace svc {

namespace {
class CountedAssertion final : public ProcessAssertion {
public:
    explicit CountedAssertion(std::shared_ptr<int> released) : m_released(std::move(released)) {}
    ~CountedAssertion() override { ++*m_released; }

private:
    // Shared with the service, so an assertion that outlives it can still count its release.
    std::shared_ptr<int> m_released;
};
}  // namespace

std::unique_ptr<ProcessAssertion> FakeProcessAssertionService::takeKeepRunningAssertion(int flags, int reason,
                                                                                        std::string_view name) {
    m_taken.push_back({flags, reason, std::string(name)});
    return std::make_unique<CountedAssertion>(m_released);
}

}  // namespace svc
