// ContactListTest (declared in DatabaseTest.h): the contact list's model is
// the framework's, so this part of the fixtures is in the framework's part of
// the test library and the database's tests do not link the framework.
#include "Testing/DatabaseTest.h"

#include "KRModel.h"

namespace testing_support {

void ContactListTest::SetUp() {
    DatabaseTest::SetUp();
    KRModel::setBackgroundThreadStarter([this](std::function<void()> task) {
        m_pendingLoads.push_back(std::move(task));
        return true;
    });
}

void ContactListTest::TearDown() {
    m_pendingLoads.clear();
    DatabaseTest::TearDown();
}

void ContactListTest::runLoads() {
    std::vector<std::function<void()>> loads;
    loads.swap(m_pendingLoads);
    for (auto& load : loads) load();
}

void ContactListTest::seedPeople(KRKinrollRef kinroll, int count) {
    for (int i = 0; i < count; ++i) {
        std::string last(1, char('A' + (i * 7) % 26));
        last += "person" + std::to_string(100000 + i);
        addPerson(kinroll, Saving::Pending, "First" + std::to_string(i), last);
    }
    EXPECT_TRUE(KRKinrollSave(kinroll));
}

}  // namespace testing_support
