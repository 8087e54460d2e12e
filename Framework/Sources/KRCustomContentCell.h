#pragma once
// A legacy card row that shows a view of its own (a plug-in's or an action's),
// filling the cell's content view.

#include "Toolkit/TableViewCell.h"

class KRCustomContentCell : public tk::TableViewCell {
public:
    static base::Ref<KRCustomContentCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                        std::string reuseIdentifier) {
        return base::adoptRef(new KRCustomContentCell(style, std::move(reuseIdentifier)));
    }

    tk::View* customContentView() const { return m_customContentView.get(); }
    // Takes the old view out of the content view; the new one fills it and
    // follows its size.
    void setCustomContentView(base::RefPtr<tk::View> view);
    // A reused cell starts without a custom view.
    void prepareForReuse() override;

private:
    KRCustomContentCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : tk::TableViewCell(style, std::move(reuseIdentifier)) {}

    base::RefPtr<tk::View> m_customContentView;
};
