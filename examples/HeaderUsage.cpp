// The usage examples of the installed headers, as written there, so
// that they keep compiling against the installed headers (the example host
// builds this file; nothing calls these functions). When a header's example
// changes, change it here too.
#include "KPUIContact/KRContactCreateNewContactAction.h"
#include "KPUIContact/KRContactShareContactAction.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertySendMessageAction.h"
#include "KPUIContact/KRUnknownPersonViewController_Modern.h"
#include "KRCountryPickerController.h"
#include "KRNewPersonViewController.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonViewController.h"
#include "KRUnknownPersonViewController.h"
#include "Toolkit/NavigationController.h"

namespace usage {

using base::Ref;
using base::RefPtr;

// A host screen that hears the new-person editor.
class NewPersonHost : public tk::ViewController, public KRNewPersonViewControllerDelegate {};

// KRPersonViewController.h
void showPerson(KRKinrollRef kinroll, KRRecordRef person, tk::NavigationController* navigation) {
    // The public initializer decides which class is made. The static_cast below is unchecked, so
    // this example holds only for a host that gets the modern card; under linked SDK version 6 the
    // legacy demos receive a KRPersonViewController_Legacy from this same call.
    RefPtr<KRPersonViewController> card = KRPersonViewController::initWithKinroll(kinroll);
    auto* current = static_cast<KRPersonViewController_Modern*>(card.get());
    current->setDisplayedPerson(person);
    // The local reference ends with this function, so from here on the card lives only through
    // references held elsewhere.
    navigation->pushViewController_animated(card.get(), true);
}

// KRNewPersonViewController.h
void addPerson(KRRecordRef group, NewPersonHost* host) {
    RefPtr<KRNewPersonViewController> editor = KRNewPersonViewController::init();
    editor->setParentGroup(group);
    // One host object serves twice: here as the delegate, through one of its two bases, and below
    // as the presenter, through the other.
    editor->setNewPersonViewDelegate(host);
    // The navigation controller is what gets presented, with the editor as its root. The editor's
    // Done button sits on its navigation item, where the legacy flow demo finds it.
    auto navigation = tk::NavigationController::initWithRootViewController(editor.get());
    host->presentViewController_animated_completion(navigation.ptr(), true, nullptr);
}

// KRPeoplePickerNavigationController.h
void pickPerson(KRPeoplePickerNavigationControllerDelegate* host, tk::ViewController* presenter) {
    // The picker goes up directly, without a navigation controller around it: it has a stack of
    // its own, whose topViewController the legacy flow demo reads.
    Ref<KRPeoplePickerNavigationController> picker = KRPeoplePickerNavigationController::initWithStyle(0);
    picker->setPeoplePickerDelegate(host);
    presenter->presentViewController_animated_completion(picker.ptr(), true, nullptr);
}

// KRUnknownPersonViewController.h
void showUnknownPerson(KRRecordRef person, tk::NavigationController* navigation) {
    RefPtr<KRUnknownPersonViewController> screen = KRUnknownPersonViewController::init();
    // As in showPerson, the cast is unchecked and needs a host for which init() makes the modern
    // class.
    auto* unknown = static_cast<KRUnknownPersonViewController_Modern*>(screen.get());
    unknown->setDisplayedPerson(person);
    navigation->pushViewController_animated(screen.get(), true);
}

// KRCountryPickerController.h
void pickCountry(KRCountryPickerControllerDelegate* editor, tk::ViewController* presenter) {
    auto picker = KRCountryPickerController::initWithFormfileName_bundle(std::nullopt, nullptr);
    // The delegate is in place before the picker appears, so no choice can come before there is
    // someone to hear it.
    picker->setDelegate(editor);
    presenter->presentViewController_animated_completion(picker.ptr(), true, nullptr);
}

// KPUIContact/KRContactViewController.h
Ref<KRContactViewController> showCard(Ref<KPContact> contact, KRContactViewControllerDelegate* host) {
    Ref<KRContactViewController> card = KRContactViewController::initWithContact(contact);
    card->setContactDelegate(host);
    // The card is handed back rather than shown: the caller receives the owning reference and has
    // to keep it or present it.
    return card;
}

// KPUIContact/KRPropertyGroupItem.h
void changePhoneNumber(RefPtr<KPLabeledValue> value, RefPtr<KPContact> contact) {
    Ref<KRPropertyGroupItem> row =
        KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(value, "phoneNumbers", contact);
    // The text passes through the row twice: first it becomes a value, then that value goes into
    // the labeled value. saveChanges takes no argument and works from what the row holds, so it
    // has to come last.
    row->updateLabeledValueWithValue(row->valueForDisplayString("555-0199"));
    row->saveChanges();
}

// KPUIContact/KRContactCreateNewContactAction.h
void createContact(RefPtr<KPContact> unknown, KRContactViewController* card, base::Object* cell) {
    auto create = KRContactCreateNewContactAction::initWithContact(unknown);
    // This action takes the card in two roles, to present from and as delegate, while the two
    // examples below set only the delegate. Both are set before the action runs.
    create->setPresentingViewController(card);
    create->setDelegate(card);
    create->performActionWithSender(cell);
}

// KPUIContact/KRContactShareContactAction.h
void shareContact(RefPtr<KPContact> contact, KRContactViewController* card, base::Object* cell) {
    auto share = KRContactShareContactAction::initWithContact(contact);
    share->setDelegate(card);
    share->performActionWithSender(cell);
}

// KPUIContact/KRPropertyAction.h
void sendMessage(RefPtr<KPContact> contact, KRPropertyGroupItems items, KRContactViewController* card,
                 base::Object* cell) {
    // The items are fixed when the action is made; only the delegate is set afterwards, and still
    // before the action is performed.
    auto action = KRPropertySendMessageAction::initWithContact_propertyItems(contact, items);
    action->setDelegate(card);
    action->performActionWithSender(cell);
}

}  // namespace usage
