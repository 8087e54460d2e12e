#pragma once
// The host's actions on a card: the action extension of the current person
// and unknown-person screens, adopted by each over the card it owns. A
// location names a group of the card (0 top, 1 bottom, 2 footer); the legacy
// forms give the location by an action grouping (0, 0x7FFFFFFE, 0x7FFFFFFF),
// do not use the property and the ordering, and add no destructive action.
// Any other location or grouping adds and removes nothing. Each change reloads
// the group once. Main thread only.

#include "KPUIContact/KRContactViewController.h"

#include "Toolkit/Button.h"
#include "Toolkit/Selector.h"

#include <string>

class KRCardActionExtension {
public:
    virtual ~KRCardActionExtension() = default;

    void addActionWithTitle_target_selector_location_destructive(const std::string& title,
                                                                 base::RefPtr<base::Object> target, tk::Selector selector,
                                                                 int64_t location, bool destructive);
    void removeActionWithSelector_target_location(const tk::Selector& selector, const base::Object* target,
                                                  int64_t location);
    void replaceActionWithTarget_selector_withTitle_target_selector_location_destructive(
        const base::Object* oldTarget, const tk::Selector& oldSelector, const std::string& title,
        base::RefPtr<base::Object> target, tk::Selector selector, int64_t location, bool destructive);
    void addActionWithTitle_target_selector_forProperty_withActionGrouping_ordering(const std::string& title,
                                                                                    base::RefPtr<base::Object> target,
                                                                                    tk::Selector selector,
                                                                                    KRPropertyID property,
                                                                                    int64_t grouping, int64_t ordering);
    void removeActionWithSelector_target_forProperty_withActionGrouping_ordering(const tk::Selector& selector,
                                                                                 const base::Object* target,
                                                                                 KRPropertyID property, int64_t grouping,
                                                                                 int64_t ordering);
    // A new system button; the caller owns it.
    static base::Ref<tk::Button> newActionButton();

    // The location of a legacy action grouping, or -1.
    static int64_t locationOfGrouping(int64_t grouping);

protected:
    // The card the actions go to, built first if needed; none when the
    // screen has no card to show.
    virtual KRContactViewController* cardForActions() = 0;

private:
    // The group of a location on the card, or none.
    KRCardGroup* groupAtLocation(int64_t location);
};
