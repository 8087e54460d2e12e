/*
 * Shows a person's photo, masked and overlaid, and shares the finished images between views
 * through one process-wide cache. Setting a person first looks in the cache; on a miss a block on
 * the main queue frames the photo of whoever is then current, stores the result and shows it. The
 * cache is emptied as a whole, by a memory warning or by a change reported from a database handle
 * it listens to. A style provider must be set before that queued block runs.
 */
#include "KRContactListPhotoView.h"

#include "KRStyleProvider.h"

#include "Base/Assert.h"
#include "Base/Cache.h"
#include "Base/NotificationCenter.h"
#include "Base/Once.h"
#include "Base/RunLoop.h"
#include "Drawing/BitmapContext.h"
#include "Toolkit/Color.h"
#include "Toolkit/Screen.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Framed photos by person. Entries stay until the whole cache is emptied: by
// a database change or under memory pressure.
class PhotoCache {
public:
    PhotoCache() {
        // The handler captures the bare cache pointer, which is why the destructor drops the token
        // first.
        m_observer = base::NotificationCenter::defaultCenter().addObserver(
            std::string(base::kMemoryWarningNotification), nullptr, [this](const base::Notification&) { removeAll(); });
    }
    ~PhotoCache();

    base::RefPtr<tk::Image> imageForPerson(const base::Ref<KRUIPerson>& person) {
        std::lock_guard g(m_lock);
        auto it = m_images.find(person);
        return it == m_images.end() ? nullptr : it->second.ptr();
    }
    void setImage_forPerson(base::Ref<tk::Image> image, base::Ref<KRUIPerson> person) {
        std::lock_guard g(m_lock);
        m_images.insert_or_assign(std::move(person), std::move(image));
    }
    void removeAll() {
        Images dropped;  // released outside the lock
        // The swapped-out map is declared before the guard, so it is destroyed after the guard
        // unlocks; the images are then freed without holding up other callers.
        std::lock_guard g(m_lock);
        dropped.swap(m_images);
    }
    size_t count() const {
        std::lock_guard g(m_lock);
        return m_images.size();
    }
    // Listens to the handle's saves once for the process: the clearing
    // touches only this cache, so no view needs to take it back.
    void listenTo(KRKinrollRef kinroll);

private:
    // Hash and equality go through the wrapper, not its address, so two wrappers that compare
    // equal share one framed photo.
    struct PersonHash {
        size_t operator()(const base::Ref<KRUIPerson>& person) const { return person->hash(); }
    };
    struct PersonEqual {
        bool operator()(const base::Ref<KRUIPerson>& a, const base::Ref<KRUIPerson>& b) const {
            return a->isEqual(b.ptr());
        }
    };
    using Images = std::unordered_map<base::Ref<KRUIPerson>, base::Ref<tk::Image>, PersonHash, PersonEqual>;

    mutable std::mutex m_lock;
    Images m_images;
    base::ObserverToken m_observer;
    std::vector<base::WeakPtr<KRKinroll>> m_listenedTo;  // main thread only
};

PhotoCache& photoCache() {
    // Built on first use and shared from then on.
    static base::OnceValue<std::unique_ptr<PhotoCache>> cache;
    return *cache.get([] { return std::make_unique<PhotoCache>(); });
}

// Whatever handle reported it and whatever changed.
void photoCacheDatabaseChanged(KRKinrollRef, const base::Dictionary*, void*) { photoCache().removeAll(); }

PhotoCache::~PhotoCache() {
    m_observer.reset();
    // Weak references tell which handles still live; a handle that is gone has no callback left to
    // take back.
    for (const base::WeakPtr<KRKinroll>& handle : m_listenedTo)
        if (base::RefPtr<KRKinroll> kinroll = handle.get())
            KRKinrollUnregisterChangeCallback(kinroll.get(), photoCacheDatabaseChanged, nullptr);
}

void PhotoCache::listenTo(KRKinrollRef kinroll) {
    // Dead handles are pruned first, so the list stays as short as the number of live ones, and a
    // handle already listed is not registered a second time.
    std::erase_if(m_listenedTo, [](const base::WeakPtr<KRKinroll>& handle) { return !handle.get(); });
    for (const base::WeakPtr<KRKinroll>& handle : m_listenedTo)
        if (handle.get() == kinroll) return;
    // Unregistering passes the same function and the same null context, so the two calls must be
    // changed together.
    KRKinrollRegisterChangeCallback(kinroll, photoCacheDatabaseChanged, nullptr);
    m_listenedTo.emplace_back(kinroll);
}

}  // namespace

// The call is made for its effect: the cache and its memory-warning observer exist from the first
// view on.
KRContactListPhotoView::KRContactListPhotoView(const tk::Rect& frame) : tk::View(frame) { photoCache(); }

KRContactListPhotoView::~KRContactListPhotoView() = default;

base::Ref<KRContactListPhotoView> KRContactListPhotoView::initWithFrame(const tk::Rect& frame) {
    return base::adoptRef(new KRContactListPhotoView(frame));
}

