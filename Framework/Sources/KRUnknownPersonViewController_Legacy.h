/*
 * Puts one controller in front of two companions: a helper, which keeps the displayed person, its
 * kinroll, the style and the add-to-contact flows, and a data source, which keeps the table's
 * texts, views and permissions. Many of the accessors only pass a value on, so the state lives in
 * the companions and a change made on them directly is seen here too. Sharing settings go one step
 * further, to the sharing delegate the helper gives for this data source. The helper in turn
 * reaches back through the optional owner interfaces that the class implements. Only the blocking
 * and action flags, the delegate and the resume token are this controller's own.
 */
#pragma once
// The legacy implementation of the public unknown-person screen: a card of
// one record that need not be in the database (a caller, a directory person),
// never edited, with actions on its values and, when allowed, the offer to
// create a new contact from it or to add it to an existing one.
//
//   RefPtr<KRUnknownPersonViewController> screen = KRUnknownPersonViewController::init();   // legacy interface on
//   auto* legacy = static_cast<KRUnknownPersonViewController_Legacy*>(screen.get());
//   legacy->setDisplayedPerson(caller);
//   legacy->setAllowsActions(true);
//   navigation->pushViewController_animated(screen.get(), true);
//
// The card plays no sounds or vibrations and shows no linked cards; it
// registers no database callbacks (its record need not be stored).
//
// Main thread only.

#include "Categories/ViewController+KRViewControllerType.h"
#include "KRPersonTableAction.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewSharingDelegate.h"
#include "KRPersonViewControllerHelper.h"
#include "KRUnknownPersonViewController.h"

#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/StateRestorationCoder.h"

#include <optional>
#include <string>

class KRCardContentProvider;
class KRPersonTableViewActionsDelegate;
class KRStyleProviderProtocol;
class KRUIPerson;

