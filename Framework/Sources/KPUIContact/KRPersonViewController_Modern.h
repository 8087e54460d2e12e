#pragma once
// The current implementation of the public person card. It keeps the public
// switches, the database handle and the displayed person, and on first use
// builds one KRContactViewController for a KPContact of that person as its
// only child, answering the card's questions through the person-view delegate.
// Switches, the person, the header view and the displayed properties are read
// when the card is built; later changes do not reach a card already built
// (except the mail-VIP flag).
//
// Main thread only.

#include "KPUIContact/KRCardActionExtension.h"
#include "KPUIContact/KRContactCardOwner.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRLegacyCardOperations.h"
#include "KRPersonLinkedInfo.h"
#include "KRPersonViewController.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Base/URL.h"
#include "Toolkit/Button.h"
#include "Toolkit/Font.h"
#include "Toolkit/Image.h"
#include "Toolkit/Selector.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class KRPersonViewController_Modern final
    : public KRPersonViewController,
      public KRContactCardOwner,
      public KRCardActionExtension,
      public KRLegacyCardOperations,
      public KRContactViewControllerDelegate,
      public KRContactViewControllerDelegate::
          Opt_contactViewController_shouldPerformDefaultActionForContact_property_labeledValue,
      public KRContactViewControllerDelegate::Opt_contactViewController_highlightColorForPropertyItem_contact {
public:
    // The form-file name and bundle are not used.
    static base::Ref<KRPersonViewController_Modern> initWithFormfileName_bundle_kinroll_style(
        const std::optional<std::string>& formfileName, base::Bundle* bundle, KRKinrollRef kinroll, int64_t style);
    static base::Ref<KRPersonViewController_Modern> initWithKinroll(KRKinrollRef kinroll) {
        return initWithFormfileName_bundle_kinroll_style(std::nullopt, nullptr, kinroll, 0);
    }
    static base::Ref<KRPersonViewController_Modern> initWithStyle(int64_t style) {
        return initWithFormfileName_bundle_kinroll_style(std::nullopt, nullptr, nullptr, style);
    }
    static base::Ref<KRPersonViewController_Modern> init() { return initWithKinroll(nullptr); }
    ~KRPersonViewController_Modern() override;

    // ---- Database and person
    // The host's handle, else the displayed person's database, else a new one.
    KRKinrollRef kinroll();
    void setKinroll(KRKinrollRef kinroll) { m_kinroll = kinroll; }
    KRRecordRef displayedPerson() const { return m_displayedPerson.get(); }
    void setDisplayedPerson(KRRecordRef person) { m_displayedPerson = person; }

    // ---- Switches, passed to the card when it is built
    // None: every property.
    const std::optional<std::vector<KRPropertyID>>& displayedProperties() const { return m_displayedProperties; }
    void setDisplayedProperties(std::optional<std::vector<KRPropertyID>> properties) {
        m_displayedProperties = std::move(properties);
    }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    bool allowsActions() const { return m_allowsActions; }
    void setAllowsActions(bool allows) { m_allowsActions = allows; }
    bool allowsConferencing() const { return m_allowsConferencing; }
    void setAllowsConferencing(bool allows) { m_allowsConferencing = allows; }
    bool allowsSharing() const { return m_allowsSharing; }
    void setAllowsSharing(bool allows) { m_allowsSharing = allows; }
    bool allowsAddToFavorites() const { return m_allowsAddToFavorites; }
    void setAllowsAddToFavorites(bool allows) { m_allowsAddToFavorites = allows; }
    bool shouldShowLinkedPeople() const { return m_shouldShowLinkedPeople; }
    void setShouldShowLinkedPeople(bool show) { m_shouldShowLinkedPeople = show; }
    bool allowsContactBlocking() const { return m_allowsContactBlocking; }
    void setAllowsContactBlocking(bool allows) { m_allowsContactBlocking = allows; }
    bool allowsOnlyPhoneActions() const { return m_allowsOnlyPhoneActions; }
    void setAllowsOnlyPhoneActions(bool only) { m_allowsOnlyPhoneActions = only; }
    bool allowsOnlyGlimcallActions() const { return m_allowsOnlyGlimcallActions; }
    void setAllowsOnlyGlimcallActions(bool only) { m_allowsOnlyGlimcallActions = only; }
    bool badgeEmailPropertiesForMailVIP() const { return m_badgeEmailPropertiesForMailVIP; }
    // Also passed at once to a card already built.
    void setBadgeEmailPropertiesForMailVIP(bool badge);
    tk::View* personHeaderView() const { return m_personHeaderView.get(); }
    void setPersonHeaderView(base::RefPtr<tk::View> view) { m_personHeaderView = std::move(view); }
    // Kept and returned; the card's look does not depend on it.
    int64_t style() const { return m_style; }

    // ---- Highlight (identifier -1: every value of the property)
    KRPropertyID highlightedProperty() const { return m_highlightedProperty; }
    KRMultiValueIdentifier highlightedMultiValueIdentifier() const { return m_highlightedMultiValueIdentifier; }
    bool highlightedImportant() const { return m_highlightedImportant; }
    void setHighlightedItemForProperty_withIdentifier_important(KRPropertyID property, KRMultiValueIdentifier identifier,
                                                                bool important);
    void setHighlightedItemForProperty_withIdentifier(KRPropertyID property, KRMultiValueIdentifier identifier) {
        setHighlightedItemForProperty_withIdentifier_important(property, identifier, false);
    }
    // The person is not used.
    void setHighlightedItemForProperty_withIdentifier_person_important(KRPropertyID property,
                                                                       KRMultiValueIdentifier identifier, KRRecordRef,
                                                                       bool important) {
        setHighlightedItemForProperty_withIdentifier_important(property, identifier, important);
    }
    void setHighlightedItemForProperty_withIdentifier_person(KRPropertyID property, KRMultiValueIdentifier identifier,
                                                             KRRecordRef) {
        setHighlightedItemForProperty_withIdentifier_important(property, identifier, false);
    }

    // ---- Delegate (not kept)
    KRPersonViewControllerDelegate* personViewDelegate() const { return m_personViewDelegate.unsafeGet(); }
    void setPersonViewDelegate(KRPersonViewControllerDelegate* delegate) { m_personViewDelegate = delegate; }

    // ---- The card
    // Builds the card when there is none yet.
    KRContactViewController* contactViewController();
    void loadContactViewController();
    void loadView() override;

    // ---- Actions added to the card: KRCardActionExtension

    // ---- Operations only the legacy card honours. They are kept so that a host
    // written for either card keeps working: setters and actions do nothing,
    // getters answer no, none or 0. The card decides deletion, sounds and the
    // rest by itself, and reloads itself on outside changes.
    bool appearsInLinkingPeoplePicker() const { return false; }
    void setAppearsInLinkingPeoplePicker(bool) {}
    bool shouldShowLinkingUIOnCard() const { return false; }
    void setShouldShowLinkingUIOnCard(bool) {}
    // Links nothing.
    bool manuallyLinkPerson(KRRecordRef) { return false; }
    void forceUseLinkedInfos_currentIndexInLinkedInfos(const std::vector<base::Ref<KRPersonLinkedInfo>>&, int64_t) {}
    base::Object* editDelegate() const { return nullptr; }
    void setEditDelegate(base::Object*) {}
    bool allowsDeletion() const { return false; }
    void setAllowsDeletion(bool) {}
    bool allowsCancel() const { return false; }
    void setAllowsCancel(bool) {}
    bool allowsSounds() const { return false; }
    void setAllowsSounds(bool) {}
    bool allowsVibrations() const { return false; }
    void setAllowsVibrations(bool) {}
    bool allowsSettingAsPreferredCardForName() const { return false; }
    void setAllowsSettingAsPreferredCardForName(bool) {}
    KRUIPerson* displayedUIPerson() const { return nullptr; }
    void setDisplayedUIPerson(KRUIPerson*) {}
    std::optional<std::string> message() const { return std::nullopt; }
    void setMessage(const std::optional<std::string>&) {}
    tk::Font* messageFont() const { return nullptr; }
    void setMessageFont(tk::Font*) {}
    std::optional<std::string> messageDetail() const { return std::nullopt; }
    void setMessageDetail(const std::optional<std::string>&) {}
    tk::Font* messageDetailFont() const { return nullptr; }
    void setMessageDetailFont(tk::Font*) {}
    tk::View* customMessageView() const { return nullptr; }
    void setCustomMessageView(tk::View*) {}
    void setCardContentProvider(base::Object*) {}
    tk::View* tableHeaderView() const { return nullptr; }
    bool shouldAlignPersonHeaderViewToImage() const { return false; }
    void setShouldAlignPersonHeaderViewToImage(bool) {}
    void kinrollChangedLocally(base::Object*) {}
    bool _updatePeopleDataForExternalChange() { return false; }
    bool _updateAllDataForExternalChange() { return false; }
    void _updateTableDataForExternalChange() {}
    // The card reloads itself on outside changes.
    bool handleExternalChange() { return true; }
    // Focuses nothing.
    bool makeFirstFieldBecomeFirstResponder() { return false; }
    void shareContactByEmail(base::Object*) {}
    // Only the video-call application restyles the card.
    KRStyleProviderProtocol* styleProvider() const { return nullptr; }
    void setStyleProvider(KRStyleProviderProtocol*) {}
    float kr_heightToFitForViewInPopoverView() const { return 0; }
    void personViewController_willSetEditing_animated(KRPersonViewController*, bool, bool) {}
    void cancelEditing(base::Object*) {}

    // ---- State restoration
    void encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) override;
    // A controller showing the stored person, or nothing when the person is
    // gone or its names changed.
    static base::RefPtr<KRPersonViewController_Modern> viewControllerWithRestorationIdentifierPath_coder(
        const std::vector<std::string>& path, tk::StateRestorationCoder& coder);

    // ---- KRContactCardOwner
    KRContactCardOwnerKind contactCardOwnerKind() const override { return KRContactCardOwnerKind::Person; }

    // ---- KRContactViewControllerDelegate
    bool contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(
        KRContactViewController* controller, KPContact* contact, const std::string& property,
        KPLabeledValue* labeledValue) override;
    base::RefPtr<tk::Color> contactViewController_highlightColorForPropertyItem_contact(
        KRContactViewController* controller, KRPropertyGroupItem* item, KPContact* contact) override;

private:
    KRPersonViewController_Modern(KRKinrollRef kinroll, int64_t style);
    KRContactViewController* cardForActions() override { return contactViewController(); }

    base::RefPtr<KRKinroll> m_kinroll;
    base::RefPtr<KRRecord> m_displayedPerson;
    base::WeakDelegate<KRPersonViewControllerDelegate> m_personViewDelegate;
    std::optional<std::vector<KRPropertyID>> m_displayedProperties;
    bool m_allowsEditing = true, m_allowsActions = true, m_allowsConferencing = true, m_allowsSharing = true,
         m_allowsAddToFavorites = true, m_shouldShowLinkedPeople = false, m_allowsContactBlocking = false,
         m_allowsOnlyPhoneActions = false, m_allowsOnlyGlimcallActions = false, m_badgeEmailPropertiesForMailVIP = false;
    base::RefPtr<tk::View> m_personHeaderView;
    int64_t m_style = 0;
    KRPropertyID m_highlightedProperty = 0;
    KRMultiValueIdentifier m_highlightedMultiValueIdentifier = 0;
    bool m_highlightedImportant = false;
    base::RefPtr<KRContactViewController> m_contactViewController;
};
