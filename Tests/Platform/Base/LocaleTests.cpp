/*
 * Checks the process-wide locale: its change notification, the preferred languages derived from
 * it, the reset between tests and the splitting of identifiers. Since this state is shared, each
 * test sets the locale it needs or reads the initial one first.
 */
#include "Base/Locale.h"

#include "Base/NotificationCenter.h"
#include "Testing/TestEnvironment.h"

namespace {

class LocaleTests : public testing_support::KRTest {};

TEST_F(LocaleTests, SettingTheLocalePostsOneNotificationPerChange) {
    int posted = 0;
    std::string seen;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        std::string(base::kCurrentLocaleDidChangeNotification), nullptr, [&](const base::Notification&) {
            ++posted;
            seen = base::Locale::currentIdentifier();  // already the new locale
        });

    base::Locale::setCurrentIdentifier("de_DE");
    // Setting the same identifier again posts nothing. The count is read straight after the
    // setter, so observers must run before it returns.
    base::Locale::setCurrentIdentifier("de_DE");
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(seen, "de_DE");
    base::Locale::setCurrentIdentifier("ja_JP");
    EXPECT_EQ(posted, 2);
}

TEST_F(LocaleTests, PreferredLanguagesFollowTheLocaleUntilSet) {
    base::Locale::setCurrentIdentifier("ja_JP");
    EXPECT_EQ(base::Locale::preferredLanguages(), std::vector<std::string>{"ja"});
    base::Locale::setPreferredLanguages({"zh", "en"});
    EXPECT_EQ(base::Locale::preferredLanguages(), (std::vector<std::string>{"zh", "en"}));
}

TEST_F(LocaleTests, ProcessResetRestoresTheDefaults) {
    std::string initial = base::Locale::currentIdentifier();
    // Picks a locale that differs from the initial one, so the reset always has something to undo.
    base::Locale::setCurrentIdentifier(initial == "sv_SE" ? "de_DE" : "sv_SE");
    base::Locale::setPreferredLanguages({"sv"});
    base::resetProcessStateForTesting();
    EXPECT_EQ(base::Locale::currentIdentifier(), initial);
    EXPECT_EQ(base::Locale::preferredLanguages(), std::vector<std::string>{base::Locale::languageCode(initial)});
}

TEST_F(LocaleTests, IdentifierParts) {
    EXPECT_EQ(base::Locale::languageCode("de_DE"), "de");
    EXPECT_EQ(base::Locale::countryCode("de_DE"), "DE");
    // An identifier without a country part gives an empty string.
    EXPECT_EQ(base::Locale::countryCode("ja"), "");
}

}  // namespace
