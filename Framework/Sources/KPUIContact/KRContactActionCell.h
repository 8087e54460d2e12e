#pragma once
// An action row of the current card: the title of the row's first action in
// the card's action font, in the tint colour, or the destructive tint for a
// destructive action. The card performs the action when the row is selected,
// in display and in editing alike.

#include "Base/Value.h"
#include "KPUIContact/KRContactCell.h"

class KRCardActionGroupItem;
class KRContactAction;

class KRContactActionCell final : public KRContactCell {
public:
    static base::Ref<KRContactActionCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                        std::string reuseIdentifier) {
        return base::adoptRef(new KRContactActionCell(style, std::move(reuseIdentifier)));
    }

    KRCardActionGroupItem* actionGroupItem() const;
    // The first action of the row, or none.
    KRContactAction* action() const;
    const base::Dictionary& textAttributes() const { return m_textAttributes; }
    // Only the font is taken; the colour follows the tint.
    void setTextAttributes(const base::Dictionary& attributes);

    void setCardGroupItem(base::RefPtr<KRCardGroupItem> item) override;
    void tintColorDidChange() override;
    bool shouldPerformDefaultAction() override { return true; }

private:
    KRContactActionCell(tk::TableViewCellStyle style, std::string reuseIdentifier);
    void applyTextAttributes();

    base::Dictionary m_textAttributes;
};
