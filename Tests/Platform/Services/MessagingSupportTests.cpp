/*
 * Tests mail and picture message availability, the home country, and phone formatting as the user
 * types. Formatting takes a country argument and falls back to the home country when it is empty.
 * The as-you-type tests check the text together with the insertion point, since reformatting moves
 * characters around the cursor.
 */
#include "Services/MessagingSupport.h"

#include "Base/PhoneNumbers.h"
#include "Testing/TestEnvironment.h"

namespace svc {
// Has to live in the namespace of PhoneSuggestion, where GoogleTest finds it by argument-dependent
// lookup. Failed comparisons then print the text and index.
void PrintTo(const PhoneSuggestion& s, std::ostream* os) { *os << '"' << s.text << "\" @" << s.insertionIndex; }
}  // namespace svc

namespace {

using namespace svc;
using MessagingSupportTest = testing_support::KRTest;

TEST_F(MessagingSupportTest, AvailabilityNeedsTheFrameworks) {
    auto& messaging = Messaging::standIn();
    EXPECT_TRUE(messaging.canSendMail());
    messaging.setPictureMessagesConfigured(false);
    EXPECT_FALSE(messaging.canSendPictureMessages());
    messaging.setPictureMessagesConfigured(true);
    // Picture messages were just configured again, so the false answer below comes from the
    // framework alone.
    base::DynamicLoader::shared().setLoadable(base::framework::kMessagesUI, false);
    EXPECT_FALSE(messaging.canSendPictureMessages());
}

TEST_F(MessagingSupportTest, HomeCountryFollowsTheBaseLayerUnlessSet) {
    base::PhoneNumbers::setDefaultCountryCode("fr");
    EXPECT_EQ(Messaging::get().homeCountryCode(), "fr");
    EXPECT_EQ(Messaging::get().formattedPhoneNumber("0612345678", ""), "06 12 34 56 78");
    Messaging::standIn().setHomeCountryCode("us");
    EXPECT_EQ(Messaging::get().homeCountryCode(), "us");
    EXPECT_EQ(Messaging::get().formattedPhoneNumber("4155552671", ""), "(415) 555-2671");
    // An explicit country wins over the home country, which is "us" at this point.
    EXPECT_EQ(Messaging::get().formattedPhoneNumber("0612345678", "fr"), "06 12 34 56 78");
}

TEST_F(MessagingSupportTest, AsYouTypeKeepsTheInsertionPointAfterTheTypedDigit) {
    const auto& messaging = Messaging::get();
    struct Case {
        std::string_view typed;
        size_t index;
        std::string_view previous;
        PhoneSuggestion expected;
    };
    // The cursor follows the digits before it. In the middle case index 8 of "(415) 5955-267" has
    // five digits before it, and the fifth digit of "(415) 595-5267" also ends at index 8.
    const Case cases[] = {
        {"4155552671", 10, "", {"(415) 555-2671", 14}},
        {"(415) 555-26718", 15, "(415) 555-2671", {"41555526718", 11}},  // too long: plain digits
        {"(415) 5955-267", 8, "(415) 555-267", {"(415) 595-5267", 8}},   // typed in the middle
        {"(415) 555-2671", 0, "", {"(415) 555-2671", 0}},
        {"", 0, "4", {"", 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messaging.suggestionForTypedText(c.typed, c.index, c.previous, "us"), c.expected) << c.typed;
}

// Index 9 has six digits before it. Removing the sixth turns 4155552671 into 415552671, shown as
// "(415) 552-671", and the cursor lands after the fifth digit at index 8.
TEST_F(MessagingSupportTest, DeletingAFormattingCharacterDeletesTheDigitBeforeIt) {
    // "(415) 555-2671" with the "-" deleted (the cursor was after it).
    auto suggestion = Messaging::get().suggestionForTypedText("(415) 5552671", 9, "(415) 555-2671", "us");
    EXPECT_EQ(suggestion.text, "(415) 552-671");
    EXPECT_EQ(suggestion.insertionIndex, 8u);
}

}  // namespace
