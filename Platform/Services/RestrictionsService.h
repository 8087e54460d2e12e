#pragma once
// Device management's restrictions: the application allow-list and whether it
// is in force (state 2). With no restriction in force every application is
// allowed, whatever the list holds.

#include "Services/ServiceRegistry.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

inline constexpr int kAllowListInForce = 2;

class RestrictionsService {
public:
    virtual ~RestrictionsService() = default;
    virtual int applicationAllowListState() const = 0;
    virtual std::vector<std::string> effectiveApplicationAllowList() const = 0;
};

class FakeRestrictionsService final : public RestrictionsService {
public:
    int applicationAllowListState() const override { return m_state; }
    std::vector<std::string> effectiveApplicationAllowList() const override { return m_list; }

    void setApplicationAllowListState(int state) { m_state = state; }
    void setEffectiveApplicationAllowList(std::vector<std::string> list) { m_list = std::move(list); }

private:
    int m_state = 0;
    std::vector<std::string> m_list;
};

using Restrictions = ServiceSlot<RestrictionsService, FakeRestrictionsService>;

}  // namespace svc
