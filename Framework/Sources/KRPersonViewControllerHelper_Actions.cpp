// What a tapped value of the legacy card does: the default-action rule of the
// person and unknown-person cards, and the actions themselves (through the
// actions controller, or the helper's own for social profiles, chats and
// video calls).

#include "KRPersonViewControllerHelper.h"

#include "KPUIContact/KRPropertyGroupInstantMessageItem.h"
#include "KRActionSheet.h"
#include "KRActionSheetDelegate.h"
#include "KRActionsController.h"
#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"
#include "KRMultiCell.h"
#include "KRMultiCellContentView_Rows.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPopoverManager.h"
#include "KRPropertyGroup.h"
#include "KRUnknownPersonViewController.h"

#include "Base/AssociatedObjects.h"
#include "Base/Format.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "Services/Composers.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"

namespace {

// Reads one text entry of a stored value. A value that is not a dictionary, a missing key and an
// entry that is not text all give nullopt, so callers need no type checks of their own. An entry
// that is present but empty still comes back as an empty string.
std::optional<std::string> stringOf(const base::Value& dictionary, std::string_view key) {
    const base::Dictionary* entries = dictionary.asDictionary();
    if (!entries) return std::nullopt;
    const base::Value* found = entries->find(std::string(key));
    const std::string* text = found ? found->asString() : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

// Compares without regard to case, so "Twitter" and "twitter" are the same service. A missing
// service matches nothing, not even an empty name.
bool sameService(const std::optional<std::string>& service, std::string_view name) {
    return service && base::lowercased(*service) == base::lowercased(name);
}

// Text that does not parse as an address counts as no web address, the same as one with another
// scheme.
bool isWebAddress(const std::string& address) {
    std::optional<base::URL> url = base::URL::fromString(address);
    return url && (url->isScheme("http") || url->isScheme("https"));
}

// The profile a post-or-view sheet stands for: the sheet keeps its own copy,
// so a reload of the card while it is open cannot take it away.
class SheetProfile final : public base::Object {
public:
    static base::Ref<SheetProfile> make(base::Value value) { return base::adoptRef(new SheetProfile(std::move(value))); }
    // Constant, so both buttons of the sheet work on the profile as it was when the sheet was put
    // up.
    const base::Value value;

private:
    explicit SheetProfile(base::Value value) : value(std::move(value)) {}
};
// Only the address of this variable serves as the key of the association; its value is never read.
// Storing and looking up must therefore both use this one variable.
const char kSheetProfileKey = 0;

// The characters a user name is escaped of, besides the unsafe ones, when it goes into an address.
constexpr std::string_view kReservedInAddresses = "!*'();:@&=+$,/?#[]";

}  // namespace

// What differs between the two services that offer a choice of posting or viewing. The sheet code
// is written once and takes its names, its availability test and its button titles from here. The
// string views own nothing, so an entry must point at text that outlives it.
struct KRSocialPostService {
    std::string_view profileService;
    std::string_view composerService;
    // A member pointer, so that availability is asked anew at each tap and not fixed when the
    // entry is built.
    bool (KRCapabilitiesManager::*available)() const;
    std::string_view postKey;
    std::string_view viewKey;
};

namespace {

const KRSocialPostService& twitterService();
const KRSocialPostService& weiboService();

}  // namespace

// ---- The default-action rule

bool KRPersonViewControllerHelper::
    personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing(
        KRPersonTableViewDataSource*, int64_t index, KRPropertyGroup* group, tk::TableViewCell* cell, bool editing) {
    // The result is false for a missing group and for a card being edited. It is true in the other
    // cases, even when the owner or the delegate refused and no action ran, so it does not tell
    // whether something was performed.
    if (!group) return false;
    const KRPropertyID property = group->property();
    KRMultiValueIdentifier identifier = kKRMultiValueInvalidIdentifier;
    base::RefPtr<KRUIPerson> person;
    // Looked up before the owner or a delegate is called, so the questions below are about the
    // value that stood at this index when it was tapped. The identifier starts out as the invalid
    // one and the person as null.
    group->getAnyIdentifier_andPerson_atIndex(&identifier, &person, index);
    using PreCheck = KRPersonViewControllerHelperOwner::
        Opt_personViewControllerHelper_shouldContinueAfterSelectingPropertyAtIndex_inPropertyGroup;
    // The owner is asked first, and also while editing: a refusal ends the tap here with true,
    // before the editing case below is reached.
    if (auto* check = owner<PreCheck>())
        if (!check->personViewControllerHelper_shouldContinueAfterSelectingPropertyAtIndex_inPropertyGroup(this, index,
                                                                                                           group))
            return true;
    if (editing) return false;

    base::RefPtr<tk::ViewController> controller = viewController();
    // The delegate called below may close the card. Holding the controller and this helper keeps
    // both alive until the action has been started.
    base::Ref<KRPersonViewControllerHelper> keep(*this);
    // A value without a person is still put to the delegate, with a null record.
    KRRecordRef record = person ? person->record() : nullptr;
    // Stays false for a person card whose delegate implements neither question, and for an owner
    // that is neither kind of card: the tap is then taken but nothing runs.
    bool perform = false;
    // The person card is tested first, so an owner offering both delegates is handled as a person
    // card and its unknown-person delegate is not asked.
    if (auto* card = owner<KRPersonViewControllerHelperOwner::Opt_personViewDelegate>()) {
        using Ask = KRPersonViewControllerDelegate::
            Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier;
        using AskWithCell = KRPersonViewControllerDelegate::
            Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell;
        // Null when the helper's controller is of another class; the delegate is then asked with a
        // null controller.
        auto* typed = dynamic_cast<KRPersonViewController*>(controller.get());
        KRPersonViewControllerDelegate* delegate = card->personViewDelegate();
        // The delegate interface is cast across to the object base so that it can be retained
        // during its own callback. A delegate that is not such an object gives null here and is
        // not retained.
        base::RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(delegate);
        // The question that also passes the cell wins over the plain one. A delegate implementing
        // both is asked once, through the first.
        if (auto* withCell = base::implements<AskWithCell>(delegate))
            perform =
                withCell->personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
                    typed, record, property, identifier, cell);
        else if (auto* ask = base::implements<Ask>(delegate))
            perform = ask->personViewController_shouldPerformDefaultActionForPerson_property_identifier(
                typed, record, property, identifier);
    } else if (auto* unknown = owner<KRPersonViewControllerHelperOwner::Opt_unknownPersonViewDelegate>()) {
        using Ask = KRUnknownPersonViewControllerDelegate::
            Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier;
        using AskWithCell = KRUnknownPersonViewControllerDelegate::
            Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell;
        auto* typed = dynamic_cast<KRUnknownPersonViewController*>(controller.get());
        KRUnknownPersonViewControllerDelegate* delegate = unknown->unknownPersonViewDelegate();
        base::RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(delegate);
        // Without a question the unknown person's value runs its action.
        perform = true;
        // Same order as for the person card; an answer replaces the default of true set above.
        if (auto* withCell = base::implements<AskWithCell>(delegate))
            perform =
                withCell
                    ->unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
                        typed, record, property, identifier, cell);
        else if (auto* ask = base::implements<Ask>(delegate))
            perform = ask->unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier(
                typed, record, property, identifier);
    }
    if (perform) performActionForPropertyAtIndex_inPropertyGroup_forCell(index, group, cell);
    return true;
}

