#pragma once
// The public new-contact editor. Its initialisers answer the current
// implementation, KRNewPersonViewController_Modern, for this class itself and
// nothing for a subclass; with the legacy interface on they answer the legacy
// editor, KRNewPersonViewController_Legacy, whichever class asked.
//
//   RefPtr<KRNewPersonViewController> editor = KRNewPersonViewController::init();
//   editor->setParentGroup(group);
//   editor->setNewPersonViewDelegate(host);
//   auto navigation = tk::NavigationController::initWithRootViewController(editor.get());
//   host->presentViewController_animated_completion(navigation.ptr(), true, nullptr);
//
// The editor is always in editing mode. Its card is built on first use of its
// view (or of contactViewController) and reads the person, the group, the
// source, the merge contact and the delegate then; later changes do not reach
// a card already built.
//
// Main thread only.

#include "ContactsDatabase/KRTypes.h"
#include "KRNewPersonViewControllerDelegate.h"

#include "Base/Bundle.h"
#include "Toolkit/ViewController.h"

#include <optional>
#include <string>
#include <typeinfo>

class KPContact;
class KRContactViewController;
class KRContactsFilter;
class KRPresenterDelegate;
class KRStyleProviderProtocol;

class KRNewPersonViewController : public tk::ViewController {
public:
    // `receiver` is the class the initialiser was sent to: only this class
    // itself gets an object. The form-file name, bundle and style are not used.
    static base::RefPtr<KRNewPersonViewController> initWithFormfileName_bundle_style(
        const std::optional<std::string>& formfileName, base::Bundle* bundle, int64_t style,
        const std::type_info& receiver = typeid(KRNewPersonViewController));
    static base::RefPtr<KRNewPersonViewController> initWithFormfileName_bundle(
        const std::optional<std::string>& formfileName, base::Bundle* bundle,
        const std::type_info& receiver = typeid(KRNewPersonViewController)) {
        return initWithFormfileName_bundle_style(formfileName, bundle, 0, receiver);
    }
    static base::RefPtr<KRNewPersonViewController> init(
        const std::type_info& receiver = typeid(KRNewPersonViewController)) {
        return initWithFormfileName_bundle_style(std::nullopt, nullptr, 0, receiver);
    }

    // ---- Where the new person goes
    // The handle set, else the parent group's database, else the displayed
    // person's, else a new handle.
    virtual KRKinrollRef kinroll() = 0;
    virtual void setKinroll(KRKinrollRef kinroll) = 0;
    // The record to start from; none: a new one is made.
    virtual KRRecordRef displayedPerson() const = 0;
    virtual void setDisplayedPerson(KRRecordRef person) = 0;
    // Not kept. The group decides the account when both are set.
    virtual KRRecordRef parentGroup() const = 0;
    virtual void setParentGroup(KRRecordRef group) = 0;
    virtual KRRecordRef parentSource() const = 0;
    virtual void setParentSource(KRRecordRef source) = 0;
    // Values merged into the new contact (the name values excepted).
    virtual KPContact* mergeContact() const = 0;
    virtual void setMergeContact(KPContact* contact) = 0;

    // ---- Delegates and look
    // Not kept.
    virtual KRNewPersonViewControllerDelegate* newPersonViewDelegate() const = 0;
    virtual void setNewPersonViewDelegate(KRNewPersonViewControllerDelegate* delegate) = 0;
    // Not kept.
    virtual KRPresenterDelegate* presentingDelegate() const = 0;
    virtual void setPresentingDelegate(KRPresenterDelegate* delegate) = 0;
    virtual KRStyleProviderProtocol* styleProvider() const = 0;
    virtual void setStyleProvider(KRStyleProviderProtocol* provider) = 0;
    // Stored and returned only.
    virtual KRContactsFilter* parentContactsFilter() const = 0;
    virtual void setParentContactsFilter(KRContactsFilter* filter) = 0;

    // ---- The card
    // Builds the card when there is none yet.
    virtual KRContactViewController* contactViewController() = 0;

    // ---- Operations of the legacy editor (the current one accepts them without effect)
    virtual bool savesNewContactOnSuspend() const { return false; }
    virtual void setSavesNewContactOnSuspend(bool) {}
    virtual bool showsCancelButton() const { return false; }
    virtual void setShowsCancelButton(bool) {}
    // The card's Done saves; this saves nothing.
    virtual void save(base::Object* /*sender*/) {}
    // Companion objects of the legacy editor: none.
    virtual base::Object* helper() const { return nullptr; }
    virtual base::Object* dataSource() const { return nullptr; }

protected:
    KRNewPersonViewController() = default;
};
