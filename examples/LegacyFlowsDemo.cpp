// The legacy card's flows as an older host drives them, from scripts: a
// contact created on the new-person card (a name typed into the header's
// name editor, Done), and an unknown caller's number added to an existing
// contact (Add to Existing Contact on the unknown-person card, the contact
// picked, the insert editor's Done). The saved records are printed as a
// second handle reads them, then put back, so the database is left as it was.
#include "ExampleDemos.h"
#include "ScreenPicture.h"

#include "Base/Bundle.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "KRMembersController.h"
#include "KRMembersViewController.h"
#include "KRNewPersonViewController.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRUnknownPersonViewController_Legacy.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Label.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/TextField.h"
#include "Toolkit/Window.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The host's side of the new-person card: it keeps the record it is told of.
class NewContactHost final : public base::Object, public KRNewPersonViewControllerDelegate {
public:
    void newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController*, KRRecordRef person) override {
        saved = person;
        ++completions;
    }
    base::RefPtr<KRRecord> saved;
    int completions = 0;
};

// The host of the unknown-person card: the record the caller became.
class UnknownCallerHost final : public base::Object, public KRUnknownPersonViewControllerDelegate {
public:
    void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController*, KRRecordRef person) override {
        resolved = person;
        ++resolutions;
    }
    base::RefPtr<KRRecord> resolved;
    int resolutions = 0;
};

// Lets the real clock run the loop for a moment.
void runFor(double seconds) {
    base::RunLoop& loop = base::RunLoop::main();
    loop.schedule(seconds, [&loop] { loop.stop(); });
    loop.run();
}

// The first view of class T under `view` (itself included) that `matches`, depth first.
template <typename T> T* findView(tk::View& view, const std::function<bool(const T&)>& matches) {
    if (auto* found = dynamic_cast<T*>(&view); found && matches(*found)) return found;
    for (const base::Ref<tk::View>& subview : view.subviews())
        if (T* found = findView<T>(*subview, matches)) return found;
    return nullptr;
}
tk::TextField* fieldWithPlaceholder(tk::View& view, const std::string& placeholder) {
    return findView<tk::TextField>(view, [&](const tk::TextField& field) { return field.placeholder() == placeholder; });
}
tk::TextField* fieldWithText(tk::View& view, const std::string& text) {
    return findView<tk::TextField>(view, [&](const tk::TextField& field) { return field.text() == text; });
}
tk::Label* labelWithText(tk::View& view, const std::string& text) {
    return findView<tk::Label>(view, [&](const tk::Label& label) { return label.text() == text; });
}

// Taps the middle of a shown view, as a finger does.
bool tap(tk::Window& window, tk::View* view) {
    if (!view) return false;
    window.layoutIfNeeded();
    const tk::Rect bounds = view->bounds();
    return window.sendTapAt(view->convertPoint_toView(tk::Point(bounds.midX(), bounds.midY()), nullptr)) != nullptr;
}

// Types into a field as the keyboard does: focus, then the characters through its delegate.
bool typeInto(tk::TextField* field, const std::string& text) {
    if (!field || !field->becomeFirstResponder()) return false;
    return field->insertText(text) == text.size();
}

