#pragma once
// A person's photo at the size of a contact-list row: cut by the style
// provider's member-photo mask and covered by its overlay; a person without a
// photo shows the provider's person or company placeholder. Host applications
// may use it.
//
// Framed photos are kept in one cache for the whole process, by person (the
// wrapper's equality and hash), so scrolling a list frames each photo once.
// The cache has no limit and gives its contents up under memory pressure; it
// is emptied whenever a change is saved through the database handle of any
// person a photo view has shown (it listens to each such handle once, for as
// long as the handle lives). Main thread only.

#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"

#include "Toolkit/ImageView.h"
#include "Toolkit/View.h"

class KRContactListPhotoView : public tk::View {
public:
    // A view without a style provider (and so without an image view).
    static base::Ref<KRContactListPhotoView> initWithFrame(const tk::Rect& frame);
    // The view to use: its image view is the provider's mask size at the
    // origin (zero without a mask) and shows the person placeholder.
    static base::Ref<KRContactListPhotoView> initWithFrame_styleProvider(const tk::Rect& frame,
                                                                         base::RefPtr<KRStyleProviderProtocol> provider);
    // The same with the default provider for the style number.
    static base::Ref<KRContactListPhotoView> initWithFrame_style(const tk::Rect& frame, KRInt style);
    ~KRContactListPhotoView() override;

    KRUIPerson* person() const { return m_person.get(); }
    // A cached photo shows at once; otherwise the photo is framed on a later
    // turn of the main queue, and the image view keeps what it showed until then.
    void setPerson(base::RefPtr<KRUIPerson> person);
    // The person's record; setting one wraps it in a new person.
    KRRecordRef record() const { return m_person ? m_person->record() : nullptr; }
    void setRecord(KRRecordRef record);

    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider);
    // Shows the framed photo or a placeholder; none without a style provider.
    tk::ImageView* contactImageView() const { return m_contactImageView.get(); }

    void setFrame(const tk::Rect& frame) override;
    // The overlay image's size (zero without one), whatever is offered.
    tk::Size sizeThatFits(const tk::Size& size) const override;
    tk::Size intrinsicContentSize() const override;

    // Framed photos kept in the process-wide cache.
    static size_t cachedPhotoCount();

protected:
    explicit KRContactListPhotoView(const tk::Rect& frame);

private:
    // Frames the photo of the person shown now, keeps it and shows it.
    void _framePhotoOfCurrentPerson();
    // The person's photo framed, a placeholder, or nothing when no framed
    // image can be made.
    base::RefPtr<tk::Image> _framedPhotoForPerson(const KRUIPerson* person) const;
    void _showImage(base::RefPtr<tk::Image> image);

    base::RefPtr<KRUIPerson> m_person;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::RefPtr<tk::ImageView> m_contactImageView;
};
