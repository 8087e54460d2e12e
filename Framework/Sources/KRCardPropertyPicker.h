#pragma once
// The list the legacy card's add-field row opens: the optional properties it
// was given that some account of the card accepts, in sections (name
// affixes, job, Twitter, social profile, instant message, dates, related
// names, note), in one grouped table that fills the view. A tap reports the
// property to the delegate; the Twitter row reports the social-profile
// property with the Twitter service as its default value.
//
// The current card's add-field list (KRContactGroupPickerViewController)
// offers name and job fields only, the given and family names and the
// organisation among them, which the legacy card always shows in its name
// editor; so the two keep lists of their own, and share the database's
// property names as row titles.

#include "KRStyleProviderProtocol.h"
#include "KRStyleProviding.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRPolicy.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/TableView.h"

#include <optional>
#include <vector>

class KRCardPropertyPicker;
class KRUIPerson;

// The row of a social profile on Twitter; never stored.
inline constexpr KRPropertyID kKRCardPropertyPickerTwitterProperty = kKRPersonSocialProfileProperty + 50000;

// Policies of the card's accounts; an empty entry stands for an account that
// sets no limits.
using KRCardPropertyPickerPolicies = std::vector<base::RefPtr<KRPolicy>>;

class KRCardPropertyPickerDelegate : public KRStyleProviding {
public:
    // A row was tapped; nothing is reported to a delegate without it.
    struct Opt_propertyPicker_selectedProperty {
        virtual ~Opt_propertyPicker_selectedProperty() = default;
        virtual void propertyPicker_selectedProperty(KRCardPropertyPicker* picker, KRPropertyID property) = 0;
    };
    // The Twitter row was tapped: the social-profile property and the service.
    // A delegate without it hears the property alone.
    struct Opt_propertyPicker_selectedProperty_withDefaultValue {
        virtual ~Opt_propertyPicker_selectedProperty_withDefaultValue() = default;
        virtual void propertyPicker_selectedProperty_withDefaultValue(KRCardPropertyPicker* picker, KRPropertyID property,
                                                                      const base::Value& defaultValue) = 0;
    };
};

inline constexpr const char* kKRCardPropertyPickerReuseIdentifier = "KRCardPropertyPickerReuseCell";

class KRCardPropertyPicker : public tk::View,
                             public tk::TableViewDataSource,
                             public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
                             public tk::TableViewDelegate,
                             public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath {
public:
    using Sections = std::vector<std::vector<KRPropertyID>>;

    static base::Ref<KRCardPropertyPicker> initWithFrame(const tk::Rect& frame) {
        return initWithFrame_policies(frame, {});
    }
    static base::Ref<KRCardPropertyPicker> initWithFrame_policies(const tk::Rect& frame,
                                                                  KRCardPropertyPickerPolicies policies);
    ~KRCardPropertyPicker() override;

    // One entry per linked person of the card: the policy of the person's
    // account, empty for an account without one (it accepts any number of
    // values). KRUIPerson::policiesForAllLinkedPeople leaves such people out,
    // which would offer a card kept only in such accounts nothing at all.
    static KRCardPropertyPickerPolicies policiesForAllLinkedPeopleOfPerson(const KRUIPerson& person);

    const KRCardPropertyPickerPolicies& policies() const { return m_policies; }
    // Files the allowed optional properties of the list into their sections
    // and reloads the table; nothing changes without a list.
    void setProperties(const std::optional<std::vector<KRPropertyID>>& properties);
    const Sections& sections() const { return m_sections; }
    // Whether some policy accepts more than 0 values of the property.
    bool propertyIsAllowed(KRPropertyID property) const;

    KRCardPropertyPickerDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRCardPropertyPickerDelegate* delegate) { m_delegate = delegate; }
    // The delegate's; nothing without one (the rows then take the default provider's looks).
    KRStyleProviderProtocol* styleProvider() const;
    tk::TableView* tableView() const { return m_tableView.ptr(); }
    void deselectAllRowsWithAnimation(bool animated);

    // On the view and the table; a provider whose label pickers are not
    // opaque also loses the table's background view.
    void setBackgroundColor(base::RefPtr<tk::Color> color) override;

    // Table: one (empty) section when there is nothing to offer.
    int64_t numberOfSectionsInTableView(tk::TableView* table) override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;

protected:
    KRCardPropertyPicker(const tk::Rect& frame, KRCardPropertyPickerPolicies policies);

private:
    std::optional<KRPropertyID> propertyAtIndexPath(tk::IndexPath path) const;

    KRCardPropertyPickerPolicies m_policies;
    Sections m_sections;
    base::WeakDelegate<KRCardPropertyPickerDelegate> m_delegate;
    base::Ref<tk::TableView> m_tableView;
};
