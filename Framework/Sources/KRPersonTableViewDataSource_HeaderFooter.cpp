// The legacy card table's header, footer and messages.

#include "KRPersonTableViewDataSource.h"

#include "KRFrameworkBundles.h"
#include "KRNumberFormatting.h"

#include "Base/Format.h"
#include "ContactsDatabase/KRConstants.h"

#include <algorithm>
#include <cmath>

namespace {

void removeAllSubviews(tk::View& view) {
    // Walks a copy of the list that holds references, because removeFromSuperview changes the
    // view's own list during the loop.
    for (const base::Ref<tk::View>& subview : std::vector<base::Ref<tk::View>>(view.subviews()))
        subview->removeFromSuperview();
}

}  // namespace

// ---- Settings that reach the header and the footer

void KRPersonTableViewDataSource::setAllowsEditing(bool allows) {
    // Kept here as well as passed on, since newHeaderView reads it for a header that is built
    // later.
    m_allowsEditing = allows;
    if (m_headerView) m_headerView->setAllowsEditing(allows);
}

void KRPersonTableViewDataSource::setAllowsDeletion(bool allows) {
    m_allowsDeletion = allows;
    // Asking for the footer builds it if a style provider is set, so the button can be placed
    // before the footer has been shown. With a custom footer the result is null and nothing is
    // updated.
    _updateDeleteButtonIfNeededForFooterView(_footerView());
}

void KRPersonTableViewDataSource::setShouldShowContactSourcesStringAsMessage(bool show) {
    if (show == m_shouldShowContactSourcesStringAsMessage) return;
    m_shouldShowContactSourcesStringAsMessage = show;
    updateContactSourcesStringIfNeeded();
}

void KRPersonTableViewDataSource::headerFooterStyleProviderDidChange() {
    if (m_headerView) m_headerView->setStyleProvider(m_styleProvider);
    if (m_footerView) m_footerView->setStyleProvider(m_styleProvider);
    // The linking header copies its paddings, font and colors from the style when it is made.
    // Dropping it makes _linkingHeaderView build a new one from the current style provider.
    m_linkingHeaderView = nullptr;
}

void KRPersonTableViewDataSource::dropHeaderAndFooter() {
    // Goes through the setter so that the old header is cut off from its delegates. Both views are
    // built again the next time headerView or _footerView is asked for them.
    setTableHeaderView(nullptr);
    m_footerView = nullptr;
}

// ---- The card header

KRPersonTableHeaderView* KRPersonTableViewDataSource::tableHeaderView() const {
    // Returns only what already exists. Use headerView where a missing header should be built.
    return m_customPersonTableHeaderView ? nullptr : m_headerView.get();
}

KRPersonTableHeaderView* KRPersonTableViewDataSource::headerView() {
    if (m_customPersonTableHeaderView) return nullptr;
    // Builds the header on first use. Without a style provider, or with a custom header in place,
    // the result is null, so callers have to check it.
    if (!m_headerView && m_styleProvider) setTableHeaderView(newHeaderView());
    return m_headerView.get();
}

void KRPersonTableViewDataSource::setTableHeaderView(base::RefPtr<KRPersonTableHeaderView> header) {
    // Setting the same header again must stop here, or the code below would strip its delegates
    // and take it out of the container.
    if (header == m_headerView) return;
    if (m_headerView) {
        // The old header may outlive this call through other references, so its delegates are
        // cleared before it is let go.
        m_headerView->setDelegate(nullptr);
        m_headerView->imageView()->setImageDataDelegate(nullptr);
        // It is removed from its superview only when that is this object's container. A header
        // that sits in some other view is left there.
        if (m_tableHeaderViewContainer && m_headerView->superview() == m_tableHeaderViewContainer.get())
            m_headerView->removeFromSuperview();
    }
    m_headerView = std::move(header);
}

