#pragma once
// A row of the current card: the row items of the card groups derive from
// this class. It carries nothing of its own but the name of the cell class
// that shows the row; the card table dequeues cells under that name.

#include "Base/Object.h"

#include <string>

class KRCardGroup;

class KRCardGroupItem : public base::Object {
public:
    // The class name of the cell that shows this row (a plain row by default).
    virtual std::string cellClass() const { return "KRContactCell"; }
    // The class (and so the reuse identifier) of the cell that shows the item
    // in the group: cellClass() unless the group changes it.
    virtual std::string cellClassInGroup(const KRCardGroup* group) const {
        (void)group;
        return cellClass();
    }

protected:
    KRCardGroupItem() = default;
};
