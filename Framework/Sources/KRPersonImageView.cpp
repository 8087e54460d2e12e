#include "KRPersonImageView.h"

#include "Categories/UIImage+Tinting.h"

KRImageRef KRPersonImageView::newImageWithName(std::string_view name) { return Tinting::kr_imageNamed(name); }
