#pragma once
// The row view of a legacy card value row, hosted by a KRMultiCell: one item
// of a property group (one phone number, one address), or while editing one
// half of an item that linked people of writable and read-only sources both
// carry. Rows are made for a property (initWithFrame_property answers the
// concrete row for it), bound to a group and a row info, measured without a
// view by the same class arithmetic that lays them out, and report what the
// user does to their update delegate; they never write to the database.
//
// The row info is the data source's dictionary; the row reads only the item
// index ("KRMultiCellContentViewDataProviderIndex") and hands the whole of it
// to the group, which also reads the writable flag. The header's name editor
// binds its row with no info.

#include "KRAbstractPropertyGroup.h"
#include "KRHighlightingTextField.h"
#include "KRMultiCellContentViewUpdateDelegate.h"
#include "KRPersonCellContentView.h"
#include "KRResponderDelegate.h"

#include "Base/NotificationCenter.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/TableViewCell.h"
#include "Toolkit/TextField.h"

#include <optional>
#include <string>

class KRMultiCellContentView;

// A concrete row class: its name (the reuse identifier), its maker and its
// layout arithmetic. With no view the layout only measures; the info may be
// none (the name editor).
struct KRMultiCellContentViewClass {
    const char* name;
    base::Ref<KRMultiCellContentView> (*make)(const tk::Rect& frame, KRPropertyID property);
    tk::Size (*layout)(KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group,
                       const base::Dictionary* info, KRStyleProviderProtocol* styleProvider, bool editing);
};

