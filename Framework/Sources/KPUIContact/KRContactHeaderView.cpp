/*
 * Shows the head of a contact card in two modes: photo, name and tagline labels for display, and
 * photo with a table of name fields for editing. The factory reuses one shared header per mode
 * when it is free and otherwise builds a separate one. A new contact only marks the header for
 * reload, which the main run loop carries out once; new editing groups go into the name table,
 * whose rows edit the groups' own items. Typing a name also fills its phonetic row. Sizes are
 * computed in sizeThatFits, updateConstraints and layoutSubviews from the same margins and font
 * metrics, so a change to one usually needs the others.
 */
#include "KPUIContact/KRContactHeaderView.h"

#include "Categories/Color+KRGlimcallColors.h"
#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Font+KRFonts.h"
#include "Categories/Label+TextAttributes.h"
#include "Categories/String+KRAdditions.h"
#include "KRBlurSupport.h"
#include "KRFrameworkBundles.h"
#include "KRHostSwitches.h"
#include "KRPixelAlignment.h"
#include "KRSharedViews.h"
#include "KPUIContact/KRPropertyNameCell.h"

#include "Base/Format.h"
#include "Base/NotificationCenter.h"
#include "Base/RunLoop.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/GestureRecognizer.h"
#include "Toolkit/MenuController.h"
#include "Toolkit/Pasteboard.h"

#include <algorithm>
#include <cmath>

namespace {

// Registration, pre-caching and dequeuing must all use this same identifier, or the cells built
// ahead would not be found.
constexpr const char* kNameCellIdentifier = "KRPropertyNameCell";
// Below the name rows of the editing header, and the least it is tall.
constexpr float kEditingRowsBottom = 44;
constexpr float kEditingMinimumHeight = 104;
// The threshold plus the space below the rows is 60 + 44 = 104, the minimum height, so the header
// does not jump in size where the rule changes.
constexpr float kEditingRowsThreshold = 60;
// Below the labels of the display header.
constexpr float kDisplayBottom = 26;
// Stands in for unlimited height when text is measured, so that the text decides the result.
constexpr float kFittingLimit = 10000;
// Name rows built ahead of the first edit.
constexpr int kPreCachedNameCells = 4;

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// The phonetic counterpart of a name the header fills while it is typed.
std::optional<std::string> phoneticKeyForProperty(const std::string& property) {
    if (property == KPContactGivenNameProperty) return std::string(KPContactPhoneticGivenNameProperty);
    if (property == KPContactMiddleNameProperty) return std::string(KPContactPhoneticMiddleNameProperty);
    if (property == KPContactFamilyNameProperty) return std::string(KPContactPhoneticFamilyNameProperty);
    // The phonetic keys have no counterpart themselves, so a change in a phonetic row does not set
    // off another fill.
    return std::nullopt;
}

// A name's reading; none when it is empty or the name itself.
std::optional<std::string> readingOf(const std::string& name, bool familyName) {
    if (name.empty()) return std::nullopt;
    std::string reading = KRAdditions::KR_stringByTransliteratingToPhoneticCharactersAsFamilyName(name, familyName);
    if (reading.empty() || reading == name) return std::nullopt;
    return reading;
}

std::string textOf(const base::Value& value) {
    // A value that is not a string reads as empty, the same as no name.
    const std::string* text = value.asString();
    return text ? *text : std::string();
}

base::RefPtr<tk::Color> foregroundOf(const base::Dictionary& attributes) {
    return attributes.get(TextAttributes::kForegroundColorAttribute).asObjectOf<tk::Color>();
}

base::Dictionary attributesOf(const KRFontRef& font, base::RefPtr<tk::Color> color) {
    base::Dictionary attributes;
    attributes.set(TextAttributes::kFontAttribute, base::Value(base::RefPtr<base::Object>(font)));
    attributes.set(TextAttributes::kForegroundColorAttribute, base::Value(base::RefPtr<base::Object>(color)));
    return attributes;
}

// The row a name group shows in the name table.
KRPropertyGroupItem* firstNameItemOf(KRCardPropertyGroup& group) {
    // Rows of other kinds are skipped. The pointer returned is not owned: it lasts only as long as
    // the group keeps the row.
    for (const base::Ref<KRCardGroupItem>& row : group.editingItems().value_or(KRCardGroupItems()))
        if (auto* item = dynamic_cast<KRPropertyGroupItem*>(row.ptr())) return item;
    return nullptr;
}

bool sameGroups(const KRNameEditingGroups& a, const KRNameEditingGroups& b) {
    // Compares the group objects by identity and in order, not by content. The same groups in
    // another order, or a list of another length, count as different.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.ptr() == y.ptr(); });
}

// Another record, or (for contacts the database does not hold yet) another contact.
bool isAnotherContact(const KPContact* current, const KPContact* next) {
    // Two nulls are the same contact; a null and a contact are not.
    if (!current || !next) return current != next;
    // Two objects for the same record count as one contact, so updateWithNewContact keeps the
    // object it already has.
    if (current->hasValidRecordID() && next->hasValidRecordID()) return current->recordID() != next->recordID();
    return current != next;
}

}  // namespace

// ---- Choosing and building -----------------------------------------------------------

