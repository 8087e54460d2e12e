#pragma once
// A row of the card table named as an item within a group: a group is a
// section, an item a row.

#include "Toolkit/TableView.h"

namespace KRContactViewIndexPath {
int64_t kr_group(const tk::IndexPath& indexPath);
int64_t kr_item(const tk::IndexPath& indexPath);
tk::IndexPath indexPathForItem_inGroup(int64_t item, int64_t group);
}  // namespace KRContactViewIndexPath
