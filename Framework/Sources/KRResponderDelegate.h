#pragma once
// Told of an entry field's attempts to become first responder, around the
// attempt, and asked to move the focus between fields.

#include "KRTabOrderDelegate.h"

class KRResponderDelegate : public KRTabOrderDelegate {
public:
    virtual void entryFieldBeginAttemptBecomeFirstResponder(tk::View* field) = 0;
    virtual void entryFieldEndAttemptBecomeFirstResponder(tk::View* field) = 0;
};
