#pragma once
// Questions the screens ask about accounts and sources: the accounts of a
// database with the source that stands for each, the display name of the
// account a person comes from, and whether a source belongs to the Nubilo
// cloud service. An accounts store may be passed; without one a store is made
// for the call and dropped at its end.

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Services/AccountsService.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view KRAccountIdentifierLocal = "local";
inline constexpr std::string_view KRAccountIdentifierGlobal = "global";
inline constexpr std::string_view KRAccountIdentifierSearchPrefix = "searchable-";

// Fills the lists that are given, one entry per account taken, in parallel:
// the account's identifier ("local" for the local source), the source that
// stands for it, the name to show and a short text for its kind. The local
// source is taken when it is enabled or when no account was taken.
void KRCopyAccountInformation(KRKinrollRef kinroll, std::vector<std::string>* identifiers,
                              std::vector<base::RefPtr<KRRecord>>* sources, std::vector<std::string>* titles,
                              std::vector<std::string>* kinds, svc::AccountsStore* store);

// The display name of the account holding the person: the device's model name
// for the local source, the text of "UNKNOWN_SOURCE_STRING" when none is found.
std::string KRAccountPrimarySourceNameForPerson(KRRecordRef person, svc::AccountsStore* store);

bool KRAccountSourceIsNubilo(KRRecordRef source, svc::AccountsStore* store);