base::Ref<KRPersonTableHeaderView> KRPersonTableViewDataSource::newHeaderView() {
    // Without a table the width is 0 for now.
    // updateTableHeaderViewAnimated_andSkipTableViewHeaderHeightNotification later gives the
    // header the table's full width.
    const float width = m_tableView ? m_tableView->frame().size.width : 0;
    base::Ref<KRPersonTableHeaderView> header = KRPersonTableHeaderView::initWithFrame_styleProvider(
        tk::makeRect(0, 0, width, m_styleProvider ? m_styleProvider->personViewHeaderMinimumHeight() : 0),
        m_styleProvider);
    header->setBackgroundColor(m_tableView ? m_tableView->backgroundColor() : nullptr);
    KRPersonTableViewImageDataDelegate* images = imageDataDelegate();
    header->imageView()->setImageDataDelegate(images);
    header->setAllowsEditing(m_allowsEditing);
    header->setNamePropertyGroup(namePropertyGroup());
    // A header made after the primary property was set shows it too.
    if (m_primaryProperty != -1) header->setPrimaryProperty_countryCode(m_primaryProperty, m_primaryPropertyCountryCode);
    header->setPersonForImageView(images->personForImageData());
    auto delegate = m_delegate.lock();
    header->setRepresentsLinkedPeople(delegate && delegate->personTableViewDataSourceShouldShowLinkedPeople(this));
    // A new header takes the current mode without animation, and it does so before sizeToFit, so
    // that it is measured with its final contents.
    header->setEditing_animated(m_editing, false);
    header->sizeToFit();
    return header;
}

void KRPersonTableViewDataSource::setCustomPersonTableHeaderView(base::RefPtr<tk::View> view) {
    // Passing the same view again skips the exchange but still runs the update at the end, which
    // measures the view once more.
    if (view != m_customPersonTableHeaderView) {
        if (m_customPersonTableHeaderView && m_tableHeaderViewContainer &&
            m_customPersonTableHeaderView->superview() == m_tableHeaderViewContainer.get())
            m_customPersonTableHeaderView->removeFromSuperview();
        m_customPersonTableHeaderView = std::move(view);
        // Drops the standard header when a custom view arrives. When the custom view is cleared
        // the header is usually null already, and the update below builds a new one.
        setTableHeaderView(nullptr);
    }
    updateTableHeaderViewAnimated(false);
}

tk::View* KRPersonTableViewDataSource::realHeaderView() const {
    // A custom view takes precedence over the standard header. Nothing is built here, so a caller
    // that needs the standard header has to call headerView first.
    if (m_customPersonTableHeaderView) return m_customPersonTableHeaderView.get();
    return m_headerView.get();
}

tk::View* KRPersonTableViewDataSource::tableHeaderViewContainer() {
    // The container is made once and then reused. Its contents are exchanged while the table keeps
    // the same header view, so supplyHeaderViewToTable can often just change the height.
    if (!m_tableHeaderViewContainer)
        m_tableHeaderViewContainer = tk::View::initWithFrame(m_tableView ? m_tableView->frame() : tk::Rect());
    return m_tableHeaderViewContainer.get();
}

KRPersonImageView* KRPersonTableViewDataSource::personImageView() {
    KRPersonTableHeaderView* header = headerView();
    return header ? header->imageView() : nullptr;
}

bool KRPersonTableViewDataSource::headerViewScrolls() const {
    // Without a style provider the header counts as not scrolling, and it is then handed to the
    // delegate instead of being placed in the container.
    return m_styleProvider && m_styleProvider->personTableHeaderViewScrollsWhenEditing(m_editing);
}

