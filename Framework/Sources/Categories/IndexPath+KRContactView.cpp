/*
 * Passes the numbers through unshifted and unchecked: item 2 of group 1 is row 2 of section 1.
 */
#include "Categories/IndexPath+KRContactView.h"

namespace KRContactViewIndexPath {

int64_t kr_group(const tk::IndexPath& indexPath) { return indexPath.section; }

int64_t kr_item(const tk::IndexPath& indexPath) { return indexPath.row; }

tk::IndexPath indexPathForItem_inGroup(int64_t item, int64_t group) {
    return tk::IndexPath::indexPathForRow_inSection(item, group);
}

}  // namespace KRContactViewIndexPath
