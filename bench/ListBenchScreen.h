#pragma once
// The list screen's side of a members controller, for the list benchmarks: it
// answers for the model and notes when a search completes; and a controller
// searching for it.
#include "KRMembersController.h"
#include "KRModel.h"
#include "Base/RunLoop.h"
#include "Toolkit/SearchDisplayController.h"

#include <chrono>
#include <optional>

namespace list_bench {

class Screen final : public base::Object,
                     public KRMembersControllerDelegate,
                     public KRMembersControllerSearchCompletionDelegate {
public:
    explicit Screen(base::Ref<KRModel> model) : m_model(std::move(model)) {}
    bool showInsertEditorForPerson_animate(KRRecordRef, bool) override { return true; }
    bool showCardForPerson_animate(KRRecordRef, bool) override { return true; }
    void personWasSelected(KRRecordRef) override {}
    int64_t behavior() override { return 0; }
    bool membersController_shouldAllowSelectingPersonWithRecordID(KRMembersController*, KRRecordID) override {
        return true;
    }
    void membersControllerWillStartSearching(KRMembersController*) override {}
    void membersControllerWillEndSearching(KRMembersController*) override {}
    void membersControllerDidEndSearching(KRMembersController*) override {}
    void membersControllerDidEndServerSearch(KRMembersController*) override {}
    KRModel* model() override { return m_model.ptr(); }
    void membersControllerDidCompleteSearch(KRMembersController*) override {
        completedAt = std::chrono::steady_clock::now();
    }

    std::optional<std::chrono::steady_clock::time_point> completedAt;

private:
    base::Ref<KRModel> m_model;
};

// A members controller of `kinroll` answering to `screen`, with its views
// made and its search display active.
inline base::Ref<KRMembersController> searchingController(KRKinrollRef kinroll, Screen& screen) {
    base::Ref<KRMembersController> controller = KRMembersController::initWithKinroll(kinroll);
    controller->setMembersControllerDelegate(&screen);
    controller->contentView();
    controller->__searchController()->setActive(true);
    base::RunLoop::main().runUntilIdle();
    return controller;
}

}  // namespace list_bench
