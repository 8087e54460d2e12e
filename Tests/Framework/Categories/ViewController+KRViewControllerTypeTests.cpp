// A controller's type: -1 unless it names its own.

#include "Categories/ViewController+KRViewControllerType.h"

#include "Testing/TestEnvironment.h"
#include "Toolkit/NavigationController.h"

namespace {

using KRViewControllerTypeTests = testing_support::KRTest;

// Besides the base controller it implements KRViewControllerTyped, which neither toolkit
// controller in the test does explicitly, so its own 1 is reported instead of -1.
class ListController final : public tk::ViewController, public KRViewControllerTyped {
public:
    int32_t krViewControllerType() const override { return 1; }
};

TEST_F(KRViewControllerTypeTests, EveryControllerIsMinusOneUnlessItHasAType) {
    auto plain = tk::ViewController::create();
    // The navigation controller wraps the untyped one as its root, so both the container and its
    // content give -1.
    auto navigation = tk::NavigationController::initWithRootViewController(plain.ptr());
    auto list = base::adoptRef(new ListController);
    EXPECT_EQ(KRViewControllerType::krViewControllerType(*plain), -1);
    EXPECT_EQ(KRViewControllerType::krViewControllerType(*navigation), -1);
    EXPECT_EQ(KRViewControllerType::krViewControllerType(*list), 1);
}

}  // namespace
