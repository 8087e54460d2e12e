#pragma once
// The current implementation of the public unknown-person screen. For one
// person (a record the host built, or the only person of vCard data) it shows
// one KRContactViewController that cannot be edited and offers creating a new
// contact or adding to an existing one, and passes the person the card
// resolved to on to the host. For vCard data of several people it shows a list
// of them with a row that adds all of them at once, as new contacts or merged
// into matching existing contacts.
//
// Switches, the person, the header view and the displayed properties are read
// when the card is built; later changes do not reach a card already built.
// The delegate is bound to the card only when it is set before the card is
// built.
//
// The class is written over two files:
//   KRUnknownPersonViewController_Modern.cpp          creation, the card, delegate translation, restoration
//   KRUnknownPersonViewController_Modern+VCards.cpp   the vCard list, adding and merging all, matching
//
// Main thread only.

#include "Categories/ViewController+KRViewControllerType.h"
#include "KPUIContact/KRCardActionExtension.h"
#include "KPUIContact/KRContactCardOwner.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRLegacyCardOperations.h"
#include "KRStyleProvider.h"
#include "KRUIPerson.h"
#include "KRUnknownPersonViewController.h"

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/Font.h"
#include "Toolkit/Image.h"
#include "Toolkit/Selector.h"
#include "Toolkit/TableView.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class KRUnknownPersonViewController_Modern final
    : public KRUnknownPersonViewController,
      public KRContactCardOwner,
      public KRCardActionExtension,
      public KRLegacyCardOperations,
      public KRViewControllerTyped,
      public KRContactViewControllerDelegate,
      public KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact,
      public KRContactViewControllerDelegate::
          Opt_contactViewController_shouldPerformDefaultActionForContact_property_labeledValue,
      public tk::TableViewDataSource,
      public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
      public tk::TableViewDelegate,
      public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath,
      public tk::ActionSheetDelegate,
      public tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex {
public:
    // The form-file name and bundle are not used.
    static base::Ref<KRUnknownPersonViewController_Modern> initWithFormfileName_bundle_style(
        const std::optional<std::string>& formfileName, base::Bundle* bundle, int64_t style);
    static base::Ref<KRUnknownPersonViewController_Modern> initWithStyle(int64_t style) {
        return initWithFormfileName_bundle_style(std::nullopt, nullptr, style);
    }
    static base::Ref<KRUnknownPersonViewController_Modern> initWithFormfileName_bundle(
        const std::optional<std::string>& formfileName, base::Bundle* bundle) {
        return initWithFormfileName_bundle_style(formfileName, bundle, 0);
    }
    static base::Ref<KRUnknownPersonViewController_Modern> init() { return initWithStyle(0); }
    // The people of the data, read by the database library's vCard parser;
    // with exactly one, that person is displayed. Unreadable data gives a
    // screen with no person.
    static base::Ref<KRUnknownPersonViewController_Modern> initWithVCardData(const base::Data& data);
    ~KRUnknownPersonViewController_Modern() override;

    // ---- Database and person
    // The host's handle, else the displayed person's database, else a new one.
    KRKinrollRef kinroll();
    void setKinroll(KRKinrollRef kinroll) { m_kinroll = kinroll; }
    KRRecordRef displayedPerson() const { return m_displayedPerson.get(); }
    void setDisplayedPerson(KRRecordRef person) { m_displayedPerson = person; }
    const std::optional<std::string>& alternateName() const { return m_alternateName; }
    void setAlternateName(std::optional<std::string> name) { m_alternateName = std::move(name); }
    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> message) { m_message = std::move(message); }

    // ---- Switches, passed to the card when it is built
    bool allowsActions() const { return m_allowsActions; }
    void setAllowsActions(bool allows) { m_allowsActions = allows; }
    bool allowsAddingToKinroll() const { return m_allowsAddingToKinroll; }
    void setAllowsAddingToKinroll(bool allows) { m_allowsAddingToKinroll = allows; }
    bool allowsConferencing() const { return m_allowsConferencing; }
    void setAllowsConferencing(bool allows) { m_allowsConferencing = allows; }
    bool allowsSharing() const { return m_allowsSharing; }
    void setAllowsSharing(bool allows) { m_allowsSharing = allows; }
    bool allowsContactBlocking() const { return m_allowsContactBlocking; }
    void setAllowsContactBlocking(bool allows) { m_allowsContactBlocking = allows; }
    bool allowsOnlyPhoneActions() const { return m_allowsOnlyPhoneActions; }
    void setAllowsOnlyPhoneActions(bool only) { m_allowsOnlyPhoneActions = only; }
    bool allowsOnlyGlimcallActions() const { return m_allowsOnlyGlimcallActions; }
    void setAllowsOnlyGlimcallActions(bool only) { m_allowsOnlyGlimcallActions = only; }
    // Stored only; the card never sends text messages for this screen.
    bool allowsSendingTextMessage() const { return false; }
    void setAllowsSendingTextMessage(bool allows) { m_allowsSendingTextMessage = allows; }
    tk::View* personHeaderView() const { return m_personHeaderView.get(); }
    void setPersonHeaderView(base::RefPtr<tk::View> view) { m_personHeaderView = std::move(view); }
    // None: every property.
    const std::optional<std::vector<KRPropertyID>>& displayedProperties() const { return m_displayedProperties; }
    void setDisplayedProperties(std::optional<std::vector<KRPropertyID>> properties) {
        m_displayedProperties = std::move(properties);
    }
    // Stored and returned; the card does not use it.
    KRStyleProvider* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProvider> provider) { m_styleProvider = std::move(provider); }
    // 1 gives the video-call look.
    int64_t style() const { return m_style; }

    // ---- The property whose first value names the person
    const std::optional<std::string>& primaryKPProperty() const { return m_primaryKPProperty; }
    const std::optional<std::string>& primaryCountryCode() const { return m_primaryCountryCode; }
    void setPrimaryProperty_countryCode(KRPropertyID property, std::optional<std::string> countryCode);
    void setPrimaryProperty(KRPropertyID property) { setPrimaryProperty_countryCode(property, std::nullopt); }
    // The first value of the primary property as the card names the person
    // with it, or none.
    std::optional<std::string> primaryPropertyStringForContact(const KPContact& contact) const;

    // ---- Delegate (not kept)
    KRUnknownPersonViewControllerDelegate* unknownPersonViewDelegate() const {
        return m_unknownPersonViewDelegate.unsafeGet();
    }
    void setUnknownPersonViewDelegate(KRUnknownPersonViewControllerDelegate* delegate) {
        m_unknownPersonViewDelegate = delegate;
    }

    // ---- The card
    // Builds the card when there is none yet, and only with a displayed
    // person or an alternate name; otherwise none.
    KRContactViewController* contactViewController();
    void loadContactViewController();
    void loadView() override;
    // Closes the screen: out of the popover it is shown in, else popped from
    // its navigation controller.
    void dismissAnimated(bool animated);

    // ---- Actions added to the card: KRCardActionExtension (nothing without a card)

    // ---- vCard people
    const std::vector<base::Ref<KRRecord>>& vCards() const { return m_vCards; }
    const std::vector<std::vector<int32_t>>& vCardsProperties() const { return m_vCardsProperties; }
    tk::TableView* vCardTableView() const { return m_vCardTableView.get(); }
    tk::ActionSheet* addAllVCardsSheet() const { return m_addAllVCardsSheet.get(); }
    tk::ActionSheet* unmergedAlertSheet() const { return m_unmergedAlertSheet.get(); }
    const std::vector<base::Ref<KRRecord>>& unmergedRecords() const { return m_unmergedRecords; }
    // Adds every vCard person to the database and saves once. NO when the
    // database refused: nothing of it stays pending, the people stay as they
    // were read, and nobody hears of a resolution.
    bool createNewContacts();
    // Merges each vCard person into its first matching contact and saves it;
    // the people without a match wait in the unmerged list. NO when a save
    // failed: the merge stops there, what it wrote into the handle goes, and
    // nothing is reported.
    bool addToExistingContacts();
    // Adds the unmerged people, saves once and empties the list; on failure
    // the list stays and nothing is reported.
    bool addUnmergedRecords();
    void showUnmergedContactsAlert();
    // The stored people of the same kind whose first, middle and last names,
    // prefix, suffix and organization are each absent on both or equal
    // ignoring case, in the name search's order.
    std::vector<base::Ref<KRRecord>> findMatchingCardsForRecord(KRRecordRef record);

    // ---- KRViewControllerTyped: the unknown-person card
    int32_t krViewControllerType() const override { return 4; }

    // ---- KRContactCardOwner
    KRContactCardOwnerKind contactCardOwnerKind() const override { return KRContactCardOwnerKind::UnknownPerson; }

    // ---- KRContactViewControllerDelegate
    void contactViewController_didCompleteWithContact(KRContactViewController* controller, KPContact* contact) override;
    bool contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(
        KRContactViewController* controller, KPContact* contact, const std::string& property,
        KPLabeledValue* labeledValue) override;

    // ---- The vCard list's data source and delegate
    int64_t numberOfSectionsInTableView(tk::TableView* table) override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;

    // ---- The add-all sheet and the unmerged question
    void actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) override;

    // ---- State restoration: the displayed person as vCard data
    void encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;
    void decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;

    // ---- Legacy operations: accepted and not acted on
    KRUIPerson* displayedUIPerson() const { return m_displayedUIPerson.get(); }
    void setDisplayedUIPerson(base::RefPtr<KRUIPerson> person) { m_displayedUIPerson = std::move(person); }
    tk::Font* messageFont() const { return nullptr; }
    void setMessageFont(tk::Font*) {}
    std::optional<std::string> messageDetail() const { return std::nullopt; }
    void setMessageDetail(const std::optional<std::string>&) {}
    tk::Font* messageDetailFont() const { return nullptr; }
    void setMessageDetailFont(tk::Font*) {}
    tk::View* customMessageView() const { return nullptr; }
    void setCustomMessageView(tk::View*) {}
    void setCardContentProvider(base::Object*) {}
    bool shouldAlignPersonHeaderViewToImage() const { return false; }
    void setShouldAlignPersonHeaderViewToImage(bool) {}
    float kr_heightToFitForViewInPopoverView() const { return 0; }
    bool savesNewContactOnSuspend() const { return false; }
    void setSavesNewContactOnSuspend(bool) {}
    base::Object* helper() const { return nullptr; }
    base::Object* dataSource() const { return nullptr; }
    static std::optional<std::vector<std::string>> defaultLabelsForProperty_person_kinroll(KRPropertyID, KRRecordRef,
                                                                                           KRKinrollRef) {
        return std::nullopt;
    }
    void setHighlightedItemForProperty_withIdentifier(KRPropertyID, KRMultiValueIdentifier) {}
    void setHighlightedItemForProperty_withIdentifier_important(KRPropertyID, KRMultiValueIdentifier, bool) {}
    void setHighlightedItemForProperty_withIdentifier_person_important(KRPropertyID, KRMultiValueIdentifier, KRRecordRef,
                                                                       bool) {}
    bool badgeEmailPropertiesForMailVIP() const { return false; }
    void setBadgeEmailPropertiesForMailVIP(bool) {}
    void reloadImageData() {}
    void presentAddToContactsSheet() {}
    void presentShareContactSheet() {}
    void presentNewContactViewControllerForAddToContacts() {}
    void presentPeoplePickerNavigationControllerForMergeToContact() {}
    bool isLocation() const { return false; }
    void setIsLocation(bool) {}
    bool canShareContact() const { return false; }
    base::Object* sharingDelegate() const { return nullptr; }
    base::Object* actionsDelegate() const { return nullptr; }