void KRPersonTableViewDataSource::updateTableHeaderViewAnimated_andSkipTableViewHeaderHeightNotification(bool animated,
                                                                                                         bool skip) {
    if (!m_tableView) return;
    // The delegate is called several times below, and this reference keeps the object alive until
    // the last of those calls has returned.
    base::Ref<KRPersonTableViewDataSource> keep(*this);
    // Called for its effect: it builds the standard header if there is none, which realHeaderView
    // does not do.
    headerView();
    // Held by reference, because a delegate call below could lead to the header being replaced
    // while it is still in use here.
    base::RefPtr<tk::View> header = realHeaderView();
    if (!header) return;
    const bool scrolls = headerViewScrolls();
    // A header that scrolls first has to leave the place the delegate gave it outside the table,
    // before it goes into the container below.
    if (scrolls)
        if (auto delegate = m_delegate.lock())
            delegate->personTableViewDataSource_removeNonScrollableHeaderViewAnimated(this, animated);
    tk::View* container = tableHeaderViewContainer();

    const tk::Size tableSize = m_tableView->frame().size;
    tk::Rect frame = header->frame();
    // The header takes the table's full width and the height it asks for at the table's size. Its
    // origin is kept.
    frame.size = tk::Size(tableSize.width, header->sizeThatFits(tableSize).height);

    float height = 0;
    if (scrolls) {
        // A header already in the container stays there without the delegate being asked.
        // Otherwise the container is emptied and filled only with the delegate's consent, so
        // without a delegate nothing is added.
        if (header->superview() != container) {
            auto delegate = m_delegate.lock();
            if (delegate && delegate->personTableViewDataSourceShouldShowHeader(this)) {
                removeAllSubviews(*container);
                container->addSubview(header.get());
            }
        }
        auto delegate = m_delegate.lock();
        // The table's header height is the view's height plus the delegate's padding: 90 and 10
        // make 100. Without a delegate the padding is 0.
        height = frame.size.height + (delegate ? delegate->personTableViewDataSourceHeaderPadding(this) : 0);
    } else {
        // A header that does not scroll takes no room in the table: the container is emptied and
        // the height stays 0.
        removeAllSubviews(*container);
    }
    // Must come before supplyHeaderViewToTable, because heightForHeaderInTableView reads the
    // height from this frame.
    header->setFrame(frame);

    // Compared with the height last returned to the table, which heightForHeaderInTableView
    // records. If that was 100 and the new height is 100, nothing happens; at 130 the table is
    // supplied again and the delegate is told.
    if (!skip && m_lastReturnedHeaderHeight != height) {
        supplyHeaderViewToTable();
        if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSourceHeaderHeightDidChange(this);
    }
    if (!scrolls)
        if (auto delegate = m_delegate.lock())
            delegate->personTableViewDataSource_addNonScrollableHeaderView_animated(this, header.get(), animated);
}

void KRPersonTableViewDataSource::notifyHeaderViewHeightDidChange() {
    if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSourceHeaderHeightDidChange(this);
}

// The container is returned even when the header does not scroll. It is then paired with a height
// of 0.
tk::View* KRPersonTableViewDataSource::viewForHeaderInTableView(tk::TableView*) { return tableHeaderViewContainer(); }

float KRPersonTableViewDataSource::heightForHeaderInTableView(tk::TableView*) {
    float height = 0;
    if (headerViewScrolls()) {
        tk::View* header = m_customPersonTableHeaderView ? m_customPersonTableHeaderView.get() : headerView();
        auto delegate = m_delegate.lock();
        height = (header ? header->frame().size.height : 0) +
                 (delegate ? delegate->personTableViewDataSourceHeaderPadding(this) : 0);
    }
    // This method is more than a query: the recorded height decides whether the next header update
    // supplies the table again. A call whose result never reaches the table could therefore
    // suppress a needed update.
    m_lastReturnedHeaderHeight = height;
    return height;
}

tk::View* KRPersonTableViewDataSource::viewForFooterInTableView(tk::TableView*) {
    // A custom footer wins. Without one and without a style provider the result is null, and
    // heightForFooterInTableView answers 0.
    if (m_customPersonTableFooterView) return m_customPersonTableFooterView.get();
    return _footerView();
}

