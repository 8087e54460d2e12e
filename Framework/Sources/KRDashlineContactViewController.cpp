/*
 * Turns the inherited contact card into one for the car display. The constructor switches features
 * off, viewDidLoad styles the table, registers the car rows and puts the name in the navigation
 * bar, and the table holds the focus between appearing and disappearing. The row methods mostly
 * take the base class's answer and adjust it. The properties to show are not chosen here: the list
 * controller sets them before it pushes the card.
 */
#include "KRDashlineContactViewController.h"

#include "Categories/Label+TextAttributes.h"
#include "KRDashlineContactAddressPropertyCell.h"
#include "KRDashlineContactNameView.h"
#include "KRDashlineContactPropertyCell.h"
#include "KRDashlineStyleProvider.h"
#include "KRDashlineUtilities.h"

#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/NavigationItem.h"

#include <algorithm>

namespace {

constexpr float kTextSize = 32;
constexpr float kExtraRowHeight = 40;
constexpr float kKnobLeftMargin = 24, kTouchLeftMargin = 202;
constexpr float kNameViewWidthShare = 0.6f;

// Labels and values share this font and size, so they differ only in the colour passed in.
base::Dictionary textAttributes(base::Ref<tk::Color> color) {
    base::Dictionary attributes;
    attributes.set(TextAttributes::kFontAttribute,
                   base::Value(base::RefPtr<base::Object>(tk::Font::systemFontOfSize(kTextSize))));
    attributes.set(TextAttributes::kForegroundColorAttribute, base::Value(base::RefPtr<base::Object>(std::move(color))));
    return attributes;
}

// The cell class is fixed by the template argument, so the factory captures nothing and passes on
// the reuse identifier it is given.
template <typename Cell> void registerCarCell(KRContactView& table, const std::string& identifier) {
    table.registerCellFactory_forCellReuseIdentifier(
        [](const std::string& reuseIdentifier) {
            return base::Ref<tk::TableViewCell>(
                Cell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, reuseIdentifier));
        },
        identifier);
}

}  // namespace

base::Ref<KRDashlineContactViewController> KRDashlineContactViewController::initWithContact(
    base::Ref<KPContact> contact) {
    return base::adoptRef(new KRDashlineContactViewController(std::move(contact)));
}

KRDashlineContactViewController::KRDashlineContactViewController(base::Ref<KPContact> contact)
    : KRContactViewController(std::move(contact)) {
    // The bar shows no title: the name is its right item.
    setAllowsActions(true);
    setAllowsCardActions(false);
    setAllowsEditing(false);
    setAllowsConferencing(false);
}

void KRDashlineContactViewController::viewDidLoad() {
    // The current card's own set-up is skipped on purpose.
    tk::TableViewController::viewDidLoad();
    // Since the direct base class's viewDidLoad does not run, the data source, the delegate and
    // the cell classes are all set in this method.
    KRContactView* table = contactView();
    const bool knob = KRDashlineUtilities::activeInterfaceMechanismIsHardware();
    table->setCellsLayoutCachingEnabled(false);
    // This height is also the lower limit that tableView_heightForRowAtIndexPath reads back from
    // the table.
    table->setRowHeight(KRDashlineStyleProvider::memberRowHeight());
    table->setBackgroundView(nullptr);
    table->setTableHeaderView(nullptr);
    table->setBackgroundColor(tk::Color::externalDisplayExtraDarkGrayColor());
    table->setTintColor(tk::Color::externalDisplayTealColor());
    // The tint has to be set before this line, which reads it back as the label colour.
    table->setLabelTextAttributes(textAttributes(table->tintColor()));
    table->setValueTextAttributes(textAttributes(tk::Color::whiteColor()));
    // The margins are read, changed and written back, so that only the left one differs from what
    // the table had.
    KRInsets margins = table->contentMargins();
    // The knob value matches the leading 24 in the knob layouts of both car cells; change them
    // together.
    margins.left = knob ? kKnobLeftMargin : kTouchLeftMargin;
    table->setContentMargins(margins);
    if (knob) table->setAllowsSelection(false);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setTakesFocus(true);
    // Phone numbers and the empty property name get the same row class, while postal addresses get
    // their own.
    registerCarCell<KRDashlineContactPropertyCell>(*table, KRContactView::cellIdentifierForProperty(""));
    registerCarCell<KRDashlineContactPropertyCell>(
        *table, KRContactView::cellIdentifierForProperty(KPContactPhoneNumbersProperty));
    registerCarCell<KRDashlineContactAddressPropertyCell>(
        *table, KRContactView::cellIdentifierForProperty(KPContactPostalAddressesProperty));

    base::Ref<KRDashlineContactNameView> name = KRDashlineContactNameView::initWithName(contact());
    tk::Size size = name->sizeThatFits(tk::Size{0, 0});
    // The name may take at most 0.6 of the table's width at load time. In a table 800 wide, a view
    // that wants 600 gets 480; with a photo its label is then laid out 420 wide and truncates.
    size.width = std::min(size.width, table->frame().size.width * kNameViewWidthShare);
    name->setFrame(tk::Rect{{0, 0}, size});
    navigationItem()->setRightBarButtonItem(tk::BarButtonItem::initWithCustomView(name.ptr()));
}

void KRDashlineContactViewController::viewDidAppear(bool animated) {
    KRContactViewController::viewDidAppear(animated);
    // The focus is taken only once the card has appeared, and viewWillDisappear gives it back, so
    // a card that is covered or popped does not keep it.
    contactView()->becomeFirstResponder();
}

void KRDashlineContactViewController::viewWillDisappear(bool animated) {
    KRContactViewController::viewWillDisappear(animated);
    contactView()->resignFirstResponder();
}

float KRDashlineContactViewController::tableView_heightForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) {
    const float height = KRContactViewController::tableView_heightForRowAtIndexPath(table, path);
    const float rowHeight = table->rowHeight();
    // With a row height of 60, a base height of 59 gives 60, but a base height of 60 gives 100:
    // the extra room goes only to rows that already reach the minimum.
    return height >= rowHeight ? height + kExtraRowHeight : rowHeight;
}

bool KRDashlineContactViewController::tableView_canPerformAction_forRowAtIndexPath_withSender(tk::TableView*,
                                                                                              const std::string&,
                                                                                              tk::IndexPath,
                                                                                              base::Object*) {
    return false;
}

void KRDashlineContactViewController::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table,
                                                                                  tk::TableViewCell* cell,
                                                                                  tk::IndexPath path) {
    KRContactViewController::tableView_willDisplayCell_forRowAtIndexPath(table, cell, path);
    // This comes after the base class's call, so that the separator setting made here is the last
    // one. Cells of other kinds are left alone.
    if (auto* row = dynamic_cast<KRContactCell*>(cell)) row->setShowSeparator(true);
}

base::RefPtr<tk::View> KRDashlineContactViewController::viewForHeaderInTableView(KRContactView*) { return nullptr; }

float KRDashlineContactViewController::heightForHeaderInTableView(KRContactView*) { return 0; }
