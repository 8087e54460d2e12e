/*
 * Builds the table that shows a contact card, styles its cells, and answers which properties a
 * card lists and which cell class draws each one. The static factory registers a maker for every
 * row, property and header class under its class name, so the identifiers handed out at the end of
 * the file lead back to those makers. The table keeps label, value and action text attributes
 * beside its colours and margins, and hands them to a cell in one styling pass. Fonts and tint
 * must therefore be set before cells are styled. The property lists, identifiers and pre-caching
 * are static and need no table.
 */
#include "KPUIContact/KRContactView.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Font+KRFonts.h"
#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KPContact.h"
#include "KRBlurSupport.h"
#include "KPUIContact/KRContactActionCell.h"
#include "KPUIContact/KRContactActionSplitCell.h"
#include "KPUIContact/KRContactCell.h"
#include "KRFavoritesList.h"
#include "KPUIContact/KRGlimcallCell.h"
#include "KPUIContact/KRGroupHeaderFooterView.h"
#include "KRHostSwitches.h"
#include "KPUIContact/KRLinkedCardsCell.h"
#include "KPUIContact/KRLinkedCardsPlaceholderCell.h"
#include "KRPersonAdditions.h"
#include "KPUIContact/KRPropertyAlertCell.h"
#include "KPUIContact/KRPropertyDateCell.h"
#include "KPUIContact/KRPropertyEmailAddressCell.h"
#include "KPUIContact/KRPropertyInstantMessageCell.h"
#include "KPUIContact/KRPropertyNoteCell.h"
#include "KPUIContact/KRPropertyPhoneNumberCell.h"
#include "KPUIContact/KRPropertyPlaceholderCell.h"
#include "KPUIContact/KRPropertyPostalAddressCell.h"
#include "KPUIContact/KRPropertyRelatedNameCell.h"
#include "KPUIContact/KRPropertySimpleCell.h"
#include "KPUIContact/KRPropertySocialProfileCell.h"
#include "KPUIContact/KRPropertyURLAddressCell.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Once.h"
#include "Base/RunLoop.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Layer.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace {

using Keys = std::vector<std::string>;

// Copies the views into owned strings, so a finished list does not depend on the storage behind
// its arguments.
Keys keys(std::initializer_list<std::string_view> list) { return Keys(list.begin(), list.end()); }

// A linear search with exact comparison, which is enough for the twelve name keys it is used on.
bool contains(const Keys& list, std::string_view key) { return std::find(list.begin(), list.end(), key) != list.end(); }

// Built on the first call and handed out by reference afterwards. Each phonetic key directly
// follows the name it belongs to, so the two stay together on the card.
const Keys& givenNameFirstProperties() {
    static base::OnceValue<Keys> list;
    return list.get([] {
        return keys({KPContactNamePrefixProperty, KPContactGivenNameProperty, KPContactPhoneticGivenNameProperty,
                     KPContactMiddleNameProperty, KPContactPhoneticMiddleNameProperty, KPContactFamilyNameProperty,
                     KPContactPhoneticFamilyNameProperty, KPContactNameSuffixProperty, KPContactNicknameProperty,
                     KPContactJobTitleProperty, KPContactDepartmentNameProperty, KPContactOrganizationNameProperty});
    });
}

// Differs from the list above only in that the family name and its phonetic form move ahead of the
// given and middle names; the prefix stays first and the last five keys keep their places. A new
// name key has to go into both lists, because isNameProperty searches only the other one: a key
// added here alone would count as multi-valued and not as a name.
const Keys& familyNameFirstProperties() {
    static base::OnceValue<Keys> list;
    return list.get([] {
        return keys({KPContactNamePrefixProperty, KPContactFamilyNameProperty, KPContactPhoneticFamilyNameProperty,
                     KPContactGivenNameProperty, KPContactPhoneticGivenNameProperty, KPContactMiddleNameProperty,
                     KPContactPhoneticMiddleNameProperty, KPContactNameSuffixProperty, KPContactNicknameProperty,
                     KPContactJobTitleProperty, KPContactDepartmentNameProperty, KPContactOrganizationNameProperty});
    });
}

// Both name orders hold the same keys.
bool isNameProperty(std::string_view property) { return contains(givenNameFirstProperties(), property); }

// The name of a card view class. Naming it through its type links its file,
// and so its registration, into every program that makes card tables.
template <typename T> KRClassName viewClass() { return base::demangledClassName(typeid(T)); }

