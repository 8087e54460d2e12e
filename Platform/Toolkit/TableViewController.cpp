#include "Toolkit/TableViewController.h"

#include "Toolkit/Screen.h"

namespace tk {

TableView* TableViewController::tableView() { return static_cast<TableView*>(view()); }

void TableViewController::loadView() {
    auto table = TableView::initWithFrame_style(Screen::mainScreen().applicationFrame(), m_style);
    if (auto* ds = dynamic_cast<TableViewDataSource*>(this)) table->setDataSource(ds);
    if (auto* d = dynamic_cast<TableViewDelegate*>(this)) table->setDelegate(d);
    setView(table);
}

void TableViewController::setEditing_animated(bool editing, bool animated) {
    ViewController::setEditing_animated(editing, animated);
    tableView()->setEditing_animated(editing, animated);
}

void TableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (!m_reloadedOnce) {
        m_reloadedOnce = true;
        tableView()->reloadData();
    }
}

}  // namespace tk
