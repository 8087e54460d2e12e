#pragma once
// What the sharing sheet gets for a contact: its vCard data, named after the
// contact, with a monogram or the photo thumbnail as thumbnail.

#include "KPUIContact/KPContact.h"
#include "Toolkit/ActivityViewController.h"

#include <string>

// The standard type identifier of vCard data.
inline constexpr const char* KRVCardDataTypeIdentifier = "public.vcard";

class KRShareContactActivityItem final
    : public base::Object,
      public tk::ActivityItemSource,
      public tk::ActivityItemSource::Opt_activityViewController_dataTypeIdentifierForActivityType,
      public tk::ActivityItemSource::Opt_activityViewController_subjectForActivityType,
      public tk::ActivityItemSource::Opt_activityViewController_thumbnailImageForActivityType_suggestedSize,
      public tk::ActivityItemSource::Opt_activityViewController_attachmentNameForActivityType {
public:
    static base::Ref<KRShareContactActivityItem> initWithContact(base::RefPtr<KPContact> contact) {
        return base::adoptRef(new KRShareContactActivityItem(std::move(contact)));
    }

    KPContact* contact() const { return m_contact.get(); }
    void setContact(base::RefPtr<KPContact> contact) { m_contact = std::move(contact); }

    // The display name made safe as a file name: no path separators, control
    // or bidirectional-control characters, no leading dots or spaces, at most
    // kMaximumAttachmentNameLength UTF-16 units; the text of
    // "VCARD_DEFAULT_FILE_NAME" when nothing is left.
    static std::string attachmentBaseNameForDisplayName(const std::optional<std::string>& displayName);
    static constexpr size_t kMaximumAttachmentNameLength = 100;

    base::Value activityViewControllerPlaceholderItem(tk::ActivityViewController*) override;
    base::Value activityViewController_itemForActivityType(tk::ActivityViewController*, const std::string&) override;
    std::string activityViewController_dataTypeIdentifierForActivityType(tk::ActivityViewController*,
                                                                         const std::string&) override;
    std::string activityViewController_subjectForActivityType(tk::ActivityViewController*, const std::string&) override;
    base::RefPtr<tk::Image> activityViewController_thumbnailImageForActivityType_suggestedSize(
        tk::ActivityViewController*, const std::string& activityType, tk::Size size) override;
    // "%@.vcf" with the attachment base name.
    std::string activityViewController_attachmentNameForActivityType(tk::ActivityViewController*,
                                                                     const std::string&) override;

private:
    explicit KRShareContactActivityItem(base::RefPtr<KPContact> contact) : m_contact(std::move(contact)) {}
    base::RefPtr<KPContact> m_contact;
};