// Row classes every card table registers, in this order as they exist:
// action, split action, property placeholder, the spacer's plain row,
// video-call, linked-cards and linked-cards placeholder cells.
std::vector<KRClassName> rowCellClasses() {
    // The identifier functions at the end of the file return these same class names without
    // checking them, so a class dropped from this list leaves its identifier with no factory
    // behind it.
    return {viewClass<KRContactActionCell>(),
            viewClass<KRContactActionSplitCell>(),
            viewClass<KRPropertyPlaceholderCell>(),
            viewClass<KRContactCell>(),
            viewClass<KRGlimcallCell>(),
            viewClass<KRLinkedCardsCell>(),
            viewClass<KRLinkedCardsPlaceholderCell>()};
}

// Property cell classes registered after the rows, in this order as they
// exist: simple, date, e-mail, note, phone-number, postal-address,
// social-profile, instant-message, URL, alert and related-name cells.
std::vector<KRClassName> propertyCellClasses() {
    // Has to cover each class in the table of cellIdentifierForProperty as well as
    // KRPropertySimpleCell, its fallback. A new entry in that table needs its class here too.
    return {
        viewClass<KRPropertySimpleCell>(),        viewClass<KRPropertyDateCell>(),
        viewClass<KRPropertyEmailAddressCell>(),  viewClass<KRPropertyNoteCell>(),
        viewClass<KRPropertyPhoneNumberCell>(),   viewClass<KRPropertyPostalAddressCell>(),
        viewClass<KRPropertySocialProfileCell>(), viewClass<KRPropertyInstantMessageCell>(),
        viewClass<KRPropertyURLAddressCell>(),    viewClass<KRPropertyAlertCell>(),
        viewClass<KRPropertyRelatedNameCell>(),
    };
}

using PreCacheRows = std::vector<std::pair<KRClassName, int>>;

// Made ahead for the display pool, in this order as their classes exist:
// 4 phone-number, 1 video-call, 2 e-mail, 2 postal-address, 1 note,
// 1 instant-message and 1 date cell.
PreCacheRows displayCellsToPreCache() {
    // Twelve cells in all. The counts are per class, so raising one number makes more of that
    // class without touching the others.
    return {
        {viewClass<KRPropertyPhoneNumberCell>(), 4},  {viewClass<KRGlimcallCell>(), 1},
        {viewClass<KRPropertyEmailAddressCell>(), 2}, {viewClass<KRPropertyPostalAddressCell>(), 2},
        {viewClass<KRPropertyNoteCell>(), 1},         {viewClass<KRPropertyInstantMessageCell>(), 1},
        {viewClass<KRPropertyDateCell>(), 1},
    };
}

// Made ahead for the editing pool, in this order as their classes exist:
// 4 phone-number, 1 property-placeholder, 2 e-mail, 1 property-placeholder,
// 1 postal-address, 1 note and 2 alert cells.
PreCacheRows editCellsToPreCache() {
    // Also twelve cells. The placeholder class appears twice with a count of 1, giving two
    // placeholders made at different points of the sequence; a list of pairs allows that
    // repetition, where a map keyed by class would merge the two.
    return {
        {viewClass<KRPropertyPhoneNumberCell>(), 4},   {viewClass<KRPropertyPlaceholderCell>(), 1},
        {viewClass<KRPropertyEmailAddressCell>(), 2},  {viewClass<KRPropertyPlaceholderCell>(), 1},
        {viewClass<KRPropertyPostalAddressCell>(), 1}, {viewClass<KRPropertyNoteCell>(), 1},
        {viewClass<KRPropertyAlertCell>(), 2},
    };
}

// One route for fonts and colours into a dictionary value: either kind of pointer converts to the
// common object base on the way in.
base::Value objectValue(base::RefPtr<base::Object> object) { return base::Value(std::move(object)); }

// Always sets both the font and the colour, so a dictionary made here replaces an older one
// completely.
base::Dictionary attributes(const std::string& textStyle, KRColorRef color) {
    base::Dictionary dictionary;
    dictionary.set(TextAttributes::kFontAttribute, objectValue(KRFonts::kr_preferredFontForTextStyle(textStyle)));
    dictionary.set(TextAttributes::kForegroundColorAttribute, objectValue(std::move(color)));
    return dictionary;
}

// Keyboard dismissal by dragging, following the finger.
constexpr int kKeyboardDismissInteractively = 2;

}  // namespace

