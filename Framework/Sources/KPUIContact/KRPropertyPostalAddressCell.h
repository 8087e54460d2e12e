#pragma once
// The postal-address row of the current card. In display it is a simple
// value row whose value label wraps over the address's lines; in editing the
// label gives way to a postal-address editor (made on the first request in
// editing and kept with the cell) that lays out the address's rows by its
// country. The cell gives the item each change of the editor's address
// itself, and tells its delegate when the editor's rows change so that the
// card measures the row again. The editor's country picker is shown through
// the cell's presenter.

#include "KPUIContact/KRPostalAddressEditorView.h"
#include "KPUIContact/KRPresenterDelegate.h"
#include "KPUIContact/KRPropertySimpleCell.h"

class KRPropertyPostalAddressCell : public KRPropertySimpleCell, public KRPresenterDelegate {
public:
    static base::Ref<KRPropertyPostalAddressCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                                std::string reuseIdentifier);
    ~KRPropertyPostalAddressCell() override;

    // Made on the first request while editing; in display, the editor made
    // before, or none.
    KRPostalAddressEditorView* addressEditor();

    void setEditing_animated(bool editing, bool animated) override;
    void updateWithPropertyItem(KRPropertyGroupItem* item) override;
    void setValueTextAttributes(const base::Dictionary& attributes) override;
    void setBackgroundColor(base::RefPtr<tk::Color> color) override;
    tk::Size sizeThatFits(const tk::Size& size) const override;
    tk::Responder* firstResponderItem() const override;

    // The editor's events.
    void valueChanged(base::Object* sender);
    void layoutChanged(base::Object* sender);

    // The editor's presenter: the cell's own.
    void sender_presentViewController(base::Object* sender, tk::ViewController* controller) override;
    void sender_presentActionSheet(base::Object* sender, tk::ActionSheet* sheet) override;
    void sender_dismissViewController(base::Object* sender, tk::ViewController* controller) override;
    bool isPresentingModalViewController() override;

protected:
    KRPropertyPostalAddressCell(tk::TableViewCellStyle style, std::string reuseIdentifier);
    KRLayoutConstraints makeEditingConstraints() override;

private:
    bool isReadonlyRow() const;
    void giveEditorTheRow();

    base::RefPtr<KRPostalAddressEditorView> m_addressEditor;
};
