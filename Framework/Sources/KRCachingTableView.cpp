/*
 * Passes frame and style on to the toolkit's table view unchanged.
 */
#include "KRCachingTableView.h"

KRCachingTableView::KRCachingTableView(const tk::Rect& frame, tk::TableViewStyle style) : tk::TableView(frame, style) {}
