// The card content provider on the legacy card: the provider of the one
// displayed person (found by the plug-in manager) or the host's own, its
// header outside editing, its tabs in the card's container and the content
// view of the selected tab over the card table.

#include "KRPersonViewControllerHelper.h"

#include "KRCardContentPluginManager.h"
#include "KRCardContentProvider.h"
#include "KRPersonContainerView.h"
#include "KRPersonOverlayingContainerView.h"
#include "KRPersonTableViewDataSource.h"
#include "KRStyleProvider.h"

#include "Toolkit/ImageView.h"
#include "Toolkit/SegmentedControl.h"

using base::Ref;
using base::RefPtr;

namespace {

// Space between the tabs and the first section when a provider shows its own header.
constexpr float kCardContentHeaderPadding = 10;

}  // namespace

// Swaps the installed provider and rebuilds what hangs on it: header, style provider, tabs,
// selected index and content view, in that order. A null provider is valid and takes the previous
// content away. Both setCardContentProvider and _updateCardContentProviderForDisplayedPeople end
// up here.
void KRPersonViewControllerHelper::_setCardContentProvider(RefPtr<KRCardContentProvider> provider) {
    // A provider that refuses providers may have been installed by the one
    // before it (through its style): taking it away is always allowed, or the
    // next person would show the previous one's content.
    if (provider && (!m_styleProvider || !m_styleProvider->shouldUseCardContentProviderWhenAvailable())) return;
    // The same object again, or null after null, changes nothing, so the tab the user has selected
    // stays selected.
    if (provider == m_cardContentProvider) return;
    Ref keep(*this);
    KRPersonTableViewDataSource* source = dataSource();
    // The old header is taken out only if it is still the one in the table; a custom header put
    // there by other code stays. This has to come before m_cardContentProviderHeaderView is
    // replaced, and it can't be left to putCardContentProviderHeaderInPlaceForEditing, which
    // returns early once the provider is null.
    if (source && m_cardContentProviderHeaderView &&
        source->customPersonTableHeaderView() == m_cardContentProviderHeaderView.get())
        source->setCustomPersonTableHeaderView(nullptr);
    m_cardContentProvider = std::move(provider);
    m_cardContentProviderHeaderView = m_cardContentProvider ? m_cardContentProvider->newCustomHeaderView() : nullptr;
    // Stays 0 unless the provider implements Opt_style, so removing a provider also goes back to
    // the style provider for style 0.
    int64_t style = 0;
    if (auto* styled = base::implements<KRCardContentProvider::Opt_style>(m_cardContentProvider.get()))
        style = styled->style();
    setStyleProvider(KRStyleProvider::defaultStyleProviderForStyle(style));
    putCardContentProviderHeaderInPlaceForEditing(isEditingCard());
    updateContentSwitchingTabs();
    // The tabs built just above were still given the previous index. showSelectedContentView
    // selects this one in them: going from index 2 to a provider whose default is 0, the tabs get
    // 2 first and then 0.
    m_selectedContentIndex = m_cardContentProvider ? int32_t(m_cardContentProvider->defaultContentIndex()) : 0;
    showSelectedContentView();
    if (m_cardContentProvider) applyCardContentProviderBackground();
}

void KRPersonViewControllerHelper::setCardContentProvider(RefPtr<KRCardContentProvider> provider) {
    _setCardContentProvider(std::move(provider));
    // Set whatever the call above did, also for a null provider. From then on
    // _updateCardContentProviderForDisplayedPeople keeps what is installed and no longer asks the
    // plug-in manager.
    m_cardContentProviderIsOverriding = true;
}

