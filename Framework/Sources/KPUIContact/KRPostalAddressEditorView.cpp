/*
 * Edits a postal address as a table of text fields whose rows follow the country's format.
 * cellsLayout turns the format into rows of keys, tableView_cellForRowAtIndexPath binds one field
 * to each key, and every text change goes back through setValueForKey into the address before the
 * control sends its value-changed event. A new address or country calls dropRows and reloads,
 * because the layout, the key-to-field map, the observers and the street line mapping all belong
 * to one set of rows. The country field doesn't take typing: it opens a country picker, whose
 * answer restarts that cycle.
 */
#include "KPUIContact/KRPostalAddressEditorView.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Image+Tinting.h"
#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KRHostSwitches.h"
#include "KRKeyboardSettings.h"
#include "KRSplitTextFieldCell.h"
#include "KPUIContact/KRTextFieldCell.h"

#include "Base/Assert.h"
#include "Base/RunLoop.h"
#include "Base/StringUtilities.h"
#include "Toolkit/Selector.h"
#include "ContactsDatabase/KRProperties.h"
#include "Toolkit/ImageView.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kSplitCellIdentifier = "KRSplitTextFieldCell";
constexpr std::string_view kStreetKey = "Street";
constexpr std::string_view kCountryKey = "Country";
// These two keys exist only inside the editor. The address and the format know a single street
// value, and each key stands for one line of it.
constexpr const char* kStreetRowKeys[] = {"Street1", "Street2"};
// The street row a key names (0 or 1), or nothing.
std::optional<size_t> streetRow(std::string_view key) {
    for (size_t row = 0; row < std::size(kStreetRowKeys); ++row)
        if (key == kStreetRowKeys[row]) return row;
    return std::nullopt;
}

// The lines of a street value: none for an empty one.
std::vector<std::string> streetLines(const std::string& street) {
    // An empty street must count as zero lines, not as one empty line: writeStreetRow compares the
    // count with a row's line to choose between adding and overwriting.
    return street.empty() ? std::vector<std::string>() : base::split(street, "\n");
}

}  // namespace

// ---- Creation ------------------------------------------------------------------------

base::Ref<KRPostalAddressEditorView> KRPostalAddressEditorView::initWithFrame(const tk::Rect& frame) {
    base::Ref<KRPostalAddressEditorView> editor = base::adoptRef(new KRPostalAddressEditorView(frame));
    editor->m_tableView->setDataSource(editor.ptr());
    editor->m_tableView->setDelegate(editor.ptr());
    return editor;
}

// The table fills the control and doesn't scroll by itself; sizeThatFits asks for the height of
// all rows instead.
KRPostalAddressEditorView::KRPostalAddressEditorView(const tk::Rect& frame)
    : tk::Control(frame),
      m_tableView(tk::TableView::initWithFrame_style(tk::Rect{{0, 0}, frame.size}, tk::TableViewStylePlain)),
      m_addressFormats(KPPostalAddress::addressFormatsDictionary()) {
    m_tableView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    m_tableView->setScrollEnabled(false);
    m_tableView->registerClass_forCellReuseIdentifier<KRSplitTextFieldCell>(kSplitCellIdentifier);
    addSubview(m_tableView.ptr());
}

// Text fields and the table can be referenced from elsewhere and outlive the editor, so what
// points back at it is undone here. A field's delegate is cleared only if it is still this editor,
// since another owner may have taken the field over.
KRPostalAddressEditorView::~KRPostalAddressEditorView() {
    m_fieldObservers.clear();
    for (auto& [key, field] : m_textFields)
        if (field->delegate() == this) field->setDelegate(nullptr);
    m_tableView->setDataSource(nullptr);
    m_tableView->setDelegate(nullptr);
    if (m_countryPicker) m_countryPicker->setDelegate(nullptr);
}

// ---- The address -----------------------------------------------------------------------

std::string KRPostalAddressEditorView::normalizedCountryCode(std::string_view countryCode) {
    static constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
        {"ja", "jp"}, {"uk", "gb"}, {"cs", "cz"}};
    // Lowercased first because the replacement table is in lower case: "UK" becomes "uk" and then
    // "gb", while "DE" has no entry and comes back as "de".
    std::string code = base::lowercased(countryCode);
    for (const auto& [from, to] : kReplacements)
        if (code == from) return std::string(to);
    return code;
}

