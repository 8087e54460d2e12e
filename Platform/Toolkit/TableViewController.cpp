#include "Toolkit/TableViewController.h"

#include "Toolkit/Screen.h"

namespace tk {

TableView* TableViewController::tableView() { return dynamic_cast<TableView*>(view()); }

void TableViewController::loadView() {
    auto table = TableView::initWithFrame_style(Screen::mainScreen().applicationFrame(), m_style);
    if (auto* ds = dynamic_cast<TableViewDataSource*>(this)) table->setDataSource(ds);
    if (auto* d = dynamic_cast<TableViewDelegate*>(this)) table->setDelegate(d);
    setView(table);
}

void TableViewController::setEditing_animated(bool editing, bool animated) {
    ViewController::setEditing_animated(editing, animated);
    if (TableView* table = tableView()) table->setEditing_animated(editing, animated);
}

void TableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // A controller that shows another view in its table's place (an
    // access-denied view) reloads its table the first time it shows it.
    TableView* table = tableView();
    if (!m_reloadedOnce && table) {
        m_reloadedOnce = true;
        table->reloadData();
    }
}

}  // namespace tk
