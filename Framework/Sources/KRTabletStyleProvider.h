/*
 * Overrides a chosen set of the base provider's answers; a question not overridden here is still
 * answered by KRStyleProvider, so a change to the base also reaches the tablet look.
 */
#pragma once
// The tablet look: single-line separators in plain tables, the search always
// active, page-sheet composing, every orientation.

#include "KRStyleProvider.h"

class KRTabletStyleProvider : public KRStyleProvider {
public:
    KR_STYLE_PROVIDER_FACTORIES(KRTabletStyleProvider)

    KRInt separatorStyleForCellStyle(KRInt cellStyle) override;
    bool searchIsAlwaysActive() override;
    bool serverSearchNavigationBarHidingEnabled() override;
    bool searchControllerForceKeyboardDisplayEnabled() override;
    bool membersSearchBarIsInTableHeader() override;
    KRColorRef membersHeaderBackgroundColor() override;
    KRColorRef cardTableCellBorderColor() override;
    KRInt composeModalPresentationStyle() override;
    bool shouldAutorotateToInterfaceOrientation(KRInt orientation) override;
    KRColorRef personLabelColor() override;
    KRColorRef personValueColor() override;
    bool labelPickerShouldPushCustomLabelCreator() override;
    KRInsets cardActionButtonTitleSingleLineInsets() override;
    KRInsets cardActionButtonImageInsets() override;

protected:
    // Lets KRStyleProvider reach the protected constructor below; without it, code in the base
    // class could not create this subclass directly.
    friend class KRStyleProvider;
    KRTabletStyleProvider() = default;
};
