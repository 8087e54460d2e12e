#pragma once
// A ringtone, text-tone or vibration row of the current card, with a chevron.
// A tap opens the tone or vibration picker, in display and in editing alike;
// the identifier picked goes to the cell's delegate and, outside edit mode,
// is written into the row's contacts and saved at once.
//
// The picker belongs to the cell from the tap until it reports. Its answer
// goes to the row and the contacts of the tap, even when the cell shows
// another row by then (a reload of the card), and the picker is dismissed
// once, only while it is still presented. A read-only row opens no picker; a
// pick that no contact could save goes back to the stored identifier.

#include "KPUIContact/KRPickerController.h"
#include "KPUIContact/KRPropertyCell.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Toolkit/ImageView.h"

class KRPropertyGroupAlertItem;

class KRPropertyAlertCell final : public KRPropertyCell, public KRPickerControllerDelegate {
public:
    static base::Ref<KRPropertyAlertCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                        std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertyAlertCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertyAlertCell() override;

    KRPropertyGroupAlertItem* alertItem() const;
    tk::ImageView* chevron() const { return m_chevron.get(); }
    void setChevron(base::RefPtr<tk::ImageView> chevron);

    // The editing label column: 100 until set; a new width is clamped to
    // [63, 100], and 0 or less is ignored.
    float labelWidth() const override;
    void setLabelWidth(float width) override;
    tk::LayoutConstraint* labelWidthConstraint() const { return m_labelWidthConstraint.get(); }
    void setLabelWidthConstraint(base::RefPtr<tk::LayoutConstraint> constraint) {
        m_labelWidthConstraint = std::move(constraint);
    }

    // Also in editing: the tap opens the picker.
    bool shouldPerformDefaultAction() override { return true; }
    void performDefaultAction() override;

    void picker_didPickItem(KRPickerController* picker, const std::optional<std::string>& item) override;
    void pickerDidCancel(KRPickerController* picker) override;

    // The picker shown, until it reports.
    KRPickerController* picker() const { return m_picker.get(); }

protected:
    KRLayoutConstraints makeDisplayConstraints() override;
    KRLayoutConstraints makeEditingConstraints() override;

private:
    KRPropertyAlertCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    // Writes the picked identifier into the contacts of the tap and saves
    // them; answers whether any of them took it.
    bool savePick();
    // The picker went away or answered: it is dismissed when it is still shown.
    void finishPicker(KRPickerController* picker);

    base::RefPtr<tk::ImageView> m_chevron;
    float m_labelWidth = 0;
    base::RefPtr<tk::LayoutConstraint> m_labelWidthConstraint;
    // The picker and what the tap was for: the row, its contacts and its identifier.
    base::RefPtr<KRPickerController> m_picker;
    base::RefPtr<KRPropertyGroupItem> m_pickerItem;
    KPContacts m_pickerContacts;
    base::Value m_pickerStoredValue;
};
