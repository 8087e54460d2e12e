// The example host: a small program that embeds the library the way an
// application does. It runs on the real clock of the main run loop.
//
// It makes a demonstration database of its own and never opens the user's
// contacts: a new folder under the temporary directory, or the folder given
// with --database DIR (or in the KINROLL_DATABASE_DIR environment variable)
// when that folder is empty or does not exist yet; a folder with anything in
// it is refused. It fills the database with a few sample people and lists
// everyone, and prints the card of the first one as shown and as edited.
// Then it lists the database's accounts with their sources, and writes each
// contact's photo or monogram as a PNG file into the folder given with
// --monograms DIR (by default "monograms" in the database folder), with the
// first contacts' photos as the contact list frames them (a placeholder for
// those without one). Last it prints the choices the legacy card's pickers
// offer: the labels for a new phone number of the first contact, with the
// best one, and the instant-message and social-profile services, and runs the
// single-screen demonstrations. A step that finds nothing to show says so,
// and the others still run.
#include "ExampleDemos.h"
#include "Base/Bundle.h"
#include "Base/RunLoop.h"
#include "Base/Version.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRProperties.h"
#include "Toolkit/Image.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KRAccounts.h"
#include "KPUIContact/KRCardPropertyGroup.h"
#include "KRContactListPhotoView.h"
#include "KRFavoritesList.h"
#include "KPUIContact/KRContactView.h"
#include "KPUIContact/KRInstantMessagePickerController.h"
#include "KRItemLabelPicker.h"
#include "KRModel.h"
#include "KRMonogrammer.h"
#include "KPUIContact/KRPropertyPlaceholderItem.h"
#include "KPUIContact/KRSocialProfileServicePickerController.h"
#include "KRUIPerson.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace {

struct SamplePerson {
    const char* first;
    const char* last;
    const char* organization;
    const char* phone;
    const char* phoneLabel;
    const char* email;
    const char* street;
    const char* city;
    const char* zip;
    const char* country;
    const char* countryCode;
};

const SamplePerson kSamplePeople[] = {
    {"Ada", "Lovelace", nullptr, "+44 20 7946 0958", "_$!<Mobile>!$_", "ada@example.org", "12 St James's Square",
     "London", "SW1Y 4JH", "United Kingdom", "gb"},
    {"José", "Álvarez", "Tecnologías Ibéricas", "+34 912 345 678", "_$!<Work>!$_", nullptr, "Calle de Alcalá 42",
     "Madrid", "28014", "Spain", "es"},
    {"小明", "王", nullptr, "+86 10 6552 9988", "_$!<Mobile>!$_", "wang.xiaoming@example.cn", "建国门外大街 1 号", "北京",
     "100004", "China", "cn"},
    {"太郎", "山田", "山田商店", "+81 3-1234-5678", "_$!<Home>!$_", nullptr, "千代田区丸の内 1-1", "東京", "100-0005",
     "Japan", "jp"},
    {"Алексей", "Смирнов", nullptr, "+7 495 123-45-67", "_$!<Mobile>!$_", "a.smirnov@example.ru", "ул. Тверская, 7",
     "Москва", "125009", "Russia", "ru"},
    {"Amani", "Njoroge", nullptr, "+254 20 123 4567", "Boat phone", nullptr, "Kenyatta Avenue 10", "Nairobi", "00100",
     "Kenya", "ke"},
    {"أحمد", "حسن", nullptr, "+20 2 2345 6789", "_$!<Home>!$_", "ahmed.hassan@example.eg", "شارع التحرير 5", "القاهرة",
     "11511", "Egypt", "eg"},
    {nullptr, nullptr, "Acme Supplies", "+1 555 0100", "_$!<Main>!$_", "orders@acme.example", "1 Main Street",
     "Springfield", "62701", "United States", "us"},
};