// A stored person as another handle on the database reads her.
void printStored(const std::string& databaseDirectory, KRRecordID id) {
    base::RefPtr<KRKinroll> reader = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    KRRecordRef person = reader ? KRKinrollGetPersonWithRecordID(reader.get(), id) : nullptr;
    if (!person) {
        std::printf("  record %d: not stored\n", int(id));
        return;
    }
    std::printf("  record %d: %s\n", int(id), KRRecordCopyCompositeName(person).value_or("").c_str());
    base::RefPtr<KRMultiValue> phones = KRRecordCopyValue(person, kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    for (KRIndex i = 0; phones && i < KRMultiValueGetCount(phones.get()); ++i)
        std::printf("    phone %s\n", KRMultiValueCopyValueAtIndex(phones.get(), i).stringOr("").c_str());
}

// The new-person card presented by a host screen; a name typed, Done.
bool createContact(const std::string& databaseDirectory, KRKinrollRef db, tk::ViewController& hostScreen) {
    const int64_t before = KRKinrollGetPersonCount(db);
    base::Ref<NewContactHost> host = base::adoptRef(new NewContactHost);
    base::RefPtr<KRNewPersonViewController> editor = KRNewPersonViewController::init();
    if (!editor) return false;
    editor->setKinroll(db);
    editor->setNewPersonViewDelegate(host.ptr());
    base::Ref<tk::NavigationController> navigation = tk::NavigationController::initWithRootViewController(editor.get());
    hostScreen.presentViewController_animated_completion(navigation.ptr(), true, nullptr);
    runFor(0.5);

    std::printf("New contact on the legacy card (%s): editing %s\n", editor->className().c_str(),
                editor->isEditing() ? "yes" : "no");
    if (!typeInto(fieldWithPlaceholder(*editor->view(), "First name"), "Ilse") ||
        !typeInto(fieldWithPlaceholder(*editor->view(), "Last name"), "Brandt"))
        return false;
    demos::writeScreenPicture(*navigation, "legacy-new-person");
    tk::BarButtonItem* done = editor->navigationItem()->rightBarButtonItem();
    if (!done || !done->sendAction()) return false;
    hostScreen.dismissViewControllerAnimated_completion(false, nullptr);
    runFor(0.5);

    if (host->completions != 1 || !host->saved) return false;
    const KRRecordID id = KRRecordGetRecordID(host->saved.get());
    std::printf("  the host heard of the saved record; people %lld -> %lld\n", static_cast<long long>(before),
                static_cast<long long>(KRKinrollGetPersonCount(db)));
    printStored(databaseDirectory, id);
    // Left as it was for the demonstrations that follow.
    return KRKinrollRemoveRecord(db, host->saved.get()) && KRKinrollSave(db) && KRKinrollGetPersonCount(db) == before;
}

// The numbers of a person, as one list value (none when she has none).
base::Value phonesOf(KRRecordRef person) { return KRRecordCopyValue(person, kKRPersonPhoneProperty); }

// An unknown caller on the unknown-person card; Add to Existing Contact, the
// contact picked in the list, Done on the insert editor that shows the number.
bool addCallerToContact(const std::string& databaseDirectory, KRKinrollRef db, tk::Window& window) {
    std::vector<base::Ref<KRRecord>> people = KRKinrollCopyArrayOfAllPeople(db);
    if (people.empty()) return false;
    base::Ref<KRRecord> contact = people.front();
    const base::Value numbersBefore = phonesOf(contact.ptr());

    const std::string number = "555-0177";
    base::Ref<KRRecord> caller = KRPersonCreateInSource(nullptr);
    base::Ref<KRMultiValue> phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    KRMultiValueAddValueAndLabel(phones.ptr(), base::Value(number), kKRPersonPhoneMobileLabel, nullptr);
    if (!KRRecordSetValue(caller.ptr(), kKRPersonPhoneProperty, base::Value(base::RefPtr<base::Object>(phones.ptr()))))
        return false;
    base::Ref<UnknownCallerHost> host = base::adoptRef(new UnknownCallerHost);
    base::RefPtr<KRUnknownPersonViewController> made = KRUnknownPersonViewController::init();
    base::RefPtr<KRUnknownPersonViewController_Legacy> card =
        dynamic_cast<KRUnknownPersonViewController_Legacy*>(made.get());
    if (!card) return false;
    card->setKinroll(db);
    card->setUnknownPersonViewDelegate(host.ptr());
    card->setDisplayedPerson(caller.ptr());
    card->setPrimaryProperty(kKRPersonPhoneProperty);
    card->setAllowsActions(true);
    card->setAllowsAddingToKinroll(true);
    base::Ref<tk::NavigationController> navigation = tk::NavigationController::initWithRootViewController(card.get());
    window.setRootViewController(navigation.ptr());
    runFor(0.5);
    std::printf("Unknown caller %s on the legacy card (%s)\n", number.c_str(), card->className().c_str());
    demos::writeScreenPicture(*navigation, "legacy-unknown-caller");

    if (!tap(window, labelWithText(*card->view(), "Add to Existing Contact"))) return false;
    runFor(0.5);
    auto* picker = dynamic_cast<KRPeoplePickerNavigationController*>(navigation->presentedViewController());
    if (!picker || !picker->membersViewController()) return false;
    KRMembersController* members = picker->membersViewController()->membersController();
    std::optional<tk::IndexPath> row = members->tableViewPathToMember(contact.ptr());
    if (!row) return false;
    members->tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(*row, tk::TableViewScrollPositionTop, false);
    members->tableView()->layoutIfNeeded();
    members->tableView()->tapRowAtIndexPath(*row);
    runFor(0.5);

    tk::ViewController* insertEditor = picker->topViewController();
    if (!insertEditor || insertEditor == picker->membersViewController()) return false;
    const bool shown = fieldWithText(*insertEditor->view(), number) != nullptr;
    std::printf("  insert editor for %s: editing %s, shows %s: %s\n",
                KRRecordCopyCompositeName(contact.ptr()).value_or("").c_str(), insertEditor->isEditing() ? "yes" : "no",
                number.c_str(), shown ? "yes" : "no");
    demos::writeScreenPicture(*picker, "legacy-insert-editor");
    tk::BarButtonItem* done = insertEditor->navigationItem()->rightBarButtonItem();
    if (!done || !done->sendAction()) return false;
    runFor(0.5);

    if (host->resolutions != 1 || !host->resolved) return false;
    const KRRecordID id = KRRecordGetRecordID(host->resolved.get());
    std::printf("  the host heard the caller became record %d\n", int(id));
    printStored(databaseDirectory, id);
    // Left as it was for the demonstrations that follow.
    const bool restored = numbersBefore.isAbsent()
                              ? KRRecordRemoveValue(contact.ptr(), kKRPersonPhoneProperty)
                              : KRRecordSetValue(contact.ptr(), kKRPersonPhoneProperty, numbersBefore);
    window.setRootViewController(nullptr);
    runFor(0.1);
    return shown && id == KRRecordGetRecordID(contact.ptr()) && restored && KRKinrollSave(db);
}

}  // namespace

namespace demos {

bool legacyFlowsDemo(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    // An older host: the public controllers answer the legacy card.
    const uint32_t linked = base::linkedSDKVersion();
    base::setLinkedSDKVersion(6);
    base::Ref<tk::Window> window = tk::Window::create();
    base::Ref<tk::ViewController> hostScreen = tk::ViewController::create();
    window->setRootViewController(hostScreen.ptr());
    window->makeKeyAndVisible();

    const bool created = createContact(databaseDirectory, db.get(), *hostScreen);
    const bool added = addCallerToContact(databaseDirectory, db.get(), *window);

    window->endEditing(true);
    if (hostScreen->presentedViewController()) hostScreen->dismissViewControllerAnimated_completion(false, nullptr);
    runFor(0.1);
    window->setRootViewController(nullptr);
    runFor(0.1);
    base::setLinkedSDKVersion(linked);
    return created && added;
}

}  // namespace demos
