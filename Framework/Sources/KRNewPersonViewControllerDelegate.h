#pragma once
// What the new-contact editor tells its host: the record it saved, or nothing
// when the user cancelled (or saved nothing). The host dismisses the editor.

#include "ContactsDatabase/KRTypes.h"

#include "Base/Protocol.h"

class KRNewPersonViewController;

class KRNewPersonViewControllerDelegate : public base::Protocol {
public:
    virtual void newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController* controller,
                                                                  KRRecordRef person) = 0;
};
