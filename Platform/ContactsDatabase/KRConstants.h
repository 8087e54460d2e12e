#pragma once
// Constants of the contacts database library: property identifiers of persons,
// groups and sources, built-in labels, dictionary keys of addresses, instant
// messages and social profiles, service names, kinds, sound slots and the keys
// of change-callback information.
//
// Property identifiers are compile-time constants; KRInitialize() is still the
// documented start of every process that uses the library (it is idempotent).

#include "ContactsDatabase/KRTypes.h"

#include <string_view>

// Idempotent; call once per process before using property identifiers.
void KRInitialize();

// Person properties.
inline constexpr KRPropertyID kKRPersonFirstNameProperty = 0;
inline constexpr KRPropertyID kKRPersonLastNameProperty = 1;
inline constexpr KRPropertyID kKRPersonMiddleNameProperty = 2;
inline constexpr KRPropertyID kKRPersonPrefixProperty = 3;
inline constexpr KRPropertyID kKRPersonSuffixProperty = 4;
inline constexpr KRPropertyID kKRPersonNicknameProperty = 5;
inline constexpr KRPropertyID kKRPersonFirstNamePhoneticProperty = 6;
inline constexpr KRPropertyID kKRPersonLastNamePhoneticProperty = 7;
inline constexpr KRPropertyID kKRPersonMiddleNamePhoneticProperty = 8;
inline constexpr KRPropertyID kKRPersonOrganizationProperty = 9;
inline constexpr KRPropertyID kKRPersonDepartmentProperty = 10;
inline constexpr KRPropertyID kKRPersonJobTitleProperty = 11;
inline constexpr KRPropertyID kKRPersonBirthdayProperty = 12;  // date (12:00:00 GMT; year 1604 = no year)
inline constexpr KRPropertyID kKRPersonNoteProperty = 13;
inline constexpr KRPropertyID kKRPersonKindProperty = 14;              // integer; absent = person
inline constexpr KRPropertyID kKRPersonLinkProperty = 15;              // integer, read-only; -1 when unlinked
inline constexpr KRPropertyID kKRPersonFirstSortSectionProperty = 16;  // read-only; key bytes (base::Data)
inline constexpr KRPropertyID kKRPersonLastSortSectionProperty = 17;   // read-only
inline constexpr KRPropertyID kKRPersonPhoneProperty = 18;
inline constexpr KRPropertyID kKRPersonEmailProperty = 19;
inline constexpr KRPropertyID kKRPersonURLProperty = 20;
inline constexpr KRPropertyID kKRPersonRelatedNamesProperty = 21;
inline constexpr KRPropertyID kKRPersonDateProperty = 22;
inline constexpr KRPropertyID kKRPersonAddressProperty = 23;
inline constexpr KRPropertyID kKRPersonInstantMessageProperty = 24;
inline constexpr KRPropertyID kKRPersonSocialProfileProperty = 25;
inline constexpr KRPropertyID kKRPersonContentExtensionsProperty = 26;
// Sound slots are reached through KRPersonCopySoundIdentifierForMultiValueIdentifier
// and KRPersonSetSoundIdentifierForMultiValueIdentifier, never as a value.
inline constexpr KRPropertyID kKRPersonSoundProperty = 27;

// Group and source properties.
inline constexpr KRPropertyID kKRGroupNameProperty = 100;
inline constexpr KRPropertyID kKRSourceNameProperty = 200;
inline constexpr KRPropertyID kKRSourceTypeProperty = 201;     // integer, a KRSourceType
inline constexpr KRPropertyID kKRSourceEnabledProperty = 202;  // boolean

// Kinds.
inline constexpr int kKRPersonKindPerson = 0;
inline constexpr int kKRPersonKindOrganization = 1;

// Sound slots (not multi-value identifiers).
inline constexpr KRMultiValueIdentifier kKRPersonRingtoneSoundSlot = -1;
inline constexpr KRMultiValueIdentifier kKRPersonTextToneSoundSlot = -2;
inline constexpr KRMultiValueIdentifier kKRPersonCallVibrationSoundSlot = -101;
inline constexpr KRMultiValueIdentifier kKRPersonTextVibrationSoundSlot = -102;

