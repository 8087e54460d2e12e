#pragma once
// Who hears what happens in a legacy card row: the card's multi-cell
// delegate (and the card header's name editor). Rows never write to the
// database; they report typed values, touches, resizes and tab moves here.
// Every operation is required. Tab moves out of a row arrive as
// KRTabToNextResponder_fromView with the row view as the view; the date row
// passes its date field's picker questions on through the date-picker part.

#include "KRDateField.h"
#include "KRTabOrderDelegate.h"

#include "Base/Protocol.h"
#include "Base/Value.h"

class KRMultiCellContentView;

class KRMultiCellContentViewUpdateDelegate : public KRTabOrderDelegate, public KRDatePickerPresentationDelegate {
public:
    // A touch began on a part of an editing row that allows editing.
    virtual void multiCellContentView_touchesBeganForView(KRMultiCellContentView* row, tk::View* part) = 0;
    // A touch that began on a part ended, or was cancelled (in any mode).
    virtual void multiCellContentView_touchesEndedForView(KRMultiCellContentView* row, tk::View* part) = 0;
    virtual void multiCellContentView_touchesCancelledForView(KRMultiCellContentView* row, tk::View* part) = 0;
    // An entry field asks to begin editing and the row's own tests passed; the answer decides.
    virtual bool multiCellContentView_entryFieldShouldBeginEditing(KRMultiCellContentView* row, tk::View* field) = 0;
    virtual void multiCellContentView_entryFieldDidBeginEditing(KRMultiCellContentView* row, tk::View* field) = 0;
    // The value of an entry field changed: a string, a date, or the joined
    // street text of an address. `key` names the part of a multi-part value
    // (a string, or a stacked row's row number); nothing for single values. `field` is none for a value the row derives
    // from another (a social profile's address).
    virtual void multiCellContentView_entryField_didUpdateValue_forKey(KRMultiCellContentView* row, tk::View* field,
                                                                       const base::Value& value,
                                                                       const base::Value& key) = 0;
    virtual void multiCellContentView_entryFieldDidEndEditing_forKey(KRMultiCellContentView* row, tk::View* field,
                                                                     const base::Value& key) = 0;
    // Right after the previous one, unless a stacked row is only moving its
    // focus from one of its fields to another.
    virtual void multiCellContentViewDidEndEditing(KRMultiCellContentView* row) = 0;
    // Around a height change the row makes by itself.
    virtual void multiCellContentView_willResizeAnimated(KRMultiCellContentView* row, bool animated) = 0;
    virtual void multiCellContentView_didResizeAnimated(KRMultiCellContentView* row, bool animated) = 0;
    // The cell's delete button is about to appear.
    virtual void multiCellContentViewWillShowDeleteConfirmation(KRMultiCellContentView* row) = 0;
    // The cell's delete button is about to go.
    virtual void multiCellContentViewWillHideDeleteConfirmation(KRMultiCellContentView* row) = 0;
};
