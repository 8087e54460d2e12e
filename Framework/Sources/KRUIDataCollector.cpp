/*
 * Turns events of the contact screens into dotted usage keys and hands them to the statistics
 * service. The collector's log methods check the collection switch, build a key and pass it to the
 * logger, which adds the common prefix; added properties go to the database's own collection
 * instead. The index count alone is delayed, as a tagged main-loop task belonging to the
 * collector. The logger does not check the switch, so code that calls it directly must ask
 * isEnabled() first.
 */
#include "KRUIDataCollector.h"

#include "Base/Bundle.h"
#include "Base/ProcessSetting.h"
#include "Base/RunLoop.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRFavorites.h"
#include "Services/UsageStatistics.h"

#include <vector>

namespace {

// Only declared, since it serves just to give this setting a type of its own.
struct SharedTag;
using Shared = base::ProcessSetting<base::Ref<KRUIDataCollector>, SharedTag>;

std::string prefixed(std::string_view key) { return std::string(KRUIDataCollectorLogger::kKeyPrefix) + std::string(key); }

// One part of a key made from outside text.
std::string safeKeyPart(std::string_view text) { return svc::UsageStatistics::sanitizedKey(text); }

// The attribute's text, or nothing when it is absent or neither text nor a number.
std::optional<std::string> attributeText(const base::Dictionary& attributes, std::string_view key) {
    const base::Value* value = attributes.find(key);
    if (!value) return std::nullopt;
    if (const std::string* text = value->asString()) return *text;
    if (value->isInteger()) return std::to_string(*value->asInteger());
    return std::nullopt;
}

constexpr std::string_view kPanekitActivityPrefix = "com.orvane.Panekit.activity.";
const char kIndexUsageTag[] = "indexUsage";

}  // namespace

void KRUIDataCollectorLogger::addValue_forScalarKey(int64_t value, std::string_view key) {
    svc::Usage::get().addValueForScalarKey(value, prefixed(key));
}

void KRUIDataCollectorLogger::setValue_forScalarKey(int64_t value, std::string_view key) {
    svc::Usage::get().setValueForScalarKey(value, prefixed(key));
}

void KRUIDataCollectorLogger::setValue_forDistributionKey(double value, std::string_view key) {
    svc::Usage::get().setValueForDistributionKey(value, prefixed(key));
}

bool KRUIDataCollector::isEnabled() { return KRDataCollection::isEnabled(); }

base::Ref<KRUIDataCollector> KRUIDataCollector::sharedCollector() {
    return Shared::getOrMake([] { return init(); });
}

base::Ref<KRUIDataCollector> KRUIDataCollector::init() { return base::adoptRef(new KRUIDataCollector); }

// With its dots replaced, the host identifier fills exactly one part of a dotted key.
KRUIDataCollector::KRUIDataCollector()
    : m_logger(KRUIDataCollectorLogger::create()),
      m_appIdentifier(base::replacingOccurrences(base::Bundle::mainBundle()->bundleIdentifier(), ".", "-")) {}

// The delayed index count is registered under this address, so it must leave the loop with the
// object; a count still waiting is dropped.
KRUIDataCollector::~KRUIDataCollector() { base::RunLoop::main().cancelAll(this); }

void KRUIDataCollector::logContactActionType_attributes(std::string_view type, const base::Dictionary& attributes) {
    if (!isEnabled()) return;
    // For example, host com.example.app, type tapProperty, property identifier 3 and destination
    // phoneNumber give "contactAction.com-example-app.tapProperty.3.phoneNumber".
    std::vector<std::string> parts{"contactAction", m_appIdentifier, safeKeyPart(type)};
    auto append = [&](std::string_view key) {
        if (auto text = attributeText(attributes, key)) parts.push_back(safeKeyPart(*text));
    };
    if (type == KRUIContactActionTypeShare) {
        if (auto activity = attributeText(attributes, KRUIContactActionShareActivityType)) {
            std::string_view rest = *activity;
            // The platform's own activities are counted by their short name. Others keep their
            // whole identifier, whose dots survive the cleaning, so one activity may span several
            // dotted parts.
            if (rest.starts_with(kPanekitActivityPrefix)) rest.remove_prefix(kPanekitActivityPrefix.size());
            parts.push_back(safeKeyPart(rest));
        }
    } else if (type == KRUIContactActionTypeTapProperty) {
        append(KRUIContactActionTapPropertyIdentifier);
    } else if (type == KRUIContactActionTypeGlimcall) {
        append(KRUIContactActionGlimcallMediaType);
    }
    // The destination comes last for every action type. A missing attribute adds no part, so the
    // key just gets shorter.
    append(KRUIContactActionDestinationType);
    m_logger->addValue_forScalarKey(1, base::join(parts, "."));
}

void KRUIDataCollector::logPresentation() {
    if (!isEnabled()) return;
    m_logger->addValue_forScalarKey(1, "contactShow." + m_appIdentifier);
}

void KRUIDataCollector::logIndexUsage() {
    if (!isEnabled()) return;
    base::RunLoop& loop = base::RunLoop::main();
    // Dropping the waiting count restarts the delay: calls at 0, 1 and 1.5 seconds count once, at
    // 3.5 seconds.
    loop.cancel(this, kIndexUsageTag);
    loop.schedule(
        kIndexUsageDelay,
        [weak = base::WeakPtr<KRUIDataCollector>(this)] {
            // Collection may have been turned off while the count waited.
            if (!isEnabled()) return;
            if (auto collector = weak.get()) collector->m_logger->addValue_forScalarKey(1, "indexScrollingCount");
        },
        this, kIndexUsageTag);
}

void KRUIDataCollector::logSearchUsage() {
    if (!isEnabled()) return;
    m_logger->addValue_forScalarKey(1, "searchesCount");
}

void KRUIDataCollector::logRefreshUsage() {
    if (!isEnabled()) return;
    m_logger->addValue_forScalarKey(1, "refreshContactsCount");
}

void KRUIDataCollector::logGroupsShown_totalGroups(int64_t shown, int64_t total) {
    if (!isEnabled()) return;
    // These are set as current values, not added up like the counters.
    m_logger->setValue_forScalarKey(total, "totalGroups");
    m_logger->setValue_forScalarKey(shown, "totalGroupsShown");
}

void KRUIDataCollector::logAddProperty_contact(KRPropertyID property, KRRecordRef contact) {
    if (!isEnabled()) return;
    KRDataCollection::logPropertyAdded(property, contact);
}
