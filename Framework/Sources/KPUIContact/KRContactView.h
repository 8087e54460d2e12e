#pragma once
// The table of the current card, and the home of the card's vocabulary: the
// properties the card knows and their order, which of them are names,
// multi-valued or fixed, and the reuse identifier (a class name) of every kind
// of row.

#include "KRAppearanceTypes.h"
#include "KPUIContact/KRCachingTableView.h"

#include "KPUIContact/KPContact.h"

#include "Base/Value.h"

#include <string>
#include <string_view>
#include <vector>

class KRContactView : public KRCachingTableView {
public:
    // The plain table style.
    static base::Ref<KRContactView> initWithFrame_contact(const tk::Rect& frame, base::RefPtr<KPContact> contact) {
        return initWithFrame_style_contact(frame, tk::TableViewStylePlain, std::move(contact));
    }
    static base::Ref<KRContactView> initWithFrame_style_contact(const tk::Rect& frame, tk::TableViewStyle style,
                                                                base::RefPtr<KPContact> contact);
    ~KRContactView() override;

    KPContact* contact() const { return m_contact.get(); }
    tk::View* customHeaderView() const { return m_customHeaderView.get(); }
    // Kept as the custom header; the platform table header is not used (the
    // card shows its header through its delegate).
    void setTableHeaderView(base::RefPtr<tk::View> view) override { m_customHeaderView = std::move(view); }
    tk::Color* selectedCellBackgroundColor() const { return m_selectedCellBackgroundColor.get(); }
    void setSelectedCellBackgroundColor(KRColorRef color) { m_selectedCellBackgroundColor = std::move(color); }
    const base::Dictionary& labelTextAttributes() const { return m_labelTextAttributes; }
    void setLabelTextAttributes(base::Dictionary attributes) { m_labelTextAttributes = std::move(attributes); }
    const base::Dictionary& valueTextAttributes() const { return m_valueTextAttributes; }
    void setValueTextAttributes(base::Dictionary attributes) { m_valueTextAttributes = std::move(attributes); }
    const base::Dictionary& actionTextAttributes() const { return m_actionTextAttributes; }
    void setActionTextAttributes(base::Dictionary attributes) { m_actionTextAttributes = std::move(attributes); }
    // Top, left, bottom, right; 0, 35, 44, 0 at creation.
    const KRInsets& contentMargins() const { return m_contentMargins; }
    void setContentMargins(const KRInsets& margins) { m_contentMargins = margins; }

    // Whether the table takes the focus (a car display's knob moves through
    // its rows); NO at creation.
    bool canBecomeFirstResponder() const override { return m_takesFocus; }
    void setTakesFocus(bool takes) { m_takesFocus = takes; }

    // Registers a cell class known to the class registry under its identifier.
    void registerPropertyCellClass(const KRClassName& cellClass);
    // Rebuilds the label, value and action attributes from the preferred fonts.
    void updateFontSizes();
    void tintColorDidChange() override;
    // The colours and attributes of another card table, for a switch between
    // display and editing or to another card.
    void setAttributesFromContactView(const KRContactView& other);
    // Styles one cell before it is first displayed (or measured).
    void applyCellAppearance(tk::TableViewCell* cell) const;

    // ---- Pre-caching, on the main run loop
    static void preCacheContent();
    static void preCacheDisplayCells();
    static void preCacheEditCells();

    // ---- Property lists (keys of KPContact)
    static const std::vector<std::string>& allCardProperties();
    static const std::vector<std::string>& defaultCardProperties();
    static const std::vector<std::string>& optionalCardProperties();
    // In the database's default name order at each call.
    static const std::vector<std::string>& nameProperties();
    // With the phonetic names when the card shows them by default.
    static const std::vector<std::string>& requiredNameProperties();
    // Every key that is not "birthday", not "note" and not a name.
    static bool isMultiValueProperty(std::string_view property);
    // "ringtone", "textTone", "note" and every name.
    static bool isFixedValueProperty(std::string_view property);

    // ---- Row identifiers
    static std::string cellIdentifierForClass(const KRClassName& cellClass);
    static std::string cellIdentifierForProperty(std::string_view property);
    static std::string cellIdentifierForActions();
    static std::string cellIdentifierForSplitActions();
    static std::string cellIdentifierForPropertyPlaceholder();
    static std::string cellIdentifierForGroupSpacer();
    static std::string cellIdentifierForGlimcallGroup();
    static std::string cellIdentifierForLinkedCardsGroup();
    static std::string cellIdentifierForLinkedCardsPlaceholderGroup();
    static std::string headerFooterIdentifierForGroupHeaderFooter();

protected:
    KRContactView(const tk::Rect& frame, tk::TableViewStyle style, base::RefPtr<KPContact> contact);
    // A note row measures the part of its note that scrolled into view.
    void didScroll() override;

private:
    base::RefPtr<KPContact> m_contact;
    base::RefPtr<tk::View> m_customHeaderView;
    KRColorRef m_selectedCellBackgroundColor;
    base::Dictionary m_labelTextAttributes, m_valueTextAttributes, m_actionTextAttributes;
    KRInsets m_contentMargins{0, 35, 44, 0};
    bool m_takesFocus = false;
};