bool seed(KRKinrollRef db) {
    for (const SamplePerson& s : kSamplePeople) {
        base::Ref<KRRecord> person = KRPersonCreate();
        bool ok = true;
        if (s.first) ok = ok && KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(s.first));
        if (s.last) ok = ok && KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty, base::Value(s.last));
        if (s.organization)
            ok = ok && KRRecordSetValue(person.ptr(), kKRPersonOrganizationProperty, base::Value(s.organization));
        if (!s.first && !s.last)
            ok = ok && KRRecordSetValue(person.ptr(), kKRPersonKindProperty, base::Value(kKRPersonKindOrganization));

        base::Ref<KRMultiValue> phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        KRMultiValueAddValueAndLabel(phones.ptr(), base::Value(s.phone), s.phoneLabel, nullptr);
        ok = ok && KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty,
                                    base::Value(base::RefPtr<base::Object>(phones.ptr())));
        if (s.email) {
            base::Ref<KRMultiValue> emails = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
            KRMultiValueAddValueAndLabel(emails.ptr(), base::Value(s.email), kKRHomeLabel, nullptr);
            ok = ok && KRRecordSetValue(person.ptr(), kKRPersonEmailProperty,
                                        base::Value(base::RefPtr<base::Object>(emails.ptr())));
        }
        base::Dictionary address{{std::string(kKRPersonAddressStreetKey), base::Value(s.street)},
                                 {std::string(kKRPersonAddressCityKey), base::Value(s.city)},
                                 {std::string(kKRPersonAddressZIPKey), base::Value(s.zip)},
                                 {std::string(kKRPersonAddressCountryKey), base::Value(s.country)},
                                 {std::string(kKRPersonAddressCountryCodeKey), base::Value(s.countryCode)}};
        base::Ref<KRMultiValue> addresses = KRMultiValueCreateMutable(kKRMultiDictionaryPropertyType);
        KRMultiValueAddValueAndLabel(addresses.ptr(), base::Value(std::move(address)), kKRHomeLabel, nullptr);
        ok = ok && KRRecordSetValue(person.ptr(), kKRPersonAddressProperty,
                                    base::Value(base::RefPtr<base::Object>(addresses.ptr())));
        ok = ok && KRKinrollAddRecord(db, person.ptr());
        if (!ok) return false;
    }
    base::RefPtr<KRError> error;
    if (KRKinrollSave(db, &error)) return true;
    std::fprintf(stderr, "Could not save the sample people: %s\n", error ? error->errorDescription().c_str() : "");
    return false;
}

void list(KRKinrollRef db) {
    auto people = KRKinrollCopyArrayOfAllPeople(db);
    std::printf("%zu people in %s\n", people.size(), KRCKinrollCopyKinrollDBDirectory(db).c_str());
    for (const auto& person : people) {
        std::string line = KRPersonCopyCompositeName(person.ptr()).value_or("(no name)");
        if (auto phones = KRRecordCopyValue(person.ptr(), kKRPersonPhoneProperty).asObjectOf<KRMultiValue>()) {
            for (KRIndex i = 0; i < KRMultiValueGetCount(phones.get()); ++i) {
                std::string label =
                    KRKinrollCopyLocalizedLabel(KRMultiValueCopyLabelAtIndex(phones.get(), i)).value_or("phone");
                line += "  " + label + " " + KRMultiValueCopyValueAtIndex(phones.get(), i).stringOr();
            }
        }
        if (auto addresses = KRRecordCopyValue(person.ptr(), kKRPersonAddressProperty).asObjectOf<KRMultiValue>()) {
            base::Value first = KRMultiValueCopyValueAtIndex(addresses.get(), 0);
            if (const base::Dictionary* address = first.asDictionary())
                line += "  [" + address->get(kKRPersonAddressCityKey).stringOr() + ", " +
                        address->get(kKRPersonAddressCountryCodeKey).stringOr() + "]";
        }
        std::printf("  %4d  %s\n", KRRecordGetRecordID(person.ptr()), line.c_str());
    }
}

// The folder asked for with --database DIR, else KINROLL_DATABASE_DIR.
std::optional<std::string> requestedDirectory(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--database") == 0) return argv[i + 1];
    if (const char* dir = std::getenv("KINROLL_DATABASE_DIR"); dir && *dir) return dir;
    return std::nullopt;
}

