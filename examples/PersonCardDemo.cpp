// The person card as a host shows it: the public person controller in a
// navigation controller in a window, showing the first person of the
// database. It prints the rows the laid-out card shows, then edits the first
// phone number the way a person does (Edit, the number typed anew, Done) and
// prints the number the database holds afterwards, read with a new handle.
#include "ExampleDemos.h"
#include "PersonCardHost.h"
#include "KPUIContact/KRPropertyLabelButton.h"
#include "ScreenPicture.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRPersonViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "KPUIContact/KRPropertySimpleCell.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Label.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/TextField.h"
#include "Toolkit/Window.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The texts of the labels a person sees in a view, in view order.
void collectShownTexts(const tk::View& view, std::vector<std::string>& texts) {
    if (view.isHidden()) return;
    if (auto* label = dynamic_cast<const tk::Label*>(&view); label && !label->text().empty())
        texts.push_back(label->text());
    for (const base::Ref<tk::View>& subview : view.subviews()) collectShownTexts(*subview, texts);
}

void printShownRows(KRContactViewController& card) {
    KRContactView* table = card.contactView();
    for (const tk::IndexPath& path : table->indexPathsForVisibleRows()) {
        tk::TableViewCell* cell = table->cellForRowAtIndexPath(path);
        if (!cell) continue;
        std::vector<std::string> texts;
        collectShownTexts(*cell, texts);
        if (texts.empty()) continue;
        std::string line;
        for (std::string text : texts) {
            for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, ", ");
            line += (line.empty() ? "" : "  ") + text;
        }
        std::printf("    %s\n", line.c_str());
    }
}

void tapRightBarButton(tk::ViewController& controller) {
    tk::BarButtonItem* item = controller.navigationItem()->rightBarButtonItem();
    if (item && item->target()) item->action().perform(*item->target(), item);
    demos::turnRunLoop(0.4);  // past the cross-dissolve between the two tables
}

std::string firstStoredNumber(const std::string& directory, KRRecordID id) {
    base::RefPtr<KRKinroll> fresh = KRKinrollCreateWithDatabaseDirectory(directory);
    if (!fresh) return {};
    base::RefPtr<KPContact> stored =
        KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.get(), id), false);
    if (!stored || !stored->phoneNumbers() || stored->phoneNumbers()->empty()) return {};
    auto phone = stored->phoneNumbers()->front()->value().asObjectOf<KPPhoneNumber>();
    return phone ? phone->stringValue().value_or("") : "";
}

}  // namespace

namespace demos {

bool personCardDemo(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    auto people = KRKinrollCopyArrayOfAllPeople(db.get());
    if (people.empty()) return false;
    const KRRecordID id = KRRecordGetRecordID(people.front().ptr());

    PersonCardHost host;
    if (!host.show(db.get(), people.front().ptr())) return false;
    KRPersonViewController_Modern* person = host.person.get();
    KRContactViewController* card = host.card();
    std::printf("Person card (current card), display:\n");
    printShownRows(*card);
    writeScreenPicture(*host.navigation, "card-display");

    // Edit, the first phone number typed anew, Done.
    const std::string property(KPContactPhoneNumbersProperty);
    const std::string before = firstStoredNumber(databaseDirectory, id);
    tapRightBarButton(*person);
    const int64_t section = card->indexOfGroup(card->cardGroupForProperty(property));
    auto* cell =
        section >= 0
            ? dynamic_cast<KRPropertySimpleCell*>(card->contactView()->cellForRowAtIndexPath(tk::IndexPath{section, 0}))
            : nullptr;
    bool typed = false;
    if (card->isEditing() && cell && cell->textField()->becomeFirstResponder()) {
        tk::TextField* field = cell->textField();
        while (!field->text().empty()) field->deleteBackward();
        field->insertText(before == "+44 20 7946 0959" ? "+44 20 7946 0958" : "+44 20 7946 0959");
        typed = true;
        writeScreenPicture(*host.navigation, "card-editing");
        // The row's label picker, as a tap on its label opens it.
        cell->labelButton()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
        turnRunLoop(0.5);
        if (tk::ViewController* picker = card->presentedViewController()) {
            writeScreenPicture(*picker, "label-picker");
            card->dismissViewControllerAnimated_completion(false, nullptr);
            turnRunLoop(0.1);
        }
    }
    tapRightBarButton(*person);
    const std::string after = firstStoredNumber(databaseDirectory, id);
    std::printf("Edit, first phone number typed anew, Done: stored %s (was %s)\n", after.c_str(), before.c_str());
    host.close();
    return typed && !card->isEditing() && !after.empty() && after != before;
}

}  // namespace demos
