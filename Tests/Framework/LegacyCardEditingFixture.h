/*
 * Puts a card on the screen for a test and finds its rows again by property, in display mode and
 * in editing. The records, made with `seed` or `person`, have to be in `people` before `showCard`,
 * which hands them to a new data source and joins that source to a table on the driver's window.
 * `sectionOf`, `rowOf` and `rowView` then answer for the source's current mode, so an index path
 * found before `setEditing` may mean another row after it.
 */
#pragma once
// A legacy card over people of a real database, in a tall table of a shown
// window, with the card's own row delegate and pickers delegate and a
// recording controller delegate: what the tests of typing, tabbing and
// pickers on the card share.

#include "KRMultiCell.h"
#include "KRPersonTableViewDataSource.h"
#include "KRStyleProvider.h"
#include "RecordingDataSourceDelegate.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/DeviceCapabilities.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/ViewController.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class LegacyCardEditingTest : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    using Source = KRPersonTableViewDataSource;

    void SetUp() override {
        WindowTest::SetUp();
        // Fixes the country numbers are formatted for, so that expected texts do not depend on the
        // machine.
        KRPhoneFormatting::setKrDefaultCountryCode("us");
        auto& capabilities = svc::Capabilities::standIn();
        capabilities.set(svc::capability::kAnyTelephony, true);
        capabilities.set(svc::capability::kSMS, true);
        capabilities.set(svc::capability::kVibrator, false);
    }
    void releaseTestObjects() override {
        // The source lets go of the table while both still exist. It is null when a test ended
        // before `showCard`.
        if (source) source->setTableView(nullptr);
        table = nullptr;
        root = nullptr;
        source = nullptr;
        delegate = nullptr;
        people.clear();
    }

    // Every text gets the home label, in the order given. The returned value holds its own
    // reference, so the list outlives the local handle.
    static base::Value strings(const std::vector<std::string>& texts) {
        auto values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        for (const auto& text : texts)
            KRMultiValueAddValueAndLabel(values.ptr(), base::Value(text), kKRHomeLabel, nullptr);
        return base::Value(base::RefPtr<base::Object>(values.ptr()));
    }
    KRRecordRef seed(std::map<KRPropertyID, base::Value> values, KRRecordRef accountSource = nullptr) {
        // `emplace` leaves an existing key alone, so Ada is only the name of a person seeded
        // without a first name.
        values.emplace(kKRPersonFirstNameProperty, base::Value("Ada"));
        return KRTestSeedPerson(kinroll.get(), accountSource, values);
    }
    // Does not add the person to `people`; the caller does that.
    base::Ref<KRUIPerson> person(std::map<KRPropertyID, base::Value> values) {
        return *KRUIPerson::initWithKRPerson(seed(std::move(values)));
    }

    // The card of `people` showing the properties, in display mode.
    void showCard(const KRPropertyList& properties, bool sounds = false) {
        source = Source::init();
        source->setKinroll(kinroll.get());
        source->setStyleProvider(KRStyleProvider::defaultStyleProvider());
        source->setPeople(people);
        // No table is attached yet, so the refresh is turned off here; `setEditing` at the end
        // does the first reload.
        source->setDisplayedProperties_andRefreshUI(properties, false);
        source->setAllowsSounds(sounds);
        source->setAllowsEditing(true);
        delegate = data_source_fixtures::RecordingDataSourceDelegate::make();
        source->setDelegate(delegate.get());
        source->resetPropertyGroupStores();
        root = tk::ViewController::create();
        driver->show(root.get());
        // `rowView` does not scroll, so the height has to leave room for the rows a test asks for.
        table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 4000), tk::TableViewStyleGrouped);
        root->view()->addSubview(table.get());
        source->setTableView(table);
        setEditing(false);
    }
    void setEditing(bool editing) {
        // The source changes mode before the table reloads, because the reload asks it for the
        // sections and rows of the new mode.
        source->setEditing(editing);
        table->setEditing_animated(editing, false);
        table->reloadData();
        table->layoutIfNeeded();
    }

    KRPropertyGroup* group(KRPropertyID property, int64_t context = 0) {
        return source->propertyGroupForProperty_context(property, context);
    }
    int64_t sectionOf(KRPropertyID property, int64_t context = 0) {
        const auto& groups = *source->propertyGroupsForEditing(source->isEditing());
        return source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
            property, context, groups, source->isEditing());
    }
    tk::IndexPath rowOf(KRPropertyID property, int64_t row, int64_t context = 0) {
        return {sectionOf(property, context), row};
    }
    int64_t rowCount(KRPropertyID property) { return table->numberOfRowsInSection(sectionOf(property)); }
    KRMultiCellContentView* rowView(tk::IndexPath path) {
        table->layoutIfNeeded();
        auto* cell = dynamic_cast<KRMultiCell*>(table->cellForRowAtIndexPath(path));
        // Null both when the table has no cell at the path and when the cell is of another class.
        return cell ? cell->multiCellContentView() : nullptr;
    }
    static int64_t indexOf(KRMultiCellContentView* row) {
        return row && row->propertyGroupInfo() ? KRPropertyGroup::indexFromInfo(*row->propertyGroupInfo())
                                               : kKRPropertyGroupNotFound;
    }
    // Whether the keyboard's field is inside the row.
    bool isFocused(KRMultiCellContentView* row) {
        auto* focused = dynamic_cast<tk::View*>(driver->firstResponder());
        return row && focused && focused->isDescendantOfView(row);
    }
    // Counts the whole recorded list, so the batches of one step are the difference between two
    // calls.
    static size_t batchCount() { return testing_support::ToolkitDriver::events("table.batch").size(); }

    std::vector<base::Ref<KRUIPerson>> people;
    base::RefPtr<Source> source;
    // The source gets only a raw pointer to it, so this reference has to last as long as the
    // source is in use.
    base::RefPtr<data_source_fixtures::RecordingDataSourceDelegate> delegate;
    base::RefPtr<tk::ViewController> root;
    base::RefPtr<tk::TableView> table;
};
