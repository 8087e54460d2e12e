/*
 * Checks the building of call URLs and the test for phone number destinations. Numbers and
 * addresses may contain characters that mean something in a URL, so they are percent-encoded
 * before parameters are attached.
 */
#include "Services/TelephonyUtilities.h"
#include "Testing/TestEnvironment.h"

namespace {

using namespace svc;
using TelephonyUtilitiesTest = testing_support::KRTest;

TEST_F(TelephonyUtilitiesTest, TelephoneURLsEncodeTheNumberAsOneComponent) {
    struct Case {
        std::string_view number;
        int32_t record;
        std::string_view url;
    };
    // A plus stays literal at the front and becomes %2B elsewhere. A record of -1 adds no
    // parameter, and a ";krid=7" inside the number is encoded so it cannot pass for a real one.
    // Non-ASCII text is encoded byte by byte.
    const Case cases[] = {
        {"+1 555 0100", -1, "tel:+1%20555%200100"},
        {"5550100", 42, "tel:5550100;krid=42"},
        {"555?x=1&y#z/w", -1, "tel:555%3Fx%3D1%26y%23z%2Fw"},
        {"555;krid=7", -1, "tel:555%3Bkrid%3D7"},
        {"1+2", -1, "tel:1%2B2"},
        {"\xC3\xA9", -1, "tel:%C3%A9"},
    };
    auto& utilities = *TelephonyURLs::loaded();
    for (const Case& c : cases) EXPECT_EQ(utilities.telephoneURL(c.number, c.record), c.url) << c.number;
    EXPECT_EQ(TelephonyURLs::standIn().urlsBuilt().size(), std::size(cases));
}

TEST_F(TelephonyUtilitiesTest, VideoAndAudioCallURLs) {
    auto& utilities = TelephonyURLs::get();
    EXPECT_EQ(utilities.videoCallURL("+15550100", {.forceAssist = true}), "glimcall://+15550100?forceassist=1");
    EXPECT_EQ(utilities.videoCallURL("a@example.com", {}), "glimcall://a%40example.com");
    // Audio-only changes the scheme, not the query. The record comes first in the query and later
    // options are joined with "&".
    EXPECT_EQ(utilities.videoCallURL("a@b.c/x?y#z", {.recordIdentifier = 3, .audioOnly = true, .suppressAssist = true}),
              "glimcall-audio://a%40b.c%2Fx%3Fy%23z?krid=3&suppressassist=1");
}

TEST_F(TelephonyUtilitiesTest, PhoneNumberDestinations) {
    const auto& utilities = TelephonyURLs::get();
    for (std::string_view yes : {"+15550100", "tel:+1 (555) 010-0100", "555.0100"})
        EXPECT_TRUE(utilities.isPhoneNumberDestination(yes)) << yes;
    // A plus counts at the front alone, a letter rules the text out, and "tel:" has no digits left
    // after its prefix.
    for (std::string_view no : {"", "+", "a@example.com", "1+2", "555x", "tel:"})
        EXPECT_FALSE(utilities.isPhoneNumberDestination(no)) << no;
}

TEST_F(TelephonyUtilitiesTest, UnloadableUtilitiesBuildNothing) {
    base::DynamicLoader::shared().setLoadable(base::framework::kTelephonyUtilities, false);
    EXPECT_EQ(TelephonyURLs::loaded(), nullptr);
}

}  // namespace
