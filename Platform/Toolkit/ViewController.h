#pragma once
// View controllers: the view's life cycle, appearance, containment, modal
// presentation, rotation and state restoration.
//
// Appearance runs in two halves: will-appear/disappear when a transition
// starts, did-appear/disappear when it ends. Transitions end through the run
// loop (at once for unanimated ones, after the duration for animated ones), so
// their completions always run on a later turn. Presentations and dismissals
// are recorded ("present", "dismiss").

#include "Toolkit/Application.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/StateRestorationCoder.h"
#include "Toolkit/View.h"

#include <functional>
#include <string>
#include <vector>

namespace tk {

class NavigationController;
class TabBarController;

enum ModalPresentationStyle : int {
    ModalPresentationFullScreen = 0,
    ModalPresentationPageSheet = 1,
    ModalPresentationFormSheet = 2,
    ModalPresentationCurrentContext = 3,
    ModalPresentationCustom = 4,
    ModalPresentationOverFullScreen = 5,
    ModalPresentationOverCurrentContext = 6,
};
// Raw transition styles: 0 cover vertical; 14 is a private style the system passes.
using ModalTransitionStyle = int;

enum InterfaceOrientationMask : unsigned {
    InterfaceOrientationMaskPortrait = 1 << 1,
    InterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    InterfaceOrientationMaskLandscapeLeft = 1 << 3,
    InterfaceOrientationMaskLandscapeRight = 1 << 4,
    InterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
    InterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
};

// Durations of the stand-in's transitions.
inline constexpr double kPresentationDuration = 0.3;
inline constexpr double kNavigationTransitionDuration = 0.35;

// The platform's record of how a controller's content rotates: four one-byte
// flags, a float and an integer, filled in by whoever asks.
struct RotationContentSettings {
    bool shouldRasterize = false;
    bool shouldSkipRotationSnapshot = false;
    bool shouldUseLayoutGuides = false;
    bool shouldAnimateContentRotation = false;
    float rotationDuration = 0;
    int64_t transitionStyle = 0;
};

using Completion = std::function<void()>;

class ViewController : public Responder {
public:
    static base::Ref<ViewController> create() { return base::adoptRef(new ViewController); }
    ~ViewController() override;

    // The view, loaded on first use: loadView then viewDidLoad.
    View* view();
    bool isViewLoaded() const { return bool(m_view); }
    void setView(base::RefPtr<View> view);
    virtual void loadView();
    virtual void viewDidLoad() {}
    // Drops the view (memory warning of old systems) and calls viewDidUnload.
    void unloadView();
    virtual void viewDidUnload() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return m_appearance; }
    bool isVisible() const { return m_appearance == Appearance::Appeared; }
    // Drives appearance by hand (containers and tests). Children whose views are
    // in this view's hierarchy follow unless the controller forwards itself.
    void beginAppearanceTransition_animated(bool isAppearing, bool animated);
    void endAppearanceTransition();
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