// Stores the contact and nothing else. Cell classes, separator style and text attributes come from
// initWithFrame_style_contact, so a subclass that constructs itself directly has to do that set-up
// too.
KRContactView::KRContactView(const tk::Rect& frame, tk::TableViewStyle style, base::RefPtr<KPContact> contact)
    : KRCachingTableView(frame, style), m_contact(std::move(contact)) {}

KRContactView::~KRContactView() = default;

// Passes each scroll on to the note rows currently in the table. The table holds a reference to
// itself because a note that measures again can call back into code that lets go of the table.
void KRContactView::didScroll() {
    base::Ref<KRContactView> keep(*this);
    KRCachingTableView::didScroll();
    // The rows shown are the table's subviews; a copy, as measuring a row again may change them.
    const std::vector<base::Ref<tk::View>> shown = subviews();
    // The parent is checked for each view because an earlier note in this loop may have changed
    // the rows: the copied list still keeps a removed note alive, but it is no longer this table's
    // child and is skipped.
    for (const base::Ref<tk::View>& view : shown)
        if (auto* note = dynamic_cast<KRPropertyNoteCell*>(view.ptr()); note && note->superview() == this)
            note->tableViewDidScroll();
}

base::Ref<KRContactView> KRContactView::initWithFrame_style_contact(const tk::Rect& frame, tk::TableViewStyle style,
                                                                    base::RefPtr<KPContact> contact) {
    // The new object's initial reference is adopted here, not added to, so the returned Ref is its
    // sole owner.
    base::Ref<KRContactView> table = base::adoptRef(new KRContactView(frame, style, std::move(contact)));
    table->setSeparatorStyle(tk::TableViewCellSeparatorStyleNone);
    table->setKeyboardDismissMode(kKeyboardDismissInteractively);
    // Without this, taps on rows would not select them while the card is being edited.
    table->setAllowsSelectionDuringEditing(true);
    // Fills the three attribute dictionaries, which start empty. It has to run before the first
    // cell is styled, or labels and values would be handed empty attributes.
    table->updateFontSizes();
    for (const KRClassName& cellClass : rowCellClasses()) table->registerPropertyCellClass(cellClass);
    for (const KRClassName& cellClass : propertyCellClasses()) table->registerPropertyCellClass(cellClass);
    // Headers take another path than cells: the factory receives only the identifier and uses it
    // as the class name. That works because cellIdentifierForClass returns the class name
    // unchanged.
    table->registerHeaderFooterFactory_forHeaderFooterViewReuseIdentifier(
        [](const std::string& identifier) {
            base::RefPtr<tk::View> view = makeViewOfClassNamed(identifier);
            // The returned Ref takes its own reference before the local pointer goes away, so the
            // view survives the end of the lambda.
            auto* headerFooter = dynamic_cast<tk::TableViewHeaderFooterView*>(view.get());
            KR_ASSERT(headerFooter, base::format("%@ is not a header/footer view class", identifier));
            return base::Ref<tk::TableViewHeaderFooterView>(*headerFooter);
        },
        cellIdentifierForClass(viewClass<KRGroupHeaderFooterView>()));
    return table;
}

// The class must already be in the class registry. Checking at registration makes a missing class
// fail while the table is being set up and not later, when a row first asks for a cell.
void KRContactView::registerPropertyCellClass(const KRClassName& cellClass) {
    KR_ASSERT(base::ClassRegistry::hasClass(cellClass), base::format("No cell class is registered as %@", cellClass));
    // The class name is captured by value because the table keeps the factory long after this
    // call's argument is gone.
    registerCellFactory_forCellReuseIdentifier(
        [cellClass](const std::string& identifier) {
            base::RefPtr<tk::View> view = makeViewOfClassNamed(cellClass);
            auto* cell = dynamic_cast<tk::TableViewCell*>(view.get());
            KR_ASSERT(cell, base::format("%@ is not a cell class", cellClass));
            // A view made by class name does not know the identifier it was requested under.
            // Setting it lets the table file the cell for reuse under the same identifier.
            cell->setReuseIdentifier(identifier);
            return base::Ref<tk::TableViewCell>(*cell);
        },
        cellIdentifierForClass(cellClass));
}

// ---- Appearance -------------------------------------------------------------------

