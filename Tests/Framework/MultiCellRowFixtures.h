#pragma once
// What the tests of the legacy card's row views share: people of a real
// database, property groups over them, row infos, and rows bound the way the
// card's data source binds them (group and info, style provider, editing
// permission, first refresh, editing mode, and the update delegate last),
// shown in a window so that they can take the focus and be typed into.

#include "PersonCellFixtures.h"

#include "KRMultiCellContentView.h"
#include "KRPropertyGroup.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MultiCellRowTest : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    using Label = std::optional<std::string>;

    void SetUp() override {
        WindowTest::SetUp();
        KRPhoneFormatting::setKrDefaultCountryCode("us");
        provider = KRStyleProvider::defaultStyleProvider();
        recorder = person_cell_testing::RowRecorder::create();
    }
    void releaseTestObjects() override {
        rows.clear();
        groups.clear();
        recorder = nullptr;
        provider = nullptr;
    }

    // A saved person of the default source (or `source`) with these values.
    base::Ref<KRUIPerson> person(const std::map<KRPropertyID, base::Value>& values, KRRecordRef source = nullptr) {
        return *KRUIPerson::initWithKRPerson(KRTestSeedPerson(kinroll.get(), source, values));
    }
    KRRecordRef readonlySource() { return KRTestSeedReadonlySource(kinroll.get()); }
    static base::Value multi(KRPropertyType type, const std::vector<base::Value>& values) {
        auto list = KRMultiValueCreateMutable(type);
        for (const base::Value& value : values)
            KRMultiValueAddValueAndLabel(list.ptr(), value, std::string_view("_$!<Home>!$_"), nullptr);
        return base::Value(base::RefPtr<base::Object>(list.ptr()));
    }
    static base::Value strings(const std::vector<std::string>& values) {
        std::vector<base::Value> wrapped;
        for (const std::string& value : values) wrapped.push_back(base::Value(value));
        return multi(kKRMultiStringPropertyType, wrapped);
    }
    static base::Value dictionaries(const std::vector<base::Dictionary>& values) {
        std::vector<base::Value> wrapped;
        for (const base::Dictionary& value : values) wrapped.push_back(base::Value(value));
        return multi(kKRMultiDictionaryPropertyType, wrapped);
    }
    KRPropertyGroup& group(KRPropertyID property, std::vector<base::Ref<KRUIPerson>> people) {
        base::Ref<KRPropertyGroup> made = KRPropertyGroup::initWithProperty_context(property, 0);
        made->setStyleProvider(provider);
        made->setPeople(people);
        groups.push_back(made);
        return *made;
    }
    // A group of one person carrying one value of the property.
    KRPropertyGroup& groupWithValue(KRPropertyID property, const base::Value& value, KRRecordRef source = nullptr) {
        return group(property, {person({{property, value}}, source)});
    }
    static base::Dictionary info(int64_t index, bool editable = true) {
        return base::Dictionary{{std::string(kKRMultiCellContentViewDataProviderIndexKey), base::Value(index)},
                                {std::string(kKRMultiCellContentViewDataProviderEditableKey), base::Value(editable)}};
    }

    // A row for the group's item, bound and shown in the window at the width.
    template <typename Row = KRMultiCellContentView>
    Row& row(KRAbstractPropertyGroup& shown, std::optional<base::Dictionary> rowInfo, bool editing, float width = 300) {
        base::Ref<KRMultiCellContentView> made =
            KRMultiCellContentView::initWithFrame_property(tk::Rect(0, 0, width, 44), shown.property());
        made->setPropertyGroup_andInfo(&shown, std::move(rowInfo));
        made->setStyleProvider(provider);
        made->setAllowsEditing(true);
        made->reloadIfNeeded_reloadFromModel(true, true);
        made->setEditing(editing);
        window->addSubview(made.ptr());
        // The measured height is the one the card gives the row.
        const tk::Size size = made->sizeThatFits(tk::Size(width, 10000));
        made->setFrame(tk::Rect(0, 0, width, size.height));
        made->layoutIfNeeded();
        made->setUpdateDelegate(recorder.get());
        rows.push_back(made);
        auto* typed = dynamic_cast<Row*>(made.ptr());
        EXPECT_TRUE(typed) << made->viewClass().name;
        return *typed;
    }
    // The heard lines since the last call.
    std::vector<std::string> heard() { return std::exchange(recorder->heard, {}); }

    base::RefPtr<KRStyleProvider> provider;
    base::RefPtr<person_cell_testing::RowRecorder> recorder;
    std::vector<base::Ref<KRPropertyGroup>> groups;
    std::vector<base::Ref<KRMultiCellContentView>> rows;
};
