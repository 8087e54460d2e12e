#pragma once
// The reduced card of the car display: the current card's controller showing
// only the properties the car can use (phones, and addresses where the
// country supports it), in large rows on the external display's greys, with
// no header, no copy menu, no editing and no card actions. The contact's
// name (and photo) is the navigation bar's right item; the bar shows no
// title. While the card is on screen its table holds the focus, so that the
// display's knob moves through the rows. Main thread only.

#include "KPUIContact/KRContactViewController.h"

class KRDashlineContactViewController final : public KRContactViewController {
public:
    // Actions on; card actions, editing and video calls off.
    static base::Ref<KRDashlineContactViewController> initWithContact(base::Ref<KPContact> contact);

    // Styles the card's table; the current card's own set-up is not run.
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The card's height plus 40, or the table's row height when the card's
    // is shorter than that.
    float tableView_heightForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    // No copy menu.
    bool tableView_canPerformAction_forRowAtIndexPath_withSender(tk::TableView* table, const std::string& action,
                                                                 tk::IndexPath path, base::Object* sender) override;
    // Every row shows its separator.
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;
    // No card header.
    base::RefPtr<tk::View> viewForHeaderInTableView(KRContactView* table) override;
    float heightForHeaderInTableView(KRContactView* table) override;

private:
    explicit KRDashlineContactViewController(base::Ref<KPContact> contact);
};