// ---- Running a value's action

void KRPersonViewControllerHelper::performActionForPropertyAtIndex_inPropertyGroup_forCell(int64_t index,
                                                                                           KRPropertyGroup* group,
                                                                                           tk::TableViewCell* cell) {
    // Profiles and chats need more than the property to decide what to do, since their service is
    // part of the value, so they have methods of their own. Every other property goes to the
    // actions controller.
    if (!group) return;
    switch (group->property()) {
    case kKRPersonSocialProfileProperty:
        performSocialProfileActionForPropertyAtIndex_inPropertyGroup_forCell(index, group, cell);
        return;
    case kKRPersonInstantMessageProperty:
        performInstantMessageActionForPropertyAtIndex_inPropertyGroup_forCell(index, group, cell);
        return;
    default: performDefaultActionForPropertyAtIndex_inPropertyGroup(index, group);
    }
}

// The action follows from the property alone. The value at the index has no say in which action is
// chosen, only in what it is applied to.
void KRPersonViewControllerHelper::performDefaultActionForPropertyAtIndex_inPropertyGroup(int64_t index,
                                                                                          KRPropertyGroup* group) {
    if (!group) return;
    performAction_forPropertyAtIndex_inPropertyGroup(KRActionsController::defaultActionForProperty(group->property()),
                                                     index, group);
}

