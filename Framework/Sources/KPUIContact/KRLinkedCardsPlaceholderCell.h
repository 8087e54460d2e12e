#pragma once
// The row that links another contact to the current card: its title in the
// tint colour; a tap starts linking, in display and in editing alike.

#include "Base/Protocol.h"
#include "KPUIContact/KRContactCell.h"
#include "KPUIContact/KRPropertyCellDelegate.h"

class KRLinkedCardsPlaceholderCell final : public KRContactCell {
public:
    static base::Ref<KRLinkedCardsPlaceholderCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                                 std::string reuseIdentifier) {
        return base::adoptRef(new KRLinkedCardsPlaceholderCell(style, std::move(reuseIdentifier)));
    }

    KRPropertyCellDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPropertyCellDelegate* delegate) { m_delegate = delegate; }
    // The card's delegate.
    void configureForCard(const KRCardCellConfiguration& configuration) override;

    void setCardGroupItem(base::RefPtr<KRCardGroupItem> item) override;
    void tintColorDidChange() override;
    bool shouldPerformDefaultAction() override { return true; }
    void performDefaultAction() override;
    void prepareForPool() override;

private:
    KRLinkedCardsPlaceholderCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    base::WeakDelegate<KRPropertyCellDelegate> m_delegate;
};