base::Ref<KRContactHeaderView> KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(
    base::RefPtr<KPContact> contact, const std::optional<KRNameEditingGroups>& editingGroups,
    base::RefPtr<tk::View> personHeaderView) {
    // Builds a header that is not stored in the shared views. It has an empty frame and is not
    // switched to editing here, even when editing groups are given.
    const auto ownHeader = [&] {
        return initWithContact_withEditingGroups_personHeaderView_frame(
            contact, editingGroups.value_or(KRNameEditingGroups()), personHeaderView, tk::Rect{});
    };
    // A header that carries a client's view is not shared, so that view cannot turn up on another
    // card.
    if (personHeaderView) return ownHeader();
    // Kept with the cell pools its name table gives its rows back to (KRSharedViews.h).
    KRSharedViews& views = KRSharedViews::shared();
    // Whether the groups are given picks the slot, not whether there are any: an empty list still
    // means the editing header. The reference lets the assignments below fill the slot itself.
    base::RefPtr<KRContactHeaderView>& shared = editingGroups ? views.editingHeader : views.displayHeader;
    if (!shared) {
        if (!editingGroups) {
            shared = initWithContact_withEditingGroups_personHeaderView_frame(contact, {}, nullptr, tk::Rect{}).ptr();
            return *shared;
        }
        base::Ref<KRContactHeaderView> editing = initWithContact_withEditingGroups_personHeaderView_frame(
            contact, *editingGroups, nullptr, tk::Rect(0, 0, 320, 176));
        // The shared editing header enters editing once, here. Later calls that reuse it do not
        // set its mode.
        editing->setEditing(true);
        shared = editing.ptr();
        return editing;
    }
    base::Ref<KRContactHeaderView> header(*shared);
    // Another card shows it.
    if (header->superview()) return ownHeader();
    // For another contact this only schedules a reload, so labels and photo keep the former
    // contact's contents until the run loop turns or reloadDataIfNeeded is called.
    header->updateWithNewContact(contact);
    header->setEditingGroups(editingGroups.value_or(KRNameEditingGroups()));
    return header;
}

base::Ref<KRContactHeaderView> KRContactHeaderView::initWithContact_withEditingGroups_personHeaderView_frame(
    base::RefPtr<KPContact> contact, const KRNameEditingGroups& editingGroups, base::RefPtr<tk::View> personHeaderView,
    const tk::Rect& frame) {
    return base::adoptRef(new KRContactHeaderView(std::move(contact), editingGroups, std::move(personHeaderView), frame));
}

// m_photoView is built from m_contact, because the parameter has been moved from by then. Members
// are initialized in the order of their declaration, so m_contact has to stay declared before
// m_photoView.
KRContactHeaderView::KRContactHeaderView(base::RefPtr<KPContact> contact, const KRNameEditingGroups& editingGroups,
                                         base::RefPtr<tk::View> personHeaderView, const tk::Rect& frame)
    : tk::View(frame), m_contact(std::move(contact)),
      m_photoView(KRContactPhotoView::initWithContact_frame(m_contact, tk::Rect(0, 0, kPhotoSize, kPhotoSize))),
      m_nameLabel(tk::Label::create()), m_taglineLabel(tk::Label::create()),
      m_nameTable(KRCachingTableView::initWithFrame_style(tk::Rect{}, tk::TableViewStylePlain)),
      m_personHeaderView(std::move(personHeaderView)) {
    // Subviews opt out of constraints derived from their autoresizing masks, which would conflict
    // with the ones updateConstraints installs.
    m_photoView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The same rule as in updatePhotoView for display mode: no thumbnail, no photo.
    m_photoView->setHidden(!m_contact || !m_contact->photoThumbnail());
    addSubview(m_photoView.ptr());

    // Called once per label, since a gesture recognizer can belong to only one view.
    const auto longPress = [this] {
        return tk::LongPressGestureRecognizer::initWithTarget_action(
            this, tk::Selector::make("handleNameLabelLongPress:", &KRContactHeaderView::handleNameLabelLongPress));
    };
    for (tk::Label* label : {m_nameLabel.ptr(), m_taglineLabel.ptr()}) {
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        label->setTextAlignment(tk::TextAlignmentNatural);
        label->setHighlightedTextColor(tintColor());
        // Labels ignore touches by default, so without this the long press would not arrive.
        label->setUserInteractionEnabled(true);
        label->addGestureRecognizer(longPress().ptr());
        addSubview(label);
    }
    // The name is cut after two lines. Zero lets the tagline take as many lines as it needs.
    m_nameLabel->setNumberOfLines(2);
    m_taglineLabel->setNumberOfLines(0);
    m_nameLabel->setText(_headerStringForContact(m_contact.get()));
    m_taglineLabel->setText(_taglineStringForContact(m_contact.get()));

    m_nameTable->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The header starts in display mode; setEditing swaps the labels for the table.
    m_nameTable->setHidden(true);
    m_nameTable->setSeparatorStyle(tk::TableViewCellSeparatorStyleSingleLine);
    if (KRUIIsGlimcall() && KRUIIsBlurSupported())
        m_nameTable->setSeparatorColor(KRGlimcallColors::glimcallLightSeparatorColor());
    // Dequeuing with an index path requires a registered class, so this must come before the table
    // asks for rows.
    m_nameTable->registerClass_forCellReuseIdentifier<KRPropertyNameCell>(kNameCellIdentifier);
    m_nameTable->setDataSource(this);
    m_nameTable->setDelegate(this);
    addSubview(m_nameTable.ptr());

    if (m_personHeaderView) {
        m_personHeaderView->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(m_personHeaderView.get());
    }
    // Comes after the table is built, because new groups may reload it.
    setEditingGroups(editingGroups);
    updateFontSizes();
    // The callback captures a plain this, so the observation must not outlast the header.
    m_menuObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::MenuControllerWillHideMenuNotification, nullptr, [this](const base::Notification&) { menuWillHide(); });
    setNeedsUpdateConstraints();
}

