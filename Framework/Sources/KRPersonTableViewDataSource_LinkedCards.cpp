// What the card's table does when the linked cards around it change.

#include "KRPersonTableViewDataSource.h"

#include "KRNamePropertyGroup.h"
#include "KRPersonTableHeaderView.h"

void KRPersonTableViewDataSource::reloadPreferredPersonForName() {
    base::Ref keep(*this);
    namePropertyGroup()->refreshPreferredPerson();
    if (m_headerView) m_headerView->reloadNameDataButNotModelAnimated(false);
}