// Creates the address on first need, with the default country, so address() has something to
// return even after setAddress(nullptr).
KPMutablePostalAddress& KRPostalAddressEditorView::mutableAddress() {
    if (!m_address) {
        m_address = KPMutablePostalAddress::postalAddress();
        m_address->setISOCountryCode(KPPostalAddress::defaultCountryCode());
    }
    return *m_address;
}

KPPostalAddress* KRPostalAddressEditorView::address() { return &mutableAddress(); }

void KRPostalAddressEditorView::setAddress(const KPPostalAddress* address) {
    // Handing back the editor's own address changes nothing, which keeps the current rows and the
    // focus in them.
    if (address && address == m_address.get()) return;
    // The editor works on its own mutable copy, so typing doesn't alter the caller's object.
    m_address = address ? base::RefPtr<KPMutablePostalAddress>(address->mutableCopy()) : nullptr;
    // The normalised code is written back, so the address and the format lookup agree on one
    // spelling. Without an address there is no code, so the pointer isn't touched when it is null.
    if (std::optional<std::string> code = addressCountryCode()) m_address->setISOCountryCode(*code);
    dropRows();
    m_tableView->reloadData();
}

// An empty code is treated like a missing one, which lets countryCodeOrDefault replace both with
// the default.
std::optional<std::string> KRPostalAddressEditorView::addressCountryCode() const {
    if (!m_address) return std::nullopt;
    std::optional<std::string> code = m_address->ISOCountryCode();
    if (!code || code->empty()) return std::nullopt;
    return normalizedCountryCode(*code);
}

std::string KRPostalAddressEditorView::countryCodeOrDefault() const {
    return addressCountryCode().value_or(KPPostalAddress::defaultCountryCode());
}

// A country without a format of its own borrows the default country's. The result is null if that
// is absent too, so callers test it.
const base::Dictionary* KRPostalAddressEditorView::formatForCountryCode(const std::string& code) const {
    if (const base::Dictionary* format = m_addressFormats.get(code).asDictionary()) return format;
    return m_addressFormats.get(KPPostalAddress::defaultCountryCode()).asDictionary();
}

// A street row reads the line it is mapped to, or the line of its own number when it has no
// mapping. For "a\nb", Street1 gives "a" and Street2 gives "b"; for "a" alone, Street2 gives an
// empty string.
std::string KRPostalAddressEditorView::valueForKey(const std::string& key) const {
    if (!m_address) return std::string();
    const base::Dictionary& dictionary = m_address->addressDictionary();
    if (std::optional<size_t> row = streetRow(key)) {
        const size_t line = m_streetLineOfRow[*row].value_or(*row);
        std::vector<std::string> lines = streetLines(dictionary.get(kStreetKey).stringOr());
        return line < lines.size() ? lines[line] : std::string();
    }
    return dictionary.get(key).stringOr();
}

void KRPostalAddressEditorView::setValueForKey(const std::string& key, const std::string& text) {
    if (std::optional<size_t> row = streetRow(key)) return writeStreetRow(*row, text);
    KPMutablePostalAddress& address = mutableAddress();
    // The dictionary is copied, changed and set back as a whole. Clearing a field stores an empty
    // string under its key; the key is not removed.
    base::Dictionary dictionary = address.addressDictionary();
    dictionary.set(key, base::Value(text));
    address.setAddressDictionary(std::move(dictionary));
}

// A row writes its own line. A row past the street's last line adds its text
// as a new line (into an empty street: the first line) and keeps writing that
// line from then on; a first row typed while the second row holds the first
// line puts its text in front of it.
void KRPostalAddressEditorView::writeStreetRow(size_t row, const std::string& text) {
    KPMutablePostalAddress& address = mutableAddress();
    base::Dictionary dictionary = address.addressDictionary();
    std::vector<std::string> lines = streetLines(dictionary.get(kStreetKey).stringOr());
    const size_t other = 1 - row;
    const size_t line = m_streetLineOfRow[row].value_or(row);
    if (row < other && m_streetLineOfRow[other] == line) {
        lines.insert(lines.begin() + std::ptrdiff_t(std::min(line, lines.size())), text);
        m_streetLineOfRow[other] = *m_streetLineOfRow[other] + 1;
    } else if (line >= lines.size()) {
        lines.push_back(text);
        m_streetLineOfRow[row] = lines.size() - 1;
    } else {
        // Lines past the second have no row but survive an edit: writing "x" to Street2 of
        // "a\nb\nc" gives "a\nx\nc".
        lines[line] = text;
    }
    dictionary.set(std::string(kStreetKey), base::Value(base::join(lines, "\n")));
    address.setAddressDictionary(std::move(dictionary));
}

