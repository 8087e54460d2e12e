#pragma once
// The base of every legacy card picker: a table controller that reports the
// chosen item to its delegate through a selection action the opener chooses,
// and is dismissed only when the delegate answers YES, by a second delegate
// that owns the presentation.
//
// Cancel reports the selection action with no item. Without a delegate there
// is no answer and no dismissal; a dismiss delegate that does not implement
// dismissPickerViewController is never sent it.

#include "KRStyleProviderProtocol.h"
#include "KRStyleProviding.h"

#include "Base/Protocol.h"
#include "Base/Value.h"
#include "Toolkit/TableViewController.h"

#include <functional>

class KRPickerViewController;

class KRPickerViewControllerDelegate : public base::Protocol {
public:
    // The default selection action: the item chosen (nothing for Cancel);
    // YES dismisses the picker.
    virtual bool pickerViewController_shouldDismissAfterSelectingItem(KRPickerViewController* picker,
                                                                      const base::Value& item) = 0;
    virtual bool pickerViewControllerShouldDismissKeyboard(KRPickerViewController* picker) = 0;
};

class KRPickerViewControllerDismissDelegate : public base::Protocol {
public:
    struct Opt_dismissPickerViewController {
        virtual ~Opt_dismissPickerViewController() = default;
        virtual void dismissPickerViewController(KRPickerViewController* picker) = 0;
    };
};

class KRPickerViewController : public tk::TableViewController, public KRStyleProviding {
public:
    // The message sent to the delegate when an item is chosen: the delegate,
    // the picker and the item; YES dismisses.
    using SelectionAction = std::function<bool(KRPickerViewControllerDelegate& delegate, KRPickerViewController* picker,
                                               const base::Value& item)>;

    ~KRPickerViewController() override;

    // New system bar items whose action is cancelButtonClicked.
    base::Ref<tk::BarButtonItem> cancelBarButtonItem();
    base::Ref<tk::BarButtonItem> doneBarButtonItem();
    // attemptDismissAfterSelectingItem with nothing.
    void cancelButtonClicked(base::Object* sender);
    // Sends the selection action; on YES, asks the dismiss delegate to dismiss.
    void attemptDismissAfterSelectingItem(const base::Value& item);

    // The action set, else pickerViewController_shouldDismissAfterSelectingItem.
    SelectionAction selectionAction() const;
    void setSelectionAction(SelectionAction action) { m_selectionAction = std::move(action); }
    // The opener's object (the card's row the picker edits), held until the
    // picker goes or is given nothing.
    base::RefPtr<base::Object> context() const { return m_context; }
    void setContext(base::RefPtr<base::Object> context) { m_context = std::move(context); }
    const base::Value& defaultValue() const { return m_defaultValue; }
    void setDefaultValue(base::Value value) { m_defaultValue = std::move(value); }
    KRPickerViewControllerDelegate* delegate() const { return m_delegate.unsafeGet(); }
    virtual void setDelegate(KRPickerViewControllerDelegate* delegate) { m_delegate = delegate; }
    KRPickerViewControllerDismissDelegate* dismissDelegate() const { return m_dismissDelegate.unsafeGet(); }
    void setDismissDelegate(KRPickerViewControllerDismissDelegate* d) { m_dismissDelegate = d; }
    KRStyleProviderProtocol* styleProvider() const override { return m_styleProvider.get(); }
    virtual void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider);

    // The smaller of the table's content height and the application frame's
    // height in the table's coordinates.
    virtual float kr_heightToFitForViewInPopoverView();

    // Takes the popover width, reloads the table and fits the popover height.
    void viewDidLoad() override;
    // Rotates only when the platform and the framework switch allow it, to
    // the orientations the style provider accepts.
    bool shouldAutorotate() const override;
    bool shouldAutorotateToInterfaceOrientation(tk::InterfaceOrientation orientation) const override;
    unsigned supportedInterfaceOrientations() const override;

protected:
    explicit KRPickerViewController(tk::TableViewStyle style) : tk::TableViewController(style) {}
    // The style provider, or the default one.
    base::Ref<KRStyleProviderProtocol> provider() const;
    // The delegate, kept alive while the result is held.
    base::WeakDelegate<KRPickerViewControllerDelegate>::Locked lockedDelegate() const { return m_delegate.lock(); }

private:
    SelectionAction m_selectionAction;
    base::RefPtr<base::Object> m_context;
    base::Value m_defaultValue;
    base::WeakDelegate<KRPickerViewControllerDelegate> m_delegate;
    base::WeakDelegate<KRPickerViewControllerDismissDelegate> m_dismissDelegate;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
};