private:
    explicit KRUnknownPersonViewController_Modern(int64_t style);
    KRContactViewController* cardForActions() override { return contactViewController(); }
    // Tells the delegate, if it listens, of each person the screen resolved to.
    void reportResolvedPeople(const std::vector<base::Ref<KRRecord>>& people);
    // Adds the people to the handle and saves once; on failure drops them
    // from the handle again.
    bool addRecordsAndSave(const std::vector<base::Ref<KRRecord>>& people);
    void loadVCardTableView();
    base::Ref<tk::ActionSheet> makeAddAllVCardsSheet();
    void deselectVCardListRow();

    base::RefPtr<KRKinroll> m_kinroll;
    base::RefPtr<KRRecord> m_displayedPerson;
    base::WeakDelegate<KRUnknownPersonViewControllerDelegate> m_unknownPersonViewDelegate;
    std::optional<std::string> m_alternateName, m_message;
    bool m_allowsActions = false, m_allowsAddingToKinroll = true, m_allowsConferencing = true, m_allowsSharing = false,
         m_allowsContactBlocking = false, m_allowsOnlyPhoneActions = false, m_allowsOnlyGlimcallActions = false,
         m_allowsSendingTextMessage = false;
    base::RefPtr<tk::View> m_personHeaderView;
    base::RefPtr<KRStyleProvider> m_styleProvider;
    std::optional<std::vector<KRPropertyID>> m_displayedProperties;
    int64_t m_style = 0;
    std::optional<std::string> m_primaryKPProperty, m_primaryCountryCode;
    base::RefPtr<KRUIPerson> m_displayedUIPerson;

    std::vector<base::Ref<KRRecord>> m_vCards;
    std::vector<std::vector<int32_t>> m_vCardsProperties;
    base::RefPtr<tk::TableView> m_vCardTableView;
    base::RefPtr<tk::ActionSheet> m_addAllVCardsSheet, m_unmergedAlertSheet;
    std::vector<base::Ref<KRRecord>> m_unmergedRecords;
    base::RefPtr<KRContactViewController> m_contactViewController;
};