// The demonstration database's folder: the one asked for when it is empty or
// missing, else a new one under the temporary directory. Nothing when the
// folder asked for holds anything (it could be someone's contacts) or cannot
// be made; the reason is printed.
std::optional<std::string> demonstrationDirectory(int argc, char** argv) {
    std::error_code error;
    if (std::optional<std::string> asked = requestedDirectory(argc, argv)) {
        const std::filesystem::path folder(*asked);
        if (std::filesystem::exists(folder, error)) {
            if (!std::filesystem::is_directory(folder, error)) {
                std::fprintf(stderr, "%s is not a folder. Give --database an empty or new folder.\n", asked->c_str());
                return std::nullopt;
            }
            if (!std::filesystem::is_empty(folder, error) || error) {
                std::fprintf(stderr,
                             "The folder %s is not empty. The example makes a demonstration database of its own and "
                             "changes nothing it did not make: give --database an empty or new folder, or leave it "
                             "out for a new folder under the temporary directory.\n",
                             asked->c_str());
                return std::nullopt;
            }
        } else if (!std::filesystem::create_directories(folder, error) && error) {
            std::fprintf(stderr, "Cannot make the folder %s: %s\n", asked->c_str(), error.message().c_str());
            return std::nullopt;
        }
        return asked;
    }
    std::string pattern = (std::filesystem::temp_directory_path(error) / "kinroll-example-XXXXXX").string();
    if (error || !mkdtemp(pattern.data())) {
        std::fprintf(stderr, "Cannot make a folder for the demonstration database under the temporary directory\n");
        return std::nullopt;
    }
    return pattern;
}

int showDatabase(const std::string& directory) {
    KRInitialize();
    base::RefPtr<KRError> error;
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(directory, &error);
    if (!db) {
        std::fprintf(stderr, "Cannot open the contacts database: %s\n", error ? error->errorDescription().c_str() : "");
        return 1;
    }
    if (KRKinrollGetPersonCount(db.get()) > 0) {
        std::fprintf(stderr, "The demonstration database in %s is not new; the example changes only what it made\n",
                     directory.c_str());
        return 1;
    }
    if (!seed(db.get())) return 1;
    list(db.get());
    return 0;
}

// One contact's card as the card builds it: the first person of the database
// unified with its linked people, one section per card property, each row
// with its label, its value and the address a tap on it opens; first as
// shown, then as edited (where a last row adds a value).
bool showCard(const std::string& directory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(directory);
    if (!db) return false;
    auto people = KRKinrollCopyArrayOfAllPeople(db.get());
    if (people.empty()) return false;
    base::RefPtr<KPContact> contact = KPContact::contactWithRecord(people.front().ptr());
    if (!contact) return false;
    KPContacts editable;
    for (const base::Ref<KPContact>& linked : contact->linkedContacts())
        editable.push_back(base::Ref<KPContact>(linked->mutableCopy()));
    const auto oneLine = [](std::string text) {
        for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, ", ");
        return text;
    };
    for (bool editing : {false, true}) {
        std::printf("Card of %s, %s:\n", contact->fullName().value_or("(no name)").c_str(),
                    editing ? "editing" : "display");
        for (const std::string& property : KRContactView::allCardProperties()) {
            base::Ref<KRCardPropertyGroup> group =
                KRCardPropertyGroup::groupForProperty_contact_withLinkedContacts(property, contact, editable);
            std::optional<KRCardGroupItems> rows = editing ? group->editingItems() : group->displayItems();
            if (!rows || rows->empty()) continue;
            std::printf("  [%s]\n", property.c_str());
            for (const base::Ref<KRCardGroupItem>& row : *rows) {
                if (auto* placeholder = dynamic_cast<KRPropertyPlaceholderItem*>(row.ptr())) {
                    std::printf("    + %s\n", placeholder->title().c_str());
                    continue;
                }
                auto* item = dynamic_cast<KRPropertyGroupItem*>(row.ptr());
                if (!item) continue;
                std::optional<base::URL> url = item->defaultActionURL();
                std::printf("    %s: %s%s\n", item->displayLabel().value_or("").c_str(),
                            oneLine(item->displayValue().value_or("")).c_str(),
                            url ? ("  -> " + url->string()).c_str() : "");
            }
        }
    }
    return true;
}