// ---- Rows ------------------------------------------------------------------------------

void KRPostalAddressEditorView::dropRows() {
    // These are cleared together. A street mapping left over from an earlier address would make a
    // row read and write the wrong line, and an old field entry would tie a key to a field no
    // longer on show.
    m_cellsLayout.reset();
    m_textFields.clear();
    m_fieldObservers.clear();
    m_streetLineOfRow[0].reset();
    m_streetLineOfRow[1].reset();
}

// Builds the rows on first use and keeps them until dropRows, so the returned reference is good
// only until then. The format "Street\nA B\nCountry" gives {Street1}, {Street2}, {A, B},
// {Country}. Without a format there are no rows.
const KRPostalAddressEditorView::RowLayout& KRPostalAddressEditorView::cellsLayout() {
    if (m_cellsLayout) return *m_cellsLayout;
    m_textFields.clear();
    m_fieldObservers.clear();
    const std::string code = countryCodeOrDefault();
    const base::Dictionary* format = formatForCountryCode(code);
    RowLayout rows;
    const std::string editFormat = format ? format->get("EDIT_FORMAT").stringOr() : std::string();
    for (const std::string& rawLine : base::split(editFormat, "\n")) {
        const std::string line = base::trimmedWhitespaceAndNewlines(rawLine);
        if (line.empty()) continue;
        if (line == kStreetKey) {
            // The single street line of the format becomes two rows, one for each street key.
            for (const char* key : kStreetRowKeys) rows.push_back({key});
            continue;
        }
        std::vector<std::string> parts;
        // Several spaces in a row would leave empty parts, which would count as extra fields; they
        // are dropped.
        for (std::string& part : base::split(line, " "))
            if (!part.empty()) parts.push_back(std::move(part));
        rows.push_back(std::move(parts));
    }
    // An address with no country name gets the one for its code, so the country row isn't blank.
    // This call also creates the address if there was none, which is why m_address can be used
    // directly below. No value-changed event is sent for it.
    if (mutableAddress().country().value_or("").empty()) {
        std::string name = KPPostalAddress::localizedCountryNameForCountryCode(code);
        if (!name.empty()) m_address->setCountry(std::move(name));
    }
    m_cellsLayout = std::move(rows);
    return *m_cellsLayout;
}

int64_t KRPostalAddressEditorView::tableView_numberOfRowsInSection(tk::TableView*, int64_t) {
    return int64_t(cellsLayout().size());
}

base::Ref<tk::TableViewCell> KRPostalAddressEditorView::cellWithIdentifier(const std::string& identifier,
                                                                           tk::IndexPath path) {
    // The editor's own cells first, then those made ahead in the card's
    // editing pool, else a new one.
    if (base::RefPtr<tk::TableViewCell> cell = m_tableView->dequeueReusableCellWithIdentifier(identifier))
        return cell.releaseNonNull();
    if (base::RefPtr<tk::TableViewCell> pooled = KRCachingTableView::takeCellFromPool_editing(identifier, true))
        return pooled.releaseNonNull();
    // The split cell's class is registered with the table, so this call makes one when none is
    // free. The editor registers no class for the single-field cell, which is therefore created by
    // hand below.
    if (identifier == kSplitCellIdentifier)
        return m_tableView->dequeueReusableCellWithIdentifier_forIndexPath(identifier, path);
    base::Ref<KRTextFieldCell> cell =
        KRTextFieldCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleEditableText, identifier);
    cell->setTextFieldOffset(12);
    return cell;
}

