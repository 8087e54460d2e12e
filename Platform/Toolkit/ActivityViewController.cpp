/*
 * Turns a choice of activity into recorded data and a completion call. Picking an activity gathers
 * an answer from each item, records them and goes on to finish; cancelling records an empty
 * activity type and goes to finish without asking the items. finish then picks the path for the
 * completion: through the dismissal if the sheet is presented, or from the main run loop if not.
 */
#include "Toolkit/ActivityViewController.h"

#include "Base/RunLoop.h"
#include "Toolkit/Recorder.h"

#include <algorithm>

namespace tk {

ActivityViewController::ActivityViewController(std::vector<base::Value> items, std::vector<std::string> activities)
    : m_items(std::move(items)), m_activities(std::move(activities)) {}

base::Ref<ActivityViewController> ActivityViewController::initWithActivityItems_applicationActivities(
    std::vector<base::Value> items, std::vector<std::string> applicationActivities) {
    return base::adoptRef(new ActivityViewController(std::move(items), std::move(applicationActivities)));
}

bool ActivityViewController::activityTypeBringsUpKeyboard(const std::string& activityType) {
    return activityType == ActivityTypeMail || activityType == ActivityTypeMessage;
}

base::Array ActivityViewController::itemsForActivityType(const std::string& type) {
    // An item source is outside code that may let go of the sheet while it is asked, so this
    // reference holds it until the loop ends.
    base::Ref<ActivityViewController> keep(*this);
    // One entry goes in for each item, in the items' order, so a text and a source give the text
    // followed by a dictionary.
    base::Array out;
    for (const base::Value& item : m_items) {
        base::RefPtr<base::Object> object = item.asObject();
        auto* source = object ? dynamic_cast<ActivityItemSource*>(object.get()) : nullptr;
        // Values that hold no object, and objects that are not item sources, go through unchanged.
        if (!source) {
            out.push_back(item);
            continue;
        }
        base::Dictionary answers;
        answers.set("placeholder", source->activityViewControllerPlaceholderItem(this));
        answers.set("item", source->activityViewController_itemForActivityType(this, type));
        using DataType = ActivityItemSource::Opt_activityViewController_dataTypeIdentifierForActivityType;
        using Subject = ActivityItemSource::Opt_activityViewController_subjectForActivityType;
        using Thumbnail = ActivityItemSource::Opt_activityViewController_thumbnailImageForActivityType_suggestedSize;
        using Attachment = ActivityItemSource::Opt_activityViewController_attachmentNameForActivityType;
        if (auto* o = base::implements<DataType>(source))
            answers.set("dataType", o->activityViewController_dataTypeIdentifierForActivityType(this, type));
        if (auto* o = base::implements<Subject>(source))
            answers.set("subject", o->activityViewController_subjectForActivityType(this, type));
        if (auto* o = base::implements<Attachment>(source))
            answers.set("attachmentName", o->activityViewController_attachmentNameForActivityType(this, type));
        if (auto* o = base::implements<Thumbnail>(source)) {
            base::RefPtr<Image> thumb =
                o->activityViewController_thumbnailImageForActivityType_suggestedSize(this, type, kThumbnailSize);
            // An implemented thumbnail method that gives no image stores a null, while a source
            // without the method leaves the key out.
            answers.set("thumbnail", thumb ? base::Value(base::RefPtr<base::Object>(thumb)) : base::Value::null());
        }
        out.push_back(base::Value(std::move(answers)));
    }
    return out;
}

bool ActivityViewController::completeWithActivityType(const std::string& activityType) {
    // Checked first, so a refused activity asks no source, records nothing and leaves the sheet as
    // it was.
    if (std::find(m_excluded.begin(), m_excluded.end(), activityType) != m_excluded.end()) return false;
    base::Ref<ActivityViewController> keep(*this);
    Recorder::shared().record("activity", this,
                              {{"activityType", activityType},
                               {"completed", true},
                               {"items", base::Value(itemsForActivityType(activityType))}});
    finish(activityType, true);
    return true;
}

void ActivityViewController::cancel() {
    base::Ref<ActivityViewController> keep(*this);
    Recorder::shared().record("activity", this, {{"activityType", ""}, {"completed", false}});
    finish("", false);
}

void ActivityViewController::finish(const std::string& activityType, bool completed) {
    // The sheet is kept until its completion has run, even once its presenter let it go.
    auto call = [self = base::Ref<ActivityViewController>(*this), activityType, completed] {
        // Calls a copy of the handler, so the handler may replace the stored one while it runs.
        // Without a handler nothing is called.
        if (auto handler = self->m_completion) handler(activityType, completed);
    };
    if (presentingViewController()) dismissViewControllerAnimated_completion(true, call);
    else base::RunLoop::main().schedule(0, call, this);
}

}  // namespace tk
