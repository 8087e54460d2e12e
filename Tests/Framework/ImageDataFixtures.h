#pragma once
// The card's data source as the image data delegate and the photo view see it.

#include "KRPersonImageDataDelegate.h"

#include <vector>

namespace image_data_fixtures {

class DataSourceStandIn final : public base::Object, public KRPersonImageDataSource {
public:
    const std::vector<base::Ref<KRUIPerson>>& people() const override { return m_people; }
    bool imageDataShouldShowLinkedPeople() override { return showsLinkedPeople; }
    void imageDataWillSave() override { ++ignoredChanges; }
    void reloadHeaderImageWithPerson(KRUIPerson* person) override { headerPeople.push_back(person); }

    std::vector<base::Ref<KRUIPerson>> m_people;
    bool showsLinkedPeople = true;
    int ignoredChanges = 0;
    std::vector<base::RefPtr<KRUIPerson>> headerPeople;
};

}  // namespace image_data_fixtures