// A controller is made for each action. It must have both the value and the context before the
// action is performed, so the order of the calls below matters. The action arrives as a plain int
// and is cast unchecked: callers have to pass a KRActionKind value.
void KRPersonViewControllerHelper::performAction_forPropertyAtIndex_inPropertyGroup_withContext(int action, int64_t index,
                                                                                                KRPropertyGroup* group,
                                                                                                int context) {
    if (!group) return;
    base::Ref<KRActionsController> controller = KRActionsController::initWithProperty(group->property());
    group->prepareActionsController_withValueAtIndex(*controller, index);
    controller->setContext(context);
    controller->performAction(KRActionKind(action));
}

// The call button names its action outright instead of using the property's default. It also skips
// the owner's check and the delegate's question, which belong to a tap on the value itself.
void KRPersonViewControllerHelper::personTableViewDataSource_selectedCallActionForPropertyAtIndex_inPropertyGroup(
    KRPersonTableViewDataSource*, int64_t index, KRPropertyGroup* group) {
    performAction_forPropertyAtIndex_inPropertyGroup(KRActionCall, index, group);
}

// Like the call button, this runs its fixed action without asking the delegate.
void KRPersonViewControllerHelper::personTableViewDataSource_selectedSMSActionForPropertyAtIndex_inPropertyGroup(
    KRPersonTableViewDataSource*, int64_t index, KRPropertyGroup* group) {
    performAction_forPropertyAtIndex_inPropertyGroup(KRActionTextMessage, index, group);
}

void KRPersonViewControllerHelper::
    personTableViewDataSource_selectedAddToFavoritesActionForPropertyAtIndex_inPropertyGroup_entryType(
        KRPersonTableViewDataSource*, int64_t index, KRPropertyGroup* group, int entryType) {
    // The favourites list announces the entry added here: that one notice is
    // swallowed, a later one is not.
    ignoreNextFavoritesChange();
    // The entry type travels as the context of the action.
    performAction_forPropertyAtIndex_inPropertyGroup_withContext(KRActionAddToFavorites, index, group, entryType);
    // Takes back what is left of the request once the action has returned, so that an action that
    // announced nothing does not silence a later change. The test keeps the count from dropping
    // below zero when the notice has already used it up.
    if (m_ignoredFavoritesChangeCount >= 1) --m_ignoredFavoritesChangeCount;
}

// ---- Social profiles

namespace {

// The function-local static gives a single object for the whole run. Its address is compared in
// performSocialAction, so this must go on returning a reference and not a copy.
const KRSocialPostService& twitterService() {
    static const KRSocialPostService service{kKRPersonSocialProfileServiceTwitter, svc::kSocialServiceTwitter,
                                             &KRCapabilitiesManager::isTwitterServiceAvailable, "TWITTER_ACTION_TWEET",
                                             "TWITTER_ACTION_VIEW_TWEETS"};
    return service;
}

const KRSocialPostService& weiboService() {
    static const KRSocialPostService service{kKRPersonSocialProfileServiceSinaWeibo, svc::kSocialServiceSinaWeibo,
                                             &KRCapabilitiesManager::isWeiboServiceAvailable, "WEIBO_ACTION_SEND",
                                             "WEIBO_ACTION_VIEW_WEIBOS"};
    return service;
}

}  // namespace

