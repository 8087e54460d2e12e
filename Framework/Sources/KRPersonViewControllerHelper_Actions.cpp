#include "KRPersonViewControllerHelper.h"

#include "KRPersonTableViewDataSource.h"

// A tapped value runs no action yet.
bool KRPersonViewControllerHelper::
    personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing(
        KRPersonTableViewDataSource*, int64_t, KRPropertyGroup*, tk::TableViewCell*, bool) {
    return false;
}

void KRPersonViewControllerHelper::personTableViewDataSource_selectedCallActionForPropertyAtIndex_inPropertyGroup(
    KRPersonTableViewDataSource*, int64_t, KRPropertyGroup*) {}

void KRPersonViewControllerHelper::personTableViewDataSource_selectedSMSActionForPropertyAtIndex_inPropertyGroup(
    KRPersonTableViewDataSource*, int64_t, KRPropertyGroup*) {}

void KRPersonViewControllerHelper::
    personTableViewDataSource_selectedAddToFavoritesActionForPropertyAtIndex_inPropertyGroup_entryType(
        KRPersonTableViewDataSource*, int64_t, KRPropertyGroup*, int) {}

void KRPersonViewControllerHelper::personTableViewDataSource_conference_person_property_identifier(
    KRPersonTableViewDataSource*, base::Object*, KRUIPerson*, KRPropertyID, KRMultiValueIdentifier) {}
