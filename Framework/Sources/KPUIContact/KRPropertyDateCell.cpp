/*
 * Edits a date through a picker and writes each choice straight into the row item, whose text the
 * field then shows. A tap reaches textFieldShouldBeginEditing, which hands the picker to the field
 * as its input view or, on a tablet, refuses editing and queues a presentation. Both ways go
 * through datePicker(), which builds the picker from the item's components. The picker therefore
 * belongs to one row, and prepareForReuse must drop it before the cell serves another.
 */
#include "KPUIContact/KRPropertyDateCell.h"

#include "KPUIContact/KPDate.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KRDateFormatting.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertyGroupDateItem.h"

#include "Base/RunLoop.h"
#include "Base/TimeZone.h"
#include "Toolkit/Application.h"
#include "Toolkit/Color.h"
#include "Toolkit/Device.h"
#include "Toolkit/Window.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertyDateCell> registration("KRPropertyDateCell");

std::optional<base::DateComponents> componentsOf(const KRPropertyGroupItem* item) {
    const auto* dateItem = dynamic_cast<const KRPropertyGroupDateItem*>(item);
    return dateItem ? dateItem->components() : std::nullopt;
}

// Two forms count as yearless: no year at all, or the placeholder year kKRYearlessDateYear.
bool hasYear(const base::DateComponents& components) {
    return components.year && *components.year != kKRYearlessDateYear;
}

base::Value dateValue(base::DateComponents components) {
    return base::Value(base::RefPtr<base::Object>(KPDateComponents::componentsWith(std::move(components)).ptr()));
}
}  // namespace

KRPropertyDateCell::KRPropertyDateCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRPropertySimpleCell(style, std::move(reuseIdentifier)) {
    m_localeObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::CurrentLocaleDidChangeNotification, nullptr,
        [weak = base::WeakPtr<KRPropertyDateCell>(this)](const base::Notification&) {
            if (auto cell = weak.get()) cell->localeUpdated();
        });
}

KRPropertyDateCell::~KRPropertyDateCell() = default;

void KRPropertyDateCell::setEditing_animated(bool editing, bool animated) {
    // Worked out before the base call, after which isEditing() would already answer for the new
    // mode.
    const bool entering = editing && !isEditing();
    KRPropertySimpleCell::setEditing_animated(editing, animated);
    tk::TextField* field = textField();
    if (!entering || !field) return;
    field->setClearButtonMode(tk::TextFieldViewModeNever);
    // No visible caret: the field only shows the day.
    field->setTintColor(tk::Color::clearColor());
    field->setDelegate(this);
}

void KRPropertyDateCell::prepareForReuse() {
    KRPropertySimpleCell::prepareForReuse();
    // Only this cell's own picker is taken off the field; left there, it would go on showing the
    // previous row's day.
    if (tk::TextField* field = textField(); field && field->inputView() == m_datePicker.get())
        field->setInputView(nullptr);
    m_datePicker = nullptr;
    // The holder's view is the dropped picker, so the holder has to go with it.
    m_contentViewController = nullptr;
}

void KRPropertyDateCell::localeUpdated() {
    KRPropertyGroupItem* item = propertyItem();
    if (!item) return;
    std::string text = item->displayStringForValue(item->labeledValue()->value()).value_or("");
    if (tk::TextField* field = textField()) field->setText(text);
    valueLabel()->setText(text);
}

bool KRPropertyDateCell::_shouldUseYearlessPickerForDateComponents(
    const std::optional<base::DateComponents>& components) const {
    // datePicker() stores the picker before asking, so its own calendar decides; without a picker
    // the current one does. Under the Gregorian calendar a date from 1990 still gets the
    // optional-year mode; under another calendar it gets the plain date mode.
    base::CalendarIdentifier calendar = m_datePicker ? m_datePicker->calendar() : base::Calendar::currentIdentifier();
    return calendar == base::CalendarIdentifier::Gregorian || !components || !hasYear(*components);
}

