#pragma once
// The row view of a legacy card value row, hosted by a KRMultiCell. What
// stands here is what the cell hands on to it: the editing mode, the cell
// style and the update delegate. The binding to a property group, the label
// divider, the entry fields and the concrete rows for each property are
// completed later.

#include "KRMultiCellContentViewUpdateDelegate.h"
#include "KRPersonCellContentView.h"

class KRMultiCellContentView : public KRPersonCellContentView {
public:
    static base::Ref<KRMultiCellContentView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRMultiCellContentView(frame));
    }

    // Enters or leaves editing mode and lays the row out again.
    virtual void setEditing_animated(bool editing, bool animated);
    void setEditing(bool editing) { setEditing_animated(editing, false); }
    // Whether the row shows a divider between its label and its value while editing.
    virtual bool wantsLabelDivider() const { return true; }
    int32_t krCellStyle() const { return m_krCellStyle; }
    virtual void setKrCellStyle(int32_t style) { m_krCellStyle = style; }
    KRMultiCellContentViewUpdateDelegate* updateDelegate() const { return m_updateDelegate.unsafeGet(); }
    void setUpdateDelegate(KRMultiCellContentViewUpdateDelegate* delegate) { m_updateDelegate = delegate; }
    // The delegate held alive for a call; empty when there is none.
    base::WeakDelegate<KRMultiCellContentViewUpdateDelegate>::Locked lockedUpdateDelegate() const {
        return m_updateDelegate.lock();
    }

protected:
    explicit KRMultiCellContentView(const tk::Rect& frame) : KRPersonCellContentView(frame) {}

private:
    int32_t m_krCellStyle = 0;
    base::WeakDelegate<KRMultiCellContentViewUpdateDelegate> m_updateDelegate;
};
