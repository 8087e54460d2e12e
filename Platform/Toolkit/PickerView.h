#pragma once
// The picker wheel: components of rows from a data source, titles from the
// delegate. Selecting in code sends nothing; the user's choice tells the
// delegate did-select.

#include "Base/Protocol.h"
#include "Toolkit/View.h"

namespace tk {

class PickerView;

class PickerViewDataSource : public base::Protocol {
public:
    virtual size_t numberOfComponentsInPickerView(PickerView*) = 0;
    virtual size_t pickerView_numberOfRowsInComponent(PickerView*, size_t component) = 0;
};

class PickerViewDelegate : public base::Protocol {
public:
    struct Opt_pickerView_titleForRow_forComponent {
        virtual ~Opt_pickerView_titleForRow_forComponent() = default;
        virtual std::string pickerView_titleForRow_forComponent(PickerView*, size_t row, size_t component) = 0;
    };
    struct Opt_pickerView_didSelectRow_inComponent {
        virtual ~Opt_pickerView_didSelectRow_inComponent() = default;
        virtual void pickerView_didSelectRow_inComponent(PickerView*, size_t row, size_t component) = 0;
    };
    struct Opt_pickerView_widthForComponent {
        virtual ~Opt_pickerView_widthForComponent() = default;
        virtual float pickerView_widthForComponent(PickerView*, size_t component) = 0;
    };
    struct Opt_pickerView_rowHeightForComponent {
        virtual ~Opt_pickerView_rowHeightForComponent() = default;
        virtual float pickerView_rowHeightForComponent(PickerView*, size_t component) = 0;
    };
};

inline constexpr long PickerViewNoSelection = -1;

class PickerView : public View {
public:
    static base::Ref<PickerView> create() { return base::adoptRef(new PickerView); }
    static constexpr Size kSize{320, 216};

    void setDataSource(PickerViewDataSource* d) { m_dataSource = d; }
    PickerViewDataSource* dataSource() const { return m_dataSource.unsafeGet(); }
    void setDelegate(PickerViewDelegate* d) { m_delegate = d; }
    PickerViewDelegate* delegate() const { return m_delegate.unsafeGet(); }
    bool showsSelectionIndicator() const { return m_indicator; }
    void setShowsSelectionIndicator(bool v) { m_indicator = v; }

    // Asks the data source again; selections past the new ends move to the last row.
    void reloadAllComponents();
    void reloadComponent(size_t component);
    size_t numberOfComponents();
    size_t numberOfRowsInComponent(size_t component);
    // The delegate's title (empty without one).
    std::string titleForRow_forComponent(size_t row, size_t component);
    long selectedRowInComponent(size_t component);
    void selectRow_inComponent_animated(size_t row, size_t component, bool animated);
    // The user turns a wheel to a row.
    void userSelectRow_inComponent(size_t row, size_t component);

    Size sizeThatFits(const Size& size) const override;
    std::vector<std::string> displayedTexts() const override;

protected:
    PickerView();

private:
    void loadIfNeeded();
    base::WeakDelegate<PickerViewDataSource> m_dataSource;
    base::WeakDelegate<PickerViewDelegate> m_delegate;
    bool m_loaded = false, m_indicator = false;
    std::vector<size_t> m_rows;
    std::vector<long> m_selected;
};

}  // namespace tk
