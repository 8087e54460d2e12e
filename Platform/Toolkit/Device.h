#pragma once
// The device the interface runs on: its idiom, which the host or a test sets
// (a phone until then, and again after the process reset).

#include <string>

namespace tk {

// Device idiom: 0 phone, 1 tablet, 3 car.
enum UserInterfaceIdiom : int { UserInterfaceIdiomPhone = 0, UserInterfaceIdiomTablet = 1, UserInterfaceIdiomCar = 3 };

class Device {
public:
    static Device& current();
    UserInterfaceIdiom userInterfaceIdiom() const;
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom);
    std::string deviceClassName() const;
    // Back to a phone.
    void reset();

private:
    Device() = default;
};

}  // namespace tk
