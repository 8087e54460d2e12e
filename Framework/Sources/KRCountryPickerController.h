#pragma once
// The current card's country picker: a navigation controller over a plain,
// indexed table of the countries the contacts database library has an
// address format for, sectioned and sorted by the current locale's indexed
// collation on their phonetic names. It reports the lower-case ISO code of
// the tapped country to its delegate (the postal-address editor) and never
// dismisses itself: the delegate does, on a pick and on Cancel.
//
//   auto picker = KRCountryPickerController::initWithFormfileName_bundle(std::nullopt, nullptr);
//   picker->setDelegate(editor);
//   presenter->presentViewController_animated_completion(picker.ptr(), true, nullptr);

#include "KRCountry.h"

#include "Base/Bundle.h"
#include "Base/IndexedCollation.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/TableViewController.h"

#include <optional>
#include <string>
#include <vector>

class KRCountryPickerController;

class KRCountryPickerControllerDelegate : public tk::NavigationControllerDelegate {
public:
    virtual void countryPicker_didPickCountryCode(KRCountryPickerController* picker, const std::string& countryCode) = 0;
    virtual void countryPickerDidCancel(KRCountryPickerController* picker) = 0;
};

inline constexpr const char* kKRCountryNameCellReuseIdentifier = "KRCountryNameCell";

class KRCountryPickerController : public tk::NavigationController,
                                  public tk::TableViewDataSource,
                                  public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
                                  public tk::TableViewDataSource::Opt_tableView_titleForHeaderInSection,
                                  public tk::TableViewDataSource::Opt_sectionIndexTitlesForTableView,
                                  public tk::TableViewDataSource::Opt_tableView_sectionForSectionIndexTitle_atIndex,
                                  public tk::TableViewDelegate,
                                  public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
                                  public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath {
public:
    // There are no interface files: the name and bundle are accepted and not read.
    static base::Ref<KRCountryPickerController> initWithFormfileName_bundle(std::optional<std::string> formfileName,
                                                                            const base::Bundle* bundle);
    ~KRCountryPickerController() override;

    // Reports countryPickerDidCancel; the picker stays.
    void cancelPicker(base::Object* sender);

    // Kept for the opener; the table does not mark it.
    const std::optional<std::string>& selectedCountryCode() const { return m_selectedCountryCode; }
    void setSelectedCountryCode(std::optional<std::string> code) { m_selectedCountryCode = std::move(code); }
    tk::TableViewController* tableViewController() const { return m_tableViewController.ptr(); }
    void setTableViewController(base::Ref<tk::TableViewController> controller);
    base::IndexedCollation* collation() const { return m_collation.get(); }
    void setCollation(base::RefPtr<base::IndexedCollation> collation) { m_collation = std::move(collation); }
    const std::vector<base::Ref<KRCountry>>& countries() const { return m_countries; }
    void setCountries(std::vector<base::Ref<KRCountry>> countries) { m_countries = std::move(countries); }
    const std::vector<std::vector<base::Ref<KRCountry>>>& sections() const { return m_sections; }
    void setSections(std::vector<std::vector<base::Ref<KRCountry>>> sections) { m_sections = std::move(sections); }

    KRCountryPickerControllerDelegate* delegate() const { return m_delegate.unsafeGet(); }
    // Also the navigation controller's delegate.
    void setDelegate(KRCountryPickerControllerDelegate* delegate);

    // Loads the countries (once) and reloads the table.
    void viewDidLoad() override;
    // Before the first appearance: the Cancel button, then the table at the root.
    void viewWillAppear(bool animated) override;

    // Table.
    int64_t numberOfSectionsInTableView(tk::TableView* table) override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    // Empty (no header) for a section without countries.
    std::string tableView_titleForHeaderInSection(tk::TableView* table, int64_t section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(tk::TableView* table) override;
    int64_t tableView_sectionForSectionIndexTitle_atIndex(tk::TableView* table, const std::string& title,
                                                          int64_t index) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;

protected:
    KRCountryPickerController();

private:
    void loadCountries();
    KRCountry* countryAtIndexPath(tk::IndexPath path) const;

    base::Ref<tk::TableViewController> m_tableViewController;
    std::vector<base::Ref<KRCountry>> m_countries;
    std::vector<std::vector<base::Ref<KRCountry>>> m_sections;
    base::RefPtr<base::IndexedCollation> m_collation;
    std::optional<std::string> m_selectedCountryCode;
    base::WeakDelegate<KRCountryPickerControllerDelegate> m_delegate;
    bool m_loaded = false, m_rootPlaced = false, m_transparentBackground = false;
};
