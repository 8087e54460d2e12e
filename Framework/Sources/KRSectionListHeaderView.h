#pragma once
// A section header of the contact list, styled by the list's provider, its
// title placed on the provider's header baseline.

#include "KRStyleProviderProtocol.h"
#include "Toolkit/TableViewHeaderFooterView.h"

class KRSectionListHeaderView : public tk::TableViewHeaderFooterView {
public:
    static base::Ref<KRSectionListHeaderView> initWithReuseIdentifier(std::string reuseIdentifier);

    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(KRStyleProviderProtocol* styleProvider);
    void layoutSubviews() override;

protected:
    explicit KRSectionListHeaderView(std::string reuseIdentifier);

private:
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::RefPtr<tk::View> m_backgroundView;
};
