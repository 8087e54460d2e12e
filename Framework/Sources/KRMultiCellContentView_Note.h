#pragma once
// The note row of the legacy card: a growing text view in the value area.
// The row grows with its text, up to the text view's maximum height, and
// asks the card to update its height (will-resize, then did-resize, not
// animated) after reporting the text; it never shrinks below the height the
// card gave it. A note whose row allows editing can be edited in place
// outside editing mode too. A label that needs two lines shows them only
// while the group labels notes by the linked record they come from.

#include "KRMultiCellContentView.h"
#include "KRSwellTextView.h"

class KRMultiCellContentView_Note final : public KRMultiCellContentView,
                                          public KRSwellTextViewDelegate,
                                          public KRSwellTextViewDelegate::Opt_swellTextViewShouldBeginEditing,
                                          public KRSwellTextViewDelegate::Opt_swellTextViewShouldEndEditing,
                                          public KRSwellTextViewDelegate::Opt_swellTextViewDidBeginEditing,
                                          public KRSwellTextViewDelegate::Opt_swellTextViewDidEndEditing,
                                          public KRSwellTextViewDelegate::Opt_swellTextViewTextDidChange {
public:
    static const KRMultiCellContentViewClass& rowClass();
    const KRMultiCellContentViewClass& viewClass() const override { return rowClass(); }
    // With a view, the row's text view sets the height; without one the
    // group's text is measured in a text view kept for measuring.
    static tk::Size layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
        KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
        KRStyleProviderProtocol* styleProvider, bool editing);
    // One text view for the whole process, used only for measuring.
    static KRSwellTextView& swellTextViewForReuse();
    static void setupTextView_withStyleProvider_whenEditing(KRSwellTextView& textView,
                                                            KRStyleProviderProtocol* styleProvider, bool editing);
    static std::string labelTextForPropertyGroup_info_styleProvider(KRAbstractPropertyGroup* group,
                                                                    const base::Dictionary* info,
                                                                    KRStyleProviderProtocol* styleProvider);
    ~KRMultiCellContentView_Note() override;

    KRSwellTextView* textView() const { return m_textView.get(); }
    // Notes labelled by the linked record they come from.
    bool shouldUseTwoLineLabels() const;
    void setLabelText(const std::string& text) override;
    tk::Rect frameForLabel() const override;

    void reload() override;
    void reloadFromModel() override;
    void updateSubviewsForNewStateAnimated(bool animated) override;
    void touchesEnded(const std::vector<tk::Touch>& touches) override;
    tk::Rect focusRectForView(const tk::View* view) const override;
    bool tabToNextResponder_fromView(bool next, tk::View* view) override;
    tk::View* viewForFirstResponder() const override { return m_textView.get(); }
    bool canBeginEditingAnytime() const override { return true; }
    void setKrCellStyle(int32_t style) override;

    // The text view's callbacks.
    void swellTextView_didChangeSize(KRSwellTextView* view, const tk::Size& size) override;
    bool swellTextViewShouldBeginEditing(KRSwellTextView* view) override { return entryFieldShouldBeginEditing(view); }
    bool swellTextViewShouldEndEditing(KRSwellTextView* view) override { return entryFieldShouldEndEditing(view); }
    void swellTextViewDidBeginEditing(KRSwellTextView* view) override { entryFieldDidBeginEditing(view); }
    void swellTextViewDidEndEditing(KRSwellTextView* view) override;
    void swellTextViewTextDidChange(KRSwellTextView* view) override;

private:
    using KRMultiCellContentView::KRMultiCellContentView;
    static base::Ref<KRMultiCellContentView> make(const tk::Rect& frame, KRPropertyID property);
    void dropTextView();

    base::RefPtr<KRSwellTextView> m_textView;
};
