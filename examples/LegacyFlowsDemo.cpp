// The legacy card's flows as an older host drives them, from a script: a
// contact created on the new-person card (a name typed into the header's
// name editor, Done). The saved record is printed as a second handle reads
// it, then removed, so the database is left as it was.
#include "ExampleDemos.h"
#include "ScreenPicture.h"

#include "Base/Bundle.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "KRNewPersonViewController.h"
#include "Toolkit/BarButtonItem.h"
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

// Lets the real clock run the loop for a moment.
void runFor(double seconds) {
    base::RunLoop& loop = base::RunLoop::main();
    loop.schedule(seconds, [&loop] { loop.stop(); });
    loop.run();
}

// The first text field under `view` with that placeholder, depth first.
tk::TextField* fieldWithPlaceholder(tk::View& view, const std::string& placeholder) {
    if (auto* field = dynamic_cast<tk::TextField*>(&view); field && field->placeholder() == placeholder) return field;
    for (const base::Ref<tk::View>& subview : view.subviews())
        if (tk::TextField* found = fieldWithPlaceholder(*subview, placeholder)) return found;
    return nullptr;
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

    window->endEditing(true);
    if (hostScreen->presentedViewController()) hostScreen->dismissViewControllerAnimated_completion(false, nullptr);
    runFor(0.1);
    window->setRootViewController(nullptr);
    runFor(0.1);
    base::setLinkedSDKVersion(linked);
    return created;
}

}  // namespace demos
