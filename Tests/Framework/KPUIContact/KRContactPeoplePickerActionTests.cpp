// The ways out of the people picker that the link and add-to-existing actions
// share: a value tapped on a card finishes with nothing chosen, the picker's
// Cancel cancels, the picker goes in both cases, and so does the action's
// hold on itself.

#include "KPUIContact/KRContactAddLinkedCardAction.h"
#include "KPUIContact/KRContactAddToExistingContactAction.h"

#include "ContactActionStandIns.h"

#include <functional>

namespace {

using base::Ref;
using base::RefPtr;

class KRContactPeoplePickerActionTests : public ContactActionTest {};

TEST_F(KRContactPeoplePickerActionTests, AValueOrCancelEndsThePickerWithNothingChosen) {
    Ref<KPMutableContact> ann = person("Ann");
    Ref<KPMutableContact> bob = person("Bob", {"555-0101"});
    RefPtr<KPContact> shownAnn = shown(*ann);
    using Make = std::function<RefPtr<KRContactPeoplePickerAction>()>;
    using Chosen = std::function<bool(KRContactPeoplePickerAction&)>;
    struct Kind {
        const char* name;
        Make make;
        // Reading the choice needs the concrete class, so each kind brings its own cast; a
        // reference cast throws if the factory gave another type.
        Chosen chosen;
    };
    const Kind kinds[] = {
        {"link",
         [&] { return RefPtr<KRContactPeoplePickerAction>(KRContactAddLinkedCardAction::initWithContact(shownAnn)); },
         [](KRContactPeoplePickerAction& a) { return !!dynamic_cast<KRContactAddLinkedCardAction&>(a).chosenContact(); }},
        {"add to existing",
         [] {
             return RefPtr<KRContactPeoplePickerAction>(
                 KRContactAddToExistingContactAction::initWithContact(KPMutableContact::contact()));
         },
         [](KRContactPeoplePickerAction& a) {
             return !!dynamic_cast<KRContactAddToExistingContactAction&>(a).chosenContact();
         }},
    };
    struct Way {
        const char* name;
        bool byValue;
        const char* heard;
    };
    for (const Kind& kind : kinds)
        for (const Way& way : {Way{"value picked", true, "finished"}, Way{"cancel", false, "canceled"}}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + way.name);
            // The card serves all four runs, and the comparison below is of the whole list, so
            // entries from the run before must go.
            card->heard.clear();
            RefPtr<KRContactPeoplePickerAction> action = kind.make();
            base::WeakPtr<KRContactPeoplePickerAction> weak = action.get();
            action->setDelegate(card.get());
            action->performActionWithSender(card->view());
            settle();
            KRPeoplePickerNavigationController* picker = presentedPicker();
            // Fatal, because the picker is dereferenced below.
            ASSERT_TRUE(picker);
            EXPECT_EQ(action->peoplePicker(), picker);
            leavePicker(*picker, way.byValue, bob->recordID());
            EXPECT_EQ(card->heard, (std::vector<std::string>{"present KRPeoplePickerNavigationController", way.heard}));
            EXPECT_FALSE(kind.chosen(*action));
            EXPECT_FALSE(card->presentedViewController());
            card->presented = nullptr;
            action = nullptr;
            // Settles before the weak pointer is read, so that pending work has run and cannot be
            // what keeps the action alive.
            settle();
            EXPECT_FALSE(weak.get()) << "the action let itself go once the picker was done";
        }
}

}  // namespace