base::Ref<KRContactListPhotoView> KRContactListPhotoView::initWithFrame_styleProvider(
    const tk::Rect& frame, base::RefPtr<KRStyleProviderProtocol> provider) {
    base::Ref<KRContactListPhotoView> view = initWithFrame(frame);
    // The provider goes in first, since the mask size and the placeholder below are read back from
    // it.
    view->setStyleProvider(std::move(provider));
    KRStyleProviderProtocol* style = view->styleProvider();
    const KRImageRef mask = style ? style->memberPhotoMaskImage() : nullptr;
    view->m_contactImageView = tk::ImageView::initWithFrame(tk::Rect{tk::Point{}, mask ? mask->size() : tk::Size{}});
    if (style) view->m_contactImageView->setImage(style->memberPlaceholderPersonImage());
    view->addSubview(view->m_contactImageView.get());
    return view;
}

base::Ref<KRContactListPhotoView> KRContactListPhotoView::initWithFrame_style(const tk::Rect& frame, KRInt style) {
    return initWithFrame_styleProvider(frame, KRStyleProvider::defaultStyleProviderForStyle(style));
}

void KRContactListPhotoView::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    if (provider == m_styleProvider) return;
    m_styleProvider = std::move(provider);
    setBackgroundColor(tk::Color::clearColor());
    setNeedsDisplay();
}

void KRContactListPhotoView::setRecord(KRRecordRef record) { setPerson(KRUIPerson::personWithKRPerson(record)); }

void KRContactListPhotoView::setPerson(base::RefPtr<KRUIPerson> person) {
    // Compares addresses, not equality: another wrapper of the same person goes through the steps
    // below and normally finds the cached photo.
    if (person == m_person) return;
    m_person = std::move(person);
    // Listening starts before the cache is read or filled, so a saved change can clear whatever is
    // stored for this person.
    if (m_person && m_person->kinroll()) photoCache().listenTo(m_person->kinroll());
    if (m_person) {
        if (base::RefPtr<tk::Image> cached = photoCache().imageForPerson(base::Ref<KRUIPerson>(*m_person))) {
            _showImage(std::move(cached));
            return;
        }
    }
    // The block keeps the view alive and reads the person when it runs. If A and then B are set in
    // one turn and neither is cached, both blocks frame B, so a late result for A can't replace
    // B's photo.
    base::MainQueue::async([keep = base::Ref<KRContactListPhotoView>(*this)] { keep->_framePhotoOfCurrentPerson(); });
}

void KRContactListPhotoView::_framePhotoOfCurrentPerson() {
    base::RefPtr<tk::Image> image = _framedPhotoForPerson(m_person.get());
    // Placeholders are stored too, so a person without a photo is not asked for its data again
    // until the cache is emptied.
    if (image && m_person)
        photoCache().setImage_forPerson(base::Ref<tk::Image>(*image), base::Ref<KRUIPerson>(*m_person));
    _showImage(std::move(image));
}

base::RefPtr<tk::Image> KRContactListPhotoView::_framedPhotoForPerson(const KRUIPerson* person) const {
    KR_ASSERT(m_styleProvider, "a photo is framed only with a style provider");
    const std::optional<base::Data> data = person ? person->preferredPhotoThumbnail() : std::nullopt;
    const base::RefPtr<tk::Image> photo = data ? tk::Image::imageWithData(*data) : nullptr;
    if (!photo) {
        // No person at all gets the person placeholder; a kind other than 0 gets the company one.
        // Data that can't be decoded as an image ends here as well.
        const bool isPerson = !person || person->kind() == 0;
        return isPerson ? m_styleProvider->memberPlaceholderPersonImage()
                        : m_styleProvider->memberPlaceholderCompanyImage();
    }
    const KRImageRef mask = m_styleProvider->memberPhotoMaskImage();
    if (!mask) return nullptr;
    // The context and the finished image get the same scale, so the result measures the mask's
    // size in points.
    const float scale = tk::Screen::mainScreen().scale();
    const tk::Rect frame{tk::Point{}, mask->size()};
    base::RefPtr<gfx::BitmapContext> context = gfx::BitmapContext::create(frame.size, scale);
    if (!context) return nullptr;
    // The saved state confines the mask to the photo; without the restore the overlay would be
    // clipped by it too.
    context->saveGState();
    context->clipToMask(frame, mask->CGImage());
    photo->drawInRect(*context, frame);
    context->restoreGState();
    if (const KRImageRef overlay = m_styleProvider->memberPhotoOverlayImage()) overlay->drawInRect(*context, frame);
    return tk::Image::imageWithCGImage_scale_orientation(context->makeImage(), scale, tk::ImageOrientationUp);
}

void KRContactListPhotoView::_showImage(base::RefPtr<tk::Image> image) {
    // A view made by initWithFrame alone has no image view to fill.
    if (m_contactImageView) m_contactImageView->setImage(std::move(image));
    setNeedsDisplay();
}

void KRContactListPhotoView::setFrame(const tk::Rect& frame) {
    tk::View::setFrame(frame);
    setNeedsDisplay();
}

tk::Size KRContactListPhotoView::sizeThatFits(const tk::Size&) const { return intrinsicContentSize(); }

tk::Size KRContactListPhotoView::intrinsicContentSize() const {
    const KRImageRef overlay = m_styleProvider ? m_styleProvider->memberPhotoOverlayImage() : nullptr;
    return overlay ? overlay->size() : tk::Size{};
}

size_t KRContactListPhotoView::cachedPhotoCount() { return photoCache().count(); }