float KRPersonTableViewDataSource::heightForFooterInTableView(tk::TableView* table) {
    tk::View* footer = viewForFooterInTableView(table);
    return footer ? footer->frame().size.height : 0;
}

void KRPersonTableViewDataSource::supplyHeaderViewToTable() {
    if (!m_tableView) return;
    tk::View* container = viewForHeaderInTableView(m_tableView.get());
    const float height = heightForHeaderInTableView(m_tableView.get());
    // A container the table does not have yet gets its frame before it is handed over. If the
    // table already has it, changing the height is enough.
    if (m_tableView->tableHeaderView() != container) {
        container->setFrame(tk::makeRect(0, 0, m_tableView->bounds().size.width, height));
        m_tableView->setTableHeaderView(container);
    } else {
        m_tableView->setTableHeaderViewHeight(height);
    }
}

void KRPersonTableViewDataSource::supplyFooterViewToTable() {
    if (!m_tableView) return;
    tk::View* footer = viewForFooterInTableView(m_tableView.get());
    const float height = heightForFooterInTableView(m_tableView.get());
    // The footer is handed over only if the table has a different one; otherwise just its height
    // is changed.
    if (m_tableView->tableFooterView() != footer) m_tableView->setTableFooterView(footer);
    else m_tableView->setTableFooterViewHeight(height);
}

void KRPersonTableViewDataSource::supplyHeaderAndFooterViewsToTable() {
    supplyHeaderViewToTable();
    supplyFooterViewToTable();
}

// ---- The card header's contents

std::optional<std::string> KRPersonTableViewDataSource::alternateName() {
    // The alternate name, the messages, their fonts and the extra views are stored in the header
    // view, not here, and last as long as that header does. Reading one may build the header. With
    // a custom header or without a style provider, getters return an empty result and setters drop
    // the value.
    KRPersonTableHeaderView* header = headerView();
    return header ? header->alternateName() : std::nullopt;
}

void KRPersonTableViewDataSource::setAlternateName(std::optional<std::string> name) {
    if (KRPersonTableHeaderView* header = headerView()) header->setAlternateName(std::move(name));
    // New text can change the height of the header, so the table's header and footer are measured
    // again after the change.
    sizeToFit();
}

std::optional<std::string> KRPersonTableViewDataSource::message() {
    KRPersonTableHeaderView* header = headerView();
    return header ? header->message() : std::nullopt;
}

void KRPersonTableViewDataSource::setMessage(std::optional<std::string> message) {
    if (KRPersonTableHeaderView* header = headerView()) header->setMessage(std::move(message));
    sizeToFit();
}

tk::Font* KRPersonTableViewDataSource::messageFont() {
    KRPersonTableHeaderView* header = headerView();
    return header ? header->messageFont() : nullptr;
}

void KRPersonTableViewDataSource::setMessageFont(base::RefPtr<tk::Font> font) {
    if (KRPersonTableHeaderView* header = headerView()) header->setMessageFont(std::move(font));
    sizeToFit();
}

std::optional<std::string> KRPersonTableViewDataSource::messageDetail() {
    KRPersonTableHeaderView* header = headerView();
    return header ? header->messageDetail() : std::nullopt;
}

void KRPersonTableViewDataSource::setMessageDetail(std::optional<std::string> detail) {
    if (KRPersonTableHeaderView* header = headerView()) header->setMessageDetail(std::move(detail));
    sizeToFit();
}

tk::Font* KRPersonTableViewDataSource::messageDetailFont() {
    KRPersonTableHeaderView* header = headerView();
    return header ? header->messageDetailFont() : nullptr;
}

void KRPersonTableViewDataSource::setMessageDetailFont(base::RefPtr<tk::Font> font) {
    if (KRPersonTableHeaderView* header = headerView()) header->setMessageDetailFont(std::move(font));
    sizeToFit();
}