void KRContactView::updateFontSizes() {
    // Labels and actions take the tint while values take a fixed card colour. All three
    // dictionaries are replaced, so attributes set by a caller or copied from another table are
    // lost and have to be set again after this call.
    m_labelTextAttributes = attributes(tk::FontTextStyleSubheadline, tintColor().ptr());
    m_valueTextAttributes = attributes(tk::FontTextStyleBody, KRUIDefaultColors::cardValueTextColor());
    m_actionTextAttributes = attributes(tk::FontTextStyleBody, tintColor().ptr());
}

void KRContactView::tintColorDidChange() {
    KRCachingTableView::tintColorDidChange();
    // Only the colour entry is overwritten, so the fonts chosen earlier stay. The value attributes
    // are left out because their colour does not come from the tint.
    m_labelTextAttributes.set(TextAttributes::kForegroundColorAttribute, objectValue(tintColor().ptr()));
    m_actionTextAttributes.set(TextAttributes::kForegroundColorAttribute, objectValue(tintColor().ptr()));
}

// Copies colours and text attributes only. The contact, the custom header, the content margins and
// the focus setting remain this table's own.
void KRContactView::setAttributesFromContactView(const KRContactView& other) {
    setBackgroundColor(other.backgroundColor());
    setSeparatorColor(other.separatorColor());
    setSelectedCellBackgroundColor(other.selectedCellBackgroundColor());
    setLabelTextAttributes(other.labelTextAttributes());
    setValueTextAttributes(other.valueTextAttributes());
    setActionTextAttributes(other.actionTextAttributes());
}

// Accepts any table cell and ignores null. The common colours apply to every cell, while margins
// and the separator need a KRContactCell and the text attributes depend on the class. Cells are
// reused, so each pass has to overwrite what an earlier one left.
void KRContactView::applyCellAppearance(tk::TableViewCell* cell) const {
    if (!cell) return;
    auto* contactCell = dynamic_cast<KRContactCell*>(cell);
    if (contactCell) {
        // With the margins a table has at creation this gives 35 on the left and 0 on the right;
        // the top and bottom values are not used for cells.
        contactCell->setLeftContentMargin(m_contentMargins.left);
        contactCell->setRightContentMargin(m_contentMargins.right);
    }
    KRColorRef cardColor = backgroundColor();
    // The cell, its content view and its text label each draw a background of their own, so all
    // three get the card colour; one left out could show as a patch of another colour.
    cell->setBackgroundColor(cardColor);
    cell->contentView()->setBackgroundColor(cardColor);
    cell->textLabel()->setBackgroundColor(cardColor);
    if (contactCell) contactCell->setContactSeparatorColor(separatorColor());
    // A property cell builds its constraints again only when what they are
    // made of changes (fonts, margins, what it shows), not for each table.
    auto* propertyCell = dynamic_cast<KRPropertyCell*>(cell);

    // Blending with the backdrop needs both conditions; with either missing, the selection and the
    // separator are drawn as ordinary opaque or translucent colours.
    const bool overBlur = KRUIIsGlimcall() && KRUIIsBlurSupported();
    if (m_selectedCellBackgroundColor) {
        base::Ref<tk::View> selected = tk::View::initWithFrame(cell->bounds());
        // The view starts at the cell's current size, which can still change at layout, so it
        // stretches in both directions to keep covering the cell.
        selected->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
        selected->setBackgroundColor(m_selectedCellBackgroundColor);
        if (overBlur) {
            selected->layer()->setBlendMode(tk::BlendModeBackdropOverlay);
            // As a flattened group the cell would blend the overlay only with its own content.
            // Turning group opacity and group blending off lets it reach what lies behind the
            // cell.
            cell->layer()->setAllowsGroupOpacity(false);
            cell->layer()->setAllowsGroupBlending(false);
        }
        cell->setSelectedBackgroundView(selected.ptr());
    } else {
        // Clears the view a reused cell may still carry from a time when a selection colour was
        // set.
        cell->setSelectedBackgroundView(nullptr);
    }
    if (overBlur && contactCell) contactCell->separatorView()->layer()->setBlendMode(tk::BlendModeBackdropOverlay);

    // By cell class, first match: the property, linked-cards, action and
    // video-call cells take the table's attributes here as they exist; any
    // other cell takes nothing more.
    if (propertyCell) {
        propertyCell->setLabelTextAttributes(m_labelTextAttributes);
        propertyCell->setValueTextAttributes(m_valueTextAttributes);
        propertyCell->setBackgroundColor(cardColor);
        if (auto* simpleCell = dynamic_cast<KRPropertySimpleCell*>(cell)) {
            // The colour alone is taken from the action attributes, as the cell's action buttons
            // need no font from here. The text field is coloured separately and may be null.
            simpleCell->setActionsColor(
                m_actionTextAttributes.get(TextAttributes::kForegroundColorAttribute).asObjectOf<tk::Color>());
            if (tk::TextField* field = simpleCell->textField()) field->setBackgroundColor(cardColor);
        }
        return;
    }
    if (auto* linkedCell = dynamic_cast<KRLinkedCardsCell*>(cell)) {
        // The label style goes to the source of a linked card and the value style to its name,
        // matching how labels and values look in the property rows.
        linkedCell->setSourceTextAttributes(m_labelTextAttributes);
        linkedCell->setNameTextAttributes(m_valueTextAttributes);
        linkedCell->setBackgroundColor(cardColor);
        return;
    }
    if (auto* actionCell = dynamic_cast<KRContactActionCell*>(cell)) {
        // Empty attributes are not passed on, so the cell keeps the style it already has.
        if (!m_actionTextAttributes.empty()) actionCell->setTextAttributes(m_actionTextAttributes);
        return;
    }
    if (auto* glimcallCell = dynamic_cast<KRGlimcallCell*>(cell)) {
        // Takes over the value colour without the font. If the value attributes hold no colour,
        // the cell receives an empty dictionary.
        base::Dictionary colour;
        if (const base::Value* value = m_valueTextAttributes.find(TextAttributes::kForegroundColorAttribute))
            colour.set(TextAttributes::kForegroundColorAttribute, *value);
        glimcallCell->setLabelTextAttributes(colour);
    }
}

