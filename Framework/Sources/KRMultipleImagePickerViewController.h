#pragma once
// The tablet's list of the linked photos a card may show: one row per
// offered photo (its label and picture, a checkmark on the selected one) and
// a last row that opens the photo library. Choosing a row tells the delegate.
// Main thread only.

#include "KRUIPerson.h"

#include "Base/Protocol.h"
#include "Base/Value.h"
#include "Toolkit/TableViewController.h"

#include <optional>
#include <string>
#include <vector>

class KRMultipleImagePickerViewController;

// Told what was chosen in the list (the photo menu).
class KRMultipleSourceImagePickerDelegate : public base::Protocol {
public:
    virtual void multipleSourcePicker_didSelectPerson(KRMultipleImagePickerViewController* picker,
                                                      KRUIPerson* person) = 0;
    virtual void multipleSourcePickerDidSelectPhotoPicker(KRMultipleImagePickerViewController* picker) = 0;
};

class KRMultipleImagePickerViewController final : public tk::TableViewController,
                                                  public tk::TableViewDataSource,
                                                  public tk::TableViewDelegate,
                                                  public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath {
public:
    static constexpr float kRowHeight = 56;
    static constexpr float kPopoverWidth = 320;

    // An empty list.
    static base::Ref<KRMultipleImagePickerViewController> initWithStyle(tk::TableViewStyle style) {
        return base::adoptRef(new KRMultipleImagePickerViewController(style));
    }

    // Not retained.
    KRMultipleSourceImagePickerDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRMultipleSourceImagePickerDelegate* delegate) { m_delegate = delegate; }

    // Entries: "title", and "imageData" and "person" when given.
    const std::vector<base::Dictionary>& entries() const { return m_entries; }
    size_t selectedIndex() const { return m_selectedIndex; }

    // Appends an entry when there is a title (selected: it becomes the
    // selected index); in every case sizes the popover to the rows.
    void addImageData_title_isSelectedImage_person(const std::optional<base::Data>& data,
                                                   const std::optional<std::string>& title, bool selected,
                                                   KRUIPerson* person);

    void viewDidLoad() override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;

private:
    explicit KRMultipleImagePickerViewController(tk::TableViewStyle style) : tk::TableViewController(style) {}

    std::vector<base::Dictionary> m_entries;
    size_t m_selectedIndex = 0;
    base::WeakDelegate<KRMultipleSourceImagePickerDelegate> m_delegate;
};
