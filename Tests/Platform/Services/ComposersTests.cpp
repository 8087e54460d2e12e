#include "Services/Composers.h"
#include "Testing/TestEnvironment.h"

namespace {

using namespace svc;
using ComposersTest = testing_support::KRTest;

class MailDelegate final : public base::Object, public MailComposerDelegate {
public:
    void mailComposeController_didFinishWithResult_error(MailComposer*, ComposeResult result,
                                                         const std::string& error) override {
        // Appends instead of overwriting, so a repeated report would show up as a second entry in
        // the size check.
        results.push_back({result, error});
    }
    std::vector<std::pair<ComposeResult, std::string>> results;
};

TEST_F(ComposersTest, MailComposerRecordsWhatItWasGivenAndTellsItsDelegate) {
    auto delegate = base::makeRef<MailDelegate>();
    {
        // The inner scope drops the test's hold on the composer before the records are read; the
        // delegate is made outside it so that it outlives the composer.
        auto mail = MailComposer::make();
        ASSERT_TRUE(mail);
        mail->setSubject("Ann Lee");
        mail->setMessageBody("<p>card</p>", true);
        mail->addAttachmentData({'B', 'E', 'G'}, "text/x-vcard", "Ann Lee.vcf");
        mail->setMailComposeDelegate(delegate.ptr());
        Composers::standIn().composerOf<MailComposer>(0)->finish(ComposeResult::Sent);
    }
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(delegate->results[0].first, ComposeResult::Sent);

    auto records = Composers::standIn().records();
    ASSERT_EQ(records.size(), 1u);  // read after the composer is gone
    EXPECT_EQ(records[0]->subject, "Ann Lee");
    EXPECT_TRUE(records[0]->bodyIsHTML);
    EXPECT_EQ(records[0]->attachments,
              (std::vector<ComposerAttachment>{{{'B', 'E', 'G'}, "text/x-vcard", "Ann Lee.vcf"}}));
    EXPECT_EQ(records[0]->result, ComposeResult::Sent);
    EXPECT_FALSE(Composers::standIn().composer(0));
}

TEST_F(ComposersTest, NothingIsMadeWhenTheFrameworkIsMissingOrThePlatformRefuses) {
    base::DynamicLoader::shared().setLoadable(base::framework::kMailComposer, false);
    EXPECT_FALSE(MailComposer::make());
    // This refusal is set per composer kind, a separate switch from whether a framework can be
    // loaded.
    Composers::standIn().setCanMake(ComposerRecord::Kind::Message, false);
    EXPECT_FALSE(MessageComposer::make());
    base::DynamicLoader::shared().setLoadable(base::framework::kSocialComposer, false);
    EXPECT_FALSE(SocialComposer::isAvailableForService(kSocialServiceTwitter));
    EXPECT_FALSE(SocialComposer::make(kSocialServiceTwitter));
    EXPECT_TRUE(Composers::standIn().records().empty());
}

TEST_F(ComposersTest, SocialComposerCompletesOnceWithItsResult) {
    Composers::standIn().setSocialServiceAvailable(kSocialServiceSinaWeibo, false);
    EXPECT_FALSE(SocialComposer::isAvailableForService(kSocialServiceSinaWeibo));
    // A service name that was never configured counts as unavailable.
    EXPECT_FALSE(SocialComposer::isAvailableForService("com.orvane.social.other"));

    auto post = SocialComposer::make(kSocialServiceTwitter);
    ASSERT_TRUE(post);
    post->setInitialText("@ann ");
    post->addURL("https://example.com/ann");
    post->addImage({1, 2, 3});
    std::vector<ComposeResult> results;
    post->setCompletionHandler([&](ComposeResult r) { results.push_back(r); });
    post->finish(ComposeResult::Cancelled);
    // The second finish must be ignored: the handler keeps its one Cancelled result and never sees
    // Sent.
    post->finish(ComposeResult::Sent);
    EXPECT_EQ(results, std::vector<ComposeResult>{ComposeResult::Cancelled});
    const auto& record = post->record();
    EXPECT_EQ(record.socialService, std::string(kSocialServiceTwitter));
    EXPECT_EQ(record.body, "@ann ");
    EXPECT_EQ(record.urls.size(), 1u);
    EXPECT_EQ(record.images.size(), 1u);
}

}  // namespace
