#pragma once
// The one cell at the end of the legacy card that shows the bottom actions
// (text, call, video call, share, add to favourites and the clients' own) as
// a grid of equal buttons. The actions delegate makes it once and refreshes it
// whenever the bottom actions change. It never shows a background view.

#include "KRPersonTableActionDataSource.h"
#include "KRPersonTableTinyActionCellContentView.h"
#include "KRPersonTableTinyActionDelegate.h"
#include "KRStyleProviderProtocol.h"

#include "Base/Protocol.h"
#include "Toolkit/TableViewCell.h"

class KRPersonTableTinyActionCell : public tk::TableViewCell {
public:
    static base::Ref<KRPersonTableTinyActionCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                                std::string reuseIdentifier);
    ~KRPersonTableTinyActionCell() override;

    // The inner view builds its buttons again.
    void refreshActions();
    // The number of shown actions, the buttons built first when they never were.
    int64_t actionsCount();

    tk::Size sizeThatFits(const tk::Size& size) const override;
    // The inner view covers the content view, 1 point wider on each side and 1 point taller.
    void layoutSubviews() override;
    void setBackgroundView(base::RefPtr<tk::View>) override {}

    KRPersonTableActionDataSource* actionDataSource() const { return m_actionDataSource.get(); }
    void setActionDataSource(base::RefPtr<KRPersonTableActionDataSource> dataSource) {
        m_actionDataSource = std::move(dataSource);
    }
    KRPersonTableTinyActionDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPersonTableTinyActionDelegate* delegate) { m_delegate = delegate; }
    base::WeakDelegate<KRPersonTableTinyActionDelegate>::Locked lockDelegate() const { return m_delegate.lock(); }
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) { m_styleProvider = std::move(provider); }
    KRPersonTableTinyActionCellContentView* actionContentView() const { return m_inner.get(); }

private:
    KRPersonTableTinyActionCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    base::RefPtr<KRPersonTableActionDataSource> m_actionDataSource;
    base::WeakDelegate<KRPersonTableTinyActionDelegate> m_delegate;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::RefPtr<KRPersonTableTinyActionCellContentView> m_inner;
};
