/*
 * Asks a controller for its type through an optional interface, with -1 for controllers that do
 * not implement it.
 */
#include "Categories/ViewController+KRViewControllerType.h"

#include "Toolkit/ViewController.h"

namespace KRViewControllerType {

int32_t krViewControllerType(const tk::ViewController& controller) {
    if (const auto* typed = dynamic_cast<const KRViewControllerTyped*>(&controller)) return typed->krViewControllerType();
    return -1;
}

}  // namespace KRViewControllerType
