#pragma once
// A row of the accounts-and-groups screen: the name of its group wrapper, with
// a check mark while the wrapper is selected. The global row reads as the
// action a tap performs and is drawn in the tint colour without a mark. The
// cell is its wrapper's delegate while it shows it, so marks follow the
// wrappers' selection as it propagates through the tree.

#include "KRGroupWrapper.h"
#include "KRStyleProviderProtocol.h"
#include "Toolkit/TableViewCell.h"

inline constexpr const char* kKRGroupTableCellIdentifier = "KRGroupTableCell";

class KRGroupTableCell final : public tk::TableViewCell, public KRGroupWrapperDelegate {
public:
    static base::Ref<KRGroupTableCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                     std::string reuseIdentifier) {
        return base::adoptRef(new KRGroupTableCell(style, std::move(reuseIdentifier)));
    }
    ~KRGroupTableCell() override;

    KRGroupWrapper* groupWrapper() const { return m_groupWrapper.get(); }
    void setGroupWrapper(KRGroupWrapper* wrapper);
    void updateFromGroupWrapper();
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(KRStyleProviderProtocol* provider);

    void groupWrapper_didBecomeSelected(KRGroupWrapper* wrapper, bool selected) override;
    void tintColorDidChange() override;

private:
    KRGroupTableCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : tk::TableViewCell(style, std::move(reuseIdentifier)) {}

    base::RefPtr<KRGroupWrapper> m_groupWrapper;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
};
