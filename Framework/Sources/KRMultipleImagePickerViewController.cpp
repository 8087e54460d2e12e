/*
 * Backs the table with a vector of entries: row n shows entry n, and the row just past the last
 * entry leads to the photo library. Adding an entry updates the vector and the popover size but
 * does not reload the table, so entries belong in before the rows are first shown. A tap is mapped
 * back through the same row numbering and passed to the delegate.
 */
#include "KRMultipleImagePickerViewController.h"

#include "KRFrameworkBundles.h"

#include "Toolkit/Image.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/Label.h"

#include <algorithm>

namespace {
constexpr const char* kCellIdentifier = "Cell";
}  // namespace

void KRMultipleImagePickerViewController::addImageData_title_isSelectedImage_person(
    const std::optional<base::Data>& data, const std::optional<std::string>& title, bool selected, KRUIPerson* person) {
    if (title) {
        base::Dictionary entry;
        entry.set("title", base::Value(*title));
        if (data) entry.set("imageData", base::Value(*data));
        if (person) entry.set("person", base::Value(base::RefPtr<base::Object>(person)));
        m_entries.push_back(std::move(entry));
        // Taken after the append, so it names the new entry. A later selected entry replaces an
        // earlier one, and with none selected index 0 keeps the checkmark.
        if (selected) m_selectedIndex = m_entries.size() - 1;
    }
    // The extra row is the library row: two entries give 56 * 3 = 168 in height.
    setContentSizeForViewInPopover(tk::Size(kPopoverWidth, kRowHeight * float(m_entries.size() + 1)));
}

void KRMultipleImagePickerViewController::viewDidLoad() {
    tk::TableViewController::viewDidLoad();
    setTitle(KRLocalizedFrameworkString("CHOOSE_PHOTO"));
    if (tk::TableView* table = tableView()) table->setRowHeight(kRowHeight);
}

int64_t KRMultipleImagePickerViewController::tableView_numberOfRowsInSection(tk::TableView*, int64_t) {
    return int64_t(m_entries.size()) + 1;
}

base::RefPtr<tk::TableViewCell> KRMultipleImagePickerViewController::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                                     tk::IndexPath path) {
    // A reused cell still carries its former row's content, so both branches below set text,
    // alignment, image and accessory, even when the value is null or none.
    base::RefPtr<tk::TableViewCell> cell = table->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = tk::TableViewCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, kCellIdentifier);
    // Clamped before the cast, because a negative row would turn into a huge unsigned number.
    const size_t row = size_t(std::max<int64_t>(path.row, 0));
    if (row < m_entries.size()) {
        const base::Dictionary& entry = m_entries[row];
        cell->textLabel()->setText(entry.get("title").stringOr());
        cell->textLabel()->setTextAlignment(tk::TextAlignmentLeft);
        const base::Data* data = entry.get("imageData").asData();
        cell->imageView()->setImage(data ? tk::Image::imageWithData(*data) : nullptr);
        cell->setAccessoryType(row == m_selectedIndex ? tk::TableViewCellAccessoryCheckmark
                                                      : tk::TableViewCellAccessoryNone);
    } else {
        cell->textLabel()->setText(KRLocalizedFrameworkString("CHOOSE_LIBRARY_PHOTO"));
        cell->textLabel()->setTextAlignment(tk::TextAlignmentCenter);
        cell->imageView()->setImage(nullptr);
        cell->setAccessoryType(tk::TableViewCellAccessoryNone);
    }
    return cell;
}

void KRMultipleImagePickerViewController::tableView_didSelectRowAtIndexPath(tk::TableView*, tk::IndexPath path) {
    // Keeps the picker alive if the delegate lets go of it during the callback.
    base::Ref<KRMultipleImagePickerViewController> keep(*this);
    auto delegate = m_delegate.lock();
    if (!delegate || path.row < 0) return;
    const size_t row = size_t(path.row);
    if (row < m_entries.size()) {
        // Null when the entry was added without a person; the delegate is still called.
        base::RefPtr<KRUIPerson> person = m_entries[row].get("person").asObjectOf<KRUIPerson>();
        delegate->multipleSourcePicker_didSelectPerson(this, person.get());
    } else if (row == m_entries.size()) {
        delegate->multipleSourcePickerDidSelectPhotoPicker(this);
    }
}