class KRMultiCellContentView : public KRPersonCellContentView,
                               public KRResponderDelegate,
                               public tk::TextFieldDelegate,
                               public tk::TextFieldDelegate::Opt_textFieldShouldBeginEditing,
                               public tk::TextFieldDelegate::Opt_textFieldShouldEndEditing,
                               public tk::TextFieldDelegate::Opt_textFieldDidBeginEditing,
                               public tk::TextFieldDelegate::Opt_textFieldDidEndEditing,
                               public tk::TextFieldDelegate::Opt_textFieldShouldReturn {
public:
    // The row class for a property.
    static const KRMultiCellContentViewClass& classForProperty(KRPropertyID property);
    // The row class's name; for an address followed by "-" and the item's
    // country code, as address rows of different countries lay out different fields.
    static std::string reuseIdentifierForPropertyGroup_info(KRAbstractPropertyGroup* group, const base::Dictionary* info);
    // Measures the row for the group's property without a view.
    static tk::Size sizeThatFits_forPropertyGroup_info_styleProvider_whenEditing(const tk::Size& size,
                                                                                 KRAbstractPropertyGroup* group,
                                                                                 const base::Dictionary* info,
                                                                                 KRStyleProviderProtocol* styleProvider,
                                                                                 bool editing);
    // The base arithmetic: one row of the person cell geometry, then the label column.
    static tk::Size layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
        KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
        KRStyleProviderProtocol* styleProvider, bool editing);

    // The concrete row for the property (-1: the single-field row).
    static base::Ref<KRMultiCellContentView> initWithFrame_property(const tk::Rect& frame, KRPropertyID property);
    static base::Ref<KRMultiCellContentView> initWithFrame(const tk::Rect& frame) {
        return initWithFrame_property(frame, -1);
    }
    ~KRMultiCellContentView() override;

    // The row's class (the base's own for a bare row, which shows a label only).
    virtual const KRMultiCellContentViewClass& viewClass() const;
    // Whether this row can show the property: it is of the property's row class.
    virtual bool canHandleProperty(KRPropertyID property) const;

    // Binding. A different group must be one the row can show ("incompatible
    // reuse scheme" otherwise); a different info refreshes the subviews' state.
    virtual void setPropertyGroup_andInfo(base::RefPtr<KRAbstractPropertyGroup> group,
                                          std::optional<base::Dictionary> info);
    virtual void setPropertyGroupInfo(std::optional<base::Dictionary> info);
    KRAbstractPropertyGroup* propertyGroup() const { return m_propertyGroup.get(); }
    const std::optional<base::Dictionary>& propertyGroupInfo() const { return m_propertyGroupInfo; }
    const base::Dictionary* propertyGroupInfoOrNull() const {
        return m_propertyGroupInfo ? &*m_propertyGroupInfo : nullptr;
    }
    KRPropertyID property() const { return m_property; }
    // The writable flag of the info (YES without one).
    bool isWritable() const;

    // Measuring with the row's own group, info, style provider and editing flag.
    tk::Size sizeThatFits_forPropertyGroup_info_styleProvider_whenEditing_instance(const tk::Size& size,
                                                                                   KRAbstractPropertyGroup* group,
                                                                                   const base::Dictionary* info,
                                                                                   KRStyleProviderProtocol* styleProvider,
                                                                                   bool editing) const {
        return viewClass().layout(nullptr, size, group, info, styleProvider, editing);
    }
    tk::Size sizeThatFits(const tk::Size& size) const override;
    void layoutSubviews() override;

    // State.
    KRMultiCellContentViewUpdateDelegate* updateDelegate() const { return m_updateDelegate.unsafeGet(); }
    virtual void setUpdateDelegate(KRMultiCellContentViewUpdateDelegate* delegate) { m_updateDelegate = delegate; }
    // The delegate held alive for a call; empty when there is none.
    base::WeakDelegate<KRMultiCellContentViewUpdateDelegate>::Locked lockedUpdateDelegate() const {
        return m_updateDelegate.lock();
    }
    tk::TableViewCell* cell() const { return m_cell.get().get(); }
    void setCell(tk::TableViewCell* cell) { m_cell = cell; }
    bool usesCustomPropertyCell() const { return m_usesCustomPropertyCell; }
    void setUsesCustomPropertyCell(bool uses) { m_usesCustomPropertyCell = uses; }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows);
    // Enters or leaves editing mode and lays the row out again.
    virtual void setEditing_animated(bool editing, bool animated);
    void setEditing(bool editing) { setEditing_animated(editing, false); }
    bool isImportant() const { return m_important; }
    void setImportant(bool important);
    bool isEmphasized() const { return m_emphasized; }
    void setEmphasized(bool emphasized);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // While set, entry fields refuse to end editing (the table is updated around the row).
    bool shouldIgnoreEndEditing() const { return m_shouldIgnoreEndEditing; }
    void setShouldIgnoreEndEditing(bool ignore) { m_shouldIgnoreEndEditing = ignore; }
    int32_t krCellStyle() const { return m_krCellStyle; }
    virtual void setKrCellStyle(int32_t style);
    bool needsReload() const { return m_needsReload; }
    tk::View* labelDivider() const { return m_labelDivider.get(); }

    // Refreshing: reload rebuilds the subviews and refreshes the texts;
    // reloadFromModel refreshes the texts only.
    virtual void reload();
    virtual void reloadFromModel();
    virtual void reloadLabelFromModel();
    void reloadIfNeeded_reloadFromModel(bool ifNeeded, bool fromModel);
    virtual void updateSubviewsForNewStateAnimated(bool animated);

    // The card's geometry of a part of the row.
    tk::Rect rectForView(const tk::View* view) const override;
    tk::Rect backgroundRectForView(const tk::View* view) const override;
    virtual tk::Rect focusRectForView(const tk::View* view) const { return backgroundRectForView(view); }
    // The part that opens a picker when touched (the delegate opens it), or none.
    virtual tk::View* pickerView() const { return nullptr; }
    virtual bool wantsLabelDivider() const { return true; }
    tk::Rect frameForLabelDivider() const;
    void layoutLabel() override;
    virtual bool canBeginEditingAnytime() const { return false; }
    virtual bool isValidValue(const base::Value&) const { return true; }

    // Colours.
    virtual base::RefPtr<tk::Color> labelTextColorWhenEditing(bool editing) const;
    virtual base::RefPtr<tk::Color> displayTextColor() const;
    base::RefPtr<tk::Color> displayHighlightedTextColor() const;
    base::RefPtr<tk::Image> badgeIconWhenEditing(bool editing) const;

    // First responder: the row stands for its field.
    virtual tk::View* viewForFirstResponder() const { return nullptr; }
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    bool resignFirstResponder() override;

    // Entry-field protocol; subclasses turn their widgets' callbacks into these.
    bool entryFieldShouldBeginEditing(tk::View* field);
    bool entryFieldShouldEndEditing(tk::View* field);
    void entryFieldDidBeginEditing(tk::View* field);
    void entryField_valueDidChange_forKey(tk::View* field, const base::Value& value, const base::Value& key);
    virtual void entryField_didEndEditingForKey(tk::View* field, const base::Value& key);
    // Tabs forward from the field; never inserts anything.
    bool entryFieldShouldReturn(tk::View* field);
    // Moves inside the row first, else asks the update delegate to move on from the row.
    void KRTabToNextResponder_fromView(bool next, tk::View* view) override;
    void entryFieldBeginAttemptBecomeFirstResponder(tk::View*) override {}
    void entryFieldEndAttemptBecomeFirstResponder(tk::View*) override {}
    // Moves the focus inside the row; NO when it leaves the row.
    virtual bool tabToNextResponder_fromView(bool next, tk::View* view);

    // Touches: the part a touch began on hears of its end or cancellation.
    void touchesBegan(const std::vector<tk::Touch>& touches) override;
    void touchesEnded(const std::vector<tk::Touch>& touches) override;
    void touchesCancelled(const std::vector<tk::Touch>& touches);
    virtual tk::View* hitTestForTouches(const std::vector<tk::Touch>& touches);
    virtual bool shouldSendTouchesToSuperviewForHitView(tk::View* view) const;

    // The rows' text fields speak the entry-field protocol through these,
    // each field's value under its key.
    virtual base::Value keyForField(const tk::TextField&) const { return base::Value(); }
    bool textFieldShouldBeginEditing(tk::TextField* field) override { return entryFieldShouldBeginEditing(field); }
    bool textFieldShouldEndEditing(tk::TextField* field) override { return entryFieldShouldEndEditing(field); }
    void textFieldDidBeginEditing(tk::TextField* field) override { entryFieldDidBeginEditing(field); }
    void textFieldDidEndEditing(tk::TextField* field) override {
        entryField_didEndEditingForKey(field, keyForField(*field));
    }
    bool textFieldShouldReturn(tk::TextField* field) override { return entryFieldShouldReturn(field); }
    // For the toolkit's text-did-change notice of a field.
    virtual void textFieldTextDidChange(tk::TextField* field) {
        entryField_valueDidChange_forKey(field, base::Value(field->text()), keyForField(*field));
    }

    // Text fields of the rows.
    static void setupTextField_withStyleProvider(tk::TextField& field, KRStyleProviderProtocol* styleProvider);
    base::Ref<KRHighlightingTextField> newTextFieldWithFrame_tag_keyboardSettings_delegate(
        const tk::Rect& frame, int64_t tag, const base::Dictionary& keyboardSettings, KRMultiCellContentView* delegate);
    void setKeyboardSettings_onTextField(const base::Dictionary& keyboardSettings, tk::TextField& field);
    static void clearTextFieldDelegates(tk::TextField& field);