KRContactHeaderView::~KRContactHeaderView() {
    // Drops a reload that is still scheduled for this header.
    base::RunLoop::main().cancelAll(this);
    // If something else still holds the table, it must not call back into a header that is gone.
    m_nameTable->setDataSource(nullptr);
    m_nameTable->setDelegate(nullptr);
}

// ---- Pre-caching ---------------------------------------------------------------------

void KRContactHeaderView::preCacheContent() {
    // Splits the work so that it does not fall in one turn of the run loop: the display header
    // comes first, the editing header and its cells 0.2 seconds later.
    base::RunLoop& loop = base::RunLoop::main();
    loop.schedule(0, [] { preCacheDisplay(); });
    loop.schedule(0.2, [] { preCacheEdit(); });
}

void KRContactHeaderView::preCacheDisplay() {
    if (KRSharedViews::shared().displayHeader) return;
    // The result is not needed here, since the factory leaves the header in its shared slot. A
    // null contact simply gives empty labels. Updating the constraints now spares the first card
    // that work.
    contactHeaderViewWithContact_editingGroups_personHeaderView(nullptr, std::nullopt, nullptr)
        ->updateConstraintsIfNeeded();
}

void KRContactHeaderView::preCacheEdit() {
    // The cells are requested before the check below, so this happens even when the editing header
    // exists already.
    KRCachingTableView::preCacheCells_editing({{kNameCellIdentifier, kPreCachedNameCells}}, true);
    if (KRSharedViews::shared().editingHeader) return;
    // The empty list is what selects the editing slot; a missing list would build the display
    // header.
    contactHeaderViewWithContact_editingGroups_personHeaderView(nullptr, KRNameEditingGroups(), nullptr)
        ->updateConstraintsIfNeeded();
}

// ---- Contents ------------------------------------------------------------------------

void KRContactHeaderView::updateWithNewContact(base::RefPtr<KPContact> contact) {
    // The same contact causes no reload, so a caller whose contact changed in place must call
    // setNeedsReload or reloadData itself.
    if (!isAnotherContact(m_contact.get(), contact.get())) return;
    m_contact = std::move(contact);
    setNeedsReload();
}

// The number of groups decides the height of the name table. With update false, asking for new
// constraints and layout is left to the caller.
void KRContactHeaderView::setEditingGroups_withUpdate(const KRNameEditingGroups& groups, bool update) {
    if (!sameGroups(groups, m_editingGroups)) {
        m_editingGroups = groups;
        for (const base::Ref<KRCardPropertyGroup>& group : m_editingGroups) {
            // A name without a value still needs a row to be typed into, not
            // the placeholder that adds one.
            if (!firstNameItemOf(*group)) group->addEditingItem();
            // Only given, middle and family names have a reading to pass on, so only their rows
            // report to propertyItem_willChangeValue. This follows addEditingItem so that a row
            // just added is covered too.
            if (!phoneticKeyForProperty(group->property())) continue;
            for (const base::Ref<KRCardGroupItem>& row : group->editingItems().value_or(KRCardGroupItems()))
                if (auto* item = dynamic_cast<KRPropertyGroupItem*>(row.ptr())) item->setDelegate(this);
        }
        // Outside editing the table is hidden and need not follow; setEditing reloads it when
        // editing starts.
        if (m_editing) m_nameTable->reloadData();
    }
    if (update) {
        setNeedsUpdateConstraints();
        setNeedsLayout();
    }
}

void KRContactHeaderView::setMessage(std::optional<std::string> message) {
    m_message = std::move(message);
    m_taglineLabel->setText(_taglineStringForContact(m_contact.get()));
    // The tagline's text style depends on whether the message stands alone, so it is chosen again
    // after each change.
    updateFontSizes();
}

std::string KRContactHeaderView::_headerStringForContact(const KPContact* contact) const {
    // The display name wins, then the alternate name, then the person name. Empty strings are
    // passed over like missing ones, and without a contact the alternate name may still be shown.
    std::optional<std::string> displayName = contact ? contact->displayName() : std::nullopt;
    if (present(displayName)) return *displayName;
    if (present(m_alternateName)) return *m_alternateName;
    return contact ? contact->personName().value_or("") : std::string();
}

