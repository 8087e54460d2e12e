#pragma once
// What the legacy card row tests share: a style provider whose editing
// figures differ from its display ones (the base provider's are the same in
// both modes), and a text form of rectangles for tables of expected frames.

#include "KRMultiCellContentView.h"
#include "KRStyleProvider.h"
#include "KRStyleProviderSupport.h"

#include "Base/Format.h"
#include "Toolkit/Geometry.h"

#include <string>
#include <vector>

namespace person_cell_testing {

// Rows 44 high in display and 50 while editing; value insets (10, 8, 9, 6)
// while editing; card cell insets (1, 9, 1, 9) in display and (2, 10, 3, 12)
// while editing. Fonts as the base provider's unless set.
class RowStyle final : public KRStyleProvider {
public:
    static base::Ref<RowStyle> create() { return base::adoptRef(new RowStyle); }

    float personViewRowHeightWhenEditing(bool editing) override { return editing ? 50 : 44; }
    KRInsets cardValueEditingInsets() override { return krInsets(10, 8, 9, 6); }
    KRInsets cardCellBackgroundInsetsWhenEditing(bool editing) override {
        return editing ? krInsets(2, 10, 3, 12) : krInsets(1, 9, 1, 9);
    }
    KRFontRef cardValueTextFont() override {
        return m_valueFontSize ? krSystemFont(m_valueFontSize) : KRStyleProvider::cardValueTextFont();
    }
    KRFontRef cardLabelTextFont() override {
        return m_labelFontSize ? krSystemFont(m_labelFontSize) : KRStyleProvider::cardLabelTextFont();
    }
    KRFontRef cardLabelEditingTextFont() override {
        return m_editingLabelFontSize ? krBoldSystemFont(m_editingLabelFontSize)
                                      : KRStyleProvider::cardLabelEditingTextFont();
    }
    base::Value letterpressStyle() override { return m_letterpress; }

    // Regular value and label fonts, a bold editing label font; 0 keeps the base font.
    float m_valueFontSize = 0, m_labelFontSize = 0, m_editingLabelFontSize = 0;
    base::Value m_letterpress;

private:
    RowStyle() = default;
};

inline std::string text(const tk::Rect& r) {
    return base::format("(%@, %@, %@, %@)", double(r.origin.x), double(r.origin.y), double(r.size.width),
                        double(r.size.height));
}

// A row's update delegate that writes down what it hears, one line each:
// "began <part>", "ended <part>", "cancelled <part>", "should begin",
// "did begin", "value <text> for <key>", "end field for <key>", "end row",
// "tab next" / "tab previous", "will resize", "did resize", "show delete",
// "hide delete". Parts and keys are named by `name` (none: "-").
class RowRecorder : public base::Object, public KRMultiCellContentViewUpdateDelegate {
public:
    static base::Ref<RowRecorder> create() { return base::adoptRef(new RowRecorder); }

    void multiCellContentView_touchesBeganForView(KRMultiCellContentView*, tk::View* part) override {
        heard.push_back("began " + name(part));
    }
    void multiCellContentView_touchesEndedForView(KRMultiCellContentView*, tk::View* part) override {
        heard.push_back("ended " + name(part));
    }
    void multiCellContentView_touchesCancelledForView(KRMultiCellContentView*, tk::View* part) override {
        heard.push_back("cancelled " + name(part));
    }
    bool multiCellContentView_entryFieldShouldBeginEditing(KRMultiCellContentView*, tk::View*) override {
        heard.push_back("should begin");
        return allowsBeginning;
    }
    void multiCellContentView_entryFieldDidBeginEditing(KRMultiCellContentView*, tk::View*) override {
        heard.push_back("did begin");
    }
    void multiCellContentView_entryField_didUpdateValue_forKey(KRMultiCellContentView*, tk::View* field,
                                                               const base::Value& value,
                                                               const base::Value& key) override {
        heard.push_back("value " + value.stringOr("?") + " for " + keyText(key) + (field ? "" : " (derived)"));
    }
    void multiCellContentView_entryFieldDidEndEditing_forKey(KRMultiCellContentView*, tk::View*,
                                                             const base::Value& key) override {
        heard.push_back("end field for " + keyText(key));
    }
    void multiCellContentViewDidEndEditing(KRMultiCellContentView*) override { heard.push_back("end row"); }
    void multiCellContentView_willResizeAnimated(KRMultiCellContentView*, bool) override {
        heard.push_back("will resize");
    }
    void multiCellContentView_didResizeAnimated(KRMultiCellContentView*, bool) override { heard.push_back("did resize"); }
    void multiCellContentViewWillShowDeleteConfirmation(KRMultiCellContentView*) override {
        heard.push_back("show delete");
    }
    void multiCellContentViewWillHideDeleteConfirmation(KRMultiCellContentView*) override {
        heard.push_back("hide delete");
    }
    void KRTabToNextResponder_fromView(bool next, tk::View*) override {
        heard.push_back(next ? "tab next" : "tab previous");
    }
    base::RefPtr<tk::DatePicker> datePickerForDateField(KRDateField*) override { return nullptr; }
    bool dateField_shouldPresentDatePicker(KRDateField*, tk::DatePicker*) override { return true; }

    // What to call a part or field in the record.
    std::function<std::string(tk::View*)> partName;
    bool allowsBeginning = true;
    std::vector<std::string> heard;

protected:
    RowRecorder() = default;

private:
    std::string name(tk::View* part) const { return !part ? "-" : partName ? partName(part) : "part"; }
    static std::string keyText(const base::Value& key) {
        if (key.isNone()) return "-";
        if (auto number = key.asInteger()) return base::format("%@", *number);
        return key.stringOr("?");
    }
};

}  // namespace person_cell_testing
