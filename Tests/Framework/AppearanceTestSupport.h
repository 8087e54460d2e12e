#pragma once
// Fixture and renderers shared by the appearance tests: a framework bundle
// of small generated images (each a different width, so that a test can tell
// which image it got), a preferences root in the test's folder, and a text
// form of every kind of value a style provider answers.

#include "KRAppearanceTypes.h"

#include "Drawing/Bitmap.h"
#include "Testing/TestEnvironment.h"

#include <string>
#include <vector>

namespace appearance_testing {

class AppearanceTest : public testing_support::KRTest {
protected:
    void SetUp() override;
    // Kept values are process-wide: they are let go before the leak check.
    void TearDown() override;
    // Writes an image of that name into the host's bundle.
    void addHostImage(const std::string& name);
    void setHostIdentifier(const std::string& identifier);
    void setIdiom(int idiom);
    // As in a new process: every process-wide value is reset and the test's
    // bundles and preferences root are put back.
    void freshProcess();

private:
    void configureProcess();
};

// Text forms.
std::string render(bool value);
std::string render(KRInt value);
std::string render(float value);
std::string render(const KRColorRef& color);
std::string render(const KRFontRef& font);
std::string render(const KRImageRef& image);
std::string render(const KRInsets& insets);
std::string render(const KROffset& offset);
std::string render(const KRViewRef& view);
std::string render(const KRButtonRef& button);
std::string render(const std::string& className);
std::string render(const base::Value& value);

// Expected forms, in the same notation.
std::string rgb(float r, float g, float b, float a = 1);
std::string white(float w, float a = 1);
std::string font(const char* kind, float size);
std::string img(const std::string& name);
std::string ins(float t, float l, float b, float r);
std::string off(float w, float h);
inline const std::string kNil = "nil";
inline const std::string YES = "YES";
inline const std::string NO = "NO";
std::string num(double value);
// Several answers of one operation, one per sample argument, in order.
std::string each(std::initializer_list<std::string> answers);

// Draws a view and its subviews into a transparent bitmap the view's size,
// as the toolkit's draw pass does.
gfx::Bitmap renderView(tk::View& view, float scale = 1);
// Whether two pixels differ by at most `tolerance` in every component.
bool near(const gfx::Pixel& a, const gfx::Pixel& b, int tolerance = 2);
gfx::Pixel pixel(int r, int g, int b, int a = 255);
std::string describe(const gfx::Pixel& p);

// The images the generated framework bundle holds.
const std::vector<std::string>& frameworkImageNames();

}  // namespace appearance_testing