    const std::string& title() const { return m_title; }
    virtual void setTitle(std::string title);
    NavigationItem* navigationItem();
    BarButtonItem* editButtonItem();
    bool isEditing() const { return m_editing; }
    virtual void setEditing_animated(bool editing, bool animated);
    void setEditing(bool editing) { setEditing_animated(editing, false); }
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBar; }
    void setHidesBottomBarWhenPushed(bool v) { m_hidesBottomBar = v; }
    const std::vector<base::Ref<BarButtonItem>>& toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems_animated(std::vector<base::Ref<BarButtonItem>> items, bool animated);

    // Relations.
    ViewController* parentViewController() const { return m_parent; }
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    const std::vector<base::Ref<ViewController>>& childViewControllers() const { return m_children; }
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }
    bool isMovingToParentViewController() const { return m_movingToParent; }
    bool isMovingFromParentViewController() const { return m_movingFromParent; }

    // Modal presentation.
    void presentViewController_animated_completion(ViewController* controller, bool animated, Completion completion);
    // On the presented controller or its presenter; dismisses the chain above.
    void dismissViewControllerAnimated_completion(bool animated, Completion completion);
    // The old forms.
    void presentModalViewController_animated(ViewController* controller, bool animated) {
        presentViewController_animated_completion(controller, animated, nullptr);
    }
    void dismissModalViewControllerAnimated(bool animated) {
        dismissViewControllerAnimated_completion(animated, nullptr);
    }
    ViewController* presentedViewController() const { return m_presented.get(); }
    ViewController* presentingViewController() const { return m_presenting; }
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }
    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle s) { m_presentationStyle = s; }
    ModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle s) { m_transitionStyle = s; }
    bool definesPresentationContext() const { return m_definesContext; }
    void setDefinesPresentationContext(bool v) { m_definesContext = v; }
    bool isModalInPopover() const { return m_modalInPopover; }
    void setModalInPopover(bool v) { m_modalInPopover = v; }
    // Presented as a page or form sheet on a tablet.
    bool isShownAsSheet() const;
    Size preferredContentSize() const { return m_preferredContentSize; }
    void setPreferredContentSize(const Size& s) { m_preferredContentSize = s; }
    Size contentSizeForViewInPopover() const { return m_preferredContentSize; }
    void setContentSizeForViewInPopover(const Size& s) { m_preferredContentSize = s; }

    // Rotation.
    virtual bool shouldAutorotate() const { return true; }
    virtual unsigned supportedInterfaceOrientations() const;
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const;
    virtual void willRotateToInterfaceOrientation_duration(InterfaceOrientation o, double duration) {
        (void)o;
        (void)duration;
    }
    virtual void willAnimateRotationToInterfaceOrientation_duration(InterfaceOrientation o, double duration) {
        (void)o;
        (void)duration;
    }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) { (void)from; }
    virtual void getRotationContentSettings(RotationContentSettings* settings) const { (void)settings; }
    InterfaceOrientation interfaceOrientation() const { return Application::shared().statusBarOrientation(); }
    // Sends the three rotation calls to this controller, its visible children and presented controllers.
    void rotateToInterfaceOrientation_duration(InterfaceOrientation o, double duration);

    // State restoration.
    const std::string& restorationIdentifier() const { return m_restorationIdentifier; }
    void setRestorationIdentifier(std::string id) { m_restorationIdentifier = std::move(id); }
    const std::string& restorationClass() const { return m_restorationClass; }
    void setRestorationClass(std::string name) { m_restorationClass = std::move(name); }
    virtual void encodeRestorableStateWithCoder(StateRestorationCoder& coder) { (void)coder; }
    virtual void decodeRestorableStateWithCoder(StateRestorationCoder& coder) { (void)coder; }
    // Path of restoration identifiers from the root.
    std::vector<std::string> restorationIdentifierPath() const;

    using RestorationFactory =
        std::function<base::RefPtr<ViewController>(const std::vector<std::string>& path, StateRestorationCoder& coder)>;
    static void registerRestorationClass(std::string name, RestorationFactory factory);
    static void unregisterRestorationClass(const std::string& name);
    // The restoration class's answer, or nothing for an unknown class or a nil answer.
    static base::RefPtr<ViewController> viewControllerWithRestorationIdentifierPath_coder(
        const std::string& className, const std::vector<std::string>& path, StateRestorationCoder& coder);

    Responder* nextResponder() const override;

protected:
    ViewController();
    Window* responderWindow() const override;
    // Controllers whose appearance follows this one's.
    virtual std::vector<ViewController*> childViewControllersForAppearance() const;
    // Called by containers around the add/remove.
    void setParentInternal(ViewController* parent) { m_parent = parent; }

private:
    friend class NavigationController;
    void finishPresentation(ViewController* presented, bool animated, Completion completion);
    void finishDismissal(base::Ref<ViewController> presented, bool animated, Completion completion);
    void editButtonTapped();
    bool presentationHidesPresenter(const ViewController* presented) const;

    base::RefPtr<View> m_view;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_appearingAnimated = false;
    std::string m_title;
    base::RefPtr<NavigationItem> m_navigationItem;
    base::RefPtr<BarButtonItem> m_editButtonItem;
    bool m_editing = false;
    bool m_hidesBottomBar = false;
    std::vector<base::Ref<BarButtonItem>> m_toolbarItems;
    ViewController* m_parent = nullptr;
    std::vector<base::Ref<ViewController>> m_children;
    bool m_movingToParent = false, m_movingFromParent = false;
    base::RefPtr<ViewController> m_presented;
    ViewController* m_presenting = nullptr;
    bool m_beingPresented = false, m_beingDismissed = false;
    ModalPresentationStyle m_presentationStyle = ModalPresentationFullScreen;
    ModalTransitionStyle m_transitionStyle = 0;
    bool m_definesContext = false, m_modalInPopover = false;
    Size m_preferredContentSize{};
    std::string m_restorationIdentifier, m_restorationClass;
};

}  // namespace tk
