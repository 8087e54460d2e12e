/*
 * Checks the placeholder cell, which shows its item's title in the tint colour and can be tapped
 * both in and out of editing. It also checks that the card's cell identifier leads to this class
 * in the class registry.
 */
#include "KPUIContact/KRPropertyPlaceholderCell.h"

#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRContactView.h"
#include "KPUIContact/KRPropertyPlaceholderItem.h"

#include "Base/ClassRegistry.h"
#include "Toolkit/Color.h"
#include "Toolkit/Label.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;

TEST(KRPropertyPlaceholderCellTests, ShowsTheTitleInTheTintColourAndIsTappedInDisplayAndEditing) {
    Ref<KRPropertyPlaceholderCell> cell =
        KRPropertyPlaceholderCell::initWithStyle_reuseIdentifier(0, "KRPropertyPlaceholderCell");
    Ref<KRPropertyPlaceholderItem> phones = KRPropertyPlaceholderItem::initWithProperty("phoneNumbers");
    cell->setCardGroupItem(phones.ptr());
    EXPECT_EQ(cell->textLabel()->text(), phones->title());
    EXPECT_FALSE(cell->textLabel()->text().empty());
    EXPECT_TRUE(tk::colorsEqual(cell->textLabel()->textColor(), cell->tintColor().ptr()));

    for (bool editing : {false, true}) {
        cell->setEditing_animated(editing, false);
        EXPECT_TRUE(cell->shouldPerformDefaultAction()) << editing;
    }

    // The same item again shows nothing new, even when its title changed; another item does.
    phones->setProperty("emailAddresses");
    cell->setCardGroupItem(phones.ptr());
    EXPECT_NE(cell->textLabel()->text(), phones->title());
    // This item has the same property that the first one now has, yet it brings the new title.
    // What makes the cell refresh is another item object, not another property.
    Ref<KRPropertyPlaceholderItem> emails = KRPropertyPlaceholderItem::initWithProperty("emailAddresses");
    cell->setCardGroupItem(emails.ptr());
    EXPECT_EQ(cell->textLabel()->text(), emails->title());

    Ref<tk::Color> green = tk::Color::colorWithRed_green_blue_alpha(0, 0.6f, 0, 1);
    // The label follows a later tint change without the item being set again.
    cell->setTintColor(green.ptr());
    EXPECT_TRUE(tk::colorsEqual(cell->textLabel()->textColor(), green.ptr()));
}

// The identifier doubles as the registered class name. If the two drifted apart, create() would
// not give a placeholder cell and the cast would fail.
TEST(KRPropertyPlaceholderCellTests, CardTablesMakeItUnderItsIdentifier) {
    const std::string identifier = KRContactView::cellIdentifierForPropertyPlaceholder();
    EXPECT_TRUE(base::ClassRegistry::hasClass(identifier));
    base::RefPtr<base::Object> made = base::ClassRegistry::create(identifier);
    EXPECT_TRUE(dynamic_cast<KRPropertyPlaceholderCell*>(made.get()));
}

}  // namespace