// One key in the row calls for a single-field cell, two for a split cell, and the fields are
// paired with the keys from left to right. The layout decides this, so a format line with three
// parts fails the assertion.
base::RefPtr<tk::TableViewCell> KRPostalAddressEditorView::tableView_cellForRowAtIndexPath(tk::TableView*,
                                                                                           tk::IndexPath path) {
    const RowLayout& rows = cellsLayout();
    const std::vector<std::string>& keys = rows.at(size_t(path.row));
    KR_ASSERT(keys.size() == 1 || keys.size() == 2, "Only one or two cells per line are supported.");
    std::vector<tk::TextField*> fields;
    base::Ref<tk::TableViewCell> cell =
        cellWithIdentifier(keys.size() == 2 ? kSplitCellIdentifier : kKRTextFieldCellReuseIdentifier, path);
    if (auto* split = dynamic_cast<KRSplitTextFieldCell*>(cell.ptr())) {
        fields = {split->textFieldLeft(), split->textFieldRight()};
    } else if (auto* single = dynamic_cast<KRTextFieldCell*>(cell.ptr())) {
        fields = {single->editableTextField()};
    }
    KR_ASSERT(fields.size() == keys.size(), "We should have as many text fields as there are line parts.");
    cell->setSelectionStyle(tk::TableViewCellSelectionStyleNone);
    cell->textLabel()->setHidden(true);
    const base::Dictionary* format = formatForCountryCode(countryCodeOrDefault());
    // Has to come before the country loop: setUpField clears every field's delegate, and the
    // country field gets its own back afterwards.
    for (size_t i = 0; i < fields.size(); ++i) setUpField(fields[i], keys[i], format);

    // The country row: a chevron that is always shown, and the editor decides
    // whether it begins editing.
    for (size_t i = 0; i < fields.size(); ++i) {
        tk::TextField* field = fields[i];
        // A reused cell may have shown the country before, so the views on both sides are removed
        // from each field before the key is looked at.
        field->setLeftView(nullptr);
        field->setRightView(nullptr);
        if (keys[i] != kCountryKey) continue;
        KRImageRef chevron = Tinting::kr_tintedImageNamed_withTint("card-edit-label-chevron",
                                                                   KRUIDefaultColors::cardCellSeparatorColor().get());
        const bool rightToLeft =
            field->effectiveUserInterfaceLayoutDirection() == tk::UserInterfaceLayoutDirectionRightToLeft;
        // The chevron sits at the trailing edge: in right-to-left layouts it moves to the left
        // side of the field and is mirrored to match.
        if (chevron && rightToLeft) chevron = chevron->imageWithHorizontallyFlippedOrientation();
        base::Ref<tk::ImageView> view = tk::ImageView::initWithImage(chevron);
        if (rightToLeft) {
            field->setLeftView(view);
            field->setLeftViewMode(tk::TextFieldViewModeAlways);
        } else {
            field->setRightView(view);
            field->setRightViewMode(tk::TextFieldViewModeAlways);
        }
        // Makes this field ask textFieldShouldBeginEditing, which opens the picker instead of the
        // keyboard.
        field->setDelegate(this);
    }
    return cell;
}

// Brings a new or reused field into a complete state for one key: text, placeholder, colour,
// keyboard, actions and observer. Anything left out here would carry over from the cell's earlier
// use.
void KRPostalAddressEditorView::setUpField(tk::TextField* field, const std::string& key, const base::Dictionary* format) {
    field->setText(valueForKey(key));
    // The format names the street once, so both street rows look their placeholder up under that
    // key.
    const std::string labelKey = streetRow(key) ? std::string(kStreetKey) : key;
    const std::string label = format ? format->get(labelKey).stringOr() : std::string();
    field->setPlaceholder(label.empty() ? std::string() : KRKinrollCopyLocalizedLabel(label).value_or(std::string()));
    field->setTextColor(fieldTextColor());
    field->setClearButtonMode(tk::TextFieldViewModeNever);
    field->setAdjustsFontSizeToFitWidth(false);
    field->setDelegate(nullptr);
    std::optional<base::Dictionary> settings = m_address ? m_address->keyboardSettingsForAddressPart(key) : std::nullopt;
    const base::Dictionary* dictionary = settings ? &*settings : nullptr;
    tk::TextInputTraits& traits = field->inputTraits();
    traits.returnKeyType = tk::ReturnKeyNext;
    traits.keyboardType = KRKeyboardSettings::keyboardTypeFromDictionary(dictionary);
    traits.autocapitalizationType = KRKeyboardSettings::autocapitalizationTypeFromDictionary(dictionary);
    traits.autocorrectionType = KRKeyboardSettings::autocorrectionTypeFromDictionary(dictionary);
    field->setEnabled(isEnabled());
    field->setUserInteractionEnabled(isEnabled());
    const tk::Selector returned = TK_SELECTOR(KRPostalAddressEditorView, textFieldReturned);
    // Removed before it is added, so a reused field has the action once. Registered twice, one
    // Return would move the focus two fields on.
    field->removeTarget_action_forControlEvents(this, &returned, tk::ControlEventEditingDidEndOnExit);
    field->addTarget_action_forControlEvents(this, returned, tk::ControlEventEditingDidEndOnExit);
    base::WeakPtr<KRPostalAddressEditorView> weak(this);
    // Keyed by field, so setting the same field up again replaces its earlier observation. The
    // editor is held weakly because it owns these tokens itself.
    m_fieldObservers[field] = base::NotificationCenter::defaultCenter().addObserver(
        tk::TextFieldTextDidChangeNotification, field, [weak, field](const base::Notification&) {
            if (base::RefPtr<KRPostalAddressEditorView> editor = weak.get()) editor->textFieldChanged(field);
        });
    // Assigns over an existing entry: after a reload the key may be shown by another cell's field,
    // and typing must be matched against the current one.
    m_textFields.insert_or_assign(key, base::Ref<tk::TextField>(*field));
}

