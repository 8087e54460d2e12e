#pragma once
// The header above the rows of the current card. In display it shows the
// photo, the name on up to two lines and a tagline (phonetic name, nickname,
// job, organisation, a message), and copies name and tagline through a long
// press. In editing it shows the photo in editing form beside a small table
// of name rows, one per name group, and fills the phonetic rows while the
// names are typed. A client view may sit at the bottom of the display header.
//
// Two headers, one for display and one for editing, are shared by every card
// of the process; a card gets one of its own when the shared one is already
// in a superview (another card shows it) or when it brings a client view:
//
//   Ref<KRContactHeaderView> header = KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(
//       contact, nameGroups, nullptr);       // the shared editing header, when free
//   header->setDelegate(card);               // presents the photo sheet and pickers
//   header->saveContactPhoto();              // while the card saves
//
// Main thread only; the deferred reload runs on the main run loop.

#include "KPUIContact/KPContact.h"
#include "KRAppearanceTypes.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRCardPropertyGroup.h"
#include "KPUIContact/KRContactPhotoView.h"
#include "KPUIContact/KRPresenterDelegate.h"
#include "KPUIContact/KRPropertyGroupItemDelegate.h"
#include "Base/NotificationCenter.h"

#include "Toolkit/Label.h"
#include "Toolkit/LayoutConstraint.h"
#include "Toolkit/TableView.h"

#include <optional>
#include <string>
#include <vector>

class KRPropertyNameCell;

using KRNameEditingGroups = std::vector<base::Ref<KRCardPropertyGroup>>;