base::RefPtr<tk::View> KRPersonTableViewDataSource::customMessageView() {
    KRPersonTableHeaderView* header = headerView();
    return header ? header->customMessageView() : nullptr;
}

void KRPersonTableViewDataSource::setCustomMessageView(base::RefPtr<tk::View> view) {
    if (KRPersonTableHeaderView* header = headerView()) header->setCustomMessageView(std::move(view));
    sizeToFit();
}

tk::View* KRPersonTableViewDataSource::personHeaderView() {
    KRPersonTableHeaderView* header = headerView();
    return header ? header->extraHeaderView() : nullptr;
}

void KRPersonTableViewDataSource::setPersonHeaderView(base::RefPtr<tk::View> view) {
    if (KRPersonTableHeaderView* header = headerView()) header->setExtraHeaderView(std::move(view));
    // Only the header is measured again, as this view does not touch the footer.
    updateTableHeaderViewAnimated(false);
}

bool KRPersonTableViewDataSource::shouldAlignPersonHeaderViewToImage() {
    KRPersonTableHeaderView* header = headerView();
    return header && header->extraHeaderViewAlignsToImage();
}

void KRPersonTableViewDataSource::setShouldAlignPersonHeaderViewToImage(bool aligns) {
    if (KRPersonTableHeaderView* header = headerView()) header->setExtraHeaderViewAlignsToImage(aligns);
    updateTableHeaderViewAnimated(false);
}

// ---- The footer

KRPersonTableFooterView* KRPersonTableViewDataSource::tableFooterView() const {
    // Returns only a footer that already exists, while _footerView builds a missing one.
    return m_customPersonTableFooterView ? nullptr : m_footerView.get();
}

KRPersonTableFooterView* KRPersonTableViewDataSource::_footerView() {
    if (m_customPersonTableFooterView) return nullptr;
    if (!m_footerView && m_styleProvider) {
        const float width = m_tableView ? m_tableView->frame().size.width : 0;
        // The starting height is one row plus the vertical spacing, for example 44 + 10 = 54. The
        // sizeToFit below may replace it, and runs only after the style and the mode have been
        // set.
        m_footerView = KRPersonTableFooterView::initWithFrame(tk::makeRect(
            0, 0, width,
            m_styleProvider->personViewRowHeightWhenEditing(m_editing) + m_styleProvider->personViewVerticalSpacing()));
        m_footerView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
        m_footerView->setStyleProvider(m_styleProvider);
        m_footerView->setTableEditing(m_editing);
        m_footerView->sizeToFit();
    }
    return m_footerView.get();
}

void KRPersonTableViewDataSource::setCustomPersonTableFooterView(base::RefPtr<tk::View> view) {
    if (view != m_customPersonTableFooterView) {
        m_customPersonTableFooterView = std::move(view);
        // Dropped on each change of the custom view. Once that view has been cleared, _footerView
        // builds a fresh standard footer in the current mode.
        m_footerView = nullptr;
    }
    // Runs for an unchanged view too, so setting the same footer again makes it fit its contents.
    updateTableFooterViewAnimated(false);
}

// The animation argument is not used; footer changes are applied at once.
void KRPersonTableViewDataSource::updateTableFooterViewAnimated(bool) {
    if (!m_tableView) return;
    tk::View* footer = viewForFooterInTableView(m_tableView.get());
    if (!footer) return;
    const tk::Size old = footer->frame().size;
    footer->sizeToFit();
    // The table is troubled only if fitting changed the size or if it does not have this footer
    // yet. A footer that was 54 high and still is 54 causes no call.
    if (!(footer->frame().size == old) || m_tableView->tableFooterView() != footer) supplyFooterViewToTable();
}

std::optional<std::string> KRPersonTableViewDataSource::attribution() const {
    // Reading the attribution does not build a footer, whereas setting it does.
    return m_footerView ? m_footerView->attribution() : std::nullopt;
}

