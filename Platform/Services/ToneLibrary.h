#pragma once
// The tone library: a fixed catalogue of ringtones and text tones, the
// vibration store (built-in and user-made vibrations), the system-wide "user
// vibrations changed" notice, and the state of the tone and vibration pickers
// that the card's picker controllers show.
//
// Identifiers are opaque strings. The notice reaches C callbacks with their
// observer pointer on the main queue; while notices are suspended, any number
// of changes is delivered once, on resumption.

#include "Base/Object.h"
#include "Base/Ref.h"
#include "Services/ServiceRegistry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

enum class AlertType { Calls = 1, Texts = 2 };

struct ToneEntry {
    std::string identifier;
    std::string name;
    friend bool operator==(const ToneEntry&, const ToneEntry&) = default;
};

using VibrationsChangedCallback = void (*)(void* observer);

class ToneLibrary {
public:
    static constexpr std::string_view kFramework = base::framework::kToneLibrary;
    virtual ~ToneLibrary() = default;

    virtual std::vector<ToneEntry> tones(AlertType type) const = 0;
    virtual bool toneExists(std::string_view identifier) const = 0;
    // Empty for an unknown identifier.
    virtual std::string toneName(std::string_view identifier) const = 0;

    // The vibration store, with automatic refresh off: answers stay as they
    // were until refreshVibrations().
    // Built-in vibrations, then the user's.
    virtual std::vector<ToneEntry> vibrations() const = 0;
    virtual std::vector<ToneEntry> userVibrations() const = 0;
    virtual bool vibrationExists(std::string_view identifier) const = 0;
    virtual std::string vibrationName(std::string_view identifier) const = 0;
    virtual void refreshVibrations() = 0;

    virtual void addVibrationsChangedObserver(void* observer, VibrationsChangedCallback callback) = 0;
    virtual void removeVibrationsChangedObserver(void* observer) = 0;
};

class LocalToneLibrary final : public ToneLibrary {
public:
    LocalToneLibrary();
    std::vector<ToneEntry> tones(AlertType type) const override;
    bool toneExists(std::string_view identifier) const override;
    std::string toneName(std::string_view identifier) const override;
    std::vector<ToneEntry> vibrations() const override;
    std::vector<ToneEntry> userVibrations() const override { return m_visibleVibrations; }
    bool vibrationExists(std::string_view identifier) const override;
    std::string vibrationName(std::string_view identifier) const override;
    void refreshVibrations() override;
    void addVibrationsChangedObserver(void* observer, VibrationsChangedCallback callback) override;
    void removeVibrationsChangedObserver(void* observer) override;

    // Script: a user-made vibration is added (or removed) elsewhere; the
    // notice follows on the main queue.
    void addUserVibration(ToneEntry vibration);
    void removeUserVibration(std::string_view identifier);
    void postVibrationsChanged();
    void setNoticesSuspended(bool suspended);

private:
    struct Observer {
        void* observer;
        VibrationsChangedCallback callback;
    };
    void deliver();
    std::vector<ToneEntry> m_builtInVibrations;
    std::vector<ToneEntry> m_userVibrations;     // what the store has now
    std::vector<ToneEntry> m_visibleVibrations;  // what it answers until refreshed
    std::shared_ptr<std::vector<Observer>> m_observers = std::make_shared<std::vector<Observer>>();
    bool m_suspended = false;
    bool m_pendingWhileSuspended = false;
};

inline constexpr std::string_view kDefaultToneIdentifier = "<default>";
inline constexpr std::string_view kNoToneIdentifier = "<none>";

// State of a tone picker (made as a ringtone or a text-tone picker).
class TonePicker final : public base::Object {
public:
    // Nothing when the tone library cannot be loaded.
    static base::RefPtr<TonePicker> make(AlertType type);

    AlertType type() const { return m_type; }
    const std::string& selectedToneIdentifier() const { return m_selected; }
    void setSelectedToneIdentifier(std::string identifier) { m_selected = std::move(identifier); }
    bool showsNone() const { return m_showsNone; }
    void setShowsNone(bool shows) { m_showsNone = shows; }
    bool showsNoneAtTop() const { return m_noneAtTop; }
    void setShowsNoneAtTop(bool top) { m_noneAtTop = top; }
    bool showsDefault() const { return m_showsDefault; }
    void setShowsDefault(bool shows) { m_showsDefault = shows; }
    bool hidesVibrations() const { return m_hidesVibrations; }
    void setHidesVibrations(bool hides) { m_hidesVibrations = hides; }
    // An optional operation of the component: answers false (and sets nothing)
    // when the component does not offer it.
    bool setContextIfSupported(int context);
    std::optional<int> context() const { return m_context; }
    const std::string& cellClassName() const { return m_cellClass; }
    void setCellClassName(std::string name) { m_cellClass = std::move(name); }
    // The style provider is not kept alive.
    void setStyleProvider(base::Object* provider) { m_styleProvider = provider; }
    base::RefPtr<base::Object> styleProvider() const { return m_styleProvider.get(); }
    void stopPreview() { ++m_previewStops; }
    int previewStops() const { return m_previewStops; }
    // The rows shown, in order (identifiers; kNoToneIdentifier and kDefaultToneIdentifier for those rows).
    std::vector<std::string> rows() const;
    double contentHeight() const;

    static constexpr double kRowHeight = 44.0;

    // Tests: whether pickers made from now on offer the context operation.
    static void setContextOperationOffered(bool offered);

private:
    explicit TonePicker(AlertType type);
    AlertType m_type;
    std::string m_selected;
    bool m_showsNone = false;
    bool m_noneAtTop = false;
    bool m_showsDefault = false;
    bool m_hidesVibrations = false;
    bool m_offersContext = true;
    std::optional<int> m_context;
    std::string m_cellClass;
    base::WeakPtr<base::Object> m_styleProvider;
    int m_previewStops = 0;
};

// State of a vibration picker controller for an alert type.
class VibrationPicker final : public base::Object {
public:
    // Nothing when the tone library cannot be loaded.
    static base::RefPtr<VibrationPicker> make(AlertType type, bool showsDefault, bool showsUserVibrations,
                                              bool showsNone);

    AlertType type() const { return m_type; }
    const std::string& selectedVibrationIdentifier() const { return m_selected; }
    void setSelectedVibrationIdentifier(std::string identifier) { m_selected = std::move(identifier); }
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing) { m_editing = editing; }
    bool showsEditButton() const { return m_editButton; }
    void showEditButtonOnRightOfNavigationBar() { m_editButton = true; }
    void setStyleProvider(base::Object* provider) { m_styleProvider = provider; }
    base::RefPtr<base::Object> styleProvider() const { return m_styleProvider.get(); }
    std::vector<std::string> rows() const;
    double contentHeight() const { return static_cast<double>(rows().size()) * TonePicker::kRowHeight; }

private:
    VibrationPicker(AlertType type, bool showsDefault, bool showsUser, bool showsNone);
    AlertType m_type;
    bool m_showsDefault, m_showsUser, m_showsNone;
    std::string m_selected;
    bool m_editing = false;
    bool m_editButton = false;
    base::WeakPtr<base::Object> m_styleProvider;
};

using Tones = ServiceSlot<ToneLibrary, LocalToneLibrary>;

}  // namespace svc