// ---- Pre-caching ------------------------------------------------------------------

void KRContactView::preCacheContent() {
    // The work is split into three main-loop callbacks with delays of 0, 0.2 and 0.5, so display
    // cells come first and the loop can handle other events in between. The last callback ignores
    // the result: calling sharedInstance is enough to have the favourites list ready. None of them
    // captures a table, so no table has to stay alive.
    base::RunLoop& loop = base::RunLoop::main();
    loop.schedule(0, [] { preCacheDisplayCells(); });
    loop.schedule(0.2, [] { preCacheEditCells(); });
    loop.schedule(0.5, [] { KRFavoritesList::sharedInstance(); });
}

void KRContactView::preCacheDisplayCells() { preCacheCells_editing(displayCellsToPreCache(), false); }

void KRContactView::preCacheEditCells() { preCacheCells_editing(editCellsToPreCache(), true); }

// ---- Property lists ---------------------------------------------------------------

const std::vector<std::string>& KRContactView::allCardProperties() {
    // The four default and six optional properties plus the two tones, twelve in all. The order is
    // its own and is not the other two lists joined, since the tones sit between e-mail and URL
    // addresses. Names are listed separately.
    static base::OnceValue<Keys> list;
    return list.get([] {
        return keys({KPContactPhoneNumbersProperty, KPContactEmailAddressesProperty, KPContactRingtoneProperty,
                     KPContactTextToneProperty, KPContactUrlAddressesProperty, KPContactPostalAddressesProperty,
                     KPContactBirthdayProperty, KPContactDatesProperty, KPContactRelatedNamesProperty,
                     KPContactSocialProfilesProperty, KPContactInstantMessageAddressesProperty, KPContactNoteProperty});
    });
}

const std::vector<std::string>& KRContactView::defaultCardProperties() {
    static base::OnceValue<Keys> list;
    return list.get([] {
        return keys({KPContactPhoneNumbersProperty, KPContactEmailAddressesProperty, KPContactUrlAddressesProperty,
                     KPContactPostalAddressesProperty});
    });
}

// Shares no key with the default list, so the two can be combined without duplicates. The ringtone
// and text tone are in neither.
const std::vector<std::string>& KRContactView::optionalCardProperties() {
    static base::OnceValue<Keys> list;
    return list.get([] {
        return keys({KPContactBirthdayProperty, KPContactDatesProperty, KPContactRelatedNamesProperty,
                     KPContactSocialProfilesProperty, KPContactInstantMessageAddressesProperty, KPContactNoteProperty});
    });
}

const std::vector<std::string>& KRContactView::nameProperties() {
    // The value 1 selects given name first; any other value selects family name first. The order
    // is read on every call, so a reference obtained earlier does not follow a later change of the
    // setting.
    return KPContact::defaultNameOrder() == 1 ? givenNameFirstProperties() : familyNameFirstProperties();
}

