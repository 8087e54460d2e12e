#pragma once
// A legacy card action cell that shows the action's own content view over
// its whole content view.

#include "Toolkit/TableViewCell.h"

class KRCustomContentCell : public tk::TableViewCell {
public:
    static base::Ref<KRCustomContentCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                        std::string reuseIdentifier) {
        return base::adoptRef(new KRCustomContentCell(style, std::move(reuseIdentifier)));
    }
    ~KRCustomContentCell() override;

    tk::View* customContentView() const { return m_customContentView.get(); }
    // Held; added to the content view and sized to it.
    void setCustomContentView(base::RefPtr<tk::View> view);
    // A reused cell shows no content view until it is given one.
    void prepareForReuse() override;

protected:
    KRCustomContentCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : tk::TableViewCell(style, std::move(reuseIdentifier)) {}

private:
    base::RefPtr<tk::View> m_customContentView;
};
