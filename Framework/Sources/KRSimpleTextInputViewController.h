#pragma once
// The one-field entry screen the legacy label and service pickers open from
// their add rows: a grouped table with one editing row, Cancel and Save. Save
// is enabled only while the text is not empty. Both buttons report to the
// delegate, which dismisses or pops the screen itself.

#include "KRPropertyEditingTableViewCell.h"
#include "KRStyleProviderProtocol.h"

#include "Base/Protocol.h"
#include "Toolkit/TableViewController.h"

#include <optional>
#include <string>

class KRSimpleTextInputViewController;

class KRSimpleTextInputViewControllerDelegate : public base::Protocol {
public:
    // The entered text, or nothing for Cancel.
    virtual void simpleTextInputViewController_didCompleteWithValue(KRSimpleTextInputViewController* controller,
                                                                    const std::optional<std::string>& value) = 0;
    struct Opt_simpleTextInputViewControllerShouldDismissKeyboard {
        virtual ~Opt_simpleTextInputViewControllerShouldDismissKeyboard() = default;
        virtual bool simpleTextInputViewControllerShouldDismissKeyboard(KRSimpleTextInputViewController* controller) = 0;
    };
};

inline constexpr const char* kKRPropertyEditingTableViewCellReuseIdentifier = "KRPropertyEditingTableViewCell";

class KRSimpleTextInputViewController
    : public tk::TableViewController,
      public tk::TableViewDataSource,
      public tk::TableViewDelegate,
      public tk::TableViewDelegate::Opt_tableView_heightForRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_willSelectRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
      public KRPropertyEditingTableViewCellDelegate,
      public KRPropertyEditingTableViewCellDelegate::Opt_propertyEditingTableViewCell_valueDidChange {
public:
    static base::Ref<KRSimpleTextInputViewController> init();

    // The title is the localised text of the key.
    void setTitleLocalizationKey(const std::string& key);
    KRSimpleTextInputViewControllerDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRSimpleTextInputViewControllerDelegate* delegate) { m_delegate = delegate; }
    const std::string& stringValue() const { return m_stringValue; }
    void setStringValue(std::string value);
    const std::optional<std::string>& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::optional<std::string> placeholder) { m_placeholder = std::move(placeholder); }
    KRStyleProviderProtocol* styleProvider() const override { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) { m_styleProvider = std::move(provider); }

    // Save is enabled exactly while the text is not empty.
    void updateSaveButton();
    void cancel(base::Object* sender);
    void save(base::Object* sender);
    // The height of the controller below this one in its navigation stack,
    // else one editing row plus 10.
    float kr_heightToFitForViewInPopoverView();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotate() const override;
    bool shouldAutorotateToInterfaceOrientation(tk::InterfaceOrientation orientation) const override;
    // The orientations the style provider allows.
    unsigned supportedInterfaceOrientations() const override;

    // Table.
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    float tableView_heightForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    std::optional<tk::IndexPath> tableView_willSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;

    void propertyEditingTableViewCell_valueDidChange(KRPropertyEditingTableViewCell* cell,
                                                     const std::string& value) override;

protected:
    KRSimpleTextInputViewController() : tk::TableViewController(tk::TableViewStyleGrouped) {}

private:
    base::Ref<KRStyleProviderProtocol> provider() const;
    void report(const std::optional<std::string>& value);

    base::WeakDelegate<KRSimpleTextInputViewControllerDelegate> m_delegate;
    std::string m_stringValue;
    std::optional<std::string> m_placeholder;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
};