// Each Opt_ base is one optional question that the helper can put to its owner, and inheriting it
// is how this class declares that it answers. Dropping a base also breaks the override that goes
// with it. Calls that need this class's own setters go through a cast from the public base type.
class KRUnknownPersonViewController_Legacy final
    : public KRUnknownPersonViewController,
      public KRViewControllerTyped,
      public KRPersonViewControllerHelperOwner::Opt_unknownPersonViewDelegate,
      public KRPersonViewControllerHelperOwner::Opt_kr_heightToFitForViewInPopoverView,
      public KRPersonViewControllerHelperOwner::
          Opt_personViewControllerHelper_shouldContinueAfterSelectingPropertyAtIndex_inPropertyGroup {
public:
    // The form-file name and bundle are not used.
    static base::Ref<KRUnknownPersonViewController_Legacy> initWithFormfileName_bundle_style(
        const std::optional<std::string>& formfileName, base::Bundle* bundle, int64_t style);
    // Goes through the same factory as the long form, with style 0 and nothing for the two unused
    // arguments, so there is one path of construction to keep right.
    static base::Ref<KRUnknownPersonViewController_Legacy> init() {
        return initWithFormfileName_bundle_style(std::nullopt, nullptr, 0);
    }
    ~KRUnknownPersonViewController_Legacy() override;

    // A fixed number for the class, the same for each instance. Code that asks through
    // KRViewControllerTyped sees only this value, so it must not change on its own.
    int32_t krViewControllerType() const override { return 4; }
    // Sent by the people picker to every controller of its stack: nothing to update.
    void updateNavigationButtons() {}

    // ---- Delegate (not retained)
    KRUnknownPersonViewControllerDelegate* unknownPersonViewDelegate() const override {
        // The pointer carries no reference, so holding on to it does not keep the delegate alive.
        // Use it for the call at hand and ask again next time.
        return m_unknownPersonViewDelegate.unsafeGet();
    }
    void setUnknownPersonViewDelegate(KRUnknownPersonViewControllerDelegate* delegate) {
        m_unknownPersonViewDelegate = delegate;
    }

    // ---- Kept by the helper
    KRKinrollRef kinroll() { return m_helper->kinroll(); }
    void setKinroll(KRKinrollRef kinroll);
    KRStyleProviderProtocol* styleProvider() const { return m_helper->styleProvider(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider);
    // A second name for setStyleProvider: there is one provider, and the later call of either name
    // decides which.
    void setCustomAppearanceProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
        setStyleProvider(std::move(provider));
    }
    // No list and an empty list are two different values here. Both reach the helper unchanged, so
    // a caller must not swap one for the other.
    const std::optional<KRPropertyList>& displayedProperties() const { return m_helper->displayedProperties(); }
    void setDisplayedProperties(std::optional<KRPropertyList> properties) {
        m_helper->setDisplayedProperties(std::move(properties));
    }
    KRRecordRef displayedPerson() const;
    // Wraps the record in a new KRUIPerson.
    void setDisplayedPerson(KRRecordRef person);
    // The wrapper the helper holds for the displayed record. As setDisplayedPerson makes a new
    // wrapper for each call, a pointer taken before it does not name the person shown afterwards;
    // fetch it again.
    KRUIPerson* displayedUIPerson() const { return m_helper->displayedPerson(); }
    bool allowsAddingToKinroll() const { return m_helper->allowsAddingToKinroll(); }
    void setAllowsAddingToKinroll(bool allows) { m_helper->setAllowsAddingToKinroll(allows); }
    bool isLocation() const { return m_helper->isLocation(); }
    void setIsLocation(bool location) { m_helper->setIsLocation(location); }
    bool savesNewContactOnSuspend() const { return m_helper->savesNewContactOnSuspend(); }
    void setSavesNewContactOnSuspend(bool saves) { m_helper->setSavesNewContactOnSuspend(saves); }
    void setCardContentProvider(base::RefPtr<KRCardContentProvider> provider);

    // ---- Kept by the data source
    std::optional<std::string> alternateName() { return m_dataSource->alternateName(); }
    void setAlternateName(std::optional<std::string> name) { m_dataSource->setAlternateName(std::move(name)); }
    std::optional<std::string> message() { return m_dataSource->message(); }
    void setMessage(std::optional<std::string> message) { m_dataSource->setMessage(std::move(message)); }
    std::optional<std::string> messageDetail() { return m_dataSource->messageDetail(); }
    void setMessageDetail(std::optional<std::string> detail) { m_dataSource->setMessageDetail(std::move(detail)); }
    // Like the other plain pointers returned in this group, the font is borrowed from the data
    // source. Take a RefPtr if it must outlast a later call of the setter.
    tk::Font* messageFont() { return m_dataSource->messageFont(); }
    void setMessageFont(base::RefPtr<tk::Font> font) { m_dataSource->setMessageFont(std::move(font)); }
    tk::Font* messageDetailFont() { return m_dataSource->messageDetailFont(); }
    void setMessageDetailFont(base::RefPtr<tk::Font> font) { m_dataSource->setMessageDetailFont(std::move(font)); }
    base::RefPtr<tk::View> customMessageView() { return m_dataSource->customMessageView(); }
    void setCustomMessageView(base::RefPtr<tk::View> view) { m_dataSource->setCustomMessageView(std::move(view)); }
    tk::View* personHeaderView() { return m_dataSource->personHeaderView(); }
    void setPersonHeaderView(base::RefPtr<tk::View> view) { m_dataSource->setPersonHeaderView(std::move(view)); }
    bool shouldAlignPersonHeaderViewToImage() { return m_dataSource->shouldAlignPersonHeaderViewToImage(); }
    void setShouldAlignPersonHeaderViewToImage(bool aligns) {
        m_dataSource->setShouldAlignPersonHeaderViewToImage(aligns);
    }
    bool badgeEmailPropertiesForMailVIP() const { return m_dataSource->badgeEmailPropertiesForMailVIP(); }
    void setBadgeEmailPropertiesForMailVIP(bool badge) { m_dataSource->setBadgeEmailPropertiesForMailVIP(badge); }
    bool allowsActions() const { return m_dataSource->allowsActions(); }
    void setAllowsActions(bool allows) { m_dataSource->setAllowsActions(allows); }
    bool allowsSharing() const { return m_dataSource->allowsSharing(); }
    void setAllowsSharing(bool allows) { m_dataSource->setAllowsSharing(allows); }
    bool allowsConferencing() const { return m_dataSource->allowsConferencing(); }
    void setAllowsConferencing(bool allows) { m_dataSource->setAllowsConferencing(allows); }
    bool allowsSendingTextMessage() const { return m_dataSource->allowsSendingTextMessage(); }
    void setAllowsSendingTextMessage(bool allows) { m_dataSource->setAllowsSendingTextMessage(allows); }
    // Goes to the data source's table header, which is a separate setting from the person header
    // view above. Setting one leaves the other as it was, and this class has no getter for the
    // table header or footer.
    void setCustomHeaderView(base::RefPtr<tk::View> view) {
        m_dataSource->setCustomPersonTableHeaderView(std::move(view));
    }
    void setCustomFooterView(base::RefPtr<tk::View> view) {
        m_dataSource->setCustomPersonTableFooterView(std::move(view));
    }
    std::optional<std::string> attribution() const { return m_dataSource->attribution(); }
    // Text without an action. Both attribution setters end in the same data source call, so using
    // this one after the form with a target passes a null target and an empty selector in place of
    // the earlier action. To change only the text of an attribution with an action, give the
    // target and selector again.
    void setAttribution(std::optional<std::string> attribution) {
        m_dataSource->setAttribution_enabled_target_action(std::move(attribution), true, nullptr, tk::Selector());
    }
    // The attribution is handed on as enabled, just as in the short form; the only difference is
    // that this one names what to call and on which object.
    void setAttribution_target_selector(std::optional<std::string> attribution, base::Object* target,
                                        tk::Selector selector) {
        m_dataSource->setAttribution_enabled_target_action(std::move(attribution), true, target, std::move(selector));
    }

    // ---- Kept by the sharing delegate
    const std::string& shareMessageSubject() { return sharing()->shareMessageSubject(); }
    // The sharing delegate is fetched anew for each call and none is cached here, so these
    // accessors work on whichever one the helper gives at that moment. The subject is a plain
    // string and can be empty but not absent, while the body and the location URL can be absent.
    void setShareMessageSubject(std::string subject) { sharing()->setShareMessageSubject(std::move(subject)); }
    const std::optional<std::string>& shareMessageBody() { return sharing()->shareMessageBody(); }
    void setShareMessageBody(std::optional<std::string> body) { sharing()->setShareMessageBody(std::move(body)); }
    // Says how the body text is to be read and is stored apart from it. Changing the body does not
    // touch this flag here, so set both when going from plain text to HTML or back.
    bool shareMessageBodyIsHTML() { return sharing()->shareMessageBodyIsHTML(); }
    void setShareMessageBodyIsHTML(bool html) { sharing()->setShareMessageBodyIsHTML(html); }
    const std::optional<std::string>& shareLocationURL() { return sharing()->shareLocationURL(); }
    void setShareLocationURL(std::optional<std::string> url) { sharing()->setShareLocationURL(std::move(url)); }
    tk::Image* shareLocationSnapshotImage() { return sharing()->shareLocationSnapshotImage(); }
    void setShareLocationSnapshotImage(base::RefPtr<tk::Image> image) {
        sharing()->setShareLocationSnapshotImage(std::move(image));
    }
    // The callback is moved on and nothing of it stays in this controller. Capture the controller
    // weakly in it: the controller owns the helper the sharing delegate comes from, so a strong
    // capture could keep the whole group alive.
    void setWillTweetLocationCallback(KRPersonTableViewSharingDelegate::SocialCallback callback) {
        sharing()->setWillTweetLocationCallback(std::move(callback));
    }
    void setWillWeiboLocationCallback(KRPersonTableViewSharingDelegate::SocialCallback callback) {
        sharing()->setWillWeiboLocationCallback(std::move(callback));
    }
    // presentShareContactSheet goes straight to the sharing delegate without asking this first, so
    // a caller that wants to know beforehand has to ask for itself.
    bool canShareContact() { return sharing()->canShareContact(); }

    // ---- Kept by this controller only
    bool allowsContactBlocking() const { return m_allowsContactBlocking; }
    void setAllowsContactBlocking(bool allows) { m_allowsContactBlocking = allows; }
    // Independent of the flag below: setting one neither sets nor clears the other, and the
    // setters only store the value without refreshing the table.
    bool allowsOnlyPhoneActions() const { return m_allowsOnlyPhoneActions; }
    void setAllowsOnlyPhoneActions(bool allows) { m_allowsOnlyPhoneActions = allows; }
    bool allowsOnlyGlimcallActions() const { return m_allowsOnlyGlimcallActions; }
    void setAllowsOnlyGlimcallActions(bool allows) { m_allowsOnlyGlimcallActions = allows; }

    // ---- Operations
    // The primary property's value names the card and is offered for insertion when adding to a contact.
    void setPrimaryProperty_countryCode(KRPropertyID property, const std::optional<std::string>& countryCode) {
        m_dataSource->setPrimaryProperty_countryCode(property, countryCode);
    }
    // Passes an absent country code, not an empty one. Use the longer form when the value has a
    // code to go with it.
    void setPrimaryProperty(KRPropertyID property) { setPrimaryProperty_countryCode(property, std::nullopt); }
    void setHighlightedItemForProperty_withIdentifier_person_important(KRPropertyID property,
                                                                       KRMultiValueIdentifier identifier,
                                                                       KRRecordRef person, bool important) {
        m_dataSource->setHighlightedItemForProperty_withIdentifier_person_important(property, identifier, person,
                                                                                    important);
    }
    // Reads the displayed record at the time of the call and marks the item as not important. Call
    // setDisplayedPerson first: a highlight set before it names the earlier record, since nothing
    // here passes the new one on.
    void setHighlightedItemForProperty_withIdentifier(KRPropertyID property, KRMultiValueIdentifier identifier) {
        setHighlightedItemForProperty_withIdentifier_person_important(property, identifier, displayedPerson(), false);
    }
    void reloadImageData() { m_dataSource->reloadImageData(); }
    // The helper's unknown-card flows, with no sender.
    void presentAddToContactsSheet() { m_helper->presentAddToContactsSheetIfNeeded(nullptr); }
    void presentNewContactViewControllerForAddToContacts() {
        m_helper->presentNewContactViewControllerForAddToContacts(nullptr);
    }
    void presentPeoplePickerNavigationControllerForMergeToContact() {
        m_helper->presentPeoplePickerNavigationControllerForAddToContacts(nullptr);
    }
    void presentShareContactSheet() { sharing()->shareContact(nullptr); }
    // YES adds an action titled by the localised key; NO removes the action with that selector, target and place.
    void tellHelperToShow_actionWithSelector_target_localizableTitle_property_withActionGrouping_ordering(
        bool show, const KRPersonTableAction::Selector& selector, base::Object* target, const std::string& titleKey,
        KRPropertyID property, int32_t grouping, int32_t ordering);
    // Names this controller as the target. As removal goes by selector, target and place, an
    // action added here is taken away by this form again, or by the long form with this controller
    // as target; another target does not match it.
    void tellHelperToShow_actionWithSelector_localizableTitle_property_withActionGrouping_ordering(
        bool show, const KRPersonTableAction::Selector& selector, const std::string& titleKey, KRPropertyID property,
        int32_t grouping, int32_t ordering) {
        tellHelperToShow_actionWithSelector_target_localizableTitle_property_withActionGrouping_ordering(
            show, selector, this, titleKey, property, grouping, ordering);
    }
    // The title is part of the question here, whereas removal above goes without it. The target is
    // const because it serves only to tell actions apart and is not called.
    bool hasActionWithTitle_target_selector_property_actionGrouping_ordering(
        const std::string& title, const base::Object* target, const KRPersonTableAction::Selector& selector,
        KRPropertyID property, int32_t grouping, int32_t ordering) const;
    // Out of the popover the controller sits in, else off its navigation stack.
    void dismissAnimated(bool animated);
    // The label picker's default labels for a property of a person.
    static std::optional<std::vector<std::string>> defaultLabelsForProperty_person_kinroll(KRPropertyID property,
                                                                                           KRRecordRef person,
                                                                                           KRKinrollRef kinroll);
    // The helper works out the height; this override only makes the answer reachable through the
    // owner's optional interface.
    float kr_heightToFitForViewInPopoverView() override { return m_helper->kr_heightToFitForViewInPopoverView(); }
    // Asked by the helper before a tapped value's default action: the
    // delegate's four-argument question with the displayed record; YES without it.
    bool personViewControllerHelper_shouldContinueAfterSelectingPropertyAtIndex_inPropertyGroup(
        KRPersonViewControllerHelper* helper, int64_t index, KRPropertyGroup* group) override;
    // Offers Create New Contact and Add to Existing Contact once access is answered.
    void accessChanged();

    // ---- View life cycle
    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Not an override, unlike the methods above, so the view life cycle does not run it. It has to
    // be called by whoever observes the application's return.
    void applicationDidResume();

    // ---- State restoration: the record as vCard data
    void encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;
    // Has to read back just what the encoder writes, under the same keys, so the two must be
    // changed together.
    void decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;

    // ---- Companions
    KRPersonViewControllerHelper* helper() const { return m_helper.ptr(); }
    // Borrowed pointers, like the helper's. Both companions are held by Ref and exist from
    // construction on, which is why the accessors above use them without a null test.
    KRPersonTableViewDataSource* dataSource() const { return m_dataSource.ptr(); }
    KRPersonTableViewActionsDelegate* actionsDelegate() const { return m_dataSource->actionsDelegate(); }

private:
    // Private, so that a controller can only be made through the static functions, which hand it
    // out already held by a Ref.
    explicit KRUnknownPersonViewController_Legacy(int64_t style);
    // The data source's sharing delegate, which knows the helper.
    KRPersonTableViewSharingDelegate* sharing() const { return m_helper->sharingDelegate(m_dataSource.ptr()); }

    // Declared before the data source, so it is initialised first and released after it. Keep that
    // order in the constructor's initialiser list as well.
    base::Ref<KRPersonViewControllerHelper> m_helper;
    // All three flags start as false, so blocking and both restrictions are off until a caller
    // asks for them.
    bool m_allowsContactBlocking = false;
    bool m_allowsOnlyPhoneActions = false;
    bool m_allowsOnlyGlimcallActions = false;
    // Held weakly, so the delegate can go away while the screen is still up. Whoever sets it must
    // keep it alive elsewhere.
    base::WeakDelegate<KRUnknownPersonViewControllerDelegate> m_unknownPersonViewDelegate;
    base::Ref<KRPersonTableViewDataSource> m_dataSource;
    // Declared last and so destroyed first: the token is gone before this controller lets go of
    // the data source and the helper.
    base::ObserverToken m_resumeObserver;
};
