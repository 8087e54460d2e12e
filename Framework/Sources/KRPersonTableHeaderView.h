#pragma once
// The view at the top of the legacy person card's table: the person's photo
// (with an optional drop shadow) and beside it the read-only name block while
// the card is displayed, or the name editor (a one-row grouped table whose
// cell hosts the name rows of the name property group) while it is edited.
// A view of the host's (the extra header view) may follow below. The header
// decides no data: the card's data source configures it; it lays out,
// forwards and cross-fades (the mode change sets the alphas; the caller
// animates).
//
// All metrics are the style provider's. The header's height uses the editing
// photo's top margin in both modes; the name block's width is not clamped,
// the editor's is clamped to 0.

#include "KRMultiCell.h"
#include "KRMultiCellContentView.h"
#include "KRMultiCellContentViewUpdateDelegate.h"
#include "KRNamePropertyGroup.h"
#include "KRPersonImageView.h"
#include "KRPersonNameDisplayView.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"

#include "Base/Protocol.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/TableView.h"
#include "Toolkit/View.h"

#include <optional>
#include <string>

class KRPersonTableHeaderView;

// The card's multi-cell delegate: the name editor's update delegate, and who
// hears of a tap on the photo.
class KRPersonTableHeaderViewDelegate : public KRMultiCellContentViewUpdateDelegate {
public:
    virtual void personTableHeaderView_imageViewWasSelected(KRPersonTableHeaderView* header,
                                                            KRPersonImageView* imageView) = 0;
};

