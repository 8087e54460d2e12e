#pragma once
// The stacked rows of the legacy card: values of several parts edited in
// fields stacked one under the other, one row height each, with a 1-point
// divider at each row boundary (a row of n fields is n row heights high while
// editing). The display-alternate rows show their value outside editing as
// one formatted text instead. Instant messages (user name and service),
// social profiles (a user name, from which the profile address follows) and
// the name rows of the card header's editor build on these.
//
// Moving the focus from one field of a row to the next does not end the
// row's editing: while a field is becoming first responder, the end of
// editing of the field it leaves reaches the delegate without the row's end.

#include "KRMultiCellContentView.h"

#include <vector>

class KRMultiCellContentView_Rows : public KRMultiCellContentView {
public:
    using RowCount = int64_t (*)(KRAbstractPropertyGroup* group, const base::Dictionary* info);
    // The number of fields of a plain stacked row: 1.
    static int64_t rowsForPropertyGroup_info(KRAbstractPropertyGroup* group, const base::Dictionary* info);
    // The row geometry; while editing (with the rows included) n row heights,
    // n being the view's fields, or without a view the class's row count.
    static tk::Size layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing_includeRows(
        KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
        KRStyleProviderProtocol* styleProvider, bool editing, bool includeRows, RowCount rows);
    static tk::Rect zerothHorizontalDividerFrameForValueViewRect(const tk::Rect& valueViewRect);
    ~KRMultiCellContentView_Rows() override;

    // The class's row count for the row's own group and info.
    virtual int64_t rowCount() const { return rowsForPropertyGroup_info(propertyGroup(), propertyGroupInfoOrNull()); }
    KRHighlightingTextField* entryFieldForRow(int64_t row) const;
    const std::vector<base::Ref<KRHighlightingTextField>>& entryFields() const { return m_entryFields; }
    const std::vector<base::RefPtr<tk::View>>& horizontalDividers() const { return m_horizontalDividers; }
    bool isAttemptingFirstResponder() const { return m_attemptingFirstResponder; }
    // The key of a field's value: its row number.
    base::Value keyForField(const tk::TextField& field) const override { return base::Value(field.tag() - 1); }
    // A field's end of editing names its row number, whatever key its value goes under.
    void textFieldDidEndEditing(tk::TextField* field) override {
        entryField_didEndEditingForKey(field, base::Value(field->tag() - 1));
    }
    virtual base::Dictionary keyboardSettingsForKey(const base::Value& key) const;

    virtual void reloadIncludingRows(bool includeRows);
    void reload() override { reloadIncludingRows(true); }
    virtual void reloadFromModelIncludingRows(bool includeRows);
    void reloadFromModel() override { reloadFromModelIncludingRows(true); }
    void updateSubviewsForNewStateAnimated(bool animated) override;

    tk::View* viewForFirstResponder() const override;
    bool tabToNextResponder_fromView(bool next, tk::View* view) override;
    tk::Rect rectForView(const tk::View* view) const override;
    tk::Rect backgroundRectForView(const tk::View* view) const override;
    tk::View* hitTestForTouches(const std::vector<tk::Touch>& touches) override;
    void entryField_didEndEditingForKey(tk::View* field, const base::Value& key) override;
    void entryFieldBeginAttemptBecomeFirstResponder(tk::View*) override { m_attemptingFirstResponder = true; }
    void entryFieldEndAttemptBecomeFirstResponder(tk::View*) override { m_attemptingFirstResponder = false; }


protected:
    using KRMultiCellContentView::KRMultiCellContentView;
    // A field grown by the value insets of the row's editing flag.
    tk::Rect grownFieldFrame(const tk::View& field) const;
    int64_t indexOfField(const tk::View* view) const;
    // Rows that lay out fields of their own keep them here, in tab order.
    std::vector<base::Ref<KRHighlightingTextField>>& mutableEntryFields() { return m_entryFields; }
    std::vector<base::RefPtr<tk::View>>& mutableHorizontalDividers() { return m_horizontalDividers; }
    // Ends the fields' text-change observation, clears their delegates and
    // removes them and the horizontal dividers.
    void dropFields();

private:
    std::vector<base::Ref<KRHighlightingTextField>> m_entryFields;
    std::vector<base::RefPtr<tk::View>> m_horizontalDividers;
    std::vector<base::ObserverToken> m_textChangeObservations;
    bool m_attemptingFirstResponder = false;
};

