#pragma once
// The edit delegate of the legacy person card: the list screen implements it
// for the cards it pushes, the card helper for the linked cards it opens.
// Every operation is optional and sent only when implemented.
//
// Main thread only.

#include "Base/Protocol.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/Geometry.h"
#include "Toolkit/TableView.h"

#include <optional>
#include <string>

class KRPersonViewController;

class KRPersonEditDelegate : public base::Protocol {
public:
    // Editing is to end (with or without saving): NO keeps the card editing.
    struct Opt_personViewController_shouldContinueAfterEditingConfirmed_forPerson {
        virtual ~Opt_personViewController_shouldContinueAfterEditingConfirmed_forPerson() = default;
        virtual bool personViewController_shouldContinueAfterEditingConfirmed_forPerson(
            KRPersonViewController* controller, bool save, KRRecordRef person) = 0;
    };
    // After a save in which the name, the photo or the links changed.
    struct Opt_nameUpdatedForPerson {
        virtual ~Opt_nameUpdatedForPerson() = default;
        virtual void nameUpdatedForPerson(KRRecordRef person) = 0;
    };
    struct Opt_imageUpdatedForPerson {
        virtual ~Opt_imageUpdatedForPerson() = default;
        virtual void imageUpdatedForPerson(KRRecordRef person) = 0;
    };
    struct Opt_linksUpdatedForPerson {
        virtual ~Opt_linksUpdatedForPerson() = default;
        virtual void linksUpdatedForPerson(KRRecordRef person) = 0;
    };
    // A value was changed in the card's table.
    struct Opt_person_propertyDidChange {
        virtual ~Opt_person_propertyDidChange() = default;
        virtual void person_propertyDidChange(KRRecordRef person, KRPropertyID property) = 0;
    };
    struct Opt_notesFieldWillBecomeFirstResponderForPerson {
        virtual ~Opt_notesFieldWillBecomeFirstResponderForPerson() = default;
        virtual void notesFieldWillBecomeFirstResponderForPerson(KRRecordRef person) = 0;
    };
    struct Opt_notesFieldDidResignFirstResponderForPerson {
        virtual ~Opt_notesFieldDidResignFirstResponderForPerson() = default;
        virtual void notesFieldDidResignFirstResponderForPerson(KRRecordRef person) = 0;
    };
    // Sent with nothing.
    struct Opt_personHeaderViewHeightDidChange {
        virtual ~Opt_personHeaderViewHeightDidChange() = default;
        virtual void personHeaderViewHeightDidChange(base::Object* header) = 0;
    };
    struct Opt_personScrollViewWillBeginDragging {
        virtual ~Opt_personScrollViewWillBeginDragging() = default;
        virtual void personScrollViewWillBeginDragging(tk::ScrollView* scrollView) = 0;
    };
    struct Opt_person_tableViewTouchesBegan_withEvent {
        virtual ~Opt_person_tableViewTouchesBegan_withEvent() = default;
        virtual void person_tableViewTouchesBegan_withEvent(KRRecordRef person, tk::TableView* table) = 0;
    };
    struct Opt_personWasDeleted {
        virtual ~Opt_personWasDeleted() = default;
        virtual void personWasDeleted() = 0;
    };
    struct Opt_willShowDeleteButtonAtIndexPath {
        virtual ~Opt_willShowDeleteButtonAtIndexPath() = default;
        virtual void willShowDeleteButtonAtIndexPath(tk::IndexPath indexPath) = 0;
    };
    struct Opt_didRemoveDeleteButtonAtIndexPath {
        virtual ~Opt_didRemoveDeleteButtonAtIndexPath() = default;
        virtual void didRemoveDeleteButtonAtIndexPath(tk::IndexPath indexPath) = 0;
    };
    struct Opt_preferredPersonDidChangeToPerson {
        virtual ~Opt_preferredPersonDidChangeToPerson() = default;
        virtual void preferredPersonDidChangeToPerson(KRRecordRef person) = 0;
    };
    // A value to offer for insertion into the card; property -1: none.
    struct Opt_insertProperty_insertValue_insertLabel {
        virtual ~Opt_insertProperty_insertValue_insertLabel() = default;
        virtual void insertProperty_insertValue_insertLabel(KRPropertyID* property, base::Value* value,
                                                            std::optional<std::string>* label) = 0;
    };
    struct Opt_adjustedPopoverContentSizeForPersonView_suggestedSize {
        virtual ~Opt_adjustedPopoverContentSizeForPersonView_suggestedSize() = default;
        virtual tk::Size adjustedPopoverContentSizeForPersonView_suggestedSize(KRPersonViewController* controller,
                                                                               tk::Size suggested) = 0;
    };
    // On an external database change: YES makes the card give up.
    struct Opt_shouldBeRemovedFromNavigationStack {
        virtual ~Opt_shouldBeRemovedFromNavigationStack() = default;
        virtual bool shouldBeRemovedFromNavigationStack() = 0;
    };
};
