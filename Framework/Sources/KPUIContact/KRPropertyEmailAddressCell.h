#pragma once
// An e-mail row: mail and message buttons in display, and the star for an
// address on the mail VIP list as well as for a favourite.

#include "KPUIContact/KRPropertySimpleCell.h"

class KRPropertyEmailAddressCell : public KRPropertySimpleCell {
public:
    static base::Ref<KRPropertyEmailAddressCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                               std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertyEmailAddressCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertyEmailAddressCell() override;

    // Set by the card for addresses on the mail VIP list.
    bool isVIP() const { return m_VIP; }
    void setVIP(bool vip);

    void updateWithPropertyItem(KRPropertyGroupItem* item) override;
    // With mail and message: on a device with cellular telephony the mail
    // button is outermost, else the message button. A message alone shows
    // its button; mail alone shows none.
    void updateTransportButtons() override;
    // Outside editing, when the row allows mail or a message.
    bool shouldPerformDefaultAction() override;
    void _updateView() override;
    // The star shows for a VIP or a favourite, in display only.
    void _updateStar();

protected:
    KRPropertyEmailAddressCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : KRPropertySimpleCell(style, std::move(reuseIdentifier)) {}

private:
    // Shows or hides the star; a change from `wasHidden` asks for new display constraints.
    void showStar(bool wasHidden);

    bool m_VIP = false;
};