class KRContactHeaderView final : public tk::View,
                                  public tk::TableViewDataSource,
                                  public tk::TableViewDelegate,
                                  public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
                                  public tk::TableViewDelegate::Opt_tableView_editingStyleForRowAtIndexPath,
                                  public KRPropertyGroupItemDelegate,
                                  public KRPropertyGroupItemDelegate::Opt_propertyItem_willChangeValue {
public:
    // The photo's width and its distance from the labels or the name table.
    static constexpr float kPhotoSize = 60;
    static constexpr float kPhotoLabelSpacing = 15;
    // Baseline distances of the name: no tagline, a tagline of several lines, one line.
    static constexpr float kBaselineWithoutTagline = 32;
    static constexpr float kBaselineAboveLines = 11;
    static constexpr float kBaselineAboveLine = 23;

    // The header for a card: a client view or a shared header in a superview
    // gives a new header of its own; otherwise the shared editing header
    // (with groups) or the shared display header (without).
    // No groups (not an empty list) asks for the display header.
    static base::Ref<KRContactHeaderView> contactHeaderViewWithContact_editingGroups_personHeaderView(
        base::RefPtr<KPContact> contact, const std::optional<KRNameEditingGroups>& editingGroups,
        base::RefPtr<tk::View> personHeaderView);
    static base::Ref<KRContactHeaderView> initWithContact_withEditingGroups_personHeaderView_frame(
        base::RefPtr<KPContact> contact, const KRNameEditingGroups& editingGroups,
        base::RefPtr<tk::View> personHeaderView, const tk::Rect& frame);
    ~KRContactHeaderView() override;

    // Builds the shared headers and the name rows ahead of the first card, on
    // the main run loop (now and 0.2 s later).
    static void preCacheContent();
    static void preCacheDisplay();
    static void preCacheEdit();

    // ---- Contents
    KPContact* contact() const { return m_contact.get(); }
    // A contact of another record is kept and shown at the next turn of the run loop.
    void updateWithNewContact(base::RefPtr<KPContact> contact);
    tk::View* personHeaderView() const { return m_personHeaderView.get(); }
    const KRNameEditingGroups& editingGroups() const { return m_editingGroups; }
    void setEditingGroups(const KRNameEditingGroups& groups) { setEditingGroups_withUpdate(groups, false); }
    void setEditingGroups_withUpdate(const KRNameEditingGroups& groups, bool update);
    const std::optional<std::string>& alternateName() const { return m_alternateName; }
    void setAlternateName(std::optional<std::string> name) { m_alternateName = std::move(name); }
    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> message);
    // The name label's text: the display name, else the alternate name, else the person name.
    std::string _headerStringForContact(const KPContact* contact) const;
    // The tagline: its lines, then the message.
    std::string _taglineStringForContact(const KPContact* contact) const;

    // ---- Parts
    KRContactPhotoView* photoView() const { return m_photoView.ptr(); }
    tk::Label* nameLabel() const { return m_nameLabel.ptr(); }
    tk::Label* taglineLabel() const { return m_taglineLabel.ptr(); }
    KRCachingTableView* nameTable() const { return m_nameTable.ptr(); }
    const std::vector<base::Ref<tk::LayoutConstraint>>& headerConstraints() const { return m_headerConstraints; }
    tk::View* sizedToFitForSuperview() const { return m_sizedToFitForSuperview.get().get(); }

    // ---- Mode, delegate, appearance
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    KRPresenterDelegate* delegate() const { return m_delegate.unsafeGet(); }
    // Also the photo view's.
    void setDelegate(KRPresenterDelegate* delegate);
    const base::Dictionary& nameTextAttributes() const { return m_nameTextAttributes; }
    void setNameTextAttributes(const base::Dictionary& attributes);
    const base::Dictionary& taglineTextAttributes() const { return m_taglineTextAttributes; }
    void setTaglineTextAttributes(const base::Dictionary& attributes);
    // Top, left, bottom, right; 10, 35, 26, 15 at creation.
    const KRInsets& contentMargins() const { return m_contentMargins; }
    void setContentMargins(const KRInsets& margins);
    void setBackgroundColor(base::RefPtr<tk::Color> color) override;
    void updateFontSizes();
    void tintColorDidChange() override;

    // ---- Reloading
    bool needsReload() const { return m_needsReload; }
    void setNeedsReload();
    void reloadDataIfNeeded();
    void reloadData();

    // ---- Name rows
    // The visible row of the first section at `index` takes the keyboard; nothing when it is not shown.
    KRPropertyNameCell* selectEditingGroupAtIndex(int64_t index);
    // Writes the photo edits into the contact (the card saves the database).
    void saveContactPhoto();

    // ---- Layout
    tk::Size sizeThatFits(const tk::Size& size) const override;
    void willMoveToSuperview(tk::View* newSuperview) override;
    void updateConstraints() override;
    void layoutSubviews() override;
    static bool requiresConstraintBasedLayout() { return true; }
    // The label spacing: half the tagline's cap height and leading, plus the name's descender.
    float labelSpacing() const;
    // The name's baseline distance below the top margin.
    float baselineDistance() const;

    // ---- Copy menu
    void handleNameLabelLongPress(base::Object* recognizer);
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction_withSender(const std::string& action, base::Object* sender) const override;
    void copy(base::Object* sender) override;
    void menuWillHide();

    // ---- Name table
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;
    tk::TableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(tk::TableView* table,
                                                                          tk::IndexPath path) override;
    void propertyItem_willChangeValue(KRPropertyGroupItem* item, const base::Value& value) override;

private:
    KRContactHeaderView(base::RefPtr<KPContact> contact, const KRNameEditingGroups& editingGroups,
                        base::RefPtr<tk::View> personHeaderView, const tk::Rect& frame);

    // The tagline without the message.
    std::string _taglineLinesForContact(const KPContact* contact) const;
    void updatePhotoView();
    void installPersonHeaderView();
    std::vector<base::Ref<tk::LayoutConstraint>> displayConstraints();
    std::vector<base::Ref<tk::LayoutConstraint>> editingConstraints();
    float nameTableHeight() const;
    bool photoShown() const { return !m_photoView->isHidden(); }

    base::RefPtr<KPContact> m_contact;
    base::Ref<KRContactPhotoView> m_photoView;
    base::Ref<tk::Label> m_nameLabel, m_taglineLabel;
    base::Ref<KRCachingTableView> m_nameTable;
    base::RefPtr<tk::View> m_personHeaderView;
    KRNameEditingGroups m_editingGroups;
    bool m_editing = false;
    base::WeakDelegate<KRPresenterDelegate> m_delegate;
    std::optional<std::string> m_alternateName, m_message;
    base::Dictionary m_nameTextAttributes, m_taglineTextAttributes;
    KRInsets m_contentMargins{10, 35, 26, 15};
    std::vector<base::Ref<tk::LayoutConstraint>> m_headerConstraints;
    base::WeakPtr<tk::View> m_sizedToFitForSuperview;
    bool m_needsReload = false;
    base::ObserverToken m_menuObserver;
};
