/*
 * Keeps the idiom in a process setting and not in the Device object, so the single instance has no
 * state of its own. An empty setting reads as a phone, and the class name follows the idiom at
 * each call.
 */
#include "Toolkit/Device.h"

#include "Base/ProcessSetting.h"

namespace tk {

namespace {
struct IdiomTag;
using Idiom = base::ProcessSetting<UserInterfaceIdiom, IdiomTag>;
}  // namespace

Device& Device::current() {
    static Device device;
    return device;
}

UserInterfaceIdiom Device::userInterfaceIdiom() const { return Idiom::get().value_or(UserInterfaceIdiomPhone); }
void Device::setUserInterfaceIdiom(UserInterfaceIdiom idiom) { Idiom::set(idiom); }
void Device::reset() { Idiom::set(std::nullopt); }

std::string Device::deviceClassName() const {
    switch (userInterfaceIdiom()) {
    case UserInterfaceIdiomTablet: return "tablet";
    case UserInterfaceIdiomCar: return "car";
    default: return "phone";
    }
}

}  // namespace tk
