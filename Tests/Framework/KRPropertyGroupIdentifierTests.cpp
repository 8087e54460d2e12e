// The key the legacy card files its property groups under: equal keys for the
// same property and context, another key for another context, and a hash
// that agrees with equality.

#include "KRPropertyGroupIdentifier.h"

#include "ContactsDatabase/KRConstants.h"
#include "Testing/TestEnvironment.h"

#include <string>
#include <unordered_map>

namespace {

using Identifier = KRPropertyGroupIdentifier;

class KRPropertyGroupIdentifierTests : public testing_support::KRTest {};

TEST_F(KRPropertyGroupIdentifierTests, EqualOnlyWhenPropertyAndContextBothAre) {
    const Identifier callAlerts = Identifier::initWithProperty_context(kKRPersonSoundProperty, 1);
    struct Case {
        const char* name;
        Identifier other;
        bool equal;
    } cases[] = {
        {"made the other way", Identifier::propertyGroupIdentifierWithProperty_context(kKRPersonSoundProperty, 1), true},
        {"a copy", Identifier(callAlerts), true},
        {"another context of the property", Identifier(kKRPersonSoundProperty, 2), false},
        {"the default context", Identifier(kKRPersonSoundProperty, 0), false},
        {"another property in the context", Identifier(kKRPersonPhoneProperty, 1), false},
        // Same sum of property and context: equal hashes, still another key.
        {"the fields swapped", Identifier(1, kKRPersonSoundProperty), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callAlerts == c.other, c.equal);
        EXPECT_EQ(c.other == callAlerts, c.equal);
        if (c.equal) {
            EXPECT_EQ(callAlerts.hash(), c.other.hash());
        }
    }
    EXPECT_EQ(callAlerts.property(), kKRPersonSoundProperty);
    EXPECT_EQ(callAlerts.context(), 1);
    EXPECT_EQ(Identifier(kKRPersonSoundProperty, 2).hash(), size_t(kKRPersonSoundProperty) + 2);
    // A negative context wraps rather than overflowing.
    EXPECT_EQ(Identifier(3, -1).hash(), size_t(2));
}

TEST_F(KRPropertyGroupIdentifierTests, ServesAsTheKeyOfAStoreOfGroups) {
    std::unordered_map<Identifier, std::string> store;
    store[Identifier(kKRPersonSoundProperty, 1)] = "call alerts";
    store[Identifier(kKRPersonSoundProperty, 2)] = "text alerts";
    store[Identifier(kKRPersonPhoneProperty, 0)] = "phones";
    // Filed again under a key made anew: the same entry.
    store[Identifier::propertyGroupIdentifierWithProperty_context(kKRPersonSoundProperty, 1)] = "call alerts again";
    EXPECT_EQ(store.size(), 3u);
    EXPECT_EQ(store.at(Identifier(kKRPersonSoundProperty, 1)), "call alerts again");
    EXPECT_EQ(store.at(Identifier(kKRPersonSoundProperty, 2)), "text alerts");
    EXPECT_EQ(store.count(Identifier(kKRPersonSoundProperty, 0)), 0u);
    EXPECT_EQ(store.count(Identifier(1, kKRPersonSoundProperty)), 0u);
}

}  // namespace
