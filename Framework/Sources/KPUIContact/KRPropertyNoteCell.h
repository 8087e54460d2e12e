#pragma once
// The note row of the current card: the note as wrapping text. With editing
// allowed the note lies in a text view that can be edited on the display
// card too: a tap starts editing in place, each change goes to the cell's
// delegate, and when editing ends outside edit mode the note is written into
// its contacts and those that belong to a database are saved at once.
// Without editing allowed a wrapping value label shows it. While the text
// view is being edited the row is not rendered again, so typing is never
// undone by the delegate's refresh. The text view measures a long note only
// as far as it is shown: when typing or scrolling changes the note's height,
// the cell has its delegate measure the row again.

#include "KPUIContact/KRPropertyCell.h"

#include "Base/NotificationCenter.h"
#include "Toolkit/TextView.h"

// A colour under this key in the label or value text attributes colours the
// note's label or text.
inline constexpr const char* KRNotesAttributeTextColor = "KRNotesAttributeTextColor";

class KRPropertyNoteCell final : public KRPropertyCell {
public:
    static base::Ref<KRPropertyNoteCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                       std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertyNoteCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertyNoteCell() override;

    tk::TextView* textView() const { return m_textView.ptr(); }
    void setTextView(base::Ref<tk::TextView> textView);

    // A new answer shows the other view and drops both constraint sets.
    void setAllowsEditing(bool allows) override;
    void updateWithPropertyItem(KRPropertyGroupItem* item) override;
    void setLabelTextAttributes(const base::Dictionary& attributes) override;
    void setValueTextAttributes(const base::Dictionary& attributes) override;
    void setBackgroundColor(base::RefPtr<tk::Color> color) override;
    void tintColorDidChange() override;
    // Also in editing: the tap starts editing the note.
    bool shouldPerformDefaultAction() override { return true; }
    void performDefaultAction() override;
    tk::Responder* firstResponderItem() const override { return m_textView.ptr(); }

    void textViewChanged();
    void textViewEditingDidEnd();
    // The table showing the row scrolled: the note measures what came into view.
    void tableViewDidScroll();

    // The note laid out in the row's height is the height seen last.
    void layoutSubviews() override;
    // The width as given; the height of the note at that width.
    tk::Size sizeThatFits(const tk::Size& size) const override;
    // Which of the text view and the value label shows the note.
    void _updateDisplayAndEditingControls();

protected:
    KRLayoutConstraints makeDisplayConstraints() override;
    KRLayoutConstraints makeEditingConstraints() override;

private:
    KRPropertyNoteCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    void observeTextView();
    // Tells the delegate when the text view's height is not the one seen last.
    void reportTextHeight();
    // The set of both modes; the label's leading edge is the mode's own.
    KRLayoutConstraints makeConstraints(float labelLeading);

    base::Ref<tk::TextView> m_textView;
    float m_textHeight = 0;
    base::ObserverToken m_textChangeObserver, m_endEditingObserver;
};
