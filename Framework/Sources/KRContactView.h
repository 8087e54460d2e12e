#pragma once
// The table of the current card, and the home of the card's vocabulary: the
// properties the card knows and their order, which of them are names,
// multi-valued or fixed, and the reuse identifier (a class name) of every kind
// of row.

#include "KRAppearanceTypes.h"
#include "KRCachingTableView.h"

#include <string>
#include <string_view>
#include <vector>

class KRContactView : public KRCachingTableView {
public:
    // ---- Property lists (keys of KPContact)
    static const std::vector<std::string>& allCardProperties();
    static const std::vector<std::string>& defaultCardProperties();
    static const std::vector<std::string>& optionalCardProperties();
    // In the database's default name order at each call.
    static const std::vector<std::string>& nameProperties();
    // With the phonetic names when the card shows them by default.
    static const std::vector<std::string>& requiredNameProperties();
    // Every key that is not "birthday", not "note" and not a name.
    static bool isMultiValueProperty(std::string_view property);
    // "ringtone", "textTone", "note" and every name.
    static bool isFixedValueProperty(std::string_view property);

    // ---- Row identifiers
    static std::string cellIdentifierForClass(const KRClassName& cellClass);
    static std::string cellIdentifierForProperty(std::string_view property);
    static std::string cellIdentifierForActions();
    static std::string cellIdentifierForSplitActions();
    static std::string cellIdentifierForPropertyPlaceholder();
    static std::string cellIdentifierForGroupSpacer();
    static std::string cellIdentifierForGlimcallGroup();
    static std::string cellIdentifierForLinkedCardsGroup();
    static std::string cellIdentifierForLinkedCardsPlaceholderGroup();
    static std::string headerFooterIdentifierForGroupHeaderFooter();

protected:
    KRContactView(const tk::Rect& frame, tk::TableViewStyle style);
};
