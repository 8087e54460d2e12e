#pragma once
// The general pasteboard, in memory. An item maps type identifiers to values;
// every write is recorded.

#include "Base/Value.h"

#include <string>
#include <vector>

namespace tk {

inline constexpr const char* PasteboardTypePlainText = "public.utf8-plain-text";
inline constexpr const char* PasteboardTypePNG = "public.png";
inline constexpr const char* PasteboardTypeJPEG = "public.jpeg";
// The system's own item: a property-list dictionary of image data by format and crop rects.
inline constexpr const char* PasteboardImageDataKey = "kKRPasteboardImageDataKey";

class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    const std::vector<base::Dictionary>& items() const { return m_items; }
    // Replaces every item.
    void setItems(std::vector<base::Dictionary> items);
    void addItems(std::vector<base::Dictionary> items);
    size_t numberOfItems() const { return m_items.size(); }
    // Whether some item carries one of these types.
    bool containsPasteboardTypes(const std::vector<std::string>& types) const;
    // The value of the type in every item that carries it, in item order.
    std::vector<base::Value> valuesForPasteboardType(const std::string& type) const;
    // The value of the type in the first item that carries it, or nothing.
    base::Value valueForPasteboardType(const std::string& type) const;
    void setValue_forPasteboardType(base::Value value, const std::string& type);

    std::string string() const;
    void setString(const std::string& text);
    // Image data under PNG or JPEG.
    base::Data imageDataForType(const std::string& type) const;

    int64_t changeCount() const { return m_changeCount; }
    void clear();

private:
    Pasteboard() = default;
    void wrote();
    std::vector<base::Dictionary> m_items;
    int64_t m_changeCount = 0;
};

}  // namespace tk
