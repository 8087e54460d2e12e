#include "KRPersonImageView.h"

#include "Categories/Image+Tinting.h"

KRImageRef KRPersonImageView::newImageWithName(std::string_view name) { return Tinting::kr_imageNamed(name); }
