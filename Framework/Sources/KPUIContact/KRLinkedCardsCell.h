#pragma once
// One linked contact on the current card: the name of the account it comes
// from above its name, with a chevron; a tap opens the linked card. In
// editing the row is 44 high with the source and the name side by side.

#include "Base/Protocol.h"
#include "Base/Value.h"
#include "KPUIContact/KRContactCell.h"
#include "KPUIContact/KRPropertyCellDelegate.h"

#include "Toolkit/ImageView.h"
#include "Toolkit/Label.h"

class KRLinkedCardsCell final : public KRContactCell {
public:
    static base::Ref<KRLinkedCardsCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                      std::string reuseIdentifier) {
        return base::adoptRef(new KRLinkedCardsCell(style, std::move(reuseIdentifier)));
    }
    // 44 while editing; in display it follows the user's text size.
    static float cellHeightForEditing(bool editing);

    tk::Label* sourceLabel() const { return m_sourceLabel.ptr(); }
    tk::Label* nameLabel() const { return m_nameLabel.ptr(); }
    tk::ImageView* chevron() const { return m_chevron.ptr(); }
    const base::Dictionary& sourceTextAttributes() const { return m_sourceTextAttributes; }
    void setSourceTextAttributes(const base::Dictionary& attributes);
    const base::Dictionary& nameTextAttributes() const { return m_nameTextAttributes; }
    void setNameTextAttributes(const base::Dictionary& attributes);
    KRPropertyCellDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPropertyCellDelegate* delegate) { m_delegate = delegate; }
    // The card's delegate.
    void configureForCard(const KRCardCellConfiguration& configuration) override;
    bool displayConstraintsActive() const { return m_displayConstraintsActive; }
    bool editingConstraintsActive() const { return m_editingConstraintsActive; }

    void setCardGroupItem(base::RefPtr<KRCardGroupItem> item) override;
    void setBackgroundColor(base::RefPtr<tk::Color> color) override;
    void setNeedsUpdateDisplayConstraints();
    void updateConstraints() override;
    void setEditing_animated(bool editing, bool animated) override;
    bool shouldPerformDefaultAction() override { return true; }
    void performDefaultAction() override;
    void prepareForPool() override;

private:
    KRLinkedCardsCell(tk::TableViewCellStyle style, std::string reuseIdentifier);

    base::Ref<tk::Label> m_sourceLabel;
    base::Ref<tk::Label> m_nameLabel;
    base::Ref<tk::ImageView> m_chevron;
    base::Dictionary m_sourceTextAttributes, m_nameTextAttributes;
    base::WeakDelegate<KRPropertyCellDelegate> m_delegate;
    bool m_displayConstraintsActive = false;
    bool m_editingConstraintsActive = false;
};