// Built-in labels.
inline constexpr std::string_view kKRHomeLabel = "_$!<Home>!$_";
inline constexpr std::string_view kKRWorkLabel = "_$!<Work>!$_";
inline constexpr std::string_view kKROtherLabel = "_$!<Other>!$_";
inline constexpr std::string_view kKRPersonPhoneMobileLabel = "_$!<Mobile>!$_";
inline constexpr std::string_view kKRPersonPhoneCompanyMainLabel = "_$!<Main>!$_";
inline constexpr std::string_view kKRPersonPhoneHomeFAXLabel = "_$!<HomeFAX>!$_";
inline constexpr std::string_view kKRPersonPhoneWorkFAXLabel = "_$!<WorkFAX>!$_";
inline constexpr std::string_view kKRPersonPhoneOtherFAXLabel = "_$!<OtherFAX>!$_";
inline constexpr std::string_view kKRPersonPhonePagerLabel = "_$!<Pager>!$_";
inline constexpr std::string_view kKRPersonPhoneAssistantLabel = "_$!<Assistant>!$_";
inline constexpr std::string_view kKRPersonPhoneCarLabel = "_$!<Car>!$_";
inline constexpr std::string_view kKRPersonPhoneRadioLabel = "_$!<Radio>!$_";
inline constexpr std::string_view kKRPersonPhoneHandixLabel = "Handix";  // plain, still built-in
inline constexpr std::string_view kKRPersonEmailNubiloLabel = "Nubilo";  // plain, still built-in
inline constexpr std::string_view kKRPersonHomePageLabel = "_$!<HomePage>!$_";
inline constexpr std::string_view kKRPersonAnniversaryLabel = "_$!<Anniversary>!$_";
inline constexpr std::string_view kKRPersonFatherLabel = "_$!<Father>!$_";
inline constexpr std::string_view kKRPersonMotherLabel = "_$!<Mother>!$_";
inline constexpr std::string_view kKRPersonParentLabel = "_$!<Parent>!$_";
inline constexpr std::string_view kKRPersonBrotherLabel = "_$!<Brother>!$_";
inline constexpr std::string_view kKRPersonSisterLabel = "_$!<Sister>!$_";
inline constexpr std::string_view kKRPersonChildLabel = "_$!<Child>!$_";
inline constexpr std::string_view kKRPersonFriendLabel = "_$!<Friend>!$_";
inline constexpr std::string_view kKRPersonSpouseLabel = "_$!<Spouse>!$_";
inline constexpr std::string_view kKRPersonPartnerLabel = "_$!<Partner>!$_";
inline constexpr std::string_view kKRPersonManagerLabel = "_$!<Manager>!$_";
inline constexpr std::string_view kKRPersonMapsCardContentProviderLabel = "_$!<MapsCardContentProvider>!$_";

// Address keys (the literal strings the address formatter reads).
inline constexpr std::string_view kKRPersonAddressStreetKey = "Street";
inline constexpr std::string_view kKRPersonAddressCityKey = "City";
inline constexpr std::string_view kKRPersonAddressStateKey = "State";
inline constexpr std::string_view kKRPersonAddressZIPKey = "ZIP";
inline constexpr std::string_view kKRPersonAddressCountryKey = "Country";
inline constexpr std::string_view kKRPersonAddressCountryCodeKey = "CountryCode";

// Instant-message and social-profile keys. The two service keys are the same
// string on purpose: callers read either dictionary with either key.
inline constexpr std::string_view kKRPersonInstantMessageServiceKey = "service";
inline constexpr std::string_view kKRPersonInstantMessageUsernameKey = "username";
inline constexpr std::string_view kKRPersonSocialProfileServiceKey = "service";
inline constexpr std::string_view kKRPersonSocialProfileURLKey = "url";
inline constexpr std::string_view kKRPersonSocialProfileUsernameKey = "username";
inline constexpr std::string_view kKRPersonSocialProfileUserIdentifierKey = "identifier";
inline constexpr std::string_view kKRPersonSocialProfileDisplayNameKey = "displayname";

// Instant-message services.
inline constexpr std::string_view kKRPersonInstantMessageServiceQQ = "QQ";
inline constexpr std::string_view kKRPersonInstantMessageServiceSkype = "Skype";
inline constexpr std::string_view kKRPersonInstantMessageServiceMSN = "MSN";
inline constexpr std::string_view kKRPersonInstantMessageServiceGoogleTalk = "GoogleTalk";
inline constexpr std::string_view kKRPersonInstantMessageServiceFacebook = "Facebook";
inline constexpr std::string_view kKRPersonInstantMessageServiceAIM = "AIM";
inline constexpr std::string_view kKRPersonInstantMessageServiceYahoo = "Yahoo";
inline constexpr std::string_view kKRPersonInstantMessageServiceICQ = "ICQ";
inline constexpr std::string_view kKRPersonInstantMessageServiceJabber = "Jabber";
inline constexpr std::string_view kKRPersonInstantMessageServiceGaduGadu = "GaduGadu";

// Social-profile services (Twitter is compared ignoring case by callers).
inline constexpr std::string_view kKRPersonSocialProfileServiceTwitter = "twitter";
inline constexpr std::string_view kKRPersonSocialProfileServiceSinaWeibo = "sinaweibo";
inline constexpr std::string_view kKRPersonSocialProfileServiceFacebook = "facebook";
inline constexpr std::string_view kKRPersonSocialProfileServiceFlickr = "flickr";
inline constexpr std::string_view kKRPersonSocialProfileServiceLinkedIn = "linkedin";
inline constexpr std::string_view kKRPersonSocialProfileServiceMyspace = "myspace";

// Keys of the information dictionary of a local change callback: arrays of
// record identifiers (integers), each identifier once, ascending.
inline constexpr std::string_view kKRChangeCallbackInfoUpdatedPeopleKey = "UpdatedPeople";
inline constexpr std::string_view kKRChangeCallbackInfoDeletedPeopleKey = "DeletedPeople";
