#pragma once
// The legacy card's grouped table. It keeps a minimum bottom inset over the
// insets asked for, keeps the marked background view (tag 8546945) in place
// on screen while it scrolls, passes touches to the card helper and tells its
// tabs layout manager when it scrolls and lays out. A drag that starts on any
// cell content scrolls the table.

#include "KRPersonTabsScrollView.h"

#include "Base/Protocol.h"
#include "Toolkit/TableView.h"

#include <vector>

class KRPersonTableView;

// The tag of the table background view that stays in place while the table scrolls.
inline constexpr int64_t kKRPersonTableMarkedBackgroundViewTag = 8546945;

// What the table tells the legacy card helper that owns it.
class KRPersonTableViewHelper : public base::Protocol {
public:
    // The toolkit has handled touches that began on the table; the helper
    // passes them on to its edit delegate with the displayed person.
    virtual void personTableView_touchesBegan(KRPersonTableView* table, const std::vector<tk::Touch>& touches) = 0;
};

class KRPersonTableView : public KRPersonTabsScrollViewBase<tk::TableView> {
public:
    static base::Ref<KRPersonTableView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRPersonTableView(frame));
    }

    // Not retained.
    KRPersonTableViewHelper* helper() const { return m_helper.unsafeGet(); }
    void setHelper(KRPersonTableViewHelper* helper) { m_helper = helper; }

    tk::View* backgroundView() const override { return tk::TableView::backgroundView(); }
    void setBackgroundView(base::RefPtr<tk::View> view) override { tk::TableView::setBackgroundView(std::move(view)); }

    void setContentOffset(const tk::Point& offset) override;
    bool touchesShouldCancelInContentView(tk::View*) const override { return true; }
    void touchesBegan(const std::vector<tk::Touch>& touches) override;
    // Puts the tabs above the card header's container when the table holds
    // it, then lets the tabs layout manager place them.
    void layoutSubviews() override;
    // Asks the card's data source for the header and footer views and their
    // heights before the toolkit reloads.
    void reloadData() override;

private:
    explicit KRPersonTableView(const tk::Rect& frame)
        : KRPersonTabsScrollViewBase<tk::TableView>(frame, tk::TableViewStyleGrouped) {}

    base::WeakDelegate<KRPersonTableViewHelper> m_helper;
};
