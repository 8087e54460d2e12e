#pragma once
// The sharing sheet: made with activity items (plain values, or objects that
// answer for themselves through ActivityItemSource) and no activities of its
// own. When the user picks an activity (or cancels) the sheet asks each item
// source for that activity, records the answers ("activity"), dismisses
// itself if it was presented and then calls its completion.

#include "Base/Protocol.h"
#include "Base/Value.h"
#include "Toolkit/Image.h"
#include "Toolkit/ViewController.h"

namespace tk {

class ActivityViewController;

inline constexpr const char* ActivityTypeNearbySharing = "tkActivityTypeNearbySharing";
inline constexpr const char* ActivityTypeMail = "tkActivityTypeMail";
inline constexpr const char* ActivityTypeMessage = "tkActivityTypeMessage";
inline constexpr const char* ActivityTypeCopyToPasteboard = "tkActivityTypeCopyToPasteboard";
inline constexpr const char* ActivityTypePrint = "tkActivityTypePrint";

class ActivityItemSource : public base::Protocol {
public:
    virtual base::Value activityViewControllerPlaceholderItem(ActivityViewController*) = 0;
    virtual base::Value activityViewController_itemForActivityType(ActivityViewController*, const std::string&) = 0;
    struct Opt_activityViewController_dataTypeIdentifierForActivityType {
        virtual ~Opt_activityViewController_dataTypeIdentifierForActivityType() = default;
        virtual std::string activityViewController_dataTypeIdentifierForActivityType(ActivityViewController*,
                                                                                     const std::string&) = 0;
    };
    struct Opt_activityViewController_subjectForActivityType {
        virtual ~Opt_activityViewController_subjectForActivityType() = default;
        virtual std::string activityViewController_subjectForActivityType(ActivityViewController*,
                                                                          const std::string&) = 0;
    };
    struct Opt_activityViewController_thumbnailImageForActivityType_suggestedSize {
        virtual ~Opt_activityViewController_thumbnailImageForActivityType_suggestedSize() = default;
        virtual base::RefPtr<Image> activityViewController_thumbnailImageForActivityType_suggestedSize(
            ActivityViewController*, const std::string&, Size) = 0;
    };
    struct Opt_activityViewController_attachmentNameForActivityType {
        virtual ~Opt_activityViewController_attachmentNameForActivityType() = default;
        virtual std::string activityViewController_attachmentNameForActivityType(ActivityViewController*,
                                                                                 const std::string&) = 0;
    };
};

class ActivityViewController : public ViewController {
public:
    using CompletionHandler = std::function<void(const std::string& activityType, bool completed)>;
    static base::Ref<ActivityViewController> initWithActivityItems_applicationActivities(
        std::vector<base::Value> items, std::vector<std::string> applicationActivities);

    const std::vector<base::Value>& activityItems() const { return m_items; }
    const std::vector<std::string>& applicationActivities() const { return m_activities; }
    const std::vector<std::string>& excludedActivityTypes() const { return m_excluded; }
    void setExcludedActivityTypes(std::vector<std::string> types) { m_excluded = std::move(types); }
    void setCompletionHandler(CompletionHandler handler) { m_completion = std::move(handler); }
    // Activities that show their own keyboard (composers).
    static bool activityTypeBringsUpKeyboard(const std::string& activityType);
    static constexpr Size kThumbnailSize{100, 100};

    // What the items give for an activity: a plain item as it is; a source's
    // answers as a dictionary (item, dataType, subject, attachmentName, thumbnail).
    base::Array itemsForActivityType(const std::string& activityType);
    // The user picks an activity (an excluded one is refused, answering false).
    bool completeWithActivityType(const std::string& activityType);
    // The user closes the sheet.
    void cancel();

protected:
    ActivityViewController(std::vector<base::Value> items, std::vector<std::string> activities);

private:
    void finish(const std::string& activityType, bool completed);
    std::vector<base::Value> m_items;
    std::vector<std::string> m_activities, m_excluded;
    CompletionHandler m_completion;
};

}  // namespace tk