// What the pickers offer: the labels for a new phone number of the first
// contact (the best one marked) and the service lists for the default country.
void showPickerChoices(KRKinrollRef db) {
    auto people = KRKinrollCopyArrayOfAllPeople(db);
    if (base::RefPtr<KRUIPerson> person = people.empty() ? nullptr : KRUIPerson::initWithKRPerson(people.front().ptr())) {
        int64_t best = KRItemLabelPicker::kLabelIndexNotFound;
        auto labels = KRItemLabelPicker::defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
            kKRPersonPhoneProperty, person.get(), db, &best, std::nullopt);
        std::string line;
        for (size_t i = 0; labels && i < labels->size(); ++i)
            line += (i ? ", " : "") + KRKinrollCopyLocalizedLabel((*labels)[i]).value_or((*labels)[i]) +
                    (int64_t(i) == best ? " (best)" : "");
        std::printf("Labels for a new phone number: %s\n", line.empty() ? "(none)" : line.c_str());
    }
    const auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
        return text;
    };
    std::printf("Instant-message services: %s\n", joined(KRInstantMessagePickerController::defaultServices()).c_str());
    std::printf("Social-profile services: %s\n",
                joined(KRSocialProfileServicePickerController::defaultServices()).c_str());
}

std::string monogramFolder(int argc, char** argv, const std::string& databaseDirectory) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--monograms") == 0) return argv[i + 1];
    return (std::filesystem::path(databaseDirectory) / "monograms").string();
}

void listAccounts(KRKinrollRef db) {
    std::vector<std::string> identifiers, titles, kinds;
    std::vector<base::RefPtr<KRRecord>> sources;
    KRCopyAccountInformation(db, &identifiers, &sources, &titles, &kinds, nullptr);
    std::printf("%zu accounts\n", identifiers.size());
    for (size_t i = 0; i < identifiers.size(); ++i) {
        const std::string sourceName = KRRecordCopyValue(sources[i].get(), kKRSourceNameProperty).stringOr();
        std::printf("  %-10s %-16s source %d %s%s%s\n", identifiers[i].c_str(), titles[i].c_str(),
                    KRRecordGetRecordID(sources[i].get()), sourceName.c_str(), kinds[i].empty() ? "" : ", ",
                    kinds[i].c_str());
    }
}

// One PNG per contact, named by its record identifier.
bool writeMonograms(KRKinrollRef db, const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "Cannot make the folder %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    base::Ref<KRMonogrammer> monogrammer = KRMonogrammer::initWithStyle_diameter(0, 40);
    base::RefPtr<gfx::Image> silhouette = monogrammer->silhouetteMonogram();
    std::printf("Monograms in %s\n", folder.c_str());
    for (const auto& person : KRKinrollCopyArrayOfAllPeople(db)) {
        bool isPhoto = false;
        base::RefPtr<gfx::Image> image = monogrammer->monogramForPerson_isPersonImage(person.ptr(), &isPhoto);
        if (!image) continue;
        const std::vector<uint8_t> png = image->pngData();
        const auto path = std::filesystem::path(folder) / (std::to_string(KRRecordGetRecordID(person.ptr())) + ".png");
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        if (!file) {
            std::fprintf(stderr, "Cannot write %s\n", path.string().c_str());
            return false;
        }
        const char* kind = isPhoto ? "photo" : image == silhouette ? "silhouette" : "initials";
        std::printf("  %4d  %s (%s)  %s\n", KRRecordGetRecordID(person.ptr()), path.string().c_str(), kind,
                    KRPersonCopyCompositeName(person.ptr()).value_or("(no name)").c_str());
    }
    return true;
}

