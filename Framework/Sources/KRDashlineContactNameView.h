#pragma once
// The name of the contact a car-display card shows, with her photo at the
// right when she has one; the card shows it as its navigation bar's right item.

#include "KPUIContact/KPContact.h"

#include "Toolkit/ImageView.h"
#include "Toolkit/Label.h"
#include "Toolkit/View.h"

class KRDashlineContactNameView final : public tk::View {
public:
    static base::Ref<KRDashlineContactNameView> initWithName(KPContact* contact) {
        return base::adoptRef(new KRDashlineContactNameView(contact));
    }

    tk::Label* nameLabel() const { return m_nameLabel.ptr(); }
    // None when the contact has no thumbnail photo.
    tk::ImageView* photoImageView() const { return m_photoImageView.get(); }

    // The name's width (and the photo's with its spacing) by 44.
    tk::Size sizeThatFits(const tk::Size& size) const override;
    void layoutSubviews() override;

private:
    explicit KRDashlineContactNameView(KPContact* contact);

    base::Ref<tk::Label> m_nameLabel;
    base::RefPtr<tk::ImageView> m_photoImageView;
};
