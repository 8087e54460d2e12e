/*
 * Answers the sharing sheet's questions about one contact, computing each answer from the contact
 * when asked and caching nothing. The contact may be null or replaced between calls, so each
 * method that reads it handles its absence. The attachment name is the display name after
 * cleaning, while the subject uses it unchanged.
 */
#include "KRShareContactActivityItem.h"

#include "Base/Format.h"
#include "Base/StringUtilities.h"
#include "KRFrameworkBundles.h"
#include "KRMonogrammer.h"
#include "Toolkit/Screen.h"

std::string KRShareContactActivityItem::attachmentBaseNameForDisplayName(const std::optional<std::string>& displayName) {
    std::string name;
    if (displayName) {
        // Separators, controls and direction overrides could change where the
        // file lands or what its name appears to be.
        name = base::regexReplacingMatches(*displayName, "[/\\\\:\\p{Cc}\\p{Bidi_Control}]", "").value_or("");
        // Leading dots go after the separators, since removing a separator can expose one: "/.Ann"
        // becomes ".Ann" and then "Ann". Trimming follows the cut because the cut can leave a
        // space at the end. A failed replacement yields an empty name and so the default one.
        name = base::regexReplacingMatches(name, "^[.\\s]+", "").value_or("");
        name = base::truncatedToUTF16Length(name, kMaximumAttachmentNameLength);
        name = base::trimmedWhitespaceAndNewlines(name);
    }
    if (name.empty()) return KRLocalizedFrameworkString("VCARD_DEFAULT_FILE_NAME");
    return name;
}

base::Value KRShareContactActivityItem::activityViewControllerPlaceholderItem(tk::ActivityViewController*) {
    // An empty value of the same type as the real item, so the vCard is not built just for the
    // placeholder.
    return base::Value(base::Data());
}

base::Value KRShareContactActivityItem::activityViewController_itemForActivityType(tk::ActivityViewController*,
                                                                                   const std::string&) {
    if (!m_contact) return base::Value();
    std::optional<base::Data> card = m_contact->vCardRepresentation();
    return card ? base::Value(std::move(*card)) : base::Value();
}

std::string KRShareContactActivityItem::activityViewController_dataTypeIdentifierForActivityType(
    tk::ActivityViewController*, const std::string&) {
    return KRVCardDataTypeIdentifier;
}

std::string KRShareContactActivityItem::activityViewController_subjectForActivityType(tk::ActivityViewController*,
                                                                                      const std::string&) {
    return m_contact ? m_contact->displayName().value_or("") : std::string();
}

base::RefPtr<tk::Image> KRShareContactActivityItem::activityViewController_thumbnailImageForActivityType_suggestedSize(
    tk::ActivityViewController*, const std::string& activityType, tk::Size size) {
    if (!m_contact) return nullptr;
    // Nearby sharing gets a monogram as wide as the suggested size, and no picture if drawing
    // fails; the photo is not tried instead. Other activities get the stored thumbnail whatever
    // size is suggested.
    if (activityType == tk::ActivityTypeNearbySharing) {
        base::Ref<KRMonogrammer> monogrammer = KRMonogrammer::initWithStyle_diameter(2, size.width);
        base::RefPtr<gfx::Image> monogram = monogrammer->monogramForPerson(m_contact->originalRecord());
        if (!monogram) return nullptr;
        // The monogrammer draws at the main screen's scale.
        return tk::Image::imageWithCGImage_scale_orientation(base::Ref<gfx::Image>(*monogram),
                                                             tk::Screen::mainScreen().scale(), tk::ImageOrientationUp);
    }
    std::optional<base::Data> thumbnail = m_contact->photoThumbnail();
    return thumbnail ? tk::Image::imageWithData(*thumbnail) : nullptr;
}

std::string KRShareContactActivityItem::activityViewController_attachmentNameForActivityType(tk::ActivityViewController*,
                                                                                             const std::string&) {
    // The extension is added after the length limit, so a cleaned name of 100 units gives 104 in
    // all.
    return base::format("%@.vcf", attachmentBaseNameForDisplayName(m_contact ? m_contact->displayName() : std::nullopt));
}
