/*
 * Holds the built-in tones and vibrations, the user's own vibrations and the pickers that list
 * them as rows of identifiers. A change to the user's vibrations posts a notice, delivered on the
 * main queue or held back while notices are suspended, but the library's combined list takes the
 * change up only when it is refreshed. Pickers are made only if the tone service loads, and they
 * ask the installed library for its contents each time their rows are built.
 */
#include "Services/ToneLibrary.h"

#include "Base/ProcessSetting.h"
#include "Base/RunLoop.h"

#include <algorithm>

namespace svc {

namespace {

const std::vector<ToneEntry>& ringtones() {
    static const std::vector<ToneEntry> list{
        {"ringtone:Lantern", "Lantern"}, {"ringtone:Driftwood", "Driftwood"}, {"ringtone:Meadow", "Meadow"},
        {"ringtone:Harbor", "Harbor"},   {"ringtone:Comet", "Comet"},         {"ringtone:Tidewater", "Tidewater"},
    };
    return list;
}

const std::vector<ToneEntry>& textTones() {
    static const std::vector<ToneEntry> list{
        {"texttone:Pebble", "Pebble"},
        {"texttone:Chime", "Chime"},
        {"texttone:Ripple", "Ripple"},
        {"texttone:Sparrow", "Sparrow"},
    };
    return list;
}

// Answers a pointer into the given list, or null when nothing matches. It holds only while that
// list is alive and unchanged.
const ToneEntry* findIn(const std::vector<ToneEntry>& list, std::string_view identifier) {
    auto it = std::find_if(list.begin(), list.end(), [&](const ToneEntry& e) { return e.identifier == identifier; });
    return it == list.end() ? nullptr : &*it;
}

// The tag has no definition; it only gives this setting a type of its own.
struct ContextOfferedTag;
// Whether new pickers offer the context operation; unset, they do.
using ContextOffered = base::ProcessSetting<bool, ContextOfferedTag>;

}  // namespace

LocalToneLibrary::LocalToneLibrary()
    : m_builtInVibrations{{"vibration:Pulse", "Pulse"},
                          {"vibration:Drum", "Drum"},
                          {"vibration:Flutter", "Flutter"},
                          {"vibration:Wave", "Wave"}} {}

std::vector<ToneEntry> LocalToneLibrary::tones(AlertType type) const {
    // Any type other than Calls gets the text tones.
    return type == AlertType::Calls ? ringtones() : textTones();
}

bool LocalToneLibrary::toneExists(std::string_view identifier) const {
    return findIn(ringtones(), identifier) || findIn(textTones(), identifier);
}

// Unknown identifiers give an empty name.
std::string LocalToneLibrary::toneName(std::string_view identifier) const {
    if (const ToneEntry* e = findIn(ringtones(), identifier)) return e->name;
    if (const ToneEntry* e = findIn(textTones(), identifier)) return e->name;
    return {};
}

// Built-in vibrations come first, then the user's as they stood at the last refresh.
std::vector<ToneEntry> LocalToneLibrary::vibrations() const {
    std::vector<ToneEntry> all = m_builtInVibrations;
    all.insert(all.end(), m_visibleVibrations.begin(), m_visibleVibrations.end());
    return all;
}

bool LocalToneLibrary::vibrationExists(std::string_view identifier) const {
    return findIn(m_builtInVibrations, identifier) || findIn(m_visibleVibrations, identifier);
}

std::string LocalToneLibrary::vibrationName(std::string_view identifier) const {
    if (const ToneEntry* e = findIn(m_builtInVibrations, identifier)) return e->name;
    if (const ToneEntry* e = findIn(m_visibleVibrations, identifier)) return e->name;
    return {};
}

// Until this runs, an added user vibration is missing from the combined list and from the lookups
// by identifier, and a removed one is still found there.
void LocalToneLibrary::refreshVibrations() { m_visibleVibrations = m_userVibrations; }

void LocalToneLibrary::addVibrationsChangedObserver(void* observer, VibrationsChangedCallback callback) {
    // Delivery calls each stored callback without testing it, so an empty one must not get into
    // the list.
    if (!callback) return;
    m_observers->push_back({observer, callback});
}

void LocalToneLibrary::removeVibrationsChangedObserver(void* observer) {
    // Drops every registration of this observer, whichever callback it was made with.
    std::erase_if(*m_observers, [&](const Observer& o) { return o.observer == observer; });
}

void LocalToneLibrary::addUserVibration(ToneEntry vibration) {
    // Adding an identifier again replaces the earlier entry and moves it to the end, so
    // identifiers stay unique in this list.
    std::erase_if(m_userVibrations, [&](const ToneEntry& e) { return e.identifier == vibration.identifier; });
    m_userVibrations.push_back(std::move(vibration));
    postVibrationsChanged();
}

void LocalToneLibrary::removeUserVibration(std::string_view identifier) {
    std::erase_if(m_userVibrations, [&](const ToneEntry& e) { return e.identifier == identifier; });
    // The notice goes out even when no entry matched.
    postVibrationsChanged();
}

void LocalToneLibrary::postVibrationsChanged() {
    if (m_suspended) {
        // A flag and not a count: three changes during a suspension lead to one notice when it
        // ends.
        m_pendingWhileSuspended = true;
        return;
    }
    deliver();
}

void LocalToneLibrary::setNoticesSuspended(bool suspended) {
    m_suspended = suspended;
    // Ending a suspension in which nothing changed posts nothing.
    if (!suspended && m_pendingWhileSuspended) {
        m_pendingWhileSuspended = false;
        deliver();
    }
}

void LocalToneLibrary::deliver() {
    // Observers are read when the notice is delivered: one removed in between is not called.
    base::MainQueue::async([weak = std::weak_ptr<std::vector<Observer>>(m_observers)] {
        // The queued block holds the list weakly, so a notice still waiting when the list is gone
        // does nothing.
        auto observers = weak.lock();
        if (!observers) return;
        // Callbacks may add or remove observers, which would upset a loop over the live list.
        // Walking a copy also means that an observer added during delivery waits for the next
        // notice.
        auto snapshot = *observers;
        for (const Observer& o : snapshot) {
            // The live list is asked again before each call, so an observer removed by an earlier
            // callback in the same round is skipped.
            bool stillThere = std::any_of(observers->begin(), observers->end(), [&](const Observer& x) {
                return x.observer == o.observer && x.callback == o.callback;
            });
            if (stillThere) o.callback(o.observer);
        }
    });
}

// ---- Pickers ---------------------------------------------------------------

TonePicker::TonePicker(AlertType type) : m_type(type), m_offersContext(ContextOffered::get().value_or(true)) {}

base::RefPtr<TonePicker> TonePicker::make(AlertType type) {
    // Callers must expect null when the tone service's framework cannot be loaded.
    if (!Tones::loaded()) return nullptr;
    return base::adoptRefPtr(new TonePicker(type));
}

void TonePicker::setContextOperationOffered(bool offered) { ContextOffered::set(offered); }

bool TonePicker::setContextIfSupported(int context) {
    // A refusal leaves the stored context as it was.
    if (!m_offersContext) return false;
    m_context = context;
    return true;
}

// The none row goes either first, ahead of the default row, or last after the tones, never both.
// With the six ringtones above, a default row and a none row there are 8 rows.
std::vector<std::string> TonePicker::rows() const {
    std::vector<std::string> rows;
    if (m_showsNone && m_noneAtTop) rows.emplace_back(kNoToneIdentifier);
    if (m_showsDefault) rows.emplace_back(kDefaultToneIdentifier);
    for (const auto& tone : Tones::get().tones(m_type)) rows.push_back(tone.identifier);
    if (m_showsNone && !m_noneAtTop) rows.emplace_back(kNoToneIdentifier);
    return rows;
}

// Builds the rows afresh, so the height follows the installed library and the current options.
double TonePicker::contentHeight() const { return static_cast<double>(rows().size()) * kRowHeight; }

VibrationPicker::VibrationPicker(AlertType type, bool showsDefault, bool showsUser, bool showsNone)
    : m_type(type), m_showsDefault(showsDefault), m_showsUser(showsUser), m_showsNone(showsNone) {}

base::RefPtr<VibrationPicker> VibrationPicker::make(AlertType type, bool showsDefault, bool showsUserVibrations,
                                                    bool showsNone) {
    if (!Tones::loaded()) return nullptr;
    return base::adoptRefPtr(new VibrationPicker(type, showsDefault, showsUserVibrations, showsNone));
}

std::vector<std::string> VibrationPicker::rows() const {
    std::vector<std::string> rows;
    if (m_showsDefault) rows.emplace_back(kDefaultToneIdentifier);
    auto& library = Tones::get();
    // The user's current list serves both to show these vibrations and to recognise them in the
    // combined list below.
    auto user = library.userVibrations();
    if (m_showsUser)
        for (const auto& v : user) rows.push_back(v.identifier);
    for (const auto& v : library.vibrations())
        if (!findIn(user, v.identifier)) rows.push_back(v.identifier);
    if (m_showsNone) rows.emplace_back(kNoToneIdentifier);
    return rows;
}

}  // namespace svc
