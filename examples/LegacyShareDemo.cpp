// Sharing a contact from the legacy card: the card's sharing delegate builds
// the contact's vCard for a mail (a text message would follow the carrier's
// export setting), names it after the contact with a name made safe for a
// file, and the attachment the mail composer got is written in a folder
// beside the database.
#include "ExampleDemos.h"

#include "ContactsDatabase/KRKinroll.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewSharingDelegate.h"
#include "KRPersonViewControllerHelper.h"
#include "KRStyleProvider.h"
#include "KRUIPerson.h"

#include "Toolkit/ViewController.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace demos {

bool shareFromLegacyCard(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    std::vector<base::Ref<KRRecord>> people = KRKinrollCopyArrayOfAllPeople(db.get());
    if (people.empty()) return false;

    // The card: a controller, its helper and its table's data source.
    base::Ref<tk::ViewController> controller = tk::ViewController::create();
    base::Ref<KRPersonTableViewDataSource> source = KRPersonTableViewDataSource::init();
    source->setKinroll(db.get());
    source->setStyleProvider(KRStyleProvider::defaultStyleProvider());
    base::Ref<KRPersonViewControllerHelper> helper =
        KRPersonViewControllerHelper::initWithViewController_style(controller.ptr(), 0);
    helper->setDataSource(source.ptr());
    helper->setDisplayedPerson(KRUIPerson::personWithKRPerson(people.front().ptr()));
    KRPersonTableViewSharingDelegate* sharing = helper->sharingDelegate();
    if (!sharing) return false;

    // What the mail composer gets, else the vCard the card would attach.
    base::Data data;
    std::string name;
    sharing->shareContactByEmail(nullptr);
    if (svc::MailComposer* mail = sharing->mailComposer(); mail && !mail->record().attachments.empty()) {
        data = mail->record().attachments.front().data;
        name = mail->record().attachments.front().fileName;
        mail->finish(svc::ComposeResult::Cancelled);
    } else {
        sharing->getVCardData_exportMode_fileName(&data, kKRVCardExportModeDefault, &name);
    }
    if (data.empty() || name.empty()) return false;

    // A folder of its own: the current card's sharing writes the same name.
    const std::filesystem::path folder = std::filesystem::path(databaseDirectory) / "legacy-card";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    const std::filesystem::path file = folder / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) return false;
    std::printf("Shared from the legacy card:\n  file: %s\n  bytes: %zu\n  can share: %s\n", file.string().c_str(),
                data.size(), sharing->canShareContact() ? "yes" : "no");
    return true;
}

}  // namespace demos
