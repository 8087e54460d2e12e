#pragma once
// A value row of the current card: one KRPropertyGroupItem shown as a label
// text and a value text in an inner content view. The geometry is two sets of
// layout constraints, one for display and one for editing, each built when
// first needed and kept until marked stale; the set of the cell's mode is
// installed whole on the inner view, in place of the other. The cell tells
// its delegate (the card controller) of edits and shows pickers through its
// presenter.
//
//   cell->setPropertyItem(item);        // renders the item (nothing when it is the same one)
//   cell->setLabelWidth(30);            // 44: the editing label column is 44 to 80 points wide

#include "KPUIContact/KRContactCell.h"
#include "KPUIContact/KRPresenterDelegate.h"
#include "KPUIContact/KRPropertyCellDelegate.h"

#include "Base/Protocol.h"
#include "Base/Value.h"
#include "Toolkit/Label.h"
#include "Toolkit/LayoutConstraint.h"

#include <vector>

class KRPropertyGroupItem;

using KRLayoutConstraints = std::vector<base::Ref<tk::LayoutConstraint>>;

class KRPropertyCell : public KRContactCell {
public:
    static base::Ref<KRPropertyCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                   std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertyCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertyCell() override;

    // The height of a one-line display row, and the padding around its texts,
    // from the body and subheadline fonts.
    static float cellHeight();
    static float labelsPadding();

    KRPropertyGroupItem* propertyItem() const;
    void setPropertyItem(base::RefPtr<KRPropertyGroupItem> item);
    // Stores a new item and renders it; the item already shown changes nothing.
    void setCardGroupItem(base::RefPtr<KRCardGroupItem> item) override;
    // The card's delegate, presenter and editing option; the label column in editing.
    void configureForCard(const KRCardCellConfiguration& configuration) override;
    // Renders the item again: label and value texts (subclasses add their own).
    virtual void updateWithPropertyItem(KRPropertyGroupItem* item);

    tk::View* innerContentView() const { return m_innerContentView.ptr(); }
    tk::Label* labelLabel() const { return m_labelLabel.ptr(); }
    tk::Label* valueLabel() const { return m_valueLabel.ptr(); }
    // What takes the focus after the row was added: none here.
    virtual tk::Responder* firstResponderItem() const { return nullptr; }
    bool allowsEditing() const { return m_allowsEditing; }
    virtual void setAllowsEditing(bool allows) { m_allowsEditing = allows; }

    // The label column of editing: 80 until set; a new width is clamped to
    // [44, 80], and 0 or less is ignored.
    virtual float labelWidth() const;
    virtual void setLabelWidth(float width);
    tk::LayoutConstraint* labelWidthConstraint() const { return m_labelWidthConstraint.get(); }

    KRPropertyCellDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPropertyCellDelegate* delegate) { m_delegate = delegate; }
    KRPresenterDelegate* presentingDelegate() const { return m_presentingDelegate.unsafeGet(); }
    void setPresentingDelegate(KRPresenterDelegate* presenter) { m_presentingDelegate = presenter; }

    const base::Dictionary& labelTextAttributes() const { return m_labelTextAttributes; }
    virtual void setLabelTextAttributes(const base::Dictionary& attributes);
    const base::Dictionary& valueTextAttributes() const { return m_valueTextAttributes; }
    virtual void setValueTextAttributes(const base::Dictionary& attributes);

    // The two constraint sets, built on first use (subclasses add to them).
    const KRLayoutConstraints& contentViewConstraints();
    const KRLayoutConstraints& contentViewEditingConstraints();
    // Drop one set so that it is built again at the next constraint pass.
    void setNeedsUpdateDisplayConstraints();
    void setNeedsUpdateEditingConstraints();
    bool displayConstraintsActive() const { return m_displayConstraintsActive; }
    bool editingConstraintsActive() const { return m_editingConstraintsActive; }

    void updateConstraints() override;
    void setEditing_animated(bool editing, bool animated) override;
    void didMoveToSuperview() override;
    void setBackgroundColor(base::RefPtr<tk::Color> color) override;
    void tintColorDidChange() override;
    void prepareForPool() override;
    // The edit menu's copy: the value text, as a string.
    void copy(base::Object* sender) override;
    void performDefaultAction() override;

protected:
    KRPropertyCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    // What the sets are made of; subclasses append their own constraints.
    virtual KRLayoutConstraints makeDisplayConstraints();
    virtual KRLayoutConstraints makeEditingConstraints();
    base::WeakDelegate<KRPropertyCellDelegate>::Locked lockedDelegate() const { return m_delegate.lock(); }
    base::WeakDelegate<KRPresenterDelegate>::Locked lockedPresenter() const { return m_presentingDelegate.lock(); }

private:
    // The inner view's frame for the mode and the row's place in its group.
    void updateInnerContentFrame();
    void installConstraints(const KRLayoutConstraints& constraints, bool editing);

    base::Ref<tk::View> m_innerContentView;
    base::Ref<tk::Label> m_labelLabel;
    base::Ref<tk::Label> m_valueLabel;
    bool m_allowsEditing = false;
    float m_labelWidth = 0;
    base::RefPtr<tk::LayoutConstraint> m_labelWidthConstraint;
    base::WeakDelegate<KRPropertyCellDelegate> m_delegate;
    base::WeakDelegate<KRPresenterDelegate> m_presentingDelegate;
    base::Dictionary m_labelTextAttributes, m_valueTextAttributes;
    std::optional<KRLayoutConstraints> m_displayConstraints, m_editingConstraints;
    // The margins and padding the display set was built with; other ones make it stale.
    float m_displayLeftMargin = 0, m_displayRightMargin = 0, m_displayPadding = 0;
    bool m_displayConstraintsActive = false, m_editingConstraintsActive = false;
};
