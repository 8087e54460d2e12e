#pragma once
// The example host's demonstrations of single screens, one file each
// (examples/<Screen>Demo.cpp). Each runs on a database directory the host
// has already filled, prints what a person would see and answers whether it
// worked. The host calls them in the order listed here.
#include <string>

namespace demos {

// Add one line per demonstration, in the order the host runs them.
bool personCardDemo(const std::string& databaseDirectory);
bool showUnknownPerson(const std::string& databaseDirectory);
bool showAddressEditor(const std::string& databaseDirectory);
bool showNewPerson(const std::string& databaseDirectory);
bool cardHeaderDemo(const std::string& databaseDirectory, const std::string& folder);
bool showPeoplePicker(const std::string& databaseDirectory);
bool showAccountsAndGroups(const std::string& databaseDirectory);
bool shareFirstContact(const std::string& databaseDirectory);
bool showCardActions(const std::string& databaseDirectory);
bool showLegacySections(const std::string& databaseDirectory);
bool showCarList(const std::string& databaseDirectory);
bool shareFromLegacyCard(const std::string& databaseDirectory);
bool editOnLegacyCard(const std::string& databaseDirectory);
bool legacyFlowsDemo(const std::string& databaseDirectory);

}  // namespace demos