class KRPersonTableHeaderView : public tk::View,
                                public tk::TableViewDataSource,
                                public tk::TableViewDelegate,
                                public tk::TableViewDelegate::Opt_tableView_heightForRowAtIndexPath,
                                public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
                                public tk::TableViewDelegate::Opt_tableView_editingStyleForRowAtIndexPath {
public:
    // A style provider is required.
    static base::Ref<KRPersonTableHeaderView> initWithFrame_styleProvider(const tk::Rect& frame,
                                                                          base::RefPtr<KRStyleProviderProtocol> provider);
    ~KRPersonTableHeaderView() override;

    // Configuration (by the card's data source).
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    // A new provider reaches the views, remakes the editor's table and drops the shadow.
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider);
    KRNamePropertyGroup* namePropertyGroup() const { return m_namePropertyGroup.get(); }
    // Makes the editor and the name block when missing and binds them to the group.
    void setNamePropertyGroup(base::RefPtr<KRNamePropertyGroup> group);
    KRPersonTableHeaderViewDelegate* delegate() const { return m_delegate.unsafeGet(); }
    // Also the name editor's update delegate; not retained.
    void setDelegate(KRPersonTableHeaderViewDelegate* delegate);
    KRUIPerson* personForImageView() const { return m_imageView->displayedPerson(); }
    void setPersonForImageView(base::RefPtr<KRUIPerson> person) { m_imageView->setDisplayedPerson(std::move(person)); }
    bool representsLinkedPeople() const { return m_representsLinkedPeople; }
    void setRepresentsLinkedPeople(bool represents) { m_representsLinkedPeople = represents; }
    void setAllowsEditing(bool allows);
    void setPrimaryProperty_countryCode(KRPropertyID property, std::optional<std::string> countryCode);

    // The name block's texts; each setter sizes the header to fit.
    std::optional<std::string> alternateName() { return displayView()->headline(); }
    void setAlternateName(std::optional<std::string> name);
    std::optional<std::string> message() { return displayView()->message(); }
    void setMessage(std::optional<std::string> message);
    tk::Font* messageFont() { return displayView()->messageFont(); }
    void setMessageFont(base::RefPtr<tk::Font> font);
    std::optional<std::string> messageDetail() { return displayView()->messageDetail(); }
    void setMessageDetail(std::optional<std::string> detail);
    tk::Font* messageDetailFont() { return displayView()->messageDetailFont(); }
    void setMessageDetailFont(base::RefPtr<tk::Font> font);
    base::RefPtr<tk::View> customMessageView() { return displayView()->customMessageView(); }
    void setCustomMessageView(base::RefPtr<tk::View> view);

    // The host's view below the photo and the name, placed at the next layout.
    tk::View* extraHeaderView() const { return m_extraHeaderView.get(); }
    void setExtraHeaderView(base::RefPtr<tk::View> view);
    // YES: indented like the photo; NO: like the table's cells.
    bool extraHeaderViewAlignsToImage() const { return m_extraHeaderViewAlignsToImage; }
    void setExtraHeaderViewAlignsToImage(bool aligns) { m_extraHeaderViewAlignsToImage = aligns; }
    tk::Point extraHeaderViewOrigin() const;

    // The views.
    KRPersonImageView* imageView() const { return m_imageView.ptr(); }
    // Made on first use.
    KRPersonNameDisplayView* displayView();
    KRMultiCellContentView* editingView() const { return m_editingView.get().get(); }
    tk::TableView* editorContainer() const { return m_editorContainer.get(); }
    tk::ImageView* imageShadowView() const { return m_imageShadowView.get(); }
    bool showsMultiplePhotoBackdrop() const { return m_showsMultiplePhotoBackdrop; }

    // Modes and reloads.
    bool isEditing() const { return m_editing; }
    void setEditing_animated(bool editing, bool animated);
    void reloadNameDataAnimated(bool animated);
    void reloadNameDataButNotModelAnimated(bool animated);
    void reloadImageData();
    void reloadData();
    void deselectAnimated(bool) {}

    // The responder is the name editor while editing.
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    bool resignFirstResponder() override;
    tk::View* entryFieldForRow(int64_t row) const;
    // Commits the typing of the name editor.
    void _updateRecordIfNeeded();
    void imageViewSelected(base::Object* sender);

    // Geometry for a width (W) and a mode.
    tk::Rect photoFrameWhenEditing(bool editing) const;
    tk::Rect nameDisplayFrameForWidth(float width) const;
    // The editor's width, clamped to 0.
    float nameEditorWidthForWidth(float width) const;
    tk::Rect nameEditorContainerFrameForWidth(float width) const;
    tk::Rect extraHeaderViewFrameForWidth_editing(float width, bool editing) const;
    tk::Size sizeThatFits(const tk::Size& size) const override;
    void layoutSubviews() override;

    // The editor's table.
    // One row, the editor's, once there is a name group to edit.
    int64_t tableView_numberOfRowsInSection(tk::TableView*, int64_t) override { return m_editorCell ? 1 : 0; }
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView*, tk::IndexPath) override;
    float tableView_heightForRowAtIndexPath(tk::TableView* table, tk::IndexPath) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView*, tk::TableViewCell* cell, tk::IndexPath) override;
    tk::TableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(tk::TableView*, tk::IndexPath) override {
        return tk::TableViewCellEditingStyleNone;
    }

private:
    KRPersonTableHeaderView(const tk::Rect& frame, base::RefPtr<KRStyleProviderProtocol> provider);
    KRStyleProviderProtocol& style() const { return *m_styleProvider; }
    void makeEditorContainer();
    void addEditorContainer();
    void updateMultiplePhotoBackdrop();
    float availableExtraWidthForWidth_editing(float width, bool editing) const;
    void nameBlockDidChange();

    bool m_editing = false;
    bool m_representsLinkedPeople = false;
    bool m_showsMultiplePhotoBackdrop = false;
    bool m_extraHeaderViewAlignsToImage = true;
    base::Ref<KRPersonImageView> m_imageView;
    base::RefPtr<tk::ImageView> m_imageShadowView;
    base::RefPtr<KRPersonNameDisplayView> m_displayView;
    base::RefPtr<KRNamePropertyGroup> m_namePropertyGroup;
    // Owned by the editor cell.
    base::WeakPtr<KRMultiCellContentView> m_editingView;
    base::RefPtr<KRMultiCell> m_editorCell;
    base::RefPtr<tk::TableView> m_editorContainer;
    base::RefPtr<tk::View> m_extraHeaderView;
    base::WeakDelegate<KRPersonTableHeaderViewDelegate> m_delegate;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
};
