/*
 * Connects a table row to the name view that fills it. The row stands either for a person or for
 * an identifier with name pieces; setting one drops the cell's hold on the other, which is how
 * recordID knows where to look. Selection, highlight and the me flag are handed on to the name
 * view, whose frame follows the content view at each layout.
 */
#include "KRMemberCell.h"

#include "Base/Format.h"
#include "KRBlurSupport.h"
#include "KRHostSwitches.h"


base::Ref<KRMemberCell> KRMemberCell::initWithStyleProvider_reuseIdentifier(KRStyleProviderProtocol* styleProvider,
                                                                            std::string reuseIdentifier) {
    base::Ref<KRMemberCell> cell = base::adoptRef(new KRMemberCell(styleProvider, std::move(reuseIdentifier)));
    // Made after the constructor has run, when a Ref already holds the cell whose pointer is
    // passed on.
    cell->m_contactNameView = KRMemberNameView::initWithCell_styleProvider(cell.ptr(), styleProvider);
    cell->contentView()->addSubview(cell->m_contactNameView.get());
    return cell;
}

KRMemberCell::KRMemberCell(KRStyleProviderProtocol* styleProvider, std::string reuseIdentifier)
    : tk::TableViewCell(tk::TableViewCellStyleDefault, std::move(reuseIdentifier)), m_styleProvider(styleProvider) {
    if (styleProvider)
        setSelectionStyle(static_cast<tk::TableViewCellSelectionStyle>(styleProvider->membersSelectionStyle()));
    if (KRUIIsGlimcall() && KRUIIsBlurSupported()) {
        base::Ref<tk::View> selected = tk::View::create();
        if (styleProvider) selected->setBackgroundColor(styleProvider->cardLabelSelectedBackgroundColor());
        selected->layer()->setBlendMode(tk::BlendModeBackdropOverlay);
        setSelectedBackgroundView(selected.ptr());
        layer()->setAllowsGroupOpacity(false);
        layer()->setAllowsGroupBlending(false);
    }
    setBackgroundColor(nullptr);
}

void KRMemberCell::setPerson(KRUIPerson* person) {
    m_person = person;
    m_recordID = kKRRecordInvalidID;
    if (person && m_contactNameView) {
        // The name view prefers pieces to a person, so pieces left from an earlier use of the cell
        // would hide the new person's name.
        m_contactNameView->setNamePieces(std::nullopt);
        m_contactNameView->setPerson(person);
    }
}

void KRMemberCell::setRecordID_namePieces(KRRecordID recordID, KRMemberNamePieces name) {
    m_person = nullptr;
    m_recordID = recordID;
    // The name view still holds its earlier person, but draws the pieces instead.
    if (m_contactNameView) m_contactNameView->setNamePieces(std::move(name));
}

KRRecordID KRMemberCell::recordID() const { return m_person ? m_person->recordID() : m_recordID; }

void KRMemberCell::setIsMeCard(bool isMeCard) {
    if (isMeCard == m_isMeCard) return;
    m_isMeCard = isMeCard;
    if (m_contactNameView) m_contactNameView->setIsMeCard(isMeCard);
}

void KRMemberCell::setSelected_animated(bool selected, bool animated) {
    tk::TableViewCell::setSelected_animated(selected, animated);
    // Selection and highlight set the same flag in the name view, so the latest call of either
    // kind decides it.
    if (m_contactNameView) m_contactNameView->setHighlighted(selected);
}

void KRMemberCell::setHighlighted_animated(bool highlighted, bool animated) {
    tk::TableViewCell::setHighlighted_animated(highlighted, animated);
    if (m_contactNameView) m_contactNameView->setHighlighted(highlighted);
}

void KRMemberCell::layoutSubviews() {
    // The base goes first, as its layout may change the content view's bounds read next.
    tk::TableViewCell::layoutSubviews();
    if (m_contactNameView) m_contactNameView->setFrame(contentView()->bounds());
    m_layoutComplete = true;
}

std::string KRMemberCell::description() const {
    // A row shown from pieces has no person, so its description ends in "(null)".
    const std::optional<std::string> name = m_person ? m_person->name() : std::nullopt;
    return base::format("%@ %@", tk::TableViewCell::description(), name.value_or("(null)"));
}
