#include "ContactsDatabase/KRPersonDerivedData.h"

// Sort keys, sections and search tokens are filled in by the sorting and
// search modules; until then a person carries none.
void KRComputePersonDerivedData(KRRecordRef, kr_detail::DerivedData&) {}
