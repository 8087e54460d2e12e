/*
 * Builds a small imitation of a process in a temporary folder and turns toolkit objects into short
 * strings that tests can compare. Pictures are recognised by width: configureProcess() and
 * addHostImage() write each one with a width of its own, and render() turns the width back into a
 * name. Both sides share the name table and the list of host pictures, so they must number alike.
 * The helpers for expected values build a real object or use the same number format, so expected
 * and actual text round in the same way.
 */
#include "AppearanceTestSupport.h"

#include "Base/Bundle.h"
#include "Base/Preferences.h"
#include "Base/ProcessState.h"
#include "Drawing/BitmapContext.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/Image.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Label.h"
#include "Toolkit/View.h"

#include "KRDividerView.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace appearance_testing {

namespace {

// A name's position fixes the width of its picture: index 0 is 1 pixel wide, and KRPictureMask at
// index 8 is 9 wide. The 45 names take widths 1 to 45, so host pictures start at 46. The order is
// free, but two names must not share a file, or the later would overwrite the earlier.
const std::vector<std::string> kImageNames = {
    "KRFavoriteBadge.png",
    "KRFavoriteBadgeHighlighted.png",
    "KRTableNextButton",
    "KRTableNextButtonPressed",
    "KRPicturePerson",
    "KRPictureOrganization",
    "KRPictureBackground",
    "KRPictureOverlay",
    "KRPictureMask",
    "KRPictureDropWell",
    "KRPictureEditOverlay",
    "KRPictureEditMultiplePhotoBackdrop",
    "KRPicturePasteboardMask",
    "KRPictureFacebookAttribution",
    "FacebookCellBadge",
    "KRVideoAction",
    "KRVideoActionPressed",
    "contacts-list-me-card",
    "KRMembersPhotoMask",
    "KRMembersPhotoOverlay",
    "KRMembersPlaceholder-person",
    "KRMembersPlaceholder-organization",
    "LocationCardVideoAction.png",
    "vc~KRBlueChevron",
    "vc~KRBlueChevronPressed",
    "vc~KRBlueChevronShadowed",
    "vc~KRBlueChevronShadowedPressed",
    "vc~KRSectionListHeaderBackgroundDark",
    "vc~KRMembersPhotoMask",
    "vc~KRMembersPhotoOverlay",
    "vc~KRMembersPlaceholder-person",
    "vc~KRMembersPlaceholder-organization",
    "vc~KRTextFieldClearButtonWhite",
    "vc~KRBlackButton",
    "vc~KRBlackButtonPressed",
    "vc~KRVideoActionBlue",
    "vc~KRFavoriteBadgeBlue",
    "BookPictureMask",
    "vc~KRPictureOutlineBlack",
    "vc~KRPictureEditOverlay",
    "vc~KRPictureDropShadow",
    "vc~KRPicturePersonBlack",
    "vc~KRPictureOrganizationBlack",
    "vc~KRPictureDropWellBlack",
    "vc~KRWideShadow",
};
// Host-only images get widths after the framework's.
std::vector<std::string> g_hostImages;

// Adds the extension unless the name already ends in it: KRPictureMask becomes KRPictureMask.png,
// while KRFavoriteBadge.png stays as it is. The length test also keeps compare() from starting
// before the string's beginning.
std::string fileNameFor(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 ? name : name + ".png";
}

// Writes a plain red picture at scale 1, so its width in pixels is also its width in points, which
// render() relies on. The stream closes on return, before anything loads the file.
void writeImage(const std::filesystem::path& folder, const std::string& name, int width) {
    base::RefPtr<gfx::BitmapContext> context = gfx::BitmapContext::create(gfx::Size{float(width), 2}, 1);
    context->setFillColor(gfx::Color(1, 0, 0, 1));
    context->fillRect(gfx::Rect{gfx::Point{0, 0}, gfx::Size{float(width), 2}});
    std::vector<uint8_t> png = context->pngData();
    std::ofstream out(folder / fileNameFor(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// The format must take exactly one double. Longer output is cut to 63 characters instead of
// overrunning the buffer.
std::string fmt(const char* format, double a) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

}  // namespace

// The base fixture is set up first because configureProcess() builds its folders under tempDir().
void AppearanceTest::SetUp() {
    testing_support::KRTest::SetUp();
    configureProcess();
}

// Imitates a relaunch in the middle of a test. The idiom, the host identifier and the
// application's settings return to their defaults, so a test has to set its own again afterwards.
void AppearanceTest::freshProcess() {
    base::resetProcessStateForTesting();
    configureProcess();
}

void AppearanceTest::configureProcess() {
    base::Preferences::setRoot(tempDir().path() / "Preferences");
    const std::filesystem::path framework = tempDir().path() / "Framework";
    std::filesystem::create_directories(framework);
    for (size_t i = 0; i < kImageNames.size(); ++i) writeImage(framework, kImageNames[i], int(i) + 1);
    base::Bundle::setFrameworkBundlePath(framework);
    std::filesystem::create_directories(tempDir().path() / "Host");
    setHostIdentifier("com.example.host");
    // Host numbering starts again at 46. Files written earlier stay in the Host folder, so a
    // picture needed after freshProcess() has to be added again to be rendered by name.
    g_hostImages.clear();
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomPhone);
    tk::Application::shared().reset();
}

// Process-wide state is cleared before the base fixture ends, so the next test does not inherit
// bundle paths, idiom or text size from this one.
void AppearanceTest::TearDown() {
    base::resetProcessStateForTesting();
    tk::Device::current().reset();
    tk::Application::shared().reset();
    testing_support::KRTest::TearDown();
}

void AppearanceTest::addHostImage(const std::string& name) {
    g_hostImages.push_back(name);
    // The name is appended first, so the first host picture gets 45 + 1 = 46 and the next 47.
    writeImage(tempDir().path() / "Host", name, int(kImageNames.size() + g_hostImages.size()));
}

void AppearanceTest::setHostIdentifier(const std::string& identifier) {
    // Registers the same Host folder under another identifier, with an empty info dictionary;
    // pictures already added there stay in place.
    base::Bundle::setMainBundle(tempDir().path() / "Host", identifier, base::Dictionary{});
}

void AppearanceTest::setIdiom(int idiom) {
    tk::Device::current().setUserInterfaceIdiom(static_cast<tk::UserInterfaceIdiom>(idiom));
}

const std::vector<std::string>& frameworkImageNames() { return kImageNames; }

std::string render(bool value) { return value ? YES : NO; }
std::string render(KRInt value) { return std::to_string(value); }
std::string render(float value) { return num(value); }
// %g drops trailing zeros, so 21.0 prints as 21 and 0.5 as 0.5, with at most six significant
// digits.
std::string num(double value) { return fmt("%g", value); }

// Rounds components to one decimal and alpha to two, which hides small float errors. An opaque 200
// grey reads c(200.0,200.0,200.0,1.00).
std::string render(const KRColorRef& color) {
    if (!color) return kNil;
    return "c(" + fmt("%.1f", color->red() * 255) + "," + fmt("%.1f", color->green() * 255) + "," +
           fmt("%.1f", color->blue() * 255) + "," + fmt("%.2f", color->alpha()) + ")";
}
std::string rgb(float r, float g, float b, float a) {
    return render(KRColorRef(tk::Color::colorWithRed_green_blue_alpha(r / 255, g / 255, b / 255, a)));
}
std::string white(float w, float a) { return render(KRColorRef(tk::Color::colorWithWhite_alpha(w, a))); }

std::string render(const KRFontRef& f) {
    if (!f) return kNil;
    std::string kind = f->isBold() ? (f->isItalic() ? "bolditalic" : "bold") : (f->isItalic() ? "italic" : "sys");
    return kind + " " + num(f->pointSize());
}
std::string font(const char* kind, float size) { return std::string(kind) + " " + num(size); }

// Tests the toolkit's own pictures first and by identity, because their widths could fall into the
// numbered range and be taken for a framework picture.
std::string render(const KRImageRef& image) {
    if (!image) return kNil;
    std::string stretch = image->isStretchable() ? "~stretch" : "";
    for (const char* name : {tk::ToolkitImageTableNextArrow, tk::ToolkitImageTableNextArrowSelected,
                             tk::ToolkitImageSectionListHeaderBackground, tk::ToolkitImageDeleteButtonDark,
                             tk::ToolkitImageDeleteButtonDarkPressed})
        if (image == tk::Image::toolkitImageNamed(name)) return std::string("tk:") + name + stretch;
    const int width = int(std::lround(image->size().width));
    if (width >= 1 && size_t(width) <= kImageNames.size()) return "img:" + kImageNames[size_t(width) - 1] + stretch;
    // A width of 0 wraps round to a huge unsigned number here, fails the upper bound below and
    // ends as img:?0. A width of 46 gives 1, the first host picture.
    const size_t host = size_t(width) - kImageNames.size();
    if (host >= 1 && host <= g_hostImages.size()) return "img:" + g_hostImages[host - 1] + stretch;
    return "img:?" + std::to_string(width) + stretch;
}
std::string img(const std::string& name) { return "img:" + name; }

std::string render(const KRInsets& i) {
    return "{" + num(i.top) + "," + num(i.left) + "," + num(i.bottom) + "," + num(i.right) + "}";
}
std::string ins(float t, float l, float b, float r) { return render(KRInsets{t, l, b, r}); }
std::string render(const KROffset& o) { return "(" + num(o.width) + "," + num(o.height) + ")"; }
std::string off(float w, float h) { return render(KROffset{w, h}); }

// The two special kinds are tried before the general form, which gives class name, background
// colour and size. The frame's origin is left out, so views that differ in position alone render
// alike.
std::string render(const KRViewRef& view) {
    if (!view) return kNil;
    if (auto* imageView = dynamic_cast<tk::ImageView*>(view.get()))
        return "ImageView(" + render(KRImageRef(imageView->image())) + "|" +
               render(KRImageRef(imageView->highlightedImage())) + ")";
    if (auto* divider = dynamic_cast<KRDividerView*>(view.get()))
        return std::string("Divider(") + (divider->isVertical() ? "V," : "H,") +
               render(KRColorRef(divider->defaultColor())) + "," + render(KRColorRef(divider->shadowColor())) + "," +
               render(divider->disappearsOnHighlight()) + ")";
    const tk::Rect f = view->frame();
    return view->className() + "(" + render(KRColorRef(view->backgroundColor())) + "," + num(f.size.width) + "x" +
           num(f.size.height) + ")";
}

std::string render(const KRButtonRef& button) {
    if (!button) return kNil;
    return "Button(" + std::to_string(button->buttonType()) + "," +
           render(button->imageForState(tk::ControlStateNormal)) + "|" +
           render(button->imageForState(tk::ControlStateHighlighted)) + ")";
}

std::string render(const std::string& className) { return "\"" + className + "\""; }
// Tells only whether there is a value; its contents do not take part in a comparison.
std::string render(const base::Value& value) { return value.type() == base::Value::Type::None ? kNil : "value"; }

gfx::Bitmap renderView(tk::View& view, float scale) { return tk::renderViewHierarchy(view, scale); }

// The byte channels are promoted to int before subtraction, so a negative difference is handled
// correctly. The tolerance is inclusive and applies to each channel by itself, alpha included.
bool near(const gfx::Pixel& a, const gfx::Pixel& b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

// The casts keep the low eight bits, so arguments should stay within 0 to 255; 256 would become 0.
gfx::Pixel pixel(int r, int g, int b, int a) { return gfx::Pixel{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}; }

std::string describe(const gfx::Pixel& p) {
    return "(" + std::to_string(p.red) + "," + std::to_string(p.green) + "," + std::to_string(p.blue) + "," +
           std::to_string(p.alpha) + ")";
}

// Joins several answers into one string for a single comparison: a and b give "a ; b". No
// separator is added while the result is still empty, so leading empty answers leave no trace.
std::string each(std::initializer_list<std::string> answers) {
    std::string out;
    for (const std::string& a : answers) out += (out.empty() ? "" : " ; ") + a;
    return out;
}

}  // namespace appearance_testing
