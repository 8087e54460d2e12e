#pragma once
// Test seeding of server accounts: an account in the database and in the
// accounts store stand-in, with its sources in order.
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/AccountsService.h"

#include <string>
#include <utility>
#include <vector>

struct SeededSource {
    std::string name;
    KRSourceType type = kKRSourceTypeExchange;
    bool enabled = true;
};

// The sources made, borrowed from `kinroll`.
inline std::vector<KRRecordRef> seedAccount(KRKinrollRef kinroll, const std::string& identifier,
                                            const std::string& description, const std::vector<SeededSource>& sources) {
    KRRecordRef account = KRTestSeedAccount(kinroll, identifier);
    std::vector<KRRecordRef> made;
    for (const SeededSource& source : sources) {
        KRTestSourceSeed seed;
        seed.name = source.name;
        seed.type = source.type;
        seed.enabled = source.enabled;
        seed.account = account;
        made.push_back(KRTestSeedSource(kinroll, seed));
    }
    svc::Accounts::standIn().addAccount({identifier, "com.orvane.account.Exchange", "Exchange", description, true, true});
    return made;
}