// The contact list's framed photos of the first contacts, as list-ID.png.
bool writeListPhotos(KRKinrollRef db, const std::string& folder) {
    base::Ref<KRContactListPhotoView> view = KRContactListPhotoView::initWithFrame_style(tk::makeRect(0, 0, 32, 32), 0);
    size_t written = 0;
    for (const auto& person : KRKinrollCopyArrayOfAllPeople(db)) {
        if (written++ == 5) break;
        view->setRecord(person.ptr());
        base::RunLoop::main().runUntilIdle();  // the framing task
        const base::Data png = tk::ImagePNGRepresentation(view->contactImageView()->image());
        const auto path =
            std::filesystem::path(folder) / ("list-" + std::to_string(KRRecordGetRecordID(person.ptr())) + ".png");
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        if (png.empty() || !file) {
            std::fprintf(stderr, "Cannot write %s\n", path.string().c_str());
            return false;
        }
        std::printf("  %4d  %s (list photo)\n", KRRecordGetRecordID(person.ptr()), path.string().c_str());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    base::RunLoop& loop = base::RunLoop::main();
    loop.setClockKind(base::RunLoop::ClockKind::Real);
    std::printf("KinrollUI %s\n", base::kinrollVersion());
    std::printf("Resources in %s and %s\n", base::Bundle::frameworkBundle()->bundlePath().c_str(),
                base::Bundle::databaseBundle()->bundlePath().c_str());
    const std::optional<std::string> folder = demonstrationDirectory(argc, argv);
    if (!folder) return 2;
    const std::string& directory = *folder;
    std::printf("Demonstration database in %s\n", directory.c_str());
    if (int status = showDatabase(directory); status != 0) {
        std::fprintf(stderr, "The example stops: it has no database to show\n");
        return status;
    }
    const std::string monograms = monogramFolder(argc, argv, directory);
    // What the screens open as this process's default database (the label
    // picker reads the custom labels of the default one) stays inside the
    // demonstration folder, never the user's own.
    const std::string defaultHome = (std::filesystem::path(directory) / "default-database-home").string();
    ::setenv("XDG_DATA_HOME", defaultHome.c_str(), 1);
    // The card's favourites are those of the demonstration database too; the
    // shared list would otherwise open the default one.
    if (base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(directory))
        KRFavoritesList::sharedInstanceWithKinroll(db.get());

    // The steps, each on the demonstration database; one that shows nothing
    // says so and the next one runs.
    const std::pair<const char*, std::function<bool()>> steps[] = {
        {"the contact list",
         [&] {
             // The contacts in sections through the list model, a screen of rows at a time.
             base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(directory);
             if (!db) return false;
             base::Ref<KRModel> model = KRModel::initWithKinroll(db.get());
             const KRModelSectionList& sections = model->displayedMemberSectionLists();
             for (uint32_t s = 0; s < sections.count; ++s) {
                 const KRModelSectionEntry& section = sections.entries[s];
                 std::printf("[%s] %u\n", section.header.c_str(), section.rowCount);
                 for (uint32_t top = section.firstRow; top < section.firstRow + section.rowCount; top += 10) {
                     uint32_t length = std::min<uint32_t>(10, section.firstRow + section.rowCount - top);
                     for (const auto& row : model->displayedMembersInRange({top, length})) {
                         std::string name;
                         for (const std::string& piece : row->namePieces()) name += (name.empty() ? "" : " ") + piece;
                         std::printf("  %s\n", name.c_str());
                     }
                 }
             }
             return sections.count > 0;
         }},
        {"the first contact's card", [&] { return showCard(directory); }},
        {"the accounts, monograms and picker choices",
         [&] {
             // The accounts and sources, and each contact's photo or monogram as a PNG file.
             base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(directory);
             if (!db) return false;
             listAccounts(db.get());
             bool written = writeMonograms(db.get(), monograms) && writeListPhotos(db.get(), monograms);
             showPickerChoices(db.get());
             return written;
         }},
        // The single-screen demonstrations (ExampleDemos.h).
        {"the person card", [&] { return demos::personCardDemo(directory); }},
        {"the unknown-person screen", [&] { return demos::showUnknownPerson(directory); }},
        {"the address editor", [&] { return demos::showAddressEditor(directory); }},
        {"the new-person screen", [&] { return demos::showNewPerson(directory); }},
        {"the card headers", [&] { return demos::cardHeaderDemo(directory, monograms); }},
        {"the people picker", [&] { return demos::showPeoplePicker(directory); }},
        {"the accounts and groups", [&] { return demos::showAccountsAndGroups(directory); }},
        {"sharing a contact", [&] { return demos::shareFirstContact(directory); }},
        {"the card actions", [&] { return demos::showCardActions(directory); }},
        {"the legacy card's sections", [&] { return demos::showLegacySections(directory); }},
        {"the car list", [&] { return demos::showCarList(directory); }},
        {"sharing from the legacy card", [&] { return demos::shareFromLegacyCard(directory); }},
        {"editing on the legacy card", [&] { return demos::editOnLegacyCard(directory); }},
        {"the legacy card's flows", [&] { return demos::legacyFlowsDemo(directory); }},
    };
    std::vector<std::string> empty;
    for (const auto& [name, step] : steps) {
        if (step()) continue;
        std::printf("(%s: nothing to show)\n", name);
        empty.push_back(name);
    }
    loop.schedule(0, [&] { loop.stop(); });
    loop.run();
    if (empty.empty()) return 0;
    std::string names;
    for (const std::string& name : empty) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "%zu of the example's steps showed nothing: %s\n", empty.size(), names.c_str());
    return 1;
}