void KRPersonViewControllerHelper::_updateCardContentProviderForDisplayedPeople() {
    Ref keep(*this);
    if (m_cardContentProviderIsOverriding) {
        // The provider stays the same object when the people change, so _setCardContentProvider
        // would return early. The default tab is therefore selected and its view rebuilt directly.
        m_selectedContentIndex = m_cardContentProvider ? int32_t(m_cardContentProvider->defaultContentIndex()) : 0;
        showSelectedContentView();
        if (KRPersonContainerView* container = personContainerView())
            container->setHidesContentSwitchingTabs(_shouldHideContentSwitchingTabsWhenEditing(isEditingCard()));
        return;
    }
    RefPtr<KRCardContentProvider> provider;
    // With no person or with two or more, provider stays null and the call at the end removes the
    // previous person's provider.
    if (m_displayedPeople.size() == 1) {
        KRRecordRef record = m_displayedPeople[0]->record();
        provider = KRCardContentPluginManager::init()->contentProviderClassForPerson(record).initWithPerson(record);
    }
    _setCardContentProvider(std::move(provider));
}

bool KRPersonViewControllerHelper::isEditingCard() const {
    KRPersonTableViewDataSource* source = dataSource();
    return source && source->isEditing();
}

void KRPersonViewControllerHelper::putCardContentProviderHeaderInPlaceForEditing(bool editing) {
    KRPersonTableViewDataSource* source = dataSource();
    // Without a provider the table's header is left alone, as it may belong to other code.
    if (!source || !m_cardContentProvider) return;
    source->setCustomPersonTableHeaderView(editing ? nullptr : m_cardContentProviderHeaderView);
}

// Editing hides the tabs whatever the provider says. Outside editing they are hidden only if the
// provider implements the option and answers false; a provider without the option gets its tabs
// shown.
bool KRPersonViewControllerHelper::_shouldHideContentSwitchingTabsWhenEditing(bool editing) const {
    if (editing) return true;
    auto* shows = base::implements<KRCardContentProvider::Opt_showsContentSwitchingControl>(m_cardContentProvider.get());
    return shows && !shows->showsContentSwitchingControl();
}

void KRPersonViewControllerHelper::updateContentSwitchingTabs() {
    KRPersonContainerView* container = personContainerView();
    if (!container) return;
    Ref keep(*this);
    // These three stay null without a provider, and handing the nulls to the container below
    // clears what the previous provider left there. The border also stays null for a provider that
    // doesn't implement its option.
    RefPtr<tk::SegmentedControl> tabs;
    RefPtr<tk::ImageView> shadow, border;
    if (KRCardContentProvider* provider = m_cardContentProvider.get()) {
        tabs = provider->newContentSwitchingControl().ptr();
        tabs->addTarget_action_forControlEvents(
            this, TK_SELECTOR(KRPersonViewControllerHelper, contentSwitchingTabsTapped), tk::ControlEventValueChanged);
        tabs->setSelectedSegmentIndex(m_selectedContentIndex);
        shadow = tk::ImageView::initWithImage(provider->contentSwitchingControlPocketShadow()).ptr();
        if (auto* bordered = base::implements<KRCardContentProvider::Opt_contentSwitchingControlBorder>(provider))
            border = tk::ImageView::initWithImage(bordered->contentSwitchingControlBorder()).ptr();
    }
    container->setContentSwitchingTabs(std::move(tabs));
    container->setContentSwitchingTabsPocketShadow(std::move(shadow));
    container->setContentSwitchingTabsBorder(std::move(border));
    container->setHidesContentSwitchingTabs(_shouldHideContentSwitchingTabsWhenEditing(isEditingCard()));
}

