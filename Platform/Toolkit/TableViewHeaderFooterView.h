#pragma once
// A table's section header or footer: a reusable view with a content view and
// a text label.

#include "Toolkit/Label.h"
#include "Toolkit/View.h"

#include <string>

namespace tk {

class TableViewHeaderFooterView : public View {
public:
    static base::Ref<TableViewHeaderFooterView> initWithReuseIdentifier(std::string id);
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    virtual void prepareForReuse() {}
    View* contentView() const { return m_contentView.ptr(); }
    Label* textLabel() const { return m_textLabel.ptr(); }
    bool isGroupedStyle() const { return m_grouped; }
    void setGroupedStyle(bool g) { m_grouped = g; }

protected:
    explicit TableViewHeaderFooterView(std::string id);

private:
    std::string m_reuseIdentifier;
    base::Ref<View> m_contentView;
    base::Ref<Label> m_textLabel;
    bool m_grouped = false;
};

}  // namespace tk