std::string KRContactHeaderView::_taglineLinesForContact(const KPContact* contact) const {
    // Collects the lines without the message. updateFontSizes relies on that to tell whether the
    // message stands alone.
    std::string tagline;
    const auto addLine = [&](const std::string& line) {
        if (!tagline.empty()) tagline += '\n';
        tagline += line;
    };
    if (!contact) return tagline;
    // For type 1 the person name is the only possible line, and it appears only beside an
    // organization name.
    if (contact->contactType() == 1)
        return present(contact->organizationName()) ? contact->personName().value_or("") : "";
    // Here the display name has taken the header line, so the alternate name moves down and
    // replaces all the other lines.
    if (present(contact->displayName()) && present(m_alternateName)) return *m_alternateName;
    if (auto phonetic = contact->phoneticFullName(); present(phonetic)) addLine(*phonetic);
    // The nickname is an argument, never part of the format: a nickname
    // holding "%@" is shown as it stands.
    if (auto nickname = contact->nickname(); present(nickname))
        addLine(base::format(KRLocalizedFrameworkString("CARD_NAME_NICKNAME_FORMAT"), *nickname));
    const std::optional<std::string> job = contact->jobTitle();
    if (present(job)) addLine(*job);
    if (auto department = contact->departmentName(); present(department)) {
        // The job title, when present, is the line just added, so appending puts the department on
        // that same line. With "Editor" and "News" the line is "Editor", the separator, then
        // "News"; without a job title "News" gets its own line.
        if (present(job)) tagline += KRLocalizedFrameworkString("CARD_NAME_JOB_TITLE_DEPARMENT_SEPARATOR") + *department;
        else addLine(*department);
    }
    if (auto organization = contact->organizationName(); present(organization)) addLine(*organization);
    return tagline;
}

std::string KRContactHeaderView::_taglineStringForContact(const KPContact* contact) const {
    std::string tagline = _taglineLinesForContact(contact);
    // The message goes on its own line below the others, or is the whole tagline when there are
    // none.
    if (present(m_message)) tagline = tagline.empty() ? *m_message : tagline + "\n" + *m_message;
    return tagline;
}

// ---- Mode, delegate, appearance ------------------------------------------------------

void KRContactHeaderView::setEditing(bool editing) {
    // Setting the current mode again is free of effects, so the table is not reloaded and typing
    // is not disturbed.
    if (editing == m_editing) return;
    m_editing = editing;
    m_nameLabel->setHidden(editing);
    m_taglineLabel->setHidden(editing);
    m_nameTable->setHidden(!editing);
    m_photoView->setEditing(editing);
    m_nameTable->setEditing(editing);
    if (editing) {
        // The client's view belongs to display mode only. m_personHeaderView still holds it while
        // it is out of the header, so it can be put back afterwards.
        if (m_personHeaderView) m_personHeaderView->removeFromSuperview();
        // Groups set while the header was in display mode did not reload the table, so this
        // catches up.
        m_nameTable->reloadData();
    } else if (m_personHeaderView) {
        addSubview(m_personHeaderView.get());
    }
    // Reads m_editing, so it must follow the assignment above. It makes the photo visible for
    // editing even when the contact has none.
    updatePhotoView();
    setNeedsUpdateConstraints();
    setNeedsLayout();
}

void KRContactHeaderView::setDelegate(KRPresenterDelegate* delegate) {
    m_delegate = delegate;
    // The photo view is given the same delegate, so both must be changed together.
    m_photoView->setDelegate(delegate);
}

void KRContactHeaderView::setNameTextAttributes(const base::Dictionary& attributes) {
    if (attributes == m_nameTextAttributes) return;
    // The stored attributes are also read when a name row is displayed, to give its text field the
    // label's colour.
    m_nameTextAttributes = attributes;
    TextAttributes::setTextAttributes(*m_nameLabel, m_nameTextAttributes);
}

void KRContactHeaderView::setTaglineTextAttributes(const base::Dictionary& attributes) {
    if (attributes == m_taglineTextAttributes) return;
    m_taglineTextAttributes = attributes;
    TextAttributes::setTextAttributes(*m_taglineLabel, m_taglineTextAttributes);
}

void KRContactHeaderView::setContentMargins(const KRInsets& margins) {
    if (margins == m_contentMargins) return;
    m_contentMargins = margins;
    setNeedsUpdateConstraints();
    setNeedsLayout();
}

void KRContactHeaderView::setBackgroundColor(base::RefPtr<tk::Color> color) {
    tk::View::setBackgroundColor(color);
    // A null colour stays null on the header itself but becomes clear on its parts, so the
    // header's background shows through them.
    base::RefPtr<tk::Color> parts = color ? color : base::RefPtr<tk::Color>(tk::Color::clearColor());
    m_nameLabel->setBackgroundColor(parts);
    m_taglineLabel->setBackgroundColor(parts);
    m_nameTable->setBackgroundColor(parts);
}

void KRContactHeaderView::updateFontSizes() {
    // The message alone reads as body text; under other lines it is one of them.
    const bool messageAlone = present(m_message) && _taglineLinesForContact(m_contact.get()).empty();
    setNameTextAttributes(
        attributesOf(KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleSecondHeadline), tintColor()));
    setTaglineTextAttributes(attributesOf(
        KRFonts::kr_preferredFontForTextStyle(messageAlone ? tk::FontTextStyleBody : tk::FontTextStyleSubheadline),
        KRUIDefaultColors::cardValueTextColor()));
    // The name's top and the gap to the tagline come from font metrics, so the old constraints no
    // longer fit after a font change.
    setNeedsUpdateConstraints();
}