// Unlike nameProperties, this fixes its answer at the first call: the phonetic setting is read
// once and a later change has no effect while the process runs. The given name comes before the
// family name whatever the default name order is.
const std::vector<std::string>& KRContactView::requiredNameProperties() {
    static base::OnceValue<Keys> list;
    return list.get([] {
        if (KRPersonAdditions::shouldShowPhoneticNamesByDefault())
            return keys({KPContactGivenNameProperty, KPContactPhoneticGivenNameProperty, KPContactFamilyNameProperty,
                         KPContactPhoneticFamilyNameProperty, KPContactOrganizationNameProperty});
        return keys({KPContactGivenNameProperty, KPContactFamilyNameProperty, KPContactOrganizationNameProperty});
    });
}

// Decided by exclusion, so a key the card does not know counts as multi-valued.
bool KRContactView::isMultiValueProperty(std::string_view property) {
    return property != KPContactBirthdayProperty && property != KPContactNoteProperty && !isNameProperty(property);
}

// Not the opposite of isMultiValueProperty. The ringtone is both multi-valued and fixed, the
// birthday is neither, a phone number is only multi-valued and the note is only fixed.
bool KRContactView::isFixedValueProperty(std::string_view property) {
    return property == KPContactRingtoneProperty || property == KPContactTextToneProperty ||
           property == KPContactNoteProperty || isNameProperty(property);
}

// ---- Row identifiers ---------------------------------------------------------------

std::string KRContactView::cellIdentifierForClass(const KRClassName& cellClass) { return cellClass; }

// Birthday and dates share the date cell, and both tones share the alert cell. Names and unknown
// keys are missing from the table on purpose of the fallback: they get the simple cell.
std::string KRContactView::cellIdentifierForProperty(std::string_view property) {
    static constexpr std::pair<std::string_view, std::string_view> kCellClasses[] = {
        {KPContactPhoneNumbersProperty, "KRPropertyPhoneNumberCell"},
        {KPContactEmailAddressesProperty, "KRPropertyEmailAddressCell"},
        {KPContactUrlAddressesProperty, "KRPropertyURLAddressCell"},
        {KPContactPostalAddressesProperty, "KRPropertyPostalAddressCell"},
        {KPContactNoteProperty, "KRPropertyNoteCell"},
        {KPContactBirthdayProperty, "KRPropertyDateCell"},
        {KPContactDatesProperty, "KRPropertyDateCell"},
        {KPContactSocialProfilesProperty, "KRPropertySocialProfileCell"},
        {KPContactInstantMessageAddressesProperty, "KRPropertyInstantMessageCell"},
        {KPContactRingtoneProperty, "KRPropertyAlertCell"},
        {KPContactTextToneProperty, "KRPropertyAlertCell"},
        {KPContactRelatedNamesProperty, "KRPropertyRelatedNameCell"},
    };
    for (const auto& [key, cellClass] : kCellClasses)
        if (key == property) return cellIdentifierForClass(KRClassName(cellClass));
    return cellIdentifierForClass("KRPropertySimpleCell");
}

// Here and below, classes are named by literals that must equal the names obtained from the types
// at registration. Renaming a class without its literal still compiles, but the identifier then
// has no factory.
std::string KRContactView::cellIdentifierForActions() { return cellIdentifierForClass("KRContactActionCell"); }

std::string KRContactView::cellIdentifierForSplitActions() { return cellIdentifierForClass("KRContactActionSplitCell"); }

std::string KRContactView::cellIdentifierForPropertyPlaceholder() {
    return cellIdentifierForClass("KRPropertyPlaceholderCell");
}

// The spacer is a bare KRContactCell: styling gives it margins, background and separator but no
// text attributes.
std::string KRContactView::cellIdentifierForGroupSpacer() { return cellIdentifierForClass("KRContactCell"); }

std::string KRContactView::cellIdentifierForGlimcallGroup() { return cellIdentifierForClass("KRGlimcallCell"); }

std::string KRContactView::cellIdentifierForLinkedCardsGroup() { return cellIdentifierForClass("KRLinkedCardsCell"); }

std::string KRContactView::cellIdentifierForLinkedCardsPlaceholderGroup() {
    return cellIdentifierForClass("KRLinkedCardsPlaceholderCell");
}

// This must remain the name of a class, because the header factory creates its view from the
// identifier itself.
std::string KRContactView::headerFooterIdentifierForGroupHeaderFooter() {
    return cellIdentifierForClass("KRGroupHeaderFooterView");
}
