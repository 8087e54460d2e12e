#pragma once
// The base of every row of the current card: the row item, the cell's own
// bottom separator, the content margins, the tap hooks the card controller
// asks, and a flag that keeps the layout of a cell once it has been laid out
// for display (the pools hand such cells from card to card).

#include "KPUIContact/KRCardCellConfiguration.h"
#include "KRAppearanceTypes.h"

#include "Toolkit/LayoutConstraint.h"
#include "Toolkit/TableViewCell.h"

#include <vector>

class KRCardGroupItem;

class KRContactCell : public tk::TableViewCell {
public:
    static base::Ref<KRContactCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                  std::string reuseIdentifier) {
        return base::adoptRef(new KRContactCell(style, std::move(reuseIdentifier)));
    }
    ~KRContactCell() override;

    KRCardGroupItem* cardGroupItem() const { return m_cardGroupItem.get(); }
    virtual void setCardGroupItem(base::RefPtr<KRCardGroupItem> item);
    // The card gives the cell out for a row: the row item here, and in
    // subclasses the delegates and options they use (each calling its base first).
    virtual void configureForCard(const KRCardCellConfiguration& configuration);

    tk::View* separatorView() const { return m_separatorView.ptr(); }
    bool showSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool show);
    tk::Color* contactSeparatorColor() const { return m_contactSeparatorColor.get(); }
    void setContactSeparatorColor(KRColorRef color);
    float leftContentMargin() const { return m_leftContentMargin; }
    virtual void setLeftContentMargin(float margin);
    float rightContentMargin() const { return m_rightContentMargin; }
    virtual void setRightContentMargin(float margin) { m_rightContentMargin = margin; }
    bool hasBeenDisplayed() const { return m_hasBeenDisplayed; }
    void setHasBeenDisplayed(bool displayed) { m_hasBeenDisplayed = displayed; }

    // Tap hooks the card controller asks.
    virtual bool shouldPerformDefaultAction() { return !isEditing(); }
    virtual void performDefaultAction() {}
    virtual bool shouldPerformAccessoryAction() { return true; }
    virtual void performAccessoryAction() {}

    // The cell goes back to a pool: it lets go of its row item, and
    // subclasses of the delegates they were given, so that nothing reaches
    // the card that gave it back.
    virtual void prepareForPool();

    void setEditing_animated(bool editing, bool animated) override;
    void layoutSubviews() override;
    // Ignored once the cell has been displayed: a pooled cell keeps its layout.
    void setNeedsLayout() override;

protected:
    KRContactCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    // first.attribute (relation) second.attribute + constant; no second item for a fixed size.
    static base::Ref<tk::LayoutConstraint> constraint(tk::View* first, tk::LayoutAttribute attribute,
                                                      tk::LayoutRelation relation, tk::View* second,
                                                      tk::LayoutAttribute secondAttribute, float constant);
    static base::Ref<tk::LayoutConstraint> equal(tk::View* first, tk::LayoutAttribute attribute, tk::View* second,
                                                 tk::LayoutAttribute secondAttribute, float constant = 0) {
        return constraint(first, attribute, tk::LayoutRelationEqual, second, secondAttribute, constant);
    }
    // Replaces every constraint of the content view by `constraints`.
    void replaceContentViewConstraints(const std::vector<base::Ref<tk::LayoutConstraint>>& constraints);

private:
    base::RefPtr<KRCardGroupItem> m_cardGroupItem;
    base::Ref<tk::View> m_separatorView;
    bool m_showSeparator = false;
    KRColorRef m_contactSeparatorColor;
    float m_leftContentMargin = 35;
    float m_rightContentMargin = 0;
    bool m_hasBeenDisplayed = false;
};
