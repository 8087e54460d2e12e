#pragma once
// The home-screen service's keep-running assertion for the own process: taken
// with flags, a reason and a name, held as long as the returned object lives.

#include "Services/ServiceRegistry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

class ProcessAssertion {
public:
    virtual ~ProcessAssertion() = default;
};

class ProcessAssertionService {
public:
    virtual ~ProcessAssertionService() = default;
    [[nodiscard]] virtual std::unique_ptr<ProcessAssertion> takeKeepRunningAssertion(int flags, int reason,
                                                                                     std::string_view name) = 0;
};

class FakeProcessAssertionService final : public ProcessAssertionService {
public:
    struct Taken {
        int flags;
        int reason;
        std::string name;
        friend bool operator==(const Taken&, const Taken&) = default;
    };
    std::unique_ptr<ProcessAssertion> takeKeepRunningAssertion(int flags, int reason, std::string_view name) override;

    int taken() const { return static_cast<int>(m_taken.size()); }
    int released() const { return *m_released; }
    int held() const { return taken() - released(); }
    const std::vector<Taken>& assertions() const { return m_taken; }

private:
    std::vector<Taken> m_taken;
    std::shared_ptr<int> m_released = std::make_shared<int>(0);
};

using ProcessAssertions = ServiceSlot<ProcessAssertionService, FakeProcessAssertionService>;

}  // namespace svc
