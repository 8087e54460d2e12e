#pragma once
// What the card controller tells its contact delegate (the people picker, the
// car-display list, the current person, new-person and unknown-person
// controllers, hosts). Every operation is optional; the first argument is
// always the card controller.

#include "Base/Protocol.h"
#include "Base/Ref.h"

#include <string>

class KPContact;
class KPLabeledValue;
class KRContactViewController;
class KRPropertyGroupItem;

namespace tk {
class Color;
}

class KRContactViewControllerDelegate : public base::Protocol {
public:
    // Outside editing a value row was tapped: NO suppresses the row's default action.
    struct Opt_contactViewController_shouldPerformDefaultActionForContact_property_labeledValue {
        virtual ~Opt_contactViewController_shouldPerformDefaultActionForContact_property_labeledValue() = default;
        virtual bool contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(
            KRContactViewController* controller, KPContact* contact, const std::string& property,
            KPLabeledValue* labeledValue) = 0;
    };
    // A value row is first shown: its value text colour, or nothing for the card's own.
    struct Opt_contactViewController_highlightColorForPropertyItem_contact {
        virtual ~Opt_contactViewController_highlightColorForPropertyItem_contact() = default;
        virtual base::RefPtr<tk::Color> contactViewController_highlightColorForPropertyItem_contact(
            KRContactViewController* controller, KRPropertyGroupItem* item, KPContact* contact) = 0;
    };
    // Done saved (the contact), Cancel left editing (nothing), or an unknown
    // contact became a new or an existing one.
    struct Opt_contactViewController_didCompleteWithContact {
        virtual ~Opt_contactViewController_didCompleteWithContact() = default;
        virtual void contactViewController_didCompleteWithContact(KRContactViewController* controller,
                                                                  KPContact* contact) = 0;
    };
    // After every mode switch, with the new mode.
    struct Opt_contactViewController_didChangeToEditMode {
        virtual ~Opt_contactViewController_didChangeToEditMode() = default;
        virtual void contactViewController_didChangeToEditMode(KRContactViewController* controller, bool editing) = 0;
    };
    // The delete action finished, just before the card goes.
    struct Opt_contactViewController_didDeleteContact {
        virtual ~Opt_contactViewController_didDeleteContact() = default;
        virtual void contactViewController_didDeleteContact(KRContactViewController* controller, KPContact* contact) = 0;
    };
};
