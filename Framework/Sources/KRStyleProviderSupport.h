#pragma once
// Helpers the style providers write their answers with. Internal to the
// providers' source files.

#include "KRAppearanceTypes.h"

#include <mutex>
#include <type_traits>

// Colours: red, green and blue over 255; a white level; both with alpha.
KRColorRef krRGB(float red, float green, float blue, float alpha);
KRColorRef krWhite(float white, float alpha);
KRFontRef krSystemFont(float size);
KRFontRef krBoldSystemFont(float size);
float krPointSize(const KRFontRef& font);
float krLineHeight(const KRFontRef& font);
const std::string& krBodyTextStyle();
// An image of the framework bundle (owned by the caller), or nothing.
KRImageRef krFrameworkImage(const char* name);
// An image of the framework bundle, else of the host's bundle, or nothing.
KRImageRef krImageNamed(const char* name);
KRImageRef krToolkitNextArrowImage(bool selected);
KRImageRef krToolkitSectionListHeaderImage();
KRImageRef krToolkitDarkDeleteButtonImage(bool pressed);
KRColorRef krToolkitTableSeparatorDarkColor();
// A new image view showing `image`, highlighted `highlighted`.
KRViewRef krImageViewWithImages(KRImageRef image, KRImageRef highlighted);
KRButtonRef krRelatedNamesButton();
bool krIsTabletIdiom();
inline KRInsets krInsets(float top, float left, float bottom, float right) { return KRInsets{top, left, bottom, right}; }
inline KROffset krOffset(float width, float height) { return KROffset{width, height}; }
template <typename... T> void krIgnore(const T&...) {}

// A value made on first request and kept for the process (until the process
// state is reset for a test). Every expansion site keeps its own value.
class KRKeptSlotBase {
public:
    KRKeptSlotBase(const KRKeptSlotBase&) = delete;
    KRKeptSlotBase& operator=(const KRKeptSlotBase&) = delete;

protected:
    KRKeptSlotBase() = default;
    virtual ~KRKeptSlotBase() = default;
    // Adds the slot to those the process reset empties.
    void enrol();
    virtual void drop() = 0;
    std::mutex m_lock;
    bool m_made = false;
    friend void krResetKeptSlots();
};

template <typename T>
class KRKeptSlot final : public KRKeptSlotBase {
public:
    template <typename F> T get(F&& make) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_made) {
            m_value = make();
            m_made = true;
            enrol();
        }
        return m_value;
    }

private:
    void drop() override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_value = T();
        m_made = false;
    }
    T m_value{};
};

#define KR_KEPT(expr)                                                          \
    ([&] {                                                                     \
        static KRKeptSlot<std::remove_cvref_t<decltype(expr)>> kr_kept_slot;   \
        return kr_kept_slot.get([&] { return expr; });                         \
    }())
