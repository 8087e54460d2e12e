#pragma once
// The one-line editable value row of the current card. In display: the label
// above the value, up to two transport buttons (the first at the trailing
// edge) and the favourite star. In editing: a label button that opens the
// label picker, a chevron, a thin vertical separator and a text field lying
// over the hidden value label. Each kind of value has a subclass.
//
// The label picker belongs to the cell from the tap until it reports; the
// label picked goes to the row that was tapped, even when the cell shows
// another row by then, and the picker is dismissed only while it is still
// presented (it dismisses itself after a row tap).

#include "KRLabelPickerController.h"
#include "KRPropertyAction.h"
#include "KRPropertyCell.h"

#include "Base/NotificationCenter.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/TextField.h"

class KRPropertyLabelButton;
class KRRepeatingGradientSeparatorView;
class KRTransportButton;

class KRPropertySimpleCell : public KRPropertyCell, public KRPickerControllerDelegate {
public:
    static base::Ref<KRPropertySimpleCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                         std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertySimpleCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertySimpleCell() override;

    // Made with the editing views, on the first entry into editing.
    KRPropertyLabelButton* labelButton() const { return m_labelButton.get(); }
    tk::TextField* textField() const { return m_textField.get(); }
    KRRepeatingGradientSeparatorView* vseparator() const { return m_vseparator.get(); }
    tk::ImageView* chevron() const { return m_chevron.get(); }
    tk::ImageView* star() const { return m_star.ptr(); }
    KRTransportButton* transportIcon1() const { return m_transportIcon1.ptr(); }
    KRTransportButton* transportIcon2() const { return m_transportIcon2.ptr(); }
    // Kept for subclasses.
    KRPropertyAction* transportAction1() const { return m_transportAction1.get(); }
    void setTransportAction1(base::RefPtr<KRPropertyAction> action) { m_transportAction1 = std::move(action); }
    KRPropertyAction* transportAction2() const { return m_transportAction2.get(); }
    void setTransportAction2(base::RefPtr<KRPropertyAction> action) { m_transportAction2 = std::move(action); }
    float labelValueSpacing() const { return m_labelValueSpacing; }
    void setLabelValueSpacing(float spacing) { m_labelValueSpacing = spacing; }
    tk::Color* actionsColor() const { return m_actionsColor.get(); }
    // The glyph colour of both transport buttons.
    void setActionsColor(base::RefPtr<tk::Color> color);
    bool allowsActions() const { return m_allowsActions; }
    void setAllowsActions(bool allows);

    // Sets the transport buttons' types (nothing here; each kind of value has its own).
    virtual void updateTransportButtons() {}

    void labelButtonClicked(base::Object* sender);
    void transportButtonClicked(base::Object* sender);
    void textFieldChanged();

    void picker_didPickItem(KRPickerController* picker, const std::optional<std::string>& item) override;
    void pickerDidCancel(KRPickerController* picker) override;

    void updateWithPropertyItem(KRPropertyGroupItem* item) override;
    void setLabelTextAttributes(const base::Dictionary& attributes) override;
    void setValueTextAttributes(const base::Dictionary& attributes) override;
    void setEditing_animated(bool editing, bool animated) override;
    void prepareForReuse() override;
    tk::Responder* firstResponderItem() const override { return m_textField.get(); }

    // Visibility of the views for the mode and the row.
    void _updateView();
    void _setupEditingViews();
    // The view takes the other's centre, width and height.
    static KRLayoutConstraints _constraintsToOverlapView_onView(tk::View* view, tk::View* onView);

protected:
    KRPropertySimpleCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    KRLayoutConstraints makeDisplayConstraints() override;
    KRLayoutConstraints makeEditingConstraints() override;

private:
    // The label picker went away or answered: it is dismissed when it is still shown.
    void finishLabelPicker(KRPickerController* picker);
    bool isReadonlyRow() const;
    base::RefPtr<tk::Color> textFieldColor() const;

    base::RefPtr<KRPropertyLabelButton> m_labelButton;
    base::RefPtr<tk::TextField> m_textField;
    base::RefPtr<KRRepeatingGradientSeparatorView> m_vseparator;
    base::RefPtr<tk::ImageView> m_chevron;
    base::Ref<tk::ImageView> m_star;
    base::Ref<KRTransportButton> m_transportIcon1, m_transportIcon2;
    base::RefPtr<KRPropertyAction> m_transportAction1, m_transportAction2;
    float m_labelValueSpacing = 0;
    base::RefPtr<tk::Color> m_actionsColor;
    bool m_allowsActions = false;
    // The picker shown from the label button and the row it was opened for.
    base::RefPtr<KRPickerController> m_labelPicker;
    base::RefPtr<KRPropertyGroupItem> m_labelPickerItem;
    base::ObserverToken m_textChangeObserver;
};