// Routes by the service stored in the profile. Only the two services with a composer get a sheet;
// a profile with another service, or with none, is opened straight away.
void KRPersonViewControllerHelper::performSocialProfileActionForPropertyAtIndex_inPropertyGroup_forCell(
    int64_t index, KRPropertyGroup* group, tk::TableViewCell* cell) {
    if (!group) return;
    const base::Value profile = group->propertyValueAtIndex(index);
    const std::optional<std::string> service = stringOf(profile, kKRPersonSocialProfileServiceKey);
    if (sameService(service, kKRPersonSocialProfileServiceTwitter))
        performTwitterActionForPropertyValue_cell(profile, cell);
    else if (sameService(service, kKRPersonSocialProfileServiceSinaWeibo))
        performWeiboActionForPropertyValue_cell(profile, cell);
    else openSocialProfile(profile);
}

void KRPersonViewControllerHelper::performTwitterActionForPropertyValue_cell(const base::Value& profile,
                                                                             tk::TableViewCell* cell) {
    performSocialAction(twitterService(), profile, cell);
}

void KRPersonViewControllerHelper::performWeiboActionForPropertyValue_cell(const base::Value& profile,
                                                                           tk::TableViewCell* cell) {
    performSocialAction(weiboService(), profile, cell);
}

// Offers posting to or viewing the profile when the service is available, and otherwise goes
// straight to viewing. The sheet answers later through socialSheetClicked, so whatever that needs
// has to be attached to the sheet here.
void KRPersonViewControllerHelper::performSocialAction(const KRSocialPostService& service, const base::Value& profile,
                                                       tk::TableViewCell* cell) {
    if (!(KRCapabilitiesManager::defaultCapabilitiesManager().*service.available)()) {
        openSocialProfile(profile);
        return;
    }
    // The service is told apart by address, which decides the click handler. The helper holds the
    // delegate in a member until the click handler clears it, because the sheet is handed only a
    // plain pointer.
    m_actionSheetDelegate = KRActionSheetDelegate::initWithActionSheetTarget_action(
        this, &service == &twitterService()
                  ? KR_SHEET_ACTION(KRPersonViewControllerHelper, twitterActionSheet_clickedButtonAtIndex)
                  : KR_SHEET_ACTION(KRPersonViewControllerHelper, weiboActionSheet_clickedButtonAtIndex));
    base::Ref<KRActionSheet> sheet = KRActionSheet::init();
    // The order of adding fixes the indexes that socialSheetClicked tests: 0 posts, 1 views, and
    // cancel gets 2. A button put in front of these would shift the meaning of the others.
    sheet->addButtonWithTitle(KRLocalizedFrameworkString(service.postKey));
    sheet->addButtonWithTitle(KRLocalizedFrameworkString(service.viewKey));
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(KRLocalizedFrameworkString("CANCEL")));
    sheet->setDelegate(m_actionSheetDelegate.get());
    base::Ref<SheetProfile> copy = SheetProfile::make(profile);
    sheet->setKr_context(copy.ptr());
    // The association keeps the copy with the sheet, and it is the one the click handler reads the
    // profile from.
    base::setAssociatedObject(sheet.ptr(), &kSheetProfileKey, copy);

    // Stays null for a missing cell, for another kind of cell and for a cell with other content;
    // the sheet then has no value text to point at.
    auto* multiCell = dynamic_cast<KRMultiCell*>(cell);
    auto* row =
        multiCell ? dynamic_cast<KRMultiCellContentView_DisplayAlternate*>(multiCell->multiCellContentView()) : nullptr;
    // The sheet is anchored to the tapped value only on a tablet, when the card is not already in
    // a popover and the row was found. If one of the three fails, it is shown in the card's view.
    if (tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet && !hasPopoverController() && row) {
        KRPopoverManager::actionSheet_showFromRect_inView_animated_direction_autorotate(sheet.ptr(), row->valueTextRect(),
                                                                                        row, true, 15, true);
        return;
    }
    tk::ViewController* controller = viewController();
    // With no controller or no view, the sheet is not shown.
    if (tk::View* view = controller ? controller->view() : nullptr) sheet->showInView(view);
}