bool KRPersonTableViewDataSource::isAttributionEnabled() const {
    return m_footerView && m_footerView->isAttributionEnabled();
}

void KRPersonTableViewDataSource::setAttribution_enabled_target_action(std::optional<std::string> attribution,
                                                                       bool enabled, base::Object* target,
                                                                       tk::Selector action) {
    if (KRPersonTableFooterView* footer = _footerView())
        footer->setAttribution_enabled_target_action(std::move(attribution), enabled, target, std::move(action));
    sizeToFit();
}

void KRPersonTableViewDataSource::_updateDeleteButtonIfNeededForFooterView(KRPersonTableFooterView* footer) {
    if (!footer) return;
    // Linked people can be a mix, so only those that are not read-only are counted, for the choice
    // of title as well as for showing the button.
    const auto deletable = std::count_if(m_people.begin(), m_people.end(),
                                         [](const base::Ref<KRUIPerson>& person) { return !person->isReadonly(); });
    // Nobody to delete (every linked person is read-only): no button.
    if (!m_allowsDeletion || deletable == 0) {
        footer->removeDeleteAction();
        return;
    }
    // One deletable person gives the plain title. Of three linked people with one read-only, two
    // remain, and the title is formatted with the localized number 2.
    const std::string title = deletable < 2
                                  ? KRLocalizedFrameworkString("CARD_ACTION_DELETE_CARD")
                                  : base::format(KRLocalizedFrameworkString("CARD_ACTION_DELETE_CARD_MULTIPLE_FORMAT"),
                                                 KRNumberFormatting::newLocalizedStringWithInt(int32_t(deletable)));
    footer->setDeleteActionWithTitle_target_selector_animated(
        title, this, KR_TABLE_ACTION_SELECTOR(KRPersonTableViewDataSource, deleteButtonClicked), false);
}

// ---- Layout for a mode

void KRPersonTableViewDataSource::updateSectionHeaderAndFooterHeightsForEditing(bool editing) {
    if (!m_tableView || !m_styleProvider) return;
    m_tableView->setSectionHeaderHeight(m_styleProvider->cardTableViewSectionHeaderHeightWhenEditing(editing));
    m_tableView->setSectionFooterHeight(m_styleProvider->cardTableViewSectionFooterHeightWhenEditing(editing));
}

void KRPersonTableViewDataSource::updateHeadersAndFootersForEditing_animated(bool editing, bool animated) {
    updateSectionHeaderAndFooterHeightsForEditing(editing);
    // Only an existing linking header is adjusted. One built later takes its paddings from
    // m_editing when it is made.
    if (m_linkingHeaderView && m_styleProvider) {
        m_linkingHeaderView->setTopPadding(m_styleProvider->cardTableViewLinkingHeaderTopPaddingWhenEditing(editing));
        m_linkingHeaderView->setBottomPadding(
            m_styleProvider->cardTableViewLinkingHeaderBottomPaddingWhenEditing(editing));
        m_linkingHeaderView->layoutIfNeeded();
    }
    // The header and the footer switch mode before the updates below measure them, since their
    // size may depend on the mode.
    if (KRPersonTableHeaderView* header = headerView()) header->setEditing_animated(editing, animated);
    if (KRPersonTableFooterView* footer = _footerView()) footer->setEditing_animated(editing, animated);
    // Passing true leaves out both the table's new header height and the delegate's notice. The
    // header is still measured and placed, but a caller that wants the table to take the new
    // height has to supply it separately.
    updateTableHeaderViewAnimated_andSkipTableViewHeaderHeightNotification(animated, true);
    updateTableFooterViewAnimated(animated);
}

void KRPersonTableViewDataSource::sizeToFit() {
    updateTableHeaderViewAnimated(false);
    updateTableFooterViewAnimated(false);
}

// ---- Section header views

