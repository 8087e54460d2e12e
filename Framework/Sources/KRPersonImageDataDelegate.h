#pragma once
// The photo changes of one legacy person card that are not written yet, and
// the choice of the linked person whose photo the card shows.
//
// Every person record stores its photo in the formats 0, 1, 2 and 4, always
// visited in that order (KRImageAdditions::forEachImageFormat), which also
// numbers the slots 0 to 3 of a per-format array (slotForImageFormat). A
// pending change of a format is either new data with its crop rectangle or
// the removal marker; a format without one reads as stored. Image data is
// shared and compared by identity: setting the very data object that a format
// already answers, with the same rectangle, is no change.
//
// The photo view reads the photo to show through KRPersonImageDataDelegate,
// the photo menu writes through it, and the card's data source resets it on
// reload and lets it write on save (updateRecordImages). Main thread only.

#include "KRAppearanceTypes.h"
#include "KRUIPerson.h"

#include "Base/Object.h"
#include "Base/Protocol.h"
#include "Base/Value.h"

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A photo's encoded data, shared; the object itself is its identity.
using KRImageData = std::shared_ptr<const base::Data>;

inline KRImageData KRMakeImageData(base::Data data) { return std::make_shared<const base::Data>(std::move(data)); }

// The slot (0 to 3) of an image format in a per-format array; any format
// other than 0, 1, 2 and 4 is a programming error.
int KRSlotForImageFormat(int format);
inline constexpr size_t kKRImageFormatCount = 4;

// Writes a format into the record (no data removes it) with the crop
// rectangle truncated towards zero to integers; a coordinate that is not a
// number reads as 0 and one beyond the integers' range as its nearest end.
// Not saved; NO when the record refuses it.
bool KRPersonSetImageDataAndTruncatedCropRect(KRRecordRef person, int format, const KRImageData& data,
                                              const KRRect& cropRect);

class KRPersonImageDataDelegate : public base::Protocol {
public:
    virtual std::vector<base::Ref<KRUIPerson>> people() = 0;
    // Those of `people` that are not read-only, in the same order.
    virtual std::vector<base::Ref<KRUIPerson>> writablePeople() = 0;
    // The person whose photo the card shows, chosen when none is set.
    virtual base::RefPtr<KRUIPerson> personForImageData() = 0;
    virtual void setPersonForImageData(base::RefPtr<KRUIPerson> person) = 0;
    // Some format has data, pending changes counted.
    virtual bool hasImageDataForPerson(KRUIPerson* person) = 0;
    // The data of a format with its crop rectangle (zero without one).
    virtual KRImageData imageDataWithFormat_cropRect_forPerson(int format, KRRect* cropRect, KRUIPerson* person) = 0;
    // No data removes the format.
    virtual void setImageData_withFormat_cropRect_forPerson(KRImageData data, int format, const KRRect& cropRect,
                                                            KRUIPerson* person) = 0;
    virtual void removeImageDataForPerson(KRUIPerson* person) = 0;
    virtual void refreshImageData() = 0;
    // Sent before the photo is saved straight to the database.
    virtual void imageWillSave() = 0;
    virtual bool hasImageChanges() = 0;
    virtual void reloadImageData() = 0;
    virtual void resetImageData() = 0;
    // Writes the pending changes into the records (not saved); NO when a write
    // failed, in which case the changes stay pending.
    virtual bool updateRecordImages() = 0;
    virtual bool didChangePreferredPersonForImage() = 0;

    struct Opt_shouldUseSourceTypeSpecificStrings {
        virtual ~Opt_shouldUseSourceTypeSpecificStrings() = default;
        virtual bool shouldUseSourceTypeSpecificStrings() = 0;
    };
};

// What the image data delegate asks of the card's data source.
class KRPersonImageDataSource : public base::Protocol {
public:
    // The card's linked people, in the data source's order.
    virtual const std::vector<base::Ref<KRUIPerson>>& people() const = 0;
    // The answer of the data source's delegate to
    // personTableViewDataSourceShouldShowLinkedPeople:.
    virtual bool imageDataShouldShowLinkedPeople() = 0;
    // Tells the data source's delegate
    // personTableViewDataSourceShouldIgnoreNextLocalChange:.
    virtual void imageDataWillSave() = 0;
    // Gives the card header setPersonForImageView: with the person, then
    // asks it reloadImageData.
    virtual void reloadHeaderImageWithPerson(KRUIPerson* person) = 0;
};

class KRPersonTableViewImageDataDelegate final : public base::Object, public KRPersonImageDataDelegate {
public:
    static base::Ref<KRPersonTableViewImageDataDelegate> init() {
        return base::adoptRef(new KRPersonTableViewImageDataDelegate());
    }

    KRPersonImageDataSource* dataSource() const { return m_dataSource.unsafeGet(); }
    void setDataSource(KRPersonImageDataSource* dataSource) { m_dataSource = dataSource; }

    std::vector<base::Ref<KRUIPerson>> people() override;
    std::vector<base::Ref<KRUIPerson>> writablePeople() override;
    base::RefPtr<KRUIPerson> personForImageData() override { return personForImageDataExcludingPeople({}); }
    // Keeps the first shown person that is not excluded, or chooses again.
    base::RefPtr<KRUIPerson> personForImageDataExcludingPeople(const std::vector<base::Ref<KRUIPerson>>& excluded);
    void setPersonForImageData(base::RefPtr<KRUIPerson> person) override;
    bool hasImageDataForPerson(KRUIPerson* person) override;
    KRImageData imageDataWithFormat_cropRect_forPerson(int format, KRRect* cropRect, KRUIPerson* person) override {
        return imageDataWithFormat_cropRect_forPerson_isRemoved(format, cropRect, person, nullptr);
    }
    KRImageData imageDataWithFormat_cropRect_forPerson_isRemoved(int format, KRRect* cropRect, KRUIPerson* person,
                                                                 bool* isRemoved);
    void setImageData_withFormat_cropRect_forPerson(KRImageData data, int format, const KRRect& cropRect,
                                                    KRUIPerson* person) override;
    void removeImageDataForPerson(KRUIPerson* person) override;
    // Sets every format of the person to the marker, which must be the null
    // value (removed) or nothing (the pending changes are dropped).
    void markImagesWith_forPerson(const base::Value& marker, KRUIPerson* person);
    void refreshImageData() override { reloadImageData(); }
    void imageWillSave() override;
    bool hasImageChanges() override { return m_hasImageChanges; }
    void reloadImageData() override;
    void resetImageData() override;
    bool updateRecordImages() override;
    bool didChangePreferredPersonForImage() override { return m_didChangePreferredPersonForImage; }

private:
    KRPersonTableViewImageDataDelegate() = default;

    // A format's pending change; no data is the removal marker.
    struct PendingFormat {
        KRImageData data;
        KRRect cropRect;
    };
    using PendingFormats = std::array<std::optional<PendingFormat>, kKRImageFormatCount>;

    PendingFormats* pendingFormatsOf(const KRUIPerson* person);
    PendingFormats& makePendingFormatsOf(KRUIPerson* person);

    base::WeakDelegate<KRPersonImageDataSource> m_dataSource;
    // Equal people share one entry.
    std::optional<std::vector<std::pair<base::Ref<KRUIPerson>, PendingFormats>>> m_currentImageData;
    base::RefPtr<KRUIPerson> m_personForImageData;
    bool m_hasImageChanges = false;
    bool m_didChangePreferredPersonForImage = false;
};
