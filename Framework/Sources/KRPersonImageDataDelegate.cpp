/*
 * Keeps unwritten photo changes in memory, one entry per person with a slot per image format, and
 * reads through them to the record, so a pending change hides what is stored. Setting or removing
 * a photo only fills slots; updateRecordImages later writes them into the records and clears the
 * state once every write has succeeded. Alongside, it remembers which linked person's photo is
 * shown, chosen on first demand and kept until that person is excluded, replaced or reset. The
 * list of people comes from the data source, which is held weakly.
 */
#include "KRPersonImageDataDelegate.h"

#include "KRImageAdditions.h"

#include "Base/Assert.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPersonImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

using base::Ref;
using base::RefPtr;

namespace {

// Compares with isEqual rather than by pointer, so two objects that stand for the same person
// match.
bool contains(const std::vector<Ref<KRUIPerson>>& people, const KRUIPerson* person) {
    return std::any_of(people.begin(), people.end(), [&](const Ref<KRUIPerson>& p) { return p->isEqual(person); });
}

// The checks come before the cast because converting NaN or an out-of-range float to int is
// undefined. The upper limit rounds up to 2147483648 as a float, so >= catches it, and the next
// float below, 2147483520, still fits. Inside the range the cast drops the fraction: -3.7 gives
// -3.
int truncated(float value) {
    if (std::isnan(value)) return 0;
    if (value <= float(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (value >= float(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(value);
}

}  // namespace

bool KRPersonSetImageDataAndTruncatedCropRect(KRRecordRef person, int format, const KRImageData& data,
                                              const KRRect& cropRect) {
    // Left empty when there is no data, which asks the record to remove the format.
    std::optional<base::Data> bytes;
    if (data) bytes = *data;
    return KRPersonSetImageDataAndCropRect(person, format, bytes, truncated(cropRect.origin.x),
                                           truncated(cropRect.origin.y), truncated(cropRect.size.width),
                                           truncated(cropRect.size.height));
}

int KRSlotForImageFormat(int format) {
    switch (format) {
    case kKRImageFormatThumbnail: return 0;
    case kKRImageFormatFullScreen: return 1;
    case kKRImageFormatOriginal: return 2;
    case kKRImageFormatLargeFullScreen: return 3;
    default: KR_ASSERT(false, "unexpected image format"); return 0;
    }
}

std::vector<Ref<KRUIPerson>> KRPersonTableViewImageDataDelegate::people() {
    auto dataSource = m_dataSource.lock();
    return dataSource ? dataSource->people() : std::vector<Ref<KRUIPerson>>{};
}

std::vector<Ref<KRUIPerson>> KRPersonTableViewImageDataDelegate::writablePeople() {
    std::vector<Ref<KRUIPerson>> writable;
    // people() returns a copy that lives as long as the loop, so moving references out of it
    // leaves the data source's own list intact.
    for (Ref<KRUIPerson>& person : people())
        if (!person->isReadonly()) writable.push_back(std::move(person));
    return writable;
}

// The pointer leads into the vector of entries: adding a person may move them, so don't hold it
// across makePendingFormatsOf.
KRPersonTableViewImageDataDelegate::PendingFormats* KRPersonTableViewImageDataDelegate::pendingFormatsOf(
    const KRUIPerson* person) {
    if (!person || !m_currentImageData) return nullptr;
    for (auto& [key, formats] : *m_currentImageData)
        if (key->isEqual(person)) return &formats;
    return nullptr;
}

KRPersonTableViewImageDataDelegate::PendingFormats& KRPersonTableViewImageDataDelegate::makePendingFormatsOf(
    KRUIPerson* person) {
    if (PendingFormats* formats = pendingFormatsOf(person)) return *formats;
    if (!m_currentImageData) m_currentImageData.emplace();
    return m_currentImageData->emplace_back(Ref<KRUIPerson>(*person), PendingFormats{}).second;
}

// A slot has three states: empty falls through to the record, data answers with its own rectangle,
// and a slot without data is a removal. Both a removal and a record without a photo return null;
// isRemoved tells them apart.
KRImageData KRPersonTableViewImageDataDelegate::imageDataWithFormat_cropRect_forPerson_isRemoved(int format,
                                                                                                 KRRect* cropRect,
                                                                                                 KRUIPerson* person,
                                                                                                 bool* isRemoved) {
    if (cropRect) *cropRect = KRRect();
    if (isRemoved) *isRemoved = false;
    if (!person) return nullptr;
    if (PendingFormats* formats = pendingFormatsOf(person)) {
        if (const std::optional<PendingFormat>& pending = (*formats)[size_t(KRSlotForImageFormat(format))]) {
            if (!pending->data) {
                if (isRemoved) *isRemoved = true;
                return nullptr;
            }
            if (cropRect) *cropRect = pending->cropRect;
            return pending->data;
        }
    }
    int x = 0, y = 0, width = 0, height = 0;
    std::optional<base::Data> stored =
        KRPersonCopyImageDataAndCropRect(person->record(), format, &x, &y, &width, &height);
    if (!stored) return nullptr;
    if (cropRect) *cropRect = tk::makeRect(float(x), float(y), float(width), float(height));
    // Each read of a stored photo makes a new object, so two reads of the same format differ by
    // identity.
    return KRMakeImageData(std::move(*stored));
}

bool KRPersonTableViewImageDataDelegate::hasImageDataForPerson(KRUIPerson* person) {
    if (!person) return false;
    bool hasData = false;
    KRImageAdditions::forEachImageFormat([&](int format) {
        // The visit goes through all formats, so the flag spares further record reads once one has
        // data.
        if (!hasData) hasData = imageDataWithFormat_cropRect_forPerson(format, nullptr, person) != nullptr;
    });
    return hasData;
}

void KRPersonTableViewImageDataDelegate::setImageData_withFormat_cropRect_forPerson(KRImageData data, int format,
                                                                                    const KRRect& cropRect,
                                                                                    KRUIPerson* person) {
    if (!person || person->isReadonly()) return;
    KRRect current;
    KRImageData effective = imageDataWithFormat_cropRect_forPerson(format, &current, person);
    // Removing a format that already has no data, with a zero rectangle, ends here and leaves no
    // entry and no change flag.
    if (effective == data && current == cropRect) return;
    std::optional<PendingFormat>& pending = makePendingFormatsOf(person)[size_t(KRSlotForImageFormat(format))];
    pending = data ? PendingFormat{std::move(data), cropRect} : PendingFormat{};
    m_hasImageChanges = true;
}

void KRPersonTableViewImageDataDelegate::markImagesWith_forPerson(const base::Value& marker, KRUIPerson* person) {
    KR_ASSERT(marker.isNone() || marker.isNull(), "unexpected marker");
    if (!person) return;
    // Only a removal needs an entry; dropping changes for a person without one has nothing to do.
    // The change flag is left to the caller.
    PendingFormats* formats = marker.isNull() ? &makePendingFormatsOf(person) : pendingFormatsOf(person);
    if (!formats) return;
    for (std::optional<PendingFormat>& pending : *formats) {
        if (marker.isNull()) pending = PendingFormat{};
        else pending.reset();
    }
}

void KRPersonTableViewImageDataDelegate::removeImageDataForPerson(KRUIPerson* person) {
    if (!person || person->isReadonly()) return;
    // Must come first: it creates the entry the loop below walks and makes this person count as
    // having no photo.
    markImagesWith_forPerson(base::Value::null(), person);
    if (!m_personForImageData || !m_personForImageData->isEqual(person)) {
        m_hasImageChanges = true;
        return;
    }
    // Only people with pending entries need listing, since the new choice checks the others for a
    // photo itself.
    std::vector<Ref<KRUIPerson>> withoutPhoto;
    for (auto& [key, formats] : *m_currentImageData)
        if (!hasImageDataForPerson(key.ptr())) withoutPhoto.push_back(key);
    setPersonForImageData(personForImageDataExcludingPeople(withoutPhoto));
    m_hasImageChanges = true;
}

RefPtr<KRUIPerson> KRPersonTableViewImageDataDelegate::personForImageDataExcludingPeople(
    const std::vector<Ref<KRUIPerson>>& excluded) {
    // The shown person stays without another check for a photo, so the choice is stable between
    // calls.
    if (m_personForImageData && !contains(excluded, m_personForImageData.get())) return m_personForImageData;

    bool didChangeBefore = m_didChangePreferredPersonForImage;
    bool showsLinkedPeople = false;
    if (auto dataSource = m_dataSource.lock()) showsLinkedPeople = dataSource->imageDataShouldShowLinkedPeople();
    m_personForImageData = nullptr;

    std::vector<Ref<KRUIPerson>> all = people();
    RefPtr<KRUIPerson> candidate;
    if (!all.empty()) {
        candidate = all.front();
        if (showsLinkedPeople) candidate = all.front()->preferredPersonForPhoto();
    }
    // The preferred person must be in the card's list too, as the link may name someone outside
    // it.
    auto shows = [&](KRUIPerson* person) {
        return !contains(excluded, person) && contains(all, person) && hasImageDataForPerson(person);
    };
    if (showsLinkedPeople) {
        if (candidate && shows(candidate.get())) m_personForImageData = candidate;
        for (int pass = 0; pass < 2 && !m_personForImageData; ++pass) {
            // Writable people first, then the read-only ones.
            for (const Ref<KRUIPerson>& person : all) {
                if (person->isReadonly() == (pass == 0) || !shows(person.ptr())) continue;
                m_personForImageData = person;
                break;
            }
        }
    }
    // With no photo to show, or linked people not shown, the candidate is taken even if excluded;
    // it is null only without people or a preferred person. Example: A is preferred but has no
    // photo, B is read-only and C writable, both with photos. C is chosen, and as C is not A, the
    // preference counts as changed.
    if (!m_personForImageData) m_personForImageData = candidate;
    m_didChangePreferredPersonForImage = didChangeBefore || m_personForImageData != candidate;
    return m_personForImageData;
}

void KRPersonTableViewImageDataDelegate::setPersonForImageData(RefPtr<KRUIPerson> person) {
    if (person == m_personForImageData) return;
    // An equal person held by another object replaces the old one without counting as a change of
    // preference.
    if (!m_personForImageData || !m_personForImageData->isEqual(person.get())) m_didChangePreferredPersonForImage = true;
    m_personForImageData = std::move(person);
}

void KRPersonTableViewImageDataDelegate::imageWillSave() {
    if (auto dataSource = m_dataSource.lock()) dataSource->imageDataWillSave();
}

void KRPersonTableViewImageDataDelegate::reloadImageData() {
    // Asking for the person may choose one, and so may also set the preference flag.
    RefPtr<KRUIPerson> shown = personForImageData();
    if (auto dataSource = m_dataSource.lock()) dataSource->reloadHeaderImageWithPerson(shown.get());
}

void KRPersonTableViewImageDataDelegate::resetImageData() {
    m_currentImageData.reset();
    m_personForImageData = nullptr;
    m_hasImageChanges = false;
    m_didChangePreferredPersonForImage = false;
}

bool KRPersonTableViewImageDataDelegate::updateRecordImages() {
    bool written = true;
    if (m_hasImageChanges && m_currentImageData) {
        for (auto& entry : *m_currentImageData) {
            KRUIPerson* person = entry.first.ptr();
            KRImageAdditions::forEachImageFormat([&](int format) {
                KRRect crop;
                // Reads through the pending slots, so a format without a change gets its stored
                // data and rectangle written back. A failure doesn't stop the remaining formats or
                // people.
                KRImageData data = imageDataWithFormat_cropRect_forPerson(format, &crop, person);
                if (!KRPersonSetImageDataAndTruncatedCropRect(person->record(), format, data, crop)) written = false;
            });
        }
    }
    // Runs even when an image write failed; the flag then stays set and the preference is written
    // again on the next try.
    if (m_didChangePreferredPersonForImage && m_personForImageData)
        KRPersonSetPreferredLinkedPersonForImage(m_personForImageData->record());
    // A failed write keeps the changes, so that the card can try again.
    if (written && (m_hasImageChanges || m_didChangePreferredPersonForImage)) resetImageData();
    return written;
}
