#pragma once
// The image formats a person record stores, and crop rectangles in the
// dictionary form in which they are stored and copied: keys "x", "y", "w" and
// "h", each a real number (origin x, origin y, width, height).

#include "KRAppearanceTypes.h"

#include "Base/Value.h"
#include "Toolkit/Image.h"

#include <functional>
#include <optional>

class KRImageAdditions {
public:
    KRImageAdditions() = delete;

    // Calls `block` with every format a person record stores, in the order
    // thumbnail (0), full screen (1), original (2), large full screen (4).
    static void forEachImageFormat(const std::function<void(int format)>& block);
    // The index of a format among 0 to 3, which is the format itself; any
    // other format is a programming error.
    static int indexForImageFormat(int format);

    // A new crop-rectangle dictionary; the caller keeps it.
    static base::Dictionary newDictionaryFromRect(const KRRect& rect);
    // The rectangle read back from the four keys; a key that is missing or
    // does not hold a number reads as 0.
    static KRRect rectFromDictionary(const base::Dictionary& dictionary);

    // What an image picker hands back (both cards' photo flows read it so).
    // Pictures taken from it are stored as JPEG of this quality.
    static constexpr float kPickedPictureJPEGQuality = 0.8f;
    // The picture under a result key; nothing when absent or not a picture.
    static base::RefPtr<tk::Image> pickedImage(const base::Dictionary& info, const char* key);
    // The crop rectangle; zero when absent or malformed, which a part that is
    // not a finite number of points makes it.
    static KRRect pickedCropRect(const base::Dictionary& info);
    // The original file data, else the original picture as JPEG; nothing without either.
    static std::optional<base::Data> pickedOriginalData(const base::Dictionary& info);
};
