#pragma once
// A table cell whose look comes from its style provider and a cell style
// number: the provider makes its background views, and its label shadows take
// the provider's shadow colour for the style.

#include "KRStyleProviderProtocol.h"

#include "Toolkit/TableViewCell.h"

class KRChameleonCell : public tk::TableViewCell {
public:
    static base::Ref<KRChameleonCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                    std::string reuseIdentifier) {
        return base::adoptRef(new KRChameleonCell(style, std::move(reuseIdentifier)));
    }

    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider);
    int32_t krCellStyle() const { return m_krCellStyle; }
    virtual void setKrCellStyle(int32_t style);
    void setSectionLocation(int location) override;
    bool backgroundViewsConfigured() const { return m_configured; }

protected:
    KRChameleonCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : tk::TableViewCell(style, std::move(reuseIdentifier)) {}

private:
    void pushStyleAndLocation();
    void restyleLabelShadows();

    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    int32_t m_krCellStyle = 0;
    bool m_configured = false;
};
