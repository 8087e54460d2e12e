#pragma once
// The list of tones both card generations let the user pick a ringtone or a
// text tone from: a table over the tone library's picker state, one row per
// tone (with the default row and the none row when shown). A tap selects the
// tone of the row. The pickers give it its options and the current
// identifier and read the chosen identifier back.
//
// Without the tone library the list is empty and selects nothing.
//
// Main thread only.

#include "Services/ToneLibrary.h"
#include "Toolkit/TableView.h"

#include <string>

class KRTonePickerView final : public tk::TableView,
                               public tk::TableViewDataSource,
                               public tk::TableViewDelegate,
                               public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath {
public:
    // A ringtone picker (calls) or a text-tone picker (text messages).
    static base::Ref<KRTonePickerView> initWithFrame_alertType(const tk::Rect& frame, svc::AlertType type);

    // The alert type of a number: 1 calls, 2 text messages. Any other number
    // is a programming error (an assertion), taken as calls.
    static svc::AlertType alertTypeOfNumber(int64_t number);
    // The video-call look of a picker's list: a clear background for the view
    // and for each of its direct subviews.
    static void clearBackgrounds(tk::View& view);

    // A row of a tone or vibration list: the name of the entry (the
    // identifier for the default and none rows, and for an entry without a
    // name), checked when it is the selected one.
    static base::Ref<tk::TableViewCell> rowCell(tk::TableView& table, const std::string& identifier,
                                                const std::string& name, bool selected);

    // The tone library's state of the picker; none without the library.
    svc::TonePicker* component() const { return m_component.get(); }

    // Empty without the library.
    std::string selectedToneIdentifier() const;
    void setSelectedToneIdentifier(const std::string& identifier);
    void setShowsNone(bool shows);
    void setShowsNoneAtTop(bool top);
    // The calls (1) or text messages (2) context, through the component's
    // optional operation: NO, and nothing set, when the component lacks it.
    bool setContext(int context);
    void setShowsDefault(bool shows);
    void setHidesVibrations(bool hides);
    void setCellClassName(const std::string& name);
    // Kept and handed on only when it answers the tone picker's style
    // questions (KRTonePickerStyle); anything else is dropped.
    void setStyleProvider(base::RefPtr<base::Object> provider);
    base::Object* styleProvider() const { return m_styleProvider.get(); }
    void stopPreview();
    float contentHeight() const;

    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;

private:
    KRTonePickerView(const tk::Rect& frame, svc::AlertType type);

    base::RefPtr<svc::TonePicker> m_component;
    base::RefPtr<base::Object> m_styleProvider;
};