void KRPersonViewControllerHelper::twitterActionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) {
    socialSheetClicked(twitterService(), sheet, index);
}

void KRPersonViewControllerHelper::weiboActionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) {
    socialSheetClicked(weiboService(), sheet, index);
}

// Shared end of both sheets. Index 0 posts, index 1 views, and any other index, cancel included,
// only tidies up.
void KRPersonViewControllerHelper::socialSheetClicked(const KRSocialPostService& service, tk::ActionSheet* sheet,
                                                      int64_t index) {
    if (!sheet) return;
    base::Ref<tk::ActionSheet> keep(*sheet);
    // Opening a composer or another application may lead to the card being released. The sheet and
    // the helper are held so that the clean-up below still has both.
    base::Ref<KRPersonViewControllerHelper> keepSelf(*this);
    base::RefPtr<SheetProfile> profile = base::associatedObjectAs<SheetProfile>(sheet, &kSheetProfileKey);
    if (profile && index == 0) showPostSheet(service.composerService, profile->value);
    else if (profile && index == 1) openSocialProfile(profile->value);
    // The sheet lets go of its delegate before the helper drops it, so the sheet is never left
    // pointing at a destroyed object.
    sheet->setDelegate(nullptr);
    m_actionSheetDelegate = nullptr;
}

void KRPersonViewControllerHelper::showTweetSheetForPropertyValue(const base::Value& profile) {
    showPostSheet(svc::kSocialServiceTwitter, profile);
}

void KRPersonViewControllerHelper::showWeiboSheetForPropertyValue(const base::Value& profile) {
    showPostSheet(svc::kSocialServiceSinaWeibo, profile);
}

// Opens a composer addressed to the profile. A service for which no composer can be made ends this
// quietly, leaving a composer already held in place.
void KRPersonViewControllerHelper::showPostSheet(std::string_view service, const base::Value& profile) {
    base::RefPtr<svc::SocialComposer> composer = svc::SocialComposer::make(service);
    if (!composer) return;
    // The user name "jane" gives the text "@jane " with a space ready for typing. A profile
    // without a user name gives "@ ".
    composer->setInitialText(
        base::format("@%@ ", stringOf(profile, kKRPersonSocialProfileUsernameKey).value_or(std::string())));
    base::WeakPtr<KRPersonViewControllerHelper> weak(this);
    // A plain pointer, used only for comparison. Capturing the reference instead would make the
    // composer own itself through its handler, and it would never be freed.
    svc::SocialComposer* made = composer.get();
    composer->setCompletionHandler([weak, made](svc::ComposeResult) {
        // Done with: the composer goes away.
        if (base::RefPtr<KRPersonViewControllerHelper> helper = weak.get())
            if (helper->m_socialComposer.get() == made) helper->m_socialComposer = nullptr;
    });
    // The helper owns the composer until the completion handler lets it go.
    m_socialComposer = composer;
}