protected:
    KRMultiCellContentView(const tk::Rect& frame, KRPropertyID property);
    // Sets the label text and styles the label (a custom cell's label too).
    void applyLabelText(const std::string& text);
    void setNeedsReload(bool needs) { m_needsReload = needs; }
    tk::Point touchLocation(const std::vector<tk::Touch>& touches) const;
    // Hands the field's text-did-change notices to textFieldTextDidChange while the token lives.
    [[nodiscard]] base::ObserverToken observeTextChanges(tk::TextField& field);
    // The view is the current first responder's view inside this row, if any.
    tk::View* firstResponderInside() const;
    // A single-field or stacked row's text field takes the row's colours and highlighting.
    void updateTextFieldForState(KRHighlightingTextField& field);

private:
    // The touch that began on a part ended or was cancelled.
    void endTouches(const std::vector<tk::Touch>& touches, bool cancelled);

    KRPropertyID m_property;
    base::RefPtr<KRAbstractPropertyGroup> m_propertyGroup;
    std::optional<base::Dictionary> m_propertyGroupInfo;
    base::WeakPtr<tk::TableViewCell> m_cell;
    base::RefPtr<tk::View> m_labelDivider;
    base::WeakPtr<tk::View> m_touchedView;
    base::WeakDelegate<KRMultiCellContentViewUpdateDelegate> m_updateDelegate;
    bool m_usesCustomPropertyCell = false;
    bool m_important = false, m_emphasized = false, m_highlighted = false;
    bool m_allowsEditing = false, m_shouldIgnoreEndEditing = false;
    bool m_needsReload = true;
    int32_t m_krCellStyle = 0;
};
