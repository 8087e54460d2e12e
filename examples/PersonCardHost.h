#pragma once
// What the person-card demonstrations share: the public person controller
// in a navigation controller as a window's root, the way a host shows a
// person, and the main run loop turned for a moment as a host's event loop
// turns it.
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRPersonViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Window.h"

namespace demos {

inline void turnRunLoop(double seconds) {
    base::RunLoop& loop = base::RunLoop::main();
    loop.schedule(seconds, [&loop] { loop.stop(); });
    loop.run();
}

struct PersonCardHost {
    base::Ref<tk::Window> window = tk::Window::create();
    base::RefPtr<KRPersonViewController_Modern> person;
    base::RefPtr<tk::NavigationController> navigation;

    // Shows the card of `record` and lays it out; false when the current card is not what the library makes.
    bool show(KRKinrollRef kinroll, KRRecordRef record) {
        base::RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(kinroll);
        person = dynamic_cast<KRPersonViewController_Modern*>(made.get());
        if (!person) return false;
        person->setDisplayedPerson(record);
        navigation = tk::NavigationController::initWithRootViewController(person.get()).ptr();
        window->setRootViewController(navigation.get());
        window->makeKeyAndVisible();
        turnRunLoop(0.1);  // the card appears, sets up its actions and hears the identity service
        window->layoutIfNeeded();
        return true;
    }
    KRContactViewController* card() const { return person->contactViewController(); }
    void close() {
        window->setRootViewController(nullptr);
        turnRunLoop(0);
    }
};

}  // namespace demos