// Finds an address in steps: the stored web page, else one built from service and user name, and
// for Twitter the application's timeline if it can be opened. What remains is opened, or an alert
// is shown.
void KRPersonViewControllerHelper::openSocialProfile(const base::Value& profile) {
    std::string username = stringOf(profile, kKRPersonSocialProfileUsernameKey).value_or(std::string());
    // The user identifier stands in when the name is missing or empty, and is then used wherever
    // the name would be.
    if (username.empty()) username = stringOf(profile, kKRPersonSocialProfileUserIdentifierKey).value_or(std::string());
    const std::optional<std::string> service = stringOf(profile, kKRPersonSocialProfileServiceKey);
    // A stored address is taken only when it is a web page; anything else
    // stored with the contact (another application's address) is not opened.
    std::optional<std::string> address = stringOf(profile, kKRPersonSocialProfileURLKey);
    // A missing service is passed on as an empty string, and the result may itself be empty, which
    // leads to the alert unless the timeline replaces it.
    if (!address || !isWebAddress(*address))
        address = socialProfileURLForServiceAndUsername(service.value_or(std::string()), username);
    tk::Application& application = tk::Application::shared();
    if (sameService(service, kKRPersonSocialProfileServiceTwitter) && !username.empty()) {
        // Escaping keeps the name a single query value: "a&b" becomes "a%26b", where a bare
        // ampersand would start another parameter.
        const std::string timeline =
            "twitter://user_timeline?screen_name=" + base::percentEscaped(username, kReservedInAddresses);
        // Takes precedence even over a stored web page, but only when something can open it;
        // otherwise the address found above stands.
        if (application.canOpenURL(timeline)) address = timeline;
    }
    if (address && application.canOpenURL(*address)) {
        application.openURL(*address);
        return;
    }
    // Reached both when no address was found and when nothing can open it. The alert has only its
    // OK button and needs no delegate, as nothing follows from it.
    tk::AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        KRLocalizedFrameworkString("Cannot Open Profile"),
        KRLocalizedFrameworkString("Cannot open this profile because the address is invalid."), nullptr,
        KRLocalizedFrameworkString("OK"), {})
        ->show();
}

// ---- Chats and video calls

std::optional<std::string> KRPersonViewControllerHelper::_chatURLWithPropertyValue(const base::Value& address) {
    // The user name is required, while a missing service is passed on as such. The result is
    // nullopt if no address can be formed.
    std::optional<std::string> username = stringOf(address, kKRPersonInstantMessageUsernameKey);
    if (!username) return std::nullopt;
    std::optional<base::URL> url = KRPropertyGroupInstantMessageItem::chatURLForService_username(
        stringOf(address, kKRPersonInstantMessageServiceKey), *username);
    return url ? std::optional(url->string()) : std::nullopt;
}

void KRPersonViewControllerHelper::performInstantMessageActionForPropertyAtIndex_inPropertyGroup_forCell(
    int64_t index, KRPropertyGroup* group, tk::TableViewCell*) {
    if (!group) return;
    std::optional<std::string> url = _chatURLWithPropertyValue(group->propertyValueAtIndex(index));
    tk::Application& application = tk::Application::shared();
    // Unlike a profile, a chat that cannot be opened is passed over without an alert.
    if (url && application.canOpenURL(*url)) application.openURL(*url);
}

void KRPersonViewControllerHelper::personTableViewDataSource_conference_person_property_identifier(
    KRPersonTableViewDataSource*, base::Object*, KRUIPerson* person, KRPropertyID property,
    KRMultiValueIdentifier identifier) {
    conference_person_property_identifier(person, property, identifier);
}

// Starts a video call to a phone number or an e-mail address. The value is looked up again in the
// data source by identifier and person, and each lookup that fails ends the method without a
// message.
void KRPersonViewControllerHelper::conference_person_property_identifier(KRUIPerson* person, KRPropertyID property,
                                                                         KRMultiValueIdentifier identifier) {
    KRPersonTableViewDataSource* source = dataSource();
    KRPropertyGroup* group = source ? source->propertyGroupForProperty_context(property, 0) : nullptr;
    if (!group) return;
    const int64_t index = group->indexOfIdentifier_person(identifier, person);
    // Guards the read below: with three items only 0 to 2 pass, so an identifier that is not in
    // the group goes no further.
    if (index < 0 || index >= group->itemCount()) return;
    const base::Value stored = group->propertyValueAtIndex(index);
    // Only plain text can be called; a value of another type, such as a dictionary, stops here.
    if (!stored.asString()) return;
    const std::string value = *stored.asString();
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    std::optional<std::string> url;
    // Numbers and mail addresses are turned into call addresses by different methods. Any other
    // property leaves the address unset, and nothing is opened.
    if (property == kKRPersonPhoneProperty) url = capabilities.conferenceURLForPhoneNumber(value);
    else if (property == kKRPersonEmailProperty) url = capabilities.conferenceURLForDestinationID(value);
    if (url) tk::Application::shared().openURL(*url);
}
