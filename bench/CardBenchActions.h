#pragma once
// Actions added to a benchmark's legacy card: a target that does nothing and
// a helper adding one action of a property and grouping to the card's list.

#include "KRPersonTableViewDataSource.h"

#include <string>

namespace card_bench_actions {

class Target : public base::Object {
public:
    void run(base::Object*) {}
};

inline void addAction(KRPersonTableViewDataSource& source, Target& target, const std::string& name, KRPropertyID property,
                      int32_t grouping) {
    source.actionsDelegate()
        ->actionDataSource()
        ->addActionWithTitle_shortTitle_detailText_style_target_selector_property_actionGrouping_ordering(
            name, std::nullopt, std::nullopt, kKRPersonTableActionStyleDefault, &target,
            KRPersonTableActionSelector::make<Target>(name, &Target::run), property, grouping, 0);
}

}  // namespace card_bench_actions
