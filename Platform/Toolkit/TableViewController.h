#pragma once
// A controller whose view is a table: the controller is the table's data
// source and delegate when it implements them, reloads the table the first
// time it appears, and passes editing on to it. A subclass may show another
// view in the table's place; `tableView` then answers nothing and the table's
// part waits until there is one.

#include "Toolkit/TableView.h"
#include "Toolkit/ViewController.h"

namespace tk {

class TableViewController : public ViewController {
public:
    static base::Ref<TableViewController> initWithStyle(TableViewStyle style) {
        return base::adoptRef(new TableViewController(style));
    }
    virtual TableView* tableView();
    virtual ScrollView* contentScrollView() { return tableView(); }
    void loadView() override;
    void setEditing_animated(bool editing, bool animated) override;
    void viewWillAppear(bool animated) override;

protected:
    explicit TableViewController(TableViewStyle style) : m_style(style) {}
    TableViewStyle m_style;
    bool m_reloadedOnce = false;
};

}  // namespace tk
