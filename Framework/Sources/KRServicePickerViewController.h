#pragma once
// The legacy card's picker of a service name (instant message, social
// profile): section 0 lists the class's services, section 1 the custom
// service when there is one and an add row that opens the one-field entry
// screen. The chosen service is reported through the selection action.

#include "KRPickerViewController.h"
#include "KRSimpleTextInputViewController.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kKRServicePickerReuseIdentifier = "KRServicePickerReuseCell";

class KRServicePickerViewController : public KRPickerViewController,
                                      public tk::TableViewDataSource,
                                      public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
                                      public tk::TableViewDelegate,
                                      public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
                                      public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath,
                                      public KRSimpleTextInputViewControllerDelegate {
public:
    // None in the base; each subclass answers its own list and first service.
    static const std::vector<std::string>& defaultServices();
    static std::optional<std::string> defaultService() { return std::nullopt; }

    static base::Ref<KRServicePickerViewController> init();

    std::string selectServiceTitle() const;
    std::string addCustomServiceTitle() const;
    std::string addCustomServiceButtonLabel() const;
    std::string addCustomServicePlaceholder() const;

    // A listed service selects its row in section 0; any other selects the
    // custom row (section 1, row 0) and becomes the custom service; nothing
    // selects no row.
    void setSelectedService(const std::optional<std::string>& service);
    const std::optional<std::string>& selectedService() const { return m_selectedService; }
    const std::optional<std::string>& customService() const { return m_customService; }
    const std::optional<tk::IndexPath>& selectedIndexPath() const { return m_selectedIndexPath; }
    const std::vector<std::string>& services() const { return m_services; }

    // Also drops the table's background view for a provider without an opaque
    // label-picker background.
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) override;

    // Table.
    int64_t numberOfSectionsInTableView(tk::TableView* table) override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;

    // The entry screen: a value becomes the custom service; with or without
    // one, the selected service is reported.
    void simpleTextInputViewController_didCompleteWithValue(KRSimpleTextInputViewController* controller,
                                                            const std::optional<std::string>& value) override;

protected:
    explicit KRServicePickerViewController(std::vector<std::string> services);
    static std::optional<std::string> firstService(const std::vector<std::string>& services) {
        return services.empty() ? std::nullopt : std::optional(services.front());
    }
    // Grouped table, title and Cancel item; called once by every factory.
    void build();

private:
    bool isAddRow(tk::IndexPath path) const;
    void openCustomServiceEntry();

    std::vector<std::string> m_services;
    std::optional<std::string> m_selectedService, m_customService;
    std::optional<tk::IndexPath> m_selectedIndexPath;
};
