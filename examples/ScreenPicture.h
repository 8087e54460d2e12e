#pragma once
// A picture of what a window shows, as a person would see it on the screen:
// the window laid out and drawn at the screen's scale over white, written as
// <name>.png into the folder named by KR_SCREENS_FOLDER (else
// kinroll-screens in the temporary folder). Prints where it went.
#include "Drawing/BitmapContext.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/Screen.h"
#include "Toolkit/View.h"
#include "Toolkit/ViewController.h"
#include "Toolkit/Window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace demos {

inline std::filesystem::path screenPictureFolder() {
    if (const char* named = std::getenv("KR_SCREENS_FOLDER"); named && *named) return named;
    return std::filesystem::temp_directory_path() / "kinroll-screens";
}

// Writes the picture of the window that shows the view (or of the view alone
// when it is in no window); false when it could not.
inline bool writeViewPicture(tk::View& view, const std::string& name) {
    tk::View* shown = view.window() ? static_cast<tk::View*>(view.window()) : &view;
    // A view in no window that has no size of its own is shown as a screen would show it.
    if (shown->frame().isEmpty()) shown->setFrame(tk::Screen::mainScreen().bounds());
    shown->layoutIfNeeded();
    const tk::Rect frame = shown->frame();
    base::RefPtr<gfx::BitmapContext> context = gfx::BitmapContext::create(frame.size, tk::Screen::mainScreen().scale());
    if (!context) return false;
    context->setFillColor(gfx::Color::white());
    context->fillRect(gfx::Rect(gfx::Point{}, frame.size));
    context->translateBy(-frame.minX(), -frame.minY());
    tk::drawViewHierarchyInContext(*shown, *context);
    const std::vector<uint8_t> png = context->pngData();
    std::error_code error;
    const std::filesystem::path folder = screenPictureFolder();
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = folder / (name + ".png");
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    if (png.empty() || !file) return false;
    std::printf("  screen: %s\n", path.string().c_str());
    return true;
}

inline bool writeScreenPicture(tk::ViewController& controller, const std::string& name) {
    return writeViewPicture(*controller.view(), name);
}

}  // namespace demos