// Being disabled wins over the caller's text attributes, and those win over the default colour.
base::RefPtr<tk::Color> KRPostalAddressEditorView::fieldTextColor() const {
    if (!isEnabled()) return KRUIDefaultColors::cardValueReadonlyTextColor();
    if (base::RefPtr<tk::Color> color =
            m_valueTextAttributes.get(TextAttributes::kForegroundColorAttribute).asObjectOf<tk::Color>())
        return color;
    return KRUIDefaultColors::cardValueTextColor();
}

void KRPostalAddressEditorView::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                                            tk::IndexPath) {
    // Cells take the table's colour as they are displayed, so setBackgroundColor needs to reach
    // only the table.
    cell->setBackgroundColor(base::RefPtr<tk::Color>(table->backgroundColor()));
}

// ---- Typing and the country -------------------------------------------------------------

void KRPostalAddressEditorView::textFieldChanged(tk::TextField* field) {
    base::Ref<KRPostalAddressEditorView> keep(*this);
    // The notification carries a field, not a key, so the map is searched by pointer. A field that
    // has since been dropped from the rows is ignored.
    auto it = std::find_if(m_textFields.begin(), m_textFields.end(),
                           [field](const auto& entry) { return entry.second.ptr() == field; });
    if (it == m_textFields.end()) return;
    // The address is updated before the event goes out, so a listener that reads address() sees
    // the new text.
    setValueForKey(it->first, field->text());
    sendActionsForControlEvents(tk::ControlEventValueChanged);
}

// Walks the fields in layout order, and the first usable one after the sender gets the focus. With
// rows {Street1}, {A, B}, {Country}, Return in A moves to B; Return in B passes over the country,
// finds nothing more and closes the keyboard.
void KRPostalAddressEditorView::textFieldReturned(base::Object* sender) {
    base::Ref<KRPostalAddressEditorView> keep(*this);
    bool passed = false;
    for (const std::vector<std::string>& keys : cellsLayout()) {
        for (const std::string& key : keys) {
            auto it = m_textFields.find(key);
            // A row whose cell hasn't been made yet has no field to move to.
            if (it == m_textFields.end()) continue;
            if (passed) {
                // Focusing the country field would open the picker, which Return shouldn't do.
                if (key == kCountryKey) continue;
                it->second->becomeFirstResponder();
                return;
            }
            passed = it->second.ptr() == sender;
        }
    }
    // The cast holds because `passed` is set only when the sender matched one of the text fields
    // in the map.
    if (passed) static_cast<tk::TextField*>(sender)->resignFirstResponder();
}

// Answers false on every path, so the country field doesn't enter editing; a tap on it opens the
// picker.
bool KRPostalAddressEditorView::textFieldShouldBeginEditing(tk::TextField* field) {
    auto country = m_textFields.find(std::string(kCountryKey));
    KR_ASSERT(country != m_textFields.end() && country->second.ptr() == field,
              "only the country text field should set a delegate.");
    base::Ref<KRPostalAddressEditorView> keep(*this);
    // One picker at a time: another tap while one is open does nothing until finishCountryPicker
    // clears the member.
    if (m_countryPicker) return false;
    m_countryPicker = KRCountryPickerController::initWithFormfileName_bundle(std::nullopt, nullptr);
    m_countryPicker->setDelegate(this);
    if (auto presenter = m_delegate.lock())
        presenter->sender_presentViewController(field->superview(), m_countryPicker.get());
    return false;
}

