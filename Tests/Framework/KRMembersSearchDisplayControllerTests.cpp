// The list's search display: ending a search, by code or by the bar's Cancel,
// first makes the list's own table visible again.

#include "KRMembersSearchDisplayController.h"

#include "Base/RunLoop.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/SearchBar.h"
#include "Toolkit/ViewController.h"

#include <gtest/gtest.h>

namespace {

using testing_support::ToolkitTest;
using Display = KRMembersSearchDisplayController;

// A search display delegate that notes, in order, what it was asked.
class NotingDelegate : public base::Object,
                       public tk::SearchDisplayDelegate,
                       public tk::SearchDisplayDelegate::Opt_searchDisplayControllerWillBeginSearch,
                       public tk::SearchDisplayDelegate::Opt_searchDisplayControllerWillEndSearch {
public:
    // Shares one log with the ending message, so a test compares the whole sequence with a single
    // vector.
    void searchDisplayControllerWillBeginSearch(tk::SearchDisplayController*) override { heard.push_back("will begin"); }
    void searchDisplayControllerWillEndSearch(tk::SearchDisplayController* controller) override {
        // Reads the flag during the call. A controller that went inactive before telling its
        // delegate would log plain "will end" and fail the comparisons in both tests.
        heard.push_back(controller->isActive() ? "will end (active)" : "will end");
    }
    std::vector<std::string> heard;
};

// Writes into the inherited log, so the place of "make visible" relative to the will-end entry can
// be checked. The base class leaves this protocol out, which makes it the delegate that cannot
// show the table.
class ShowingDelegate final : public NotingDelegate, public Display::Opt_makeMainTableViewVisible {
public:
    void makeMainTableViewVisible() override { heard.push_back("make visible"); }
};

class KRMembersSearchDisplayControllerTests : public ToolkitTest {};

TEST_F(KRMembersSearchDisplayControllerTests, EndingASearchMakesTheMainTableVisibleFirst) {
    struct Case {
        const char* name;
        bool byCancelButton;
    };
    // Both ways of ending must give the same log, so the checks after the branch are shared and
    // only the trigger differs.
    for (const Case& c : {Case{"by code", false}, Case{"by the Cancel button", true}}) {
        SCOPED_TRACE(c.name);
        base::Ref<tk::ViewController> contents = tk::ViewController::create();
        base::Ref<tk::SearchBar> bar = tk::SearchBar::create();
        contents->view()->addSubview(bar.ptr());
        window().addSubview(contents->view());
        base::Ref<Display> display = Display::initWithSearchBar_contentsController(bar.ptr(), contents.ptr());
        base::Ref<ShowingDelegate> delegate = base::adoptRef(new ShowingDelegate);
        display->setDelegate(delegate.ptr());

        display->setActive_animated(true, false);
        base::RunLoop::main().runUntilIdle();
        // Checked before the search ends, so a "make visible" sent too early, at the beginning,
        // would show up here.
        EXPECT_EQ(delegate->heard, std::vector<std::string>{"will begin"});
        if (c.byCancelButton) {
            // Nothing on this route calls the display itself. It has to learn of the tap from the
            // bar it was created with.
            EXPECT_TRUE(bar->cancelButtonTapped());
        } else {
            display->setActive_animated(false, false);
        }
        base::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(display->isActive());
        EXPECT_EQ(delegate->heard, (std::vector<std::string>{"will begin", "make visible", "will end (active)"}));
        // Takes this case's bar out of the window, so the next case starts without it.
        contents->view()->removeFromSuperview();
    }
}

TEST_F(KRMembersSearchDisplayControllerTests, ADelegateThatCannotShowTheTableStillEndsTheSearch) {
    base::Ref<tk::ViewController> contents = tk::ViewController::create();
    base::Ref<tk::SearchBar> bar = tk::SearchBar::create();
    base::Ref<Display> display = Display::initWithSearchBar_contentsController(bar.ptr(), contents.ptr());
    base::Ref<NotingDelegate> delegate = base::adoptRef(new NotingDelegate);
    display->setDelegate(delegate.ptr());
    display->setActive(true);
    display->setActive(false);
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(display->isActive());
    // The missing protocol costs only its own entry: the will-end message still comes, and still
    // while the search is active.
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"will begin", "will end (active)"}));
    // Without a delegate as well.
    display->setDelegate(nullptr);
    // With no delegate there is no log to compare, so only the state tells whether the search
    // ended.
    display->setActive(true);
    display->setActive(false);
    EXPECT_FALSE(display->isActive());
}

}  // namespace
