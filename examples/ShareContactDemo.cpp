// Sharing a contact the way its card does: the share action hands the card a
// sharing sheet, the person picks an activity, and what the sheet gives that
// activity (the contact's vCard, under a file name made safe from the name)
// is written as a file beside the database.
#include "ExampleDemos.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRContactActionDelegate.h"
#include "KPUIContact/KRContactShareContactAction.h"
#include "Toolkit/ActivityViewController.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// The card's side: keeps the sheet it is asked to present and hears the end.
class ShareCard final : public base::Object, public KRContactActionDelegate {
public:
    void action_presentViewController_sender(KRContactAction*, tk::ViewController* controller, base::Object*) override {
        sheet = dynamic_cast<tk::ActivityViewController*>(controller);
    }
    void action_pushViewController_sender(KRContactAction*, tk::ViewController*, base::Object*) override {}
    void action_presentActionSheet_sender(KRContactAction*, tk::ActionSheet*, base::Object*) override {}
    void actionDidFinish(KRContactAction*) override { finished = true; }
    void actionWasCanceled(KRContactAction*) override {}

    base::RefPtr<tk::ActivityViewController> sheet;
    bool finished = false;
};

}  // namespace

namespace demos {

bool shareFirstContact(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    std::vector<base::Ref<KRRecord>> people = KRKinrollCopyArrayOfAllPeople(db.get());
    if (people.empty()) return false;
    base::RefPtr<KPContact> contact = KPContact::contactWithRecord(people.front().ptr());
    if (!contact) return false;

    base::Ref<ShareCard> card = base::adoptRef(new ShareCard);
    base::Ref<KRContactShareContactAction> share = KRContactShareContactAction::initWithContact(contact);
    share->setDelegate(card.ptr());
    share->performActionWithSender(nullptr);
    if (!card->sheet) return false;

    // What the sheet gives the activity the person picks.
    const std::string activity = tk::ActivityTypeMail;
    base::Array items = card->sheet->itemsForActivityType(activity);
    const base::Dictionary* answers = items.empty() ? nullptr : items.front().asDictionary();
    const base::Data* data = answers ? answers->get("item").asData() : nullptr;
    const std::string* name = answers ? answers->get("attachmentName").asString() : nullptr;
    if (!data || !name) return false;
    std::filesystem::path file = std::filesystem::path(databaseDirectory) / *name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
    out.close();
    if (!out) return false;

    card->sheet->completeWithActivityType(activity);
    base::RunLoop::main().runUntilIdle();  // the sheet's completion
    std::printf("Shared contact:\n  name: %s\n  file: %s\n  reported finished: %s\n", name->c_str(),
                file.string().c_str(), card->finished ? "yes" : "no");
    return card->finished;
}

}  // namespace demos
