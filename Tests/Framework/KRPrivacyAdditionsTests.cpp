/*
 * Checks which texts an access-denied view shows for an authorization status, and where its two
 * labels lie. The fixture writes an English string table into a bundle under a temporary directory
 * and makes it the framework bundle, so the expected texts come from the test itself. That has to
 * happen before a view is updated, since the update looks the texts up. The layout test sets its
 * texts directly and needs no table.
 */
#include "KRPrivacyAdditions.h"

#include "Base/Bundle.h"
#include "Testing/TestEnvironment.h"

#include <filesystem>
#include <fstream>

namespace {

class KRPrivacyAdditionsTests : public testing_support::KRTest {
protected:
    void frameworkStrings(const std::string& strings) {
        const std::filesystem::path root = tempDir().path() / "Framework";
        std::filesystem::create_directories(root / "en.lproj");
        // The unnamed stream closes at the end of this statement, so the table is complete on disk
        // before the bundle path points to it.
        std::ofstream(root / "en.lproj" / "KR.strings") << strings;
        base::Bundle::setFrameworkBundlePath(root);
    }
};

TEST_F(KRPrivacyAdditionsTests, TextsFollowTheAuthorizationStatus) {
    frameworkStrings(
        "\"ACCESS_DENIED_TITLE\" = \"No access\";\n\"ACCESS_DENIED_MESSAGE\" = \"Allow it in Settings.\";\n");
    struct Case {
        KRAuthorizationStatus status;
        std::optional<std::string> title, message;
    };
    // Status 1 gives the title alone and 2 gives both texts; the others, the out-of-list 7
    // included, give neither.
    const Case cases[] = {
        {0, std::nullopt, std::nullopt}, {1, "No access", std::nullopt},  {2, "No access", "Allow it in Settings."},
        {3, std::nullopt, std::nullopt}, {7, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A view that showed the denied texts before: every status sets both.
        base::Ref<KRAccessDeniedView> view = KRAccessDeniedView::initWithFrame(tk::Rect(0, 0, 320, 480));
        KRPrivacyAdditions::updateAccessDeniedView_forAuthorizationStatus(view.ptr(), 2);
        KRPrivacyAdditions::updateAccessDeniedView_forAuthorizationStatus(view.ptr(), c.status);
        EXPECT_EQ(view->title(), c.title);
        EXPECT_EQ(view->message(), c.message);
        EXPECT_EQ(view->titleLabel()->isHidden(), !c.title);
        EXPECT_EQ(view->messageLabel()->isHidden(), !c.message);
        // After status 1 the message label must be empty again as well as hidden, although status
        // 2 had just filled it.
        EXPECT_EQ(view->messageLabel()->text(), c.message.value_or(""));
    }
}

TEST_F(KRPrivacyAdditionsTests, MissingTableEntriesReadAsEmptyTexts) {
    frameworkStrings("");
    base::Ref<KRAccessDeniedView> view = KRAccessDeniedView::initWithFrame(tk::Rect(0, 0, 320, 480));
    KRPrivacyAdditions::updateAccessDeniedView_forAuthorizationStatus(view.ptr(), 2);
    // A missing entry gives a text that is present but empty, unlike the nullopt of status 0.
    EXPECT_EQ(view->title(), std::optional<std::string>(""));
    EXPECT_EQ(view->message(), std::optional<std::string>(""));
    // Without a view the call has nothing to update and must simply return.
    KRPrivacyAdditions::updateAccessDeniedView_forAuthorizationStatus(nullptr, 2);
}

TEST_F(KRPrivacyAdditionsTests, TheMessageIsLaidOutBelowTheTitle) {
    base::Ref<KRAccessDeniedView> view = KRAccessDeniedView::initWithFrame(tk::Rect(0, 0, 320, 480));
    view->setTitle("No access");
    view->setMessage("Allow access to the contacts in Settings.");
    view->layoutIfNeeded();
    const tk::Rect title = view->titleLabel()->frame(), message = view->messageLabel()->frame();
    EXPECT_GT(title.height(), 0);
    EXPECT_GE(message.minY(), title.maxY());
    EXPECT_LE(message.maxX(), 320);
    EXPECT_GE(title.minX(), 0);
}

}  // namespace
