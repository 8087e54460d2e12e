#pragma once
// A blank row that parts a group's action rows from the rows above.

#include "KPUIContact/KRCardGroupItem.h"
#include "Base/Ref.h"

class KRSpacerGroupItem final : public KRCardGroupItem {
public:
    static base::Ref<KRSpacerGroupItem> init() { return base::adoptRef(new KRSpacerGroupItem); }
    std::string cellClass() const override;

private:
    KRSpacerGroupItem() = default;
};
