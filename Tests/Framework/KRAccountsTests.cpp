#include "KRAccounts.h"

#include "Base/Bundle.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/DeviceCapabilities.h"
#include "Testing/DatabaseTest.h"

namespace {

class KRAccountsTest : public testing_support::DatabaseHandleTest {
protected:
    svc::FakeAccountsService& accounts() { return svc::Accounts::standIn(); }

    void setLocalSourceEnabled(bool enabled) {
        base::RefPtr<KRRecord> local = KRKinrollCopyLocalSource(kinroll.get());
        ASSERT_TRUE(local);
        ASSERT_TRUE(KRRecordSetValue(local.get(), kKRSourceEnabledProperty, base::Value(enabled)));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    }
    // An account in the database and the store, with its sources in order.
    KRRecordRef addAccount(const std::string& identifier, const std::vector<KRTestSourceSeed>& sources,
                           bool inStore = true, const std::string& description = "Work") {
        KRRecordRef account = KRTestSeedAccount(kinroll.get(), identifier);
        // Seeds are taken by value because the account is filled in here. Their order matters: the
        // tests rely on the first source being the account's default one.
        for (KRTestSourceSeed seed : sources) {
            seed.account = account;
            KRTestSeedSource(kinroll.get(), seed);
        }
        accounts().addAccount({identifier, "com.orvane.account.Exchange", "Exchange", description, true, inStore});
        return account;
    }
    // Parallel lists: index i in each of the four describes the same account.
    struct Lists {
        std::vector<std::string> identifiers, titles, kinds;
        std::vector<base::RefPtr<KRRecord>> sources;
    };
    Lists copyAll() {
        Lists l;
        KRCopyAccountInformation(kinroll.get(), &l.identifiers, &l.sources, &l.titles, &l.kinds, nullptr);
        EXPECT_EQ(l.sources.size(), l.identifiers.size());
        EXPECT_EQ(l.titles.size(), l.identifiers.size());
        EXPECT_EQ(l.kinds.size(), l.identifiers.size());
        return l;
    }
    static KRTestSourceSeed source(const std::string& name, KRSourceType type, bool enabled = true) {
        KRTestSourceSeed seed;
        seed.name = name;
        seed.type = type;
        seed.enabled = enabled;
        return seed;
    }
    static std::string sourceName(const base::RefPtr<KRRecord>& s) {
        return KRRecordCopyValue(s.get(), kKRSourceNameProperty).stringOr("(none)");
    }
};

TEST_F(KRAccountsTest, TheLocalSourceIsListedWhenEnabledOrWhenNothingElseIs) {
    // Without this the local source would follow acct-1 in the list, as it does further down once
    // it is enabled.
    setLocalSourceEnabled(false);
    addAccount("acct-1", {source("Exchange", kKRSourceTypeExchange)});
    Lists l = copyAll();
    EXPECT_EQ(l.identifiers, std::vector<std::string>{"acct-1"});
    EXPECT_EQ(l.titles, std::vector<std::string>{"Work"});
    EXPECT_EQ(l.kinds, std::vector<std::string>{"Exchange"});
    EXPECT_EQ(sourceName(l.sources[0]), "Exchange");

    // The same account missing from the store: the local source alone.
    accounts().removeAllAccounts();
    accounts().addAccount({"acct-1", "com.orvane.account.Exchange", "Exchange", "Work", true, false});
    // The database still holds acct-1 and its source, but no account can be listed, so the local
    // source is returned although it is still disabled. Its kind is an empty string, which keeps
    // the lists the same length.
    l = copyAll();
    EXPECT_EQ(l.identifiers, std::vector<std::string>{"local"});
    EXPECT_EQ(l.titles, std::vector<std::string>{"On My Device"});
    EXPECT_EQ(l.kinds, std::vector<std::string>{""});
    EXPECT_TRUE(logs().contains("Could not find account with identifier <acct-1> in the account store"));

    // Enabled, the local source comes after the accounts.
    setLocalSourceEnabled(true);
    accounts().removeAllAccounts();
    accounts().addAccount({"acct-1", "com.orvane.account.Exchange", "Exchange", "", true, true});
    l = copyAll();
    EXPECT_EQ(l.identifiers, (std::vector<std::string>{"acct-1", "local"}));
    EXPECT_EQ(l.titles[0], "Exchange");  // no description of the account: its type's
}

TEST_F(KRAccountsTest, ADisabledDefaultSourceGivesWayToTheFirstEnabledOrdinarySource) {
    // The first source is the default but disabled. Directory is enabled and comes next, yet it is
    // of a searchable type and is passed over, so the third source, Mail, is chosen.
    addAccount("acct-1", {source("Disabled", kKRSourceTypeExchange, false), source("Directory", kKRSourceTypeExchangeGAL),
                          source("Mail", kKRSourceTypeExchange)});
    Lists l = copyAll();
    ASSERT_EQ(l.identifiers[0], "acct-1");
    EXPECT_EQ(sourceName(l.sources[0]), "Mail");
    EXPECT_TRUE(logs().contains(
        "Default store for account with identifier <acct-1> was not enabled.  Using another store instead"));

    // Only a searchable source enabled: it is taken.
    addAccount("acct-2", {source("Off", kKRSourceTypeCardDAV, false), source("LDAP", kKRSourceTypeLDAP)}, true,
               "Directory");
    // Nothing enabled: the account is left out.
    addAccount("acct-3", {source("Off", kKRSourceTypeCardDAV, false)});
    l = copyAll();
    // acct-1 from above is still listed, acct-2 falls back to its LDAP source, acct-3 drops out,
    // and the local source, which this test never disabled, closes the list.
    EXPECT_EQ(l.identifiers, (std::vector<std::string>{"acct-1", "acct-2", "local"}));
    EXPECT_EQ(sourceName(l.sources[1]), "LDAP");
    EXPECT_TRUE(logs().contains("Could not find any enabled sources for the account with identifier <acct-3>."));
}

TEST_F(KRAccountsTest, KindsAndEmptyTitles) {
    setLocalSourceEnabled(true);
    // An empty title for the local source must not reach the list; the localized CONTACTS string
    // takes its place.
    accounts().setLocalContactsSourceTitle("");
    // Seeded by hand because addAccount files the Exchange type with its description, while here
    // both the type description and the account description have to be empty.
    KRRecordRef account = KRTestSeedAccount(kinroll.get(), "dav");
    KRTestSourceSeed dav = source("Cards", kKRSourceTypeCardDAV);
    dav.account = account;
    KRTestSeedSource(kinroll.get(), dav);
    accounts().addAccount({"dav", "com.orvane.account.CardDAV", "", "", true, true});

    Lists l = copyAll();
    ASSERT_EQ(l.identifiers, (std::vector<std::string>{"dav", "local"}));
    const std::string contacts =
        base::Bundle::frameworkBundle()->localizedStringForKey_value_table("CONTACTS", "CONTACTS", "KR");
    EXPECT_EQ(l.titles, (std::vector<std::string>{contacts, contacts}));
    EXPECT_EQ(l.kinds[0], base::Bundle::frameworkBundle()->localizedStringForKey_value_table("CARDDAV", "CARDDAV", "KR"));

    // Only the lists asked for are filled.
    std::vector<std::string> identifiers{"stale"};
    // A null pointer skips that list. The list that is passed is replaced and not appended to, so
    // "stale" must be gone.
    KRCopyAccountInformation(kinroll.get(), &identifiers, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(identifiers, (std::vector<std::string>{"dav", "local"}));
}

TEST_F(KRAccountsTest, PrimarySourceNameAndTheCloudTest) {
    svc::Capabilities::standIn().setModelName("Kinphone");
    base::RefPtr<KRRecord> local = KRKinrollCopyLocalSource(kinroll.get());
    base::RefPtr<KRRecord> mine = KRPersonCreateInSource(local.get());
    EXPECT_EQ(KRAccountPrimarySourceNameForPerson(mine.get(), nullptr), "Kinphone");

    KRRecordRef account = KRTestSeedAccount(kinroll.get(), "cloud");
    KRTestSourceSeed seed = source("Cloud", kKRSourceTypeNubilo);
    seed.account = account;
    KRRecordRef cloud = KRTestSeedSource(kinroll.get(), seed);
    // The source is called Cloud and the type Nubilo; the account's own description, me@cloud, is
    // the name expected for the person.
    accounts().addAccount({"cloud", std::string(svc::kNubiloAccountTypeIdentifier), "Nubilo", "me@cloud", true, true});
    base::RefPtr<KRRecord> theirs = KRPersonCreateInSource(cloud);
    EXPECT_EQ(KRAccountPrimarySourceNameForPerson(theirs.get(), nullptr), "me@cloud");
    EXPECT_TRUE(KRAccountSourceIsNubilo(cloud, nullptr));
    EXPECT_FALSE(KRAccountSourceIsNubilo(local.get(), nullptr));
    EXPECT_FALSE(KRAccountSourceIsNubilo(nullptr, nullptr));

    // The account gone from the store, and a person without a source.
    accounts().removeAllAccounts();
    const std::string unknown = base::Bundle::frameworkBundle()->localizedStringForKey_value_table(
        "UNKNOWN_SOURCE_STRING", "UNKNOWN_SOURCE_STRING", "KR");
    // The person and the source are unchanged in the database. Both answers depend on finding the
    // account in the store, so without it the name turns into the unknown string and the cloud
    // test into false.
    EXPECT_EQ(KRAccountPrimarySourceNameForPerson(theirs.get(), nullptr), unknown);
    EXPECT_FALSE(KRAccountSourceIsNubilo(cloud, nullptr));
    base::RefPtr<KRRecord> loose = KRPersonCreate();
    EXPECT_EQ(KRAccountPrimarySourceNameForPerson(loose.get(), nullptr), unknown);
    // Stores made for a call do not outlive it.
    EXPECT_EQ(accounts().storesAlive(), 0);
}

}  // namespace
