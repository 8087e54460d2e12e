#pragma once
// Cell background views that learn the cell style and the cell's place in its
// section, and the video-call provider's two backgrounds.

#include "Toolkit/View.h"

#include <cstdint>

class KRChameleonCellBackgroundView : public tk::View {
public:
    static base::Ref<KRChameleonCellBackgroundView> create() { return base::adoptRef(new KRChameleonCellBackgroundView); }

    int32_t krCellStyle() const { return m_krCellStyle; }
    virtual void setKrCellStyle(int32_t style) { m_krCellStyle = style; }
    // The toolkit's section location: 2 top, 3 bottom, 4 single, else middle.
    int32_t sectionLocation() const { return m_sectionLocation; }
    virtual void setSectionLocation(int32_t location) { m_sectionLocation = location; }

protected:
    KRChameleonCellBackgroundView() : tk::View(tk::Rect{}) {}

private:
    int32_t m_krCellStyle = 0;
    int32_t m_sectionLocation = 0;
};

// Grouped sections with rounded ends, an outline, separators and a shadow on
// top cells. Transparent.
class KRTabulaGlimcallGroupedCellBackgroundView final : public KRChameleonCellBackgroundView {
public:
    static base::Ref<KRTabulaGlimcallGroupedCellBackgroundView> create() {
        return base::adoptRef(new KRTabulaGlimcallGroupedCellBackgroundView);
    }

    void setKrCellStyle(int32_t style) override;
    void setSectionLocation(int32_t location) override;
    void setFrame(const tk::Rect& frame) override;
    bool isTopCell() const { return sectionLocation() == 2 || sectionLocation() == 4; }
    bool isBottomCell() const { return sectionLocation() == 3 || sectionLocation() == 4; }
    void drawRect(const tk::Rect& rect) override;

private:
    KRTabulaGlimcallGroupedCellBackgroundView() { setOpaque(false); }
};

// Draws nothing visible: clears a band one point high at its top.
class KRTabulaGlimcallEtchedPlainCellBackgroundView final : public tk::View {
public:
    static base::Ref<KRTabulaGlimcallEtchedPlainCellBackgroundView> create() {
        return base::adoptRef(new KRTabulaGlimcallEtchedPlainCellBackgroundView);
    }
    void drawRect(const tk::Rect& rect) override;

private:
    KRTabulaGlimcallEtchedPlainCellBackgroundView() : tk::View(tk::Rect{}) { setOpaque(false); }
};
