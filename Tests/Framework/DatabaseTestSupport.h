#pragma once
// A test with a database handle of its own (folder "db" of the test's
// temporary directory, which is also the default database), let go before the
// leak check.

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/TestEnvironment.h"

#include <string>

namespace testing_support {

class KRDatabaseTest : public KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        KRInitialize();
        KRTestSetDatabaseHomeDirectory((tempDir().path() / "db").string());
        kinroll = open("db");
    }
    void TearDown() override {
        kinroll = nullptr;
        KRTest::TearDown();
    }
    // A handle on the database in `folder` of the temporary directory.
    base::RefPtr<KRKinroll> open(const std::string& folder) {
        auto handle = KRKinrollCreateWithDatabaseDirectory((tempDir().path() / folder).string());
        EXPECT_TRUE(handle);
        return handle;
    }
    base::RefPtr<KRKinroll> kinroll;
};

}  // namespace testing_support
