#pragma once
// A plain controller that builds and runs the content of a screen for the
// view controller showing it (the contact list's members controller, the
// photo menu). It keeps a database handle and, unretained, the delegate it
// reports to; the content view is made by the subclass. Main thread only.

#include "ContactsDatabase/KRKinroll.h"

#include "Base/Object.h"
#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "Toolkit/View.h"

// What every content controller answers.
class KRContentControllerProtocol {
public:
    virtual ~KRContentControllerProtocol() = default;
    virtual void back_save(base::Object* sender, bool save) = 0;
    virtual void reload() = 0;
};

// The object a content controller reports to; the subclasses name what they tell it.
class KRContentControllerDelegate : public base::Protocol {};

class KRContentController : public base::Object, public KRContentControllerProtocol {
public:
    static base::Ref<KRContentController> init() { return initWithContentControllerDelegate_kinroll(nullptr, nullptr); }
    static base::Ref<KRContentController> initWithContentControllerDelegate_kinroll(KRContentControllerDelegate* delegate,
                                                                                    KRKinrollRef kinroll);

    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    // Keeps the new handle; the same handle is ignored.
    virtual void setKinroll(KRKinrollRef kinroll);
    KRContentControllerDelegate* contentControllerDelegate() const { return m_contentControllerDelegate.unsafeGet(); }
    void setContentControllerDelegate(KRContentControllerDelegate* delegate) { m_contentControllerDelegate = delegate; }

    // None in the base class.
    virtual tk::View* contentView() { return m_contentLayer.get(); }
    virtual void cleanUpContentLayer() {}
    void back_save(base::Object* sender, bool save) override {
        (void)sender;
        (void)save;
    }
    void reload() override {}
    virtual void preloadController() {}
    // The content view is in a window.
    bool contentViewIsVisible();
    // Flashes the content view's scroll indicators when it has them.
    void displayScrollerIndicators();

protected:
    KRContentController(KRContentControllerDelegate* delegate, KRKinrollRef kinroll);
    base::RefPtr<tk::View> m_contentLayer;

private:
    base::RefPtr<KRKinroll> m_kinroll;
    base::WeakDelegate<KRContentControllerDelegate> m_contentControllerDelegate;
};
