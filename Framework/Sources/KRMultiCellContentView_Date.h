#pragma once
// The date rows of the legacy card (the birthday and other dates): one date
// field in the value area. Touching it while editing, or tabbing into it,
// makes it first responder, and it then asks the row's update delegate (the
// card) for the date wheel and how to show it. Every date the user picks is
// reported as the row's value, with no key.

#include "KRDateField.h"
#include "KRMultiCellContentView.h"

#include <optional>

class KRMultiCellContentView_Date final : public KRMultiCellContentView, public KRDateFieldDelegate {
public:
    static const KRMultiCellContentViewClass& rowClass();
    const KRMultiCellContentViewClass& viewClass() const override { return rowClass(); }
    // One row; the field takes the first value frame, 5 points higher with a letterpress style.
    static tk::Size layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
        KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
        KRStyleProviderProtocol* styleProvider, bool editing);
    ~KRMultiCellContentView_Date() override;

    KRDateField* dateField() const { return m_dateField.get(); }
    std::optional<base::Date> date() const { return m_dateField ? m_dateField->date() : std::nullopt; }

    // The update delegate also presents the field's date wheel.
    void setUpdateDelegate(KRMultiCellContentViewUpdateDelegate* delegate) override;
    void reload() override;
    void reloadFromModel() override;
    void updateSubviewsForNewStateAnimated(bool animated) override;
    tk::View* viewForFirstResponder() const override { return m_dateField.get(); }
    void setKrCellStyle(int32_t style) override;
    tk::View* hitTestForTouches(const std::vector<tk::Touch>& touches) override;

    void dateFieldDateDidChange(KRDateField* field) override;
    bool dateFieldShouldBeginEditing(KRDateField* field) override { return entryFieldShouldBeginEditing(field); }
    bool dateFieldShouldEndEditing(KRDateField* field) override { return entryFieldShouldEndEditing(field); }
    void dateFieldDidBeginEditing(KRDateField* field) override { entryFieldDidBeginEditing(field); }
    void dateFieldDidEndEditing(KRDateField* field) override;
    bool dateFieldShouldClear(KRDateField*) override { return true; }

private:
    using KRMultiCellContentView::KRMultiCellContentView;
    static base::Ref<KRMultiCellContentView> make(const tk::Rect& frame, KRPropertyID property);
    void dropDateField();

    base::RefPtr<KRDateField> m_dateField;
};
