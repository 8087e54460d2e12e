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

#include "KPUIContact/KRLabelPickerController.h"
#include "KPUIContact/KRPropertyAction.h"
#include "KPUIContact/KRPropertyCell.h"

#include "Base/NotificationCenter.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/TextField.h"

#include <functional>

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
    // Another button in the place of one: the old one leaves the row, the new
    // one is kept (its owner adds it to the row) and the display set is built again.
    void setTransportIcon1(base::Ref<KRTransportButton> button);
    void setTransportIcon2(base::Ref<KRTransportButton> button);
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
    // And the card's actions option.
    void configureForCard(const KRCardCellConfiguration& configuration) override;

    // Sets the transport buttons' types (nothing here; each kind of value has its own).
    virtual void updateTransportButtons() {}

    // Opens the label picker; the kinds of value with services open their service picker.
    virtual void labelButtonClicked(base::Object* sender);
    void transportButtonClicked(base::Object* sender);
    void textFieldChanged();

    void picker_didPickItem(KRPickerController* picker, const std::optional<std::string>& item) override;
    void pickerDidCancel(KRPickerController* picker) override;

    void updateWithPropertyItem(KRPropertyGroupItem* item) override;
    void setLabelTextAttributes(const base::Dictionary& attributes) override;
    void setValueTextAttributes(const base::Dictionary& attributes) override;
    void setEditing_animated(bool editing, bool animated) override;
    void prepareForReuse() override;
    void updateConstraints() override;
    tk::Responder* firstResponderItem() const override { return m_textField.get(); }

    // Visibility of the views for the mode and the row.
    virtual void _updateView();
    void _setupEditingViews();
    // The view takes the other's centre, width and height.
    static KRLayoutConstraints _constraintsToOverlapView_onView(tk::View* view, tk::View* onView);

protected:
    KRPropertySimpleCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    // How many labels the row's contact supports for the row's property.
    static size_t supportedLabelCount(const KRPropertyGroupItem* item);
    // Sets both transport types; a change drops the display constraints so
    // that the value text makes room for the buttons.
    void setTransportTypes(int64_t first, int64_t second);
    // Shows a picker opened for the row from the tapped control. The cell
    // keeps the picker and that row until the picker reports, so that the
    // answer goes to the row of the tap even when the cell shows another by then.
    void presentPicker_forItem_sender(base::Ref<KRPickerController> picker, base::Ref<KRPropertyGroupItem> item,
                                      base::Object* sender);
    // The label button's picker for the shown row, made by `make` with the
    // row's current choice selected; nothing when the row's contact supports
    // fewer than 2 labels for the property.
    void presentPickerForShownRow(base::Object* sender,
                                  const std::function<base::Ref<KRPickerController>(KRPropertyGroupItem&)>& make);
    KRPickerController* shownPicker() const { return m_labelPicker.get(); }
    KRPropertyGroupItem* shownPickerItem() const { return m_labelPickerItem.get(); }
    // Lets the shown picker go, dismissing it when it is still presented.
    void finishPicker(KRPickerController* picker);
    // Dismisses a controller the cell presented, once, and only while it is
    // presented and not already going away.
    void dismissIfPresented(tk::ViewController* controller);

    KRLayoutConstraints makeDisplayConstraints() override;
    KRLayoutConstraints makeEditingConstraints() override;

private:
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
    // Whether the star was shown when the display constraints were built.
    bool m_displayStarShown = false;
    // The picker shown from the label button and the row it was opened for.
    base::RefPtr<KRPickerController> m_labelPicker;
    base::RefPtr<KRPropertyGroupItem> m_labelPickerItem;
    base::ObserverToken m_textChangeObserver;
};