void KRContactHeaderView::tintColorDidChange() {
    m_nameLabel->setHighlightedTextColor(tintColor());
    m_taglineLabel->setHighlightedTextColor(tintColor());
}

// ---- Reloading -----------------------------------------------------------------------

void KRContactHeaderView::setNeedsReload() {
    m_needsReload = true;
    // Cancelling the earlier request first means several changes in one turn lead to a single
    // reload.
    base::RunLoop::main().cancel(this, "reload");
    base::RunLoop::main().schedule(
        0,
        [weak = base::WeakPtr<KRContactHeaderView>(this)] {
            // The header may be gone by the time this runs, so it is reached through a weak
            // pointer and then held for the call.
            if (base::RefPtr<KRContactHeaderView> self = weak.get()) self->reloadDataIfNeeded();
        },
        this, "reload");
}

void KRContactHeaderView::reloadDataIfNeeded() {
    // Can be called early to apply a pending change at once. The scheduled call then finds the
    // flag cleared and does nothing.
    if (m_needsReload) reloadData();
}

void KRContactHeaderView::reloadData() {
    m_nameLabel->setText(_headerStringForContact(m_contact.get()));
    m_taglineLabel->setText(_taglineStringForContact(m_contact.get()));
    // Forgets the superview the size was computed for, so the next move into a superview, even the
    // same one, measures the new contents.
    m_sizedToFitForSuperview = nullptr;
    m_nameTable->reloadData();
    updatePhotoView();
    setNeedsUpdateConstraints();
    setNeedsLayout();
    m_needsReload = false;
}

void KRContactHeaderView::updatePhotoView() {
    // A photo picked or pasted for this contact and not saved yet survives a
    // reload while editing; the card drops it when editing starts again.
    const bool keepsEdit = m_editing && m_photoView->contact() == m_contact.get() &&
                           m_photoView->photoState() != KRContactPhotoView::PhotoState::Stored;
    if (!keepsEdit) {
        m_photoView->setContact(m_contact);
        m_photoView->reloadPhoto();
    }
    // While editing the photo view is shown without a photo too.
    const bool hidden = !m_editing && (!m_contact || !m_contact->photoThumbnail());
    // The constraints differ with and without the photo, so they are rebuilt only when its
    // visibility changes.
    if (hidden == m_photoView->isHidden()) return;
    m_photoView->setHidden(hidden);
    setNeedsUpdateConstraints();
    setNeedsLayout();
}

void KRContactHeaderView::saveContactPhoto() { m_photoView->saveEdits(); }

// ---- Name rows -----------------------------------------------------------------------

KRPropertyNameCell* KRContactHeaderView::selectEditingGroupAtIndex(int64_t index) {
    // Checked against the rows the table has, so an index outside the table gives null.
    if (index < 0 || index >= m_nameTable->numberOfRowsInSection(0)) return nullptr;
    // The table returns cells only for rows it has laid out, so a pending layout is finished
    // before the lookup. A row scrolled out of view still gives null.
    m_nameTable->layoutIfNeeded();
    auto* cell = dynamic_cast<KRPropertyNameCell*>(m_nameTable->cellForRowAtIndexPath(tk::IndexPath{0, index}));
    if (cell) cell->firstResponderItem()->becomeFirstResponder();
    return cell;
}

int64_t KRContactHeaderView::tableView_numberOfRowsInSection(tk::TableView*, int64_t) {
    return int64_t(m_editingGroups.size());
}

base::RefPtr<tk::TableViewCell> KRContactHeaderView::tableView_cellForRowAtIndexPath(tk::TableView* table,
                                                                                     tk::IndexPath path) {
    base::Ref<tk::TableViewCell> cell = table->dequeueReusableCellWithIdentifier_forIndexPath(kNameCellIdentifier, path);
    auto* nameCell = dynamic_cast<KRPropertyNameCell*>(cell.ptr());
    // The table requires a cell in any case, so an index outside the groups gets the dequeued cell
    // without an item.
    if (!nameCell || path.row < 0 || size_t(path.row) >= m_editingGroups.size()) return cell;
    nameCell->setPropertyItem(firstNameItemOf(*m_editingGroups[size_t(path.row)]));
    nameCell->setIndentationLevel(0);
    return cell;
}

void KRContactHeaderView::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                                      tk::IndexPath) {
    // Follows the table, whose colour comes from setBackgroundColor.
    cell->setBackgroundColor(base::RefPtr<tk::Color>(table->backgroundColor()));
    if (auto* nameCell = dynamic_cast<KRPropertyNameCell*>(cell))
        if (base::RefPtr<tk::Color> color = foregroundOf(m_nameTextAttributes))
            nameCell->textField()->setTextColor(color);
}

tk::TableViewCellEditingStyle KRContactHeaderView::tableView_editingStyleForRowAtIndexPath(tk::TableView*,
                                                                                           tk::IndexPath) {
    // Suppresses the insert and delete controls that a table in editing mode would otherwise show
    // beside its rows.
    return tk::TableViewCellEditingStyleNone;
}

