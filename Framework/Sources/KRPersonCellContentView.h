#pragma once
// The base view of a legacy card row: a label column on the left (the
// value's label and, while editing, an account badge) and a value area on
// the right. The geometry is worked out by class operations from the style
// provider, so a row is measured without a view (pass none: they only
// measure) by the same arithmetic that lays it out.

#include "KRStyleProviderProtocol.h"

#include "Toolkit/ImageView.h"
#include "Toolkit/Label.h"

#include <string>

class KRPersonCellContentView : public tk::View {
public:
    static base::Ref<KRPersonCellContentView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRPersonCellContentView(frame));
    }

    // The label column (0, 0, label width, row height) and the value area
    // beside it. Either may be null; the value area starts after the label
    // column only when the label frame is asked too, else it is the whole width.
    static void computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(
        tk::Rect* labelViewFrame, tk::Rect* valueViewFrame, const tk::Size& size, KRStyleProviderProtocol* styleProvider,
        bool editing);
    // The first value field of a value area: inset by the value insets, from the top of the row.
    static tk::Rect firstValueFrameForValueViewFrame_styleProvider_whenEditing(const tk::Rect& valueViewFrame,
                                                                               KRStyleProviderProtocol* styleProvider,
                                                                               bool editing);
    // One row's height and the value insets for the editing flag; zero without a provider.
    static float rowHeightWithStyleProvider_whenEditing(KRStyleProviderProtocol* styleProvider, bool editing) {
        return styleProvider ? styleProvider->personViewRowHeightWhenEditing(editing) : 0;
    }
    static KRInsets valueInsetsWithStyleProvider_whenEditing(KRStyleProviderProtocol* styleProvider, bool editing) {
        return styleProvider ? styleProvider->cardValueInsetsWhenEditing(editing) : KRInsets{};
    }
    // Lays the view out for the size (without a view only measures); answers the row's size.
    static tk::Size layoutSubviewsForView_usingSize_styleProvider_whenEditing(KRPersonCellContentView* view,
                                                                              const tk::Size& size,
                                                                              KRStyleProviderProtocol* styleProvider,
                                                                              bool editing);

    // The rectangles of the last layout: an empty label column when the row
    // has no label, the value area then being the whole row.
    tk::Rect labelViewRect() const { return m_labelViewRect; }
    tk::Rect valueViewRect() const { return m_valueViewRect; }
    // The label, there only while the label text is not empty.
    tk::Label* label() const { return m_label.get(); }
    // The editing flag of the last layout.
    bool isEditing() const { return m_editing; }
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    virtual void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> styleProvider);

    // An empty text removes the label.
    virtual void setLabelText(const std::string& text);
    // None removes the badge.
    void setBadgeIcon(base::RefPtr<tk::Image> icon);
    // Places the badge and the label in the label column.
    virtual void layoutLabel();
    virtual tk::Rect frameForLabel() const;
    tk::Rect frameForBadge() const;
    // How far the label moves down so that its baseline meets the value's first line.
    float labelBaselineAdjustment() const;
    // The rectangle of a part of the row, and the background behind it, for
    // selecting and scrolling to it; empty for parts the row does not know.
    virtual tk::Rect rectForView(const tk::View* view) const;
    virtual tk::Rect backgroundRectForView(const tk::View* view) const;

    // The row's size for the asked width; lays nothing out.
    tk::Size sizeThatFits(const tk::Size& size) const override;
    // Asks for a layout only when the frame really changes.
    void setFrame(const tk::Rect& frame) override;
    void layoutSubviews() override;

protected:
    explicit KRPersonCellContentView(const tk::Rect& frame) : tk::View(frame) {}
    // Keeps a layout's editing flag and rectangles and places the label column's views.
    static void applyLayout(KRPersonCellContentView& view, const tk::Rect& labelViewFrame, const tk::Rect& valueViewFrame,
                            bool editing);
    void setEditingFlag(bool editing) { m_editing = editing; }
    tk::ImageView* badge() const { return m_badge.get(); }

private:
    // The label's font, else the one it would have for the editing flag.
    float labelLineHeight() const;

    tk::Rect m_labelViewRect, m_valueViewRect;
    base::RefPtr<tk::Label> m_label;
    base::RefPtr<tk::ImageView> m_badge;
    bool m_editing = false;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
};