KRLabelViewWithVariablePositioning* KRPersonTableViewDataSource::_linkingHeaderView() {
    // Built once and kept until headerFooterStyleProviderDidChange drops it, so changes to the
    // style's values do not reach it by themselves.
    if (!m_linkingHeaderView && m_styleProvider) {
        KRStyleProviderProtocol& style = *m_styleProvider;
        m_linkingHeaderView = KRLabelViewWithVariablePositioning::initWithFrame(tk::Rect());
        m_linkingHeaderView->setTopPadding(style.cardTableViewLinkingHeaderTopPaddingWhenEditing(m_editing));
        m_linkingHeaderView->setBottomPadding(style.cardTableViewLinkingHeaderBottomPaddingWhenEditing(m_editing));
        m_linkingHeaderView->setHorizontalPadding(style.cardSectionHeaderHorizontalPadding());
        m_linkingHeaderView->setLabelText(KRLocalizedFrameworkString("LINKED_CARDS_TABLE_SECTION_TITLE"));
        // The style may have no font for this, in which case the label keeps its own.
        if (KRFontRef font = style.cardSectionHeaderFont()) m_linkingHeaderView->setLabelFont(*font);
        m_linkingHeaderView->setLabelTextColor(style.cardSectionHeaderTextColor());
        m_linkingHeaderView->setLabelShadowColor(style.cardSectionHeaderShadowColor());
        m_linkingHeaderView->setLabelShadowOffset(style.cardSectionHeaderShadowOffset());
    }
    return m_linkingHeaderView.get();
}

tk::View* KRPersonTableViewDataSource::_notesHeaderView() {
    // The optional remembers that the style provider was asked, even when the answer was null, so
    // the provider is not asked again for a view it does not have.
    if (!m_notesHeaderView && m_styleProvider) m_notesHeaderView = m_styleProvider->cardNotesHeaderView();
    return m_notesHeaderView ? m_notesHeaderView->get() : nullptr;
}

// ---- Messages

std::string KRPersonTableViewDataSource::titleForNoValueWithProperty(KRPropertyID property) {
    // Stays in place for a property that none of the cases below match, so there is text for every
    // property.
    const char* key = "NO_VALUE_UNKNOWN";
    if (property == kKRPersonURLProperty) key = "NO_VALUE_URLS";
    else if (property == kKRPersonDateProperty) key = "NO_VALUE_DATES";
    else if (property == kKRPersonPhoneProperty) key = "NO_VALUE_PHONES";
    else if (property == kKRPersonAddressProperty) key = "NO_VALUE_ADDRESSES";
    else if (property == kKRPersonEmailProperty) key = "NO_VALUE_EMAILS";
    else if (property == kKRPersonSocialProfileProperty) key = "NO_VALUE_SOCIAL_PROFILE";
    else if (property == kKRPersonInstantMessageProperty) key = "NO_VALUE_INSTANT_MESSAGES";
    else if (property == kKRPersonRelatedNamesProperty) key = "NO_VALUE_RELATED_NAMES";
    return KRLocalizedFrameworkString(key);
}

tk::Label* KRPersonTableViewDataSource::noValueLabel() {
    // Without a displayed property or a style provider no label is made. One that already exists
    // is returned unchanged, and otherwise the result is null.
    if (!m_displayedProperties || m_displayedProperties->empty() || !m_styleProvider) return m_noValueLabel.get();
    if (!m_noValueLabel) {
        m_noValueLabel = tk::Label::create();
        m_noValueLabel->setAutoresizingMask(tk::ViewAutoresizingFlexibleTopMargin |
                                            tk::ViewAutoresizingFlexibleBottomMargin);
        m_noValueLabel->setBackgroundColor(tk::Color::clearColor());
    }
    KRStyleProviderProtocol& style = *m_styleProvider;
    // Text and style are set on every call, not just when the label is made, so an existing label
    // follows a change of the displayed properties or of the style provider.
    m_noValueLabel->setText(titleForNoValueWithProperty(m_displayedProperties->front()));
    if (KRFontRef font = style.personNoValueLabelFont()) m_noValueLabel->setFont(*font);
    m_noValueLabel->setTextColor(style.personNoValueLabelTextColor());
    m_noValueLabel->setShadowColor(style.personNoValueLabelShadowColor());
    m_noValueLabel->setShadowOffset(style.personNoValueLabelShadowOffset());
    m_noValueLabel->setLetterpressStyle(style.letterpressStyle());
    m_noValueLabel->setTextAlignment(tk::TextAlignmentCenter);
    m_noValueLabel->setLineBreakMode(tk::LineBreakByWordWrapping);
    m_noValueLabel->setNumberOfLines(0);
    return m_noValueLabel.get();
}

