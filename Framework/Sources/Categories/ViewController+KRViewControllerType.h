#pragma once
// The kind of a view controller, as the picker's prompt chooses its text.
// Every controller answers -1 unless it adopts KRViewControllerTyped; the
// list's own controllers answer 0 groups, 1 list, 2 person card, 3 new person,
// 4 unknown person.

#include <cstdint>

namespace tk {
class ViewController;
}

// Adopted by the framework's controllers that have a type of their own.
class KRViewControllerTyped {
public:
    virtual ~KRViewControllerTyped() = default;
    virtual int32_t krViewControllerType() const = 0;
};

namespace KRViewControllerType {

int32_t krViewControllerType(const tk::ViewController& controller);

}  // namespace KRViewControllerType