void KRPostalAddressEditorView::finishCountryPicker(KRCountryPickerController* picker) {
    base::Ref<KRPostalAddressEditorView> keep(*this);
    // m_countryPicker may be the last reference, and the picker is still inside the call that
    // reported to us, so it is kept until this method ends.
    base::Ref<KRCountryPickerController> held(*picker);
    if (auto presenter = m_delegate.lock()) presenter->sender_dismissViewController(this, picker);
    // The presenter's callback can run other code first, so the member is cleared only if it still
    // names this picker.
    if (m_countryPicker.get() == picker) {
        m_countryPicker->setDelegate(nullptr);
        m_countryPicker = nullptr;
    }
}

// The order matters: the address gets its new country, the old rows go, and only then are the
// events sent, so a listener that calls sizeThatFits gets the height for the new format. The
// picker is closed last.
void KRPostalAddressEditorView::countryPicker_didPickCountryCode(KRCountryPickerController* picker,
                                                                 const std::string& countryCode) {
    base::Ref<KRPostalAddressEditorView> keep(*this);
    KPMutablePostalAddress& address = mutableAddress();
    address.setISOCountryCode(countryCode);
    address.setCountry(KPPostalAddress::localizedCountryNameForCountryCode(countryCode));
    dropRows();
    m_tableView->reloadData();
    sendActionsForControlEvents(tk::ControlEventValueChanged);
    sendActionsForControlEvents(kKRPostalAddressEditorLayoutChangedEvent);
    finishCountryPicker(picker);
}

void KRPostalAddressEditorView::countryPickerDidCancel(KRCountryPickerController* picker) { finishCountryPicker(picker); }

// ---- The control ----------------------------------------------------------------------------

tk::Size KRPostalAddressEditorView::sizeThatFits(const tk::Size&) const {
    // The method is const, but the first call may have to build the row layout. The height is rows
    // times row height: 5 rows of 44 give 220. The width is the current one, whatever size was
    // offered.
    auto* self = const_cast<KRPostalAddressEditorView*>(this);
    return tk::Size{bounds().size.width, float(self->cellsLayout().size()) * m_tableView->rowHeight()};
}

// Changes the existing fields in place, without a reload, so the text stays as it is. Fields set
// up later read isEnabled in setUpField.
void KRPostalAddressEditorView::setEnabled(bool enabled) {
    tk::Control::setEnabled(enabled);
    base::RefPtr<tk::Color> color =
        enabled ? KRUIDefaultColors::cardValueTextColor() : KRUIDefaultColors::cardValueReadonlyTextColor();
    for (auto& [key, field] : m_textFields) {
        field->setEnabled(enabled);
        field->setUserInteractionEnabled(enabled);
        field->setTextColor(color);
    }
}

void KRPostalAddressEditorView::setValueTextAttributes(const base::Dictionary& attributes) {
    // Equal attributes skip the reload, which would set up every visible field again.
    if (attributes == m_valueTextAttributes) return;
    m_valueTextAttributes = attributes;
    m_tableView->reloadData();
}

void KRPostalAddressEditorView::setBackgroundColor(base::RefPtr<tk::Color> color) {
    tk::Control::setBackgroundColor(color);
    m_tableView->setBackgroundColor(std::move(color));
}

// Needs the first street row's field, which exists only after the table has made that cell. It is
// false before the first load and for a format without a street.
bool KRPostalAddressEditorView::canBecomeFirstResponder() const {
    return isEnabled() && m_textFields.count(kStreetRowKeys[0]);
}

bool KRPostalAddressEditorView::becomeFirstResponder() {
    auto street = m_textFields.find(kStreetRowKeys[0]);
    return street != m_textFields.end() && street->second->becomeFirstResponder();
}

// The focus is always in one of the fields, so the control counts as first responder when any of
// them is.
bool KRPostalAddressEditorView::isFirstResponder() const {
    return std::any_of(m_textFields.begin(), m_textFields.end(),
                       [](const auto& entry) { return entry.second->isFirstResponder(); });
}

// ---- Pre-caching ------------------------------------------------------------------------------

void KRPostalAddressEditorView::preCacheContent() {
    // Waits half a second on the main run loop, so the cells aren't built during the work in
    // progress. The block captures nothing and needs no editor to exist.
    base::RunLoop::main().schedule(0.5, [] { preCacheCells(); });
}

void KRPostalAddressEditorView::preCacheCells() {
    // Fills the pool that cellWithIdentifier draws on, with the same identifiers and the same
    // editing flag: five single-field cells and one split cell.
    KRCachingTableView::preCacheCells_editing({{kKRTextFieldCellReuseIdentifier, 5}, {kSplitCellIdentifier, 1}}, true);
}
