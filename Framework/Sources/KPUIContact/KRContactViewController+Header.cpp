// The card's two headers: the display header above the display table and the
// editing header, with the name rows, above the editing table. Each is asked
// for when first needed (the shared one when no other card shows it), given
// the name groups and reloaded with the card, and placed as its table's header.

#include "KPUIContact/KRContactViewController.h"

#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KRPropertyNameCell.h"

#include "Toolkit/Color.h"

namespace {

// The attributes with another foreground colour.
base::Dictionary withForeground(base::Dictionary attributes, const base::Value& color) {
    attributes.set(TextAttributes::kForegroundColorAttribute, color);
    return attributes;
}

}  // namespace

KRContactHeaderView* KRContactViewController::displayHeaderView() {
    if (!m_displayHeaderView) {
        m_displayHeaderView = KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(
            m_contact, std::nullopt, m_personHeaderView);
        m_displayHeaderView->setAlternateName(m_alternateName);
        m_displayHeaderView->setMessage(m_message);
    }
    return m_displayHeaderView.get();
}

KRContactHeaderView* KRContactViewController::editingHeaderView() {
    if (!m_editingHeaderView) {
        m_editingHeaderView = KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(
            m_contact, m_nameEditingGroups, nullptr);
        m_editingHeaderView->setDelegate(presentingDelegate());
        m_editingHeaderView->setEditing(true);
    }
    return m_editingHeaderView.get();
}

KRContactHeaderView* KRContactViewController::contactHeaderView() {
    return isEditing() ? editingHeaderView() : displayHeaderView();
}

void KRContactViewController::_reloadHeaderOfCurrentMode() {
    KRContactHeaderView* header = contactHeaderView();
    header->setEditingGroups(m_nameEditingGroups);
    if (isEditing()) {
        header->setDelegate(presentingDelegate());
        // A read-only contact's photo goes into the new editable contact (a
        // shared header may still name another card's).
        base::RefPtr<KPContact> editable;
        if (m_contact->isReadonly())
            for (auto it = m_mutableContacts.rbegin(); it != m_mutableContacts.rend() && !editable; ++it)
                if (!(*it)->isReadonly()) editable = *it;
        header->photoView()->setEditableContactForReadonlyContact(editable);
    }
    header->reloadData();
    if (isViewLoaded()) _installHeaderInContactView(contactView());
}

base::RefPtr<tk::View> KRContactViewController::viewForHeaderInTableView(KRContactView* table) {
    if (tk::View* custom = table->customHeaderView()) return custom;
    KRContactHeaderView* header = table->isEditing() ? editingHeaderView() : displayHeaderView();
    header->setBackgroundColor(base::RefPtr<tk::Color>(table->backgroundColor()));
    const base::Value color = table->valueTextAttributes().get(TextAttributes::kForegroundColorAttribute);
    if (!color.isAbsent()) {
        header->setNameTextAttributes(withForeground(header->nameTextAttributes(), color));
        header->setTaglineTextAttributes(withForeground(header->taglineTextAttributes(), color));
    }
    return header;
}

float KRContactViewController::heightForHeaderInTableView(KRContactView* table) {
    if (tk::View* custom = table->customHeaderView()) return custom->frame().size.height;
    KRContactHeaderView* header = table->isEditing() ? editingHeaderView() : displayHeaderView();
    tk::Size size = isViewLoaded() ? view()->frame().size : table->frame().size;
    return header->sizeThatFits(size).height;
}

void KRContactViewController::_installHeaderInContactView(KRContactView* table) {
    base::RefPtr<tk::View> header = viewForHeaderInTableView(table);
    if (!header) return;
    const float height = heightForHeaderInTableView(table);
    const bool placed = table->tableHeaderView() == header.get();
    const bool resized = header->frame().size.height != height;
    header->setFrame(tk::makeRect(0, 0, table->bounds().size.width, height));
    // Placing it again lays the rows out below its new height; a header that
    // keeps its place and height stays put (a name row may be typed into).
    if (!placed || resized) table->tk::TableView::setTableHeaderView(header);
    header->setNeedsLayout();
}

void KRContactViewController::_headerWillChangeToEditing(bool editing) {
    if (!editing) return;
    KRContactHeaderView* header = editingHeaderView();
    header->setContentMargins(displayHeaderView()->contentMargins());
    // A pick or paste left from an earlier edit (cancelled, or saved) is not this edit's.
    header->photoView()->reloadPhoto();
}

bool KRContactViewController::_headerHasPhotoEdits() const {
    return m_editingHeaderView &&
           m_editingHeaderView->photoView()->photoState() != KRContactPhotoView::PhotoState::Stored;
}

void KRContactViewController::_saveHeaderPhoto() {
    if (m_editingHeaderView) m_editingHeaderView->saveContactPhoto();
}

void KRContactViewController::_applyStyleProviderToHeader(KRStyleProviderProtocol& provider) {
    KRContactHeaderView* header = contactHeaderView();
    header->setBackgroundColor(provider.cardCellBackgroundColor());
    const base::Value color(base::RefPtr<base::Object>(provider.cardValueTextColor()));
    header->setNameTextAttributes(withForeground(header->nameTextAttributes(), color));
    header->setTaglineTextAttributes(withForeground(header->taglineTextAttributes(), color));
}

void KRContactViewController::_showAddedNameGroupInHeader(size_t index) {
    KRContactHeaderView* header = contactHeaderView();
    header->setEditingGroups_withUpdate(m_nameEditingGroups, true);
    KRContactView* table = contactView();
    table->reloadData();
    _installHeaderInContactView(table);
    header->layoutIfNeeded();
    if (KRPropertyNameCell* row = header->selectEditingGroupAtIndex(int64_t(index))) {
        tk::Rect rect = row->convertRect_toView(row->bounds(), header);
        rect.origin.y -= rect.size.height;
        table->scrollRectToVisible_animated(rect, false);
    }
}
