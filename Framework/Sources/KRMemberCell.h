#pragma once
// A row of the contact list: one KRMemberNameView over the content view,
// which draws the name, the "me" marker and the separator. The cell passes
// its selection and highlight to the name view.

#include "KRMemberNameView.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"
#include "Toolkit/TableViewCell.h"

class KRMemberCell : public tk::TableViewCell {
public:
    static base::Ref<KRMemberCell> initWithStyleProvider_reuseIdentifier(KRStyleProviderProtocol* styleProvider,
                                                                         std::string reuseIdentifier);

    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    KRUIPerson* person() const { return m_person.get(); }
    // Keeps the person; a person (not none) goes to the name view.
    void setPerson(KRUIPerson* person);
    // Shows a row known only by its identifier and name pieces (a search
    // result), without a person: the name view draws the pieces.
    void setRecordID_namePieces(KRRecordID recordID, KRMemberNamePieces name);
    // The identifier of the row shown: its person's, or the one given with its pieces.
    KRRecordID recordID() const;
    bool isMeCard() const { return m_isMeCard; }
    void setIsMeCard(bool isMeCard);
    KRMemberNameView* contactNameView() const { return m_contactNameView.get(); }
    void setContactNameView(base::RefPtr<KRMemberNameView> view) { m_contactNameView = std::move(view); }
    bool layoutComplete() const { return m_layoutComplete; }

    void setSelected_animated(bool selected, bool animated) override;
    void setHighlighted_animated(bool highlighted, bool animated) override;
    void layoutSubviews() override;
    // The toolkit's description, a space and the person's name.
    std::string description() const override;

protected:
    KRMemberCell(KRStyleProviderProtocol* styleProvider, std::string reuseIdentifier);

private:
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    bool m_layoutComplete = false;
    bool m_isMeCard = false;
    base::RefPtr<KRMemberNameView> m_contactNameView;
    base::RefPtr<KRUIPerson> m_person;
    KRRecordID m_recordID = kKRRecordInvalidID;  // of a row shown from its pieces
};