// Runs before the item takes the new value: the parameter is the new text, while labeledValue
// still holds the old. New text with a reading writes that reading to the phonetic row. New text
// without one changes nothing. Emptied text clears the phonetic row only if the old text had a
// reading, so a phonetic name typed by hand beside such a name is kept.
void KRContactHeaderView::propertyItem_willChangeValue(KRPropertyGroupItem* item, const base::Value& value) {
    const std::optional<std::string> key = phoneticKeyForProperty(item->property());
    if (!key) return;
    const bool familyName = item->property() == KPContactFamilyNameProperty;
    // Stays empty when the name was emptied, and that empty text is what clears the phonetic row
    // below.
    std::string text;
    if (const std::string typed = textOf(value); !typed.empty()) {
        std::optional<std::string> reading = readingOf(typed, familyName);
        if (!reading) return;
        text = *reading;
    } else if (!readingOf(textOf(item->labeledValue()->value()), familyName)) {
        // Only a phonetic name that came from the old name is cleared with it.
        return;
    }
    // Updating an item can call out to other code, so the header is kept alive until the rows are
    // done.
    base::Ref<KRContactHeaderView> keep(*this);
    // Walks a copy of the list, so a change to m_editingGroups during an update does not
    // invalidate the loop.
    for (const base::Ref<KRCardPropertyGroup>& group : KRNameEditingGroups(m_editingGroups)) {
        if (group->property() != *key) continue;
        for (const base::Ref<KRCardGroupItem>& row : group->editingItems().value_or(KRCardGroupItems()))
            if (auto* phonetic = dynamic_cast<KRPropertyGroupItem*>(row.ptr()); phonetic && phonetic->property() == *key)
                phonetic->updateLabeledValueWithValue(phonetic->valueForDisplayString(text));
    }
    // A field on screen does not get its text from the item again until its cell is set up, so it
    // is written directly. Rows out of view pick up the item's value when they are next filled.
    for (tk::TableViewCell* cell : m_nameTable->visibleCells())
        if (auto* nameCell = dynamic_cast<KRPropertyNameCell*>(cell))
            if (KRPropertyGroupItem* shown = nameCell->propertyItem(); shown && shown->property() == *key)
                nameCell->textField()->setText(text);
}

// ---- Layout --------------------------------------------------------------------------

float KRContactHeaderView::labelSpacing() const {
    // Half of the tagline's cap height plus leading, moved by the name's descender, which is
    // negative below the baseline. With cap height 10, leading 20 and descender -4 this is 15 - 4
    // = 11.
    const tk::Font& tagline = *m_taglineLabel->font();
    return std::round((tagline.capHeight() + tagline.leading()) * 0.5f + m_nameLabel->font()->descender());
}

float KRContactHeaderView::baselineDistance() const {
    // The distance from the top margin to the name's baseline shrinks or grows with the kind of
    // tagline. Only a line break counts as several lines: one long line that wraps is still a
    // single line here.
    const std::string& tagline = m_taglineLabel->text();
    if (tagline.empty()) return kBaselineWithoutTagline;
    return tagline.find('\n') != std::string::npos ? kBaselineAboveLines : kBaselineAboveLine;
}

// Assumes rows of equal height: three groups at a row height of 44 give 132.
float KRContactHeaderView::nameTableHeight() const { return float(m_editingGroups.size()) * m_nameTable->rowHeight(); }

tk::Size KRContactHeaderView::sizeThatFits(const tk::Size& size) const {
    float height = 0;
    if (m_editing) {
        const float rows = nameTableHeight();
        // With rows of 44, one row stays under the threshold and gives 104, while three rows give
        // 132 + 44 = 176.
        height = rows > kEditingRowsThreshold ? rows + kEditingRowsBottom : kEditingMinimumHeight;
    } else {
        const KRInsets& m = m_contentMargins;
        // The photo's width is taken off whether or not it is shown. Without a photo,
        // layoutSubviews gives the labels more width than was measured here.
        const float labelWidth = size.width - (m.left + m.right + kPhotoSize + kPhotoLabelSpacing);
        const float nameHeight = m_nameLabel->sizeThatFits(tk::Size{labelWidth, kFittingLimit}).height;
        const float taglineHeight = m_taglineLabel->sizeThatFits(tk::Size{labelWidth, kFittingLimit}).height;
        // Text heights plus the gap, less the name's leading and the depth of the tagline's
        // descender. For heights 24 and 18, gap 11, leading 20 and descender -4 this is 53 - 24 =
        // 29.
        const float block = nameHeight + taglineHeight + labelSpacing() -
                            (m_nameLabel->font()->leading() - m_taglineLabel->font()->descender());
        const float client =
            m_personHeaderView ? m_personHeaderView->sizeThatFits(tk::Size{size.width, kFittingLimit}).height : 0;
        // The photo's height is the least the text area takes, even when no photo is shown. The
        // client's view is added below it.
        height = std::max(kPhotoSize, block) + m.top + kDisplayBottom + client;
    }
    return KRUIPixelAlignedSize(tk::Size{size.width, height}, this);
}

void KRContactHeaderView::willMoveToSuperview(tk::View* newSuperview) {
    tk::View::willMoveToSuperview(newSuperview);
    // Leaving a superview changes nothing, and returning to the one already sized for keeps the
    // frame.
    if (!newSuperview || newSuperview == sizedToFitForSuperview()) return;
    // A header built with an empty frame takes the width of its new superview; one that already
    // has a width keeps it.
    const float width = frame().size.width > 0 ? frame().size.width : newSuperview->bounds().size.width;
    setFrame(tk::Rect(frame().origin, sizeThatFits(tk::Size{width, kFittingLimit})));
    m_sizedToFitForSuperview = newSuperview;
}

