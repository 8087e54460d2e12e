#pragma once
// The list screen's side of a members controller, for the list benchmarks: it
// answers for the model and notes when a search completes.
#include "KRMembersController.h"
#include "KRModel.h"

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

}  // namespace list_bench
