#pragma once
// A row of segments, one selected. Setting the selection in code sends
// nothing; a tap on a segment selects it and sends value-changed (a momentary
// control shows no lasting selection).

#include "Toolkit/Control.h"
#include "Toolkit/Image.h"

namespace tk {

inline constexpr int SegmentedControlNoSegment = -1;

class SegmentedControl : public Control {
public:
    static base::Ref<SegmentedControl> initWithItems(std::vector<std::string> titles) {
        return base::adoptRef(new SegmentedControl(std::move(titles)));
    }

    size_t numberOfSegments() const { return m_segments.size(); }
    // Empty for an index out of range.
    std::string titleForSegmentAtIndex(size_t index) const;
    void setTitle_forSegmentAtIndex(std::string title, size_t index);
    Image* imageForSegmentAtIndex(size_t index) const;
    void setImage_forSegmentAtIndex(base::RefPtr<Image> image, size_t index);
    // An index past the end appends.
    void insertSegmentWithTitle_atIndex_animated(std::string title, size_t index, bool animated);
    void removeSegmentAtIndex_animated(size_t index, bool animated);
    void removeAllSegments();
    bool isEnabledForSegmentAtIndex(size_t index) const;
    void setEnabled_forSegmentAtIndex(bool enabled, size_t index);

    int selectedSegmentIndex() const { return m_selected; }
    // Out of range selects nothing.
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool momentary) { m_momentary = momentary; }

    // The user taps a segment. Answers whether it took the tap.
    bool tapSegmentAtIndex(size_t index);

    std::vector<std::string> displayedTexts() const override;
    // Equal segments in the tint colour, the selected one filled.
    void drawRect(const Rect& rect) override;
    std::string debugState() const override;

protected:
    explicit SegmentedControl(std::vector<std::string> titles);

private:
    struct Segment {
        std::string title;
        base::RefPtr<Image> image;
        bool enabled = true;
    };
    std::vector<Segment> m_segments;
    int m_selected = SegmentedControlNoSegment;
    bool m_momentary = false;
};

}  // namespace tk