std::vector<base::Ref<tk::LayoutConstraint>> KRContactHeaderView::displayConstraints() {
    using C = tk::LayoutConstraint;
    const KRInsets& m = m_contentMargins;
    const std::map<std::string, float> metrics{{"leftMargin", m.left},
                                               {"rightMargin", m.right},
                                               {"topMargin", m.top},
                                               {"photoSize", kPhotoSize},
                                               {"photoLabelSpacing", kPhotoLabelSpacing}};
    const std::map<std::string, tk::View*> views{{"photo", m_photoView.ptr()}, {"name", m_nameLabel.ptr()}};
    std::vector<base::Ref<C>> constraints;
    const auto add = [&](std::vector<base::Ref<C>> more) {
        for (base::Ref<C>& c : more) constraints.push_back(std::move(c));
    };
    // A hidden photo is left out altogether, so the name starts at the left margin instead of
    // beside an empty square.
    if (photoShown()) {
        add(C::constraintsWithVisualFormat_options_metrics_views(
            "H:|-(leftMargin)-[photo(==photoSize)]-(photoLabelSpacing)-[name]-(rightMargin)-|", 0, metrics, views));
        add(C::constraintsWithVisualFormat_options_metrics_views("V:|-(topMargin)-[photo(==photoSize)]", 0, metrics,
                                                                 views));
    } else {
        add(C::constraintsWithVisualFormat_options_metrics_views("H:|-(leftMargin)-[name]-(rightMargin)-|", 0, metrics,
                                                                 views));
    }
    tk::Label* name = m_nameLabel.ptr();
    tk::Label* tagline = m_taglineLabel.ptr();
    const auto relate = [&](tk::View* item, tk::LayoutAttribute attribute, tk::View* to, tk::LayoutAttribute toAttribute,
                            float constant) {
        constraints.push_back(C::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
            item, attribute, tk::LayoutRelationEqual, to, toAttribute, 1, constant));
    };
    // Places the top of the label so that capital letters reach down to the wanted baseline. With
    // margin 10, distance 30 and cap height 14 the top is at 26. layoutSubviews uses the same sum
    // and must change with it.
    relate(name, tk::LayoutAttributeTop, this, tk::LayoutAttributeTop,
           m.top + baselineDistance() - name->font()->capHeight());
    // The tagline hangs from the name, so it shifts along when the photo appears or goes.
    relate(tagline, tk::LayoutAttributeLeading, name, tk::LayoutAttributeLeading, 0);
    relate(tagline, tk::LayoutAttributeTrailing, this, tk::LayoutAttributeTrailing, -m.right);
    relate(tagline, tk::LayoutAttributeTop, name, tk::LayoutAttributeBottom, labelSpacing());
    // A constraint needs both views in the same hierarchy, and setEditing takes the client's view
    // out while editing.
    if (m_personHeaderView && m_personHeaderView->superview() == this) {
        relate(m_personHeaderView.get(), tk::LayoutAttributeLeading, this, tk::LayoutAttributeLeading, m.left);
        relate(m_personHeaderView.get(), tk::LayoutAttributeTrailing, this, tk::LayoutAttributeTrailing, 0);
        relate(m_personHeaderView.get(), tk::LayoutAttributeBottom, this, tk::LayoutAttributeBottom, 0);
    }
    return constraints;
}

std::vector<base::Ref<tk::LayoutConstraint>> KRContactHeaderView::editingConstraints() {
    using C = tk::LayoutConstraint;
    const std::map<std::string, tk::View*> views{{"photo", m_photoView.ptr()}, {"editTable", m_nameTable.ptr()}};
    const std::map<std::string, float> photoMetrics{{"leftMargin", m_contentMargins.left},
                                                    {"photoWidth", kPhotoSize},
                                                    {"spacing", kPhotoLabelSpacing},
                                                    {"topMargin", m_contentMargins.top}};
    // Holds its own topMargin of 0: the table starts at the very top of the header, while the
    // photo keeps the content margin under the same metric name.
    const std::map<std::string, float> tableMetrics{{"topMargin", 0}, {"tableHeight", nameTableHeight()}};
    std::vector<base::Ref<C>> constraints;
    // Each format is paired with the metrics it needs. The photo's height is not fixed here, so it
    // comes from the photo view's intrinsic size.
    for (auto [format, metrics] :
         {std::pair{"H:|-(leftMargin)-[photo(photoWidth)]-(spacing)-[editTable]|", &photoMetrics},
          std::pair{"V:|-(topMargin)-[photo]", &photoMetrics},
          std::pair{"V:|-(topMargin)-[editTable(tableHeight)]", &tableMetrics}})
        for (base::Ref<C>& c : C::constraintsWithVisualFormat_options_metrics_views(format, 0, *metrics, views))
            constraints.push_back(std::move(c));
    return constraints;
}

void KRContactHeaderView::updateConstraints() {
    // The set installed last time is removed first; otherwise display and editing constraints
    // would be active together.
    removeConstraints(m_headerConstraints);
    m_headerConstraints = m_editing ? editingConstraints() : displayConstraints();
    addConstraints(m_headerConstraints);
    tk::View::updateConstraints();
}