class KRMultiCellContentView_DisplayAlternate : public KRMultiCellContentView_Rows {
public:
    // The stacked layout, then outside editing the display label's height.
    static tk::Size layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing_rows(
        KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
        KRStyleProviderProtocol* styleProvider, bool editing, RowCount rows);
    static tk::Rect displayLabelFrameForValueViewFrame_styleProvider_whenEditing(const tk::Rect& valueViewFrame,
                                                                                 KRStyleProviderProtocol* styleProvider,
                                                                                 bool editing);
    // Addresses and notes wrap over any number of lines; the rest take one, truncated at the tail.
    static void numberOfLines_lineBreakMode_forDisplayLabelWithPropertyGroup_styleProvider(
        int* lines, tk::LineBreakMode* lineBreakMode, KRAbstractPropertyGroup* group,
        KRStyleProviderProtocol* styleProvider);
    static void setupDisplayLabel_withPropertyGroup_styleProvider(tk::Label& label, KRAbstractPropertyGroup* group,
                                                                  KRStyleProviderProtocol* styleProvider);

    tk::Label* displayLabel() const { return m_displayLabel.get(); }
    std::string displayText() const { return m_displayLabel ? m_displayLabel->text() : std::string(); }
    // The first line of the display text, moved right by the value inset.
    tk::Rect valueTextRect() const;
    void reloadDisplayText();
    void reloadIncludingRows_includingDisplayView(bool includeRows, bool includeDisplayView);
    void reload() override { reloadIncludingRows_includingDisplayView(true, true); }
    void reloadFromModelIncludingRows(bool includeRows) override;
    void setEditing_animated(bool editing, bool animated) override;
    void updateSubviewsForNewStateAnimated(bool animated) override;
    void setKrCellStyle(int32_t style) override;

protected:
    using KRMultiCellContentView_Rows::KRMultiCellContentView_Rows;
    // Marks a field that opens a picker: the disclosure arrow, always shown, as its right-hand view.
    static void setPickerArrowOnField(tk::TextField& field);

private:
    base::RefPtr<tk::Label> m_displayLabel;
};

class KRMultiCellContentView_IM final : public KRMultiCellContentView_DisplayAlternate {
public:
    static const KRMultiCellContentViewClass& rowClass();
    const KRMultiCellContentViewClass& viewClass() const override { return rowClass(); }
    // Two fields (user name, service) when the group's people can take a service, else one.
    static int64_t rowsForPropertyGroup_info(KRAbstractPropertyGroup* group, const base::Dictionary* info);
    int64_t rowCount() const override { return rowsForPropertyGroup_info(propertyGroup(), propertyGroupInfoOrNull()); }
    // The service field; touching it opens the service picker through the delegate.
    tk::View* pickerView() const override;
    base::Value keyForField(const tk::TextField& field) const override;
    void reloadFromModelIncludingRows(bool includeRows) override;

private:
    using KRMultiCellContentView_DisplayAlternate::KRMultiCellContentView_DisplayAlternate;
    static base::Ref<KRMultiCellContentView> make(const tk::Rect& frame, KRPropertyID property);
};

class KRMultiCellContentView_SocialProfile final : public KRMultiCellContentView_DisplayAlternate {
public:
    static const KRMultiCellContentViewClass& rowClass();
    const KRMultiCellContentViewClass& viewClass() const override { return rowClass(); }
    std::string placeholder() const;
    // The user name, else the user identifier.
    std::string username() const;
    std::string service() const;
    void reloadFromModelIncludingRows(bool includeRows) override;
    // Reports the user name and the profile address that follows from it.
    void textFieldTextDidChange(tk::TextField* field) override;
    void textFieldDidBeginEditing(tk::TextField* field) override;
    void textFieldDidEndEditing(tk::TextField* field) override;

private:
    using KRMultiCellContentView_DisplayAlternate::KRMultiCellContentView_DisplayAlternate;
    static base::Ref<KRMultiCellContentView> make(const tk::Rect& frame, KRPropertyID property);
    bool isTwitter() const;
};

// The name rows of the card header's editor, bound to a KRNamePropertyGroup
// with no info: one field per name property, no label, divider or badge.
class KRMultiCellContentView_Name final : public KRMultiCellContentView_Rows {
public:
    static const KRMultiCellContentViewClass& rowClass();
    const KRMultiCellContentViewClass& viewClass() const override { return rowClass(); }
    static int64_t rowsForPropertyGroup_info(KRAbstractPropertyGroup* group, const base::Dictionary* info);
    int64_t rowCount() const override { return rowsForPropertyGroup_info(propertyGroup(), propertyGroupInfoOrNull()); }
    base::RefPtr<tk::Color> displayTextColor() const override;
    base::RefPtr<tk::Color> labelTextColorWhenEditing(bool) const override { return nullptr; }
    base::Dictionary keyboardSettingsForKey(const base::Value& key) const override;
    void reloadLabelFromModel() override {}
    void reloadFromModelIncludingRows(bool includeRows) override;
    // The values differ between display and editing.
    void setEditing_animated(bool editing, bool animated) override;
    void textFieldTextDidChange(tk::TextField* field) override;

private:
    using KRMultiCellContentView_Rows::KRMultiCellContentView_Rows;
    static base::Ref<KRMultiCellContentView> make(const tk::Rect& frame, KRPropertyID property);
};
