#pragma once
// The last row of an editing property group: tapping it adds a value.

#include "Base/Ref.h"
#include "KPUIContact/KRCardGroupItem.h"

#include <string>

class KRPropertyPlaceholderItem final : public KRCardGroupItem {
public:
    static base::Ref<KRPropertyPlaceholderItem> initWithProperty(std::string property) {
        return base::adoptRef(new KRPropertyPlaceholderItem(std::move(property)));
    }

    const std::string& property() const { return m_property; }
    void setProperty(std::string property) { m_property = std::move(property); }
    // "ADD_NEW_ITEM" for the property ("add phone", ...).
    std::string title() const;
    std::string cellClass() const override;

private:
    explicit KRPropertyPlaceholderItem(std::string property) : m_property(std::move(property)) {}
    std::string m_property;
};