void KRContactHeaderView::layoutSubviews() {
    tk::View::layoutSubviews();
    // The installed constraints, solved for this header's few views.
    const KRInsets& m = m_contentMargins;
    const float width = bounds().size.width;
    // The left edge of whatever stands beside the photo. The name table uses it in any case, the
    // labels only when the photo is shown.
    const float labelsLeft = m.left + kPhotoSize + kPhotoLabelSpacing;
    if (m_editing) {
        // The editing constraints leave this height to the photo view, so the frame takes it from
        // the same source; in display mode the photo is a fixed square.
        const float photoHeight = m_photoView->intrinsicContentSize().height;
        m_photoView->setFrame(KRUIPixelAlignedRect(tk::makeRect(m.left, m.top, kPhotoSize, photoHeight), this));
        // The width is held at zero or more, because a header not yet given a width would produce
        // a negative one.
        m_nameTable->setFrame(KRUIPixelAlignedRect(
            tk::makeRect(labelsLeft, 0, std::max(0.f, width - labelsLeft), nameTableHeight()), this));
        return;
    }
    m_photoView->setFrame(KRUIPixelAlignedRect(tk::makeRect(m.left, m.top, kPhotoSize, kPhotoSize), this));
    const float left = photoShown() ? labelsLeft : m.left;
    const float labelWidth = std::max(0.f, width - left - m.right);
    const float nameTop = m.top + baselineDistance() - m_nameLabel->font()->capHeight();
    // Measured at the width the label really gets, as the tagline's position below depends on how
    // the name wraps.
    const float nameHeight = m_nameLabel->sizeThatFits(tk::Size{labelWidth, kFittingLimit}).height;
    m_nameLabel->setFrame(KRUIPixelAlignedRect(tk::makeRect(left, nameTop, labelWidth, nameHeight), this));
    const float taglineHeight = m_taglineLabel->sizeThatFits(tk::Size{labelWidth, kFittingLimit}).height;
    m_taglineLabel->setFrame(
        KRUIPixelAlignedRect(tk::makeRect(left, nameTop + nameHeight + labelSpacing(), labelWidth, taglineHeight), this));
    if (m_personHeaderView && m_personHeaderView->superview() == this) {
        // Only the left side has a margin: a header 320 wide with a left margin of 15 gives the
        // client's view 305.
        const float clientWidth = std::max(0.f, width - m.left);
        const float clientHeight = m_personHeaderView->sizeThatFits(tk::Size{clientWidth, kFittingLimit}).height;
        // Sits against the bottom edge, in the extra height sizeThatFits adds for it.
        m_personHeaderView->setFrame(KRUIPixelAlignedRect(
            tk::makeRect(m.left, bounds().size.height - clientHeight, clientWidth, clientHeight), this));
    }
}

// ---- Copy menu -----------------------------------------------------------------------

void KRContactHeaderView::handleNameLabelLongPress(base::Object* recognizer) {
    auto* gesture = dynamic_cast<tk::GestureRecognizer*>(recognizer);
    // A long press also reports its later states, so only the start opens the menu. A sender that
    // is not a gesture recognizer is let through.
    if (gesture && gesture->state() != tk::GestureRecognizerStateBegan) return;
    // The menu looks for its actions from the first responder, so the header must become it for
    // canPerformAction_withSender and copy to be reached.
    if (!becomeFirstResponder()) return;
    // Uses the area the text covers, not the whole label, so the menu points at the words of a
    // short name.
    tk::Rect target =
        m_nameLabel->textRectForBounds_limitedToNumberOfLines(m_nameLabel->bounds(), m_nameLabel->numberOfLines());
    // Stretches the target over the tagline, which is copied along with the name. The rectangle
    // stays in the name label's coordinates.
    if (!m_taglineLabel->text().empty()) target.size.height += m_taglineLabel->frame().size.height;
    tk::MenuController& menu = tk::MenuController::shared();
    menu.setTargetRect_inView(target, m_nameLabel.ptr());
    menu.setMenuVisible_animated(true, true);
    // Marks what will be copied; menuWillHide takes the marking off again.
    m_nameLabel->setHighlighted(true);
    m_taglineLabel->setHighlighted(true);
}

bool KRContactHeaderView::canPerformAction_withSender(const std::string& action, base::Object*) const {
    // Both spellings of the action name are accepted. While editing, the labels are hidden and
    // there is nothing to copy from them.
    return (action == "copy:" || action == "copy") && !m_editing;
}

void KRContactHeaderView::copy(base::Object*) {
    // Copies what the labels show, message included. A name "Ann" with the tagline "Editor" gives
    // two lines; without a tagline there is no trailing line break.
    std::string text = m_nameLabel->text();
    if (!m_taglineLabel->text().empty()) text += "\n" + m_taglineLabel->text();
    tk::Pasteboard::generalPasteboard().setString(text);
}

void KRContactHeaderView::menuWillHide() {
    // Runs whether the menu closes after a copy or without one, so the labels do not stay
    // highlighted.
    m_nameLabel->setHighlighted(false);
    m_taglineLabel->setHighlighted(false);
}