void KRPersonTableViewDataSource::reloadNoValueLabelAnimated(bool animated) {
    if (!m_tableView) return;
    const KRPropertyGroupList* groups = m_editing ? nullptr : propertyGroupsForEditing(false);
    // The label appears only outside editing, with no property groups, exactly one displayed
    // property and no linking section. If phone is the only displayed property and there are no
    // groups, the phone text shows; with phone and email displayed, it does not.
    const bool shows = !m_editing && (!groups || groups->empty()) && m_displayedProperties &&
                       m_displayedProperties->size() == 1 &&
                       indexOfLinkingUISectionWhenEditing(false) == kKRPersonTableNotFound;
    // When nothing is to be shown, only an existing label is looked up, so that no label is made
    // just to be removed.
    tk::Label* label = shows ? noValueLabel() : m_noValueLabel.get();
    if (!label) return;
    if (!shows) {
        label->removeFromSuperview();
    } else {
        if (label->superview() != m_tableView.get()) m_tableView->addSubview(label);
        // Brings the header's frame up to date before its height is read on the next line, since
        // the label is placed below it.
        updateTableHeaderViewAnimated(false);
        const float headerHeight = heightForHeaderInTableView(m_tableView.get());
        const tk::Size table = m_tableView->frame().size;
        // Leaves 10 on each side: a table 320 wide offers the text a width of 300.
        const tk::Size size = label->sizeThatFits(tk::Size(table.width - 20, 0));
        // Centers the label across the table and in the space below the header. With a table of
        // 320 by 480, a header of 100 and a label of 200 by 40, x is 60 and y is 100 + (480 - 100
        // - 40) / 2 = 270. Rounding down keeps the centering offsets whole.
        label->setFrame(tk::makeRect(std::floor((table.width - size.width) / 2),
                                     headerHeight + std::floor((table.height - headerHeight - size.height) / 2),
                                     size.width, size.height));
    }
    // Follows the mode and not the decision above. During editing the label has already left its
    // superview, and its alpha goes to 0; leaving the mode brings it back to 1.
    const float alpha = m_editing ? 0.0f : 1.0f;
    if (animated) {
        tk::View::beginAnimations_context("", nullptr);
        label->setAlpha(alpha);
        tk::View::commitAnimations();
    } else {
        label->setAlpha(alpha);
    }
}

std::optional<std::string> KRPersonTableViewDataSource::_contactSourcesString() const {
    if (m_people.empty()) return std::nullopt;
    std::string text = m_people.front()->primarySourceName();
    const std::string delimiter = KRLocalizedFrameworkString("SOURCE_NAMES_DELIMITER");
    // The delimiter goes in front of each name but the first, so names A and B with a comma
    // delimiter become A, B. Names follow the order of m_people, and equal names are repeated.
    for (size_t i = 1; i < m_people.size(); ++i) text += delimiter + m_people[i]->primarySourceName();
    return text;
}

void KRPersonTableViewDataSource::updateContactSourcesStringIfNeeded() {
    // With nobody in m_people the string is empty of a value, and the header's message is set to
    // no value as well.
    if (m_shouldShowContactSourcesStringAsMessage) setMessage(_contactSourcesString());
}
