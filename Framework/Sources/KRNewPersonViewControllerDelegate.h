#pragma once
// What the new-contact editor tells its host: the record it saved, or nothing
// when the user cancelled (or saved nothing). The host dismisses the editor.
// The legacy editor also saves when the application is suspended or ends; a
// delegate that implements the informing variant hears every save through it
// (inform YES after Done, NO after such a save) and Cancel through the
// declared callback.

#include "ContactsDatabase/KRTypes.h"

#include "Base/Protocol.h"

class KRNewPersonViewController;

class KRNewPersonViewControllerDelegate : public base::Protocol {
public:
    virtual void newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController* controller,
                                                                  KRRecordRef person) = 0;

    struct Opt_newPersonViewController_didCompleteWithNewPerson_informDelegate {
        virtual ~Opt_newPersonViewController_didCompleteWithNewPerson_informDelegate() = default;
        virtual void newPersonViewController_didCompleteWithNewPerson_informDelegate(
            KRNewPersonViewController* controller, KRRecordRef person, bool informDelegate) = 0;
    };
    // The blank record the legacy editor starts from was made (once).
    struct Opt_newPersonViewController_didCreateRecordForNewPerson {
        virtual ~Opt_newPersonViewController_didCreateRecordForNewPerson() = default;
        virtual void newPersonViewController_didCreateRecordForNewPerson(KRNewPersonViewController* controller,
                                                                         KRRecordRef person) = 0;
    };
    // The delegate shows the editor in a popover of its own.
    struct Opt_hasPopoverController {
        virtual ~Opt_hasPopoverController() = default;
        virtual bool hasPopoverController() = 0;
    };
};