tk::DatePicker* KRPropertyDateCell::datePicker() {
    if (m_datePicker) return m_datePicker.get();
    base::Ref<tk::DatePicker> picker = tk::DatePicker::create();
    m_datePicker = picker;
    // The device's zone must not shift the day: midnight GMT on 1 May would read as 30 April five
    // hours to the west.
    picker->setTimeZone(base::TimeZone::gmt());
    picker->addTarget_action_forControlEvents(this, TK_SELECTOR(KRPropertyDateCell, dateChanged),
                                              tk::ControlEventValueChanged);
    KRPropertyGroupItem* item = propertyItem();
    std::optional<base::DateComponents> components = componentsOf(item);
    const bool yearless = _shouldUseYearlessPickerForDateComponents(components);
    picker->setDatePickerMode(yearless ? tk::DatePickerModeDateYearOptional : tk::DatePickerModeDate);
    if (components) {
        if (std::optional<base::Date> date = KPDate::dateFromComponents(*components)) picker->setDate(*date);
        // The plain date mode counts as having a year; in the optional-year mode the row's own
        // components decide.
        picker->setHasYear(!yearless || hasYear(*components));
    } else if (item) {
        // An empty row takes the picker's day at once.
        base::DateComponents today =
            yearless ? KPDate::yearlessComponentsFromDate(picker->date()) : KPDate::componentsFromDate(picker->date());
        if (yearless) {
            base::DateComponents day = today;
            if (std::optional<base::Date> date = KPDate::dateFromComponents(day)) picker->setDate(*date);
            picker->setHasYear(false);
        }
        // Stored here because dateChanged runs only when the user moves the picker; someone
        // content with the first day shown would otherwise leave the row empty.
        item->updateLabeledValueWithValue(dateValue(today));
        if (tk::TextField* field = textField()) field->setText(item->displayValue().value_or(""));
    }
    return picker.ptr();
}

tk::ViewController* KRPropertyDateCell::contentViewController() {
    if (m_contentViewController) return m_contentViewController.get();
    tk::DatePicker* picker = datePicker();
    base::Ref<tk::ViewController> holder = tk::ViewController::create();
    holder->setView(picker);
    holder->setPreferredContentSize(picker->sizeThatFits(tk::Size{}));
    m_contentViewController = holder;
    return holder.ptr();
}

void KRPropertyDateCell::dateChanged(base::Object*) {
    KRPropertyGroupItem* item = propertyItem();
    if (!item || !m_datePicker) return;
    // Keeps the cell alive in case the item's change leads to its release.
    base::Ref<KRPropertyDateCell> keep(*this);
    const tk::DatePicker& picker = *m_datePicker;
    // A day picked without a year stays without one.
    const bool withoutYear = picker.datePickerMode() == tk::DatePickerModeDateYearOptional && !picker.hasYear();
    item->updateLabeledValueWithValue(dateValue(withoutYear ? KPDate::yearlessComponentsFromDate(picker.date())
                                                            : KPDate::componentsFromDate(picker.date())));
    if (tk::TextField* field = textField()) field->setText(item->displayValue().value_or(""));
}

bool KRPropertyDateCell::textFieldShouldBeginEditing(tk::TextField* field) {
    KRPropertyGroupItem* item = propertyItem();
    if (tk::Device::current().userInterfaceIdiom() != tk::UserInterfaceIdiomTablet) {
        field->setInputView(datePicker());
        return !(item && item->isReadonly());
    }
    // Queued so that this call can refuse editing and return before presentPickerFromField ends
    // the current editing. The cell or the field may be gone by then, hence the weak pointers.
    base::MainQueue::async([weak = base::WeakPtr<KRPropertyDateCell>(this), field = base::WeakPtr<tk::TextField>(field)] {
        base::RefPtr<KRPropertyDateCell> cell = weak.get();
        base::RefPtr<tk::TextField> sender = field.get();
        if (cell && sender) cell->presentPickerFromField(sender.get());
    });
    return false;
}

void KRPropertyDateCell::presentPickerFromField(tk::TextField* field) {
    if (tk::Window* window = tk::Window::keyWindow())
        if (auto* responder = dynamic_cast<tk::View*>(window->firstResponder())) responder->endEditing(true);
    tk::ViewController* holder = contentViewController();
    // The holder is reused, so a second tap while it is on screen must not present it again.
    if (holder->presentingViewController()) return;
    if (auto presenter = lockedPresenter()) presenter->sender_presentViewController(field, holder);
}