// Asks the provider for a new view at m_selectedContentIndex and lays it over the card table. A
// null view for an index means that the table itself is that tab's content, so the overlay is
// removed. Callers set the index first.
void KRPersonViewControllerHelper::showSelectedContentView() {
    KRPersonContainerView* container = personContainerView();
    // A card that has no provider and shows none's view has nothing to switch.
    if (!container || (!m_cardContentProvider && !container->overlayingContainerView())) return;
    Ref keep(*this);
    Ref keepContainer(*container);
    RefPtr<tk::View> content;
    if (KRCardContentProvider* provider = m_cardContentProvider.get()) {
        if (tk::SegmentedControl* tabs = container->contentSwitchingTabs())
            tabs->setSelectedSegmentIndex(m_selectedContentIndex);
        content = provider->newContentViewForItemAtIndex(m_selectedContentIndex);
    }
    // Without a provider (it went away) no covering view stays either.
    if (content) {
        // The overlay takes the table's own frame so that it covers exactly the table; a container
        // without a table gives its whole bounds.
        const tk::Rect frame = container->tableView() ? container->tableView()->frame() : container->bounds();
        Ref<KRPersonOverlayingContainerView> overlay = KRPersonOverlayingContainerView::initWithFrame(frame);
        overlay->setAlwaysBounceVertical(true);
        container->setOverlayingContainerView(overlay.ptr());
        overlay->setContentView(std::move(content));
    } else {
        container->setOverlayingContainerView(nullptr);
    }
    updateEditButton();
}

void KRPersonViewControllerHelper::contentSwitchingTabsTapped(base::Object* sender) {
    auto* tabs = dynamic_cast<tk::SegmentedControl*>(sender);
    // A tap on the tab already selected must not end the editing or rebuild the view.
    if (!tabs || tabs->selectedSegmentIndex() == m_selectedContentIndex) return;
    Ref keep(*this);
    // Stored before the container is checked, so that a later showSelectedContentView uses the new
    // tab even if there is no container now.
    m_selectedContentIndex = tabs->selectedSegmentIndex();
    KRPersonContainerView* container = personContainerView();
    if (!container) return;
    Ref keepContainer(*container);
    // Open edits are ended before the switch, while the table has not yet been covered by the new
    // tab's view.
    if (KRPersonTableViewDataSource* source = dataSource()) source->endEditingTransactions();
    // The position has to be read before the switch and restored after it, since
    // showSelectedContentView replaces the view that the tabs were placed against.
    const float tabsY = container->prepareToRestoreTabsPosition();
    showSelectedContentView();
    container->restoreTabsPosition(tabsY);
}

bool KRPersonViewControllerHelper::isShowingCardContentView() const {
    KRPersonContainerView* container = personContainerView();
    // The overlay is what counts, not the provider: with a provider installed the card table can
    // still be the selected tab's content.
    return container && container->overlayingContainerView();
}

void KRPersonViewControllerHelper::applyCardContentProviderBackground() {
    auto* colored = base::implements<KRCardContentProvider::Opt_backgroundColor>(m_cardContentProvider.get());
    if (!colored || !m_controllerTableView) return;
    RefPtr<tk::Color> color = colored->backgroundColor();
    if (!color) return;
    m_controllerTableView->setBackgroundColor(color);
    // A background view would lie over the color just set.
    m_controllerTableView->setBackgroundView(nullptr);
}

// ---- The card table's questions about the provider

bool KRPersonViewControllerHelper::personTableViewDataSourceShouldShowHeader(KRPersonTableViewDataSource*) {
    return !isShowingCardContentView();
}

float KRPersonViewControllerHelper::personTableViewDataSourceHeaderPadding(KRPersonTableViewDataSource* source) {
    // No padding without the provider's header, which is the case during editing, when the header
    // is taken out. Otherwise tabs that need 44 give 44 + 10 = 54, and a missing container gives
    // 10.
    if (!m_cardContentProvider || !source || !source->customPersonTableHeaderView()) return 0;
    KRPersonContainerView* container = personContainerView();
    return (container ? container->heightNeededForContentSwitchingTabs() : 0) + kCardContentHeaderPadding;
}

void KRPersonViewControllerHelper::personTableViewDataSource_willUpdateForEditing(KRPersonTableViewDataSource*,
                                                                                  bool editing) {
    Ref keep(*this);
    // Both steps use the state passed in rather than isEditingCard(), because the data source is
    // only about to change and may still report the old one.
    putCardContentProviderHeaderInPlaceForEditing(editing);
    if (KRPersonContainerView* container = personContainerView())
        container->setHidesContentSwitchingTabs(_shouldHideContentSwitchingTabsWhenEditing(editing));
}
