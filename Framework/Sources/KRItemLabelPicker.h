#pragma once
// Which labels the legacy card offers for one value of a multi-value
// property, and which of them suits a new value best. Its class operations
// are the legacy card's label catalogue: the property groups ask it for the
// label of a new value, the card table whether a label choice is worth
// offering, and the controllers for the label of values they add.
//
// An instance is the view that lets the user pick one of those labels, make a
// custom label on the one-field entry screen or delete a custom label from the
// whole database. It holds one grouped table: section 0 the offered labels,
// section 1 (when the item's people allow custom labels) the custom labels
// and the add row. Its host (the legacy label picker controller) is its
// delegate.
//
// Labels are strings: built-in ones are written "_$!<Home>!$_" (and the maker
// phone's plain label counts as built-in); any other string is a custom label.

#include "KRPropertyGroup.h"
#include "KRSimpleTextInputViewController.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"

#include "Base/Protocol.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/TableView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KRItemLabelPicker;

// Every message is optional. The editor for a new custom label opens only
// when the delegate is a view controller inside a navigation controller.
class KRItemLabelPickerDelegate : public base::Protocol {
public:
    // Picking is over; the host reads selectedLabel() and didCreateNewLabel().
    struct Opt_itemLabelPicker_endedWithSelectionConfirmed_animate {
        virtual ~Opt_itemLabelPicker_endedWithSelectionConfirmed_animate() = default;
        virtual void itemLabelPicker_endedWithSelectionConfirmed_animate(KRItemLabelPicker* picker, bool confirmed,
                                                                         bool animate) = 0;
    };
    // The selected custom label was deleted and "_$!<Other>!$_" selected instead.
    struct Opt_itemLabelPickerDidChangeSelection {
        virtual ~Opt_itemLabelPickerDidChangeSelection() = default;
        virtual void itemLabelPickerDidChangeSelection(KRItemLabelPicker* picker) = 0;
    };
    struct Opt_itemLabelPicker_deletedCustomLabel {
        virtual ~Opt_itemLabelPicker_deletedCustomLabel() = default;
        virtual void itemLabelPicker_deletedCustomLabel(KRItemLabelPicker* picker, const std::string& label) = 0;
    };
    struct Opt_itemLabelPickerDeletedLastCustomLabel {
        virtual ~Opt_itemLabelPickerDeletedLastCustomLabel() = default;
        virtual void itemLabelPickerDeletedLastCustomLabel(KRItemLabelPicker* picker) = 0;
    };
    struct Opt_itemLabelPickerShouldDismissKeyboard {
        virtual ~Opt_itemLabelPickerShouldDismissKeyboard() = default;
        virtual bool itemLabelPickerShouldDismissKeyboard(KRItemLabelPicker* picker) = 0;
    };
};

inline constexpr const char* kKRItemLabelPickerReuseIdentifier = "KRItemLabelPickerReuseCell";

class KRItemLabelPicker
    : public tk::View,
      public tk::TableViewDataSource,
      public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
      public tk::TableViewDataSource::Opt_tableView_canEditRowAtIndexPath,
      public tk::TableViewDataSource::Opt_tableView_commitEditingStyle_forRowAtIndexPath,
      public tk::TableViewDelegate,
      public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_editingStyleForRowAtIndexPath,
      public KRSimpleTextInputViewControllerDelegate,
      public KRSimpleTextInputViewControllerDelegate::Opt_simpleTextInputViewControllerShouldDismissKeyboard {
public:
    using Labels = std::vector<std::string>;
    // The best index when there is none.
    static constexpr int64_t kLabelIndexNotFound = 0x7FFFFFFF;

    // The property's built-in labels; a property without a list of its own gets the e-mail list.
    static const Labels& builtInLabelsForProperty(KRPropertyID property);
    // The labels the policy supports for the property, when it names any; else the built-in list.
    static Labels defaultLabelsForProperty_policy(KRPropertyID property, KRPolicyRef policy);
    // How many of the person's values carry each label: over the group's items
    // of the person and the item being added, or over the person's own values.
    static base::Dictionary copyLabelUsageForPropertyGroup_person(const KRPropertyGroup* group, const KRUIPerson* person);
    static base::Dictionary copyLabelUsageForProperty_person(KRPropertyID property, const KRUIPerson* person);

    // The labels offered for an item of a group (across its writable people)
    // or for one property of one person; nothing when none is offered. The
    // best index goes through `outBestLabelIndex` when given; labels of
    // `forceIncludeLabels` the catalogue knows are offered whatever their
    // limits. The database handle is not used.
    static std::optional<Labels> defaultLabelsForPropertyGroup_index_kinroll_outBestLabelIndex_forceIncludeLabels(
        const KRPropertyGroup* group, int64_t index, KRKinrollRef kinroll, int64_t* outBestLabelIndex,
        const std::optional<Labels>& forceIncludeLabels);
    static std::optional<Labels> defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
        KRPropertyID property, const KRUIPerson* person, KRKinrollRef kinroll, int64_t* outBestLabelIndex,
        const std::optional<Labels>& forceIncludeLabels);
    // The best of the labels offered for the person, or nothing.
    static std::optional<std::string> defaultLabelForProperty_person_kinroll(KRPropertyID property,
                                                                             const KRUIPerson* person,
                                                                             KRKinrollRef kinroll);

    // The built-in labels never listed as custom ones.
    static bool isBuiltInLabel(std::string_view label);

    // A label and its display text; two infos are equal when their labels are.
    struct LabelInfo {
        std::string label;
        std::string localizedLabel;
        bool operator==(const LabelInfo& other) const { return label == other.label; }
        std::string description() const;
    };

    // The picker: its table fills it, and it follows its superview's size.
    static base::Ref<KRItemLabelPicker> initWithFrame(const tk::Rect& frame);
    ~KRItemLabelPicker() override;

    // Takes the group's property and the index when the group is another one.
    void setPropertyGroup_itemIndex(KRPropertyGroup* group, int64_t index);
    KRPropertyGroup* propertyGroup() const { return m_propertyGroup.get(); }
    int64_t itemIndex() const { return m_itemIndex; }
    KRPropertyID property() const { return m_property; }
    // The handle custom labels are read from; one is opened on first use when none was set.
    KRKinrollRef kinroll();
    void setKinroll(base::RefPtr<KRKinroll> kinroll) { m_kinroll = std::move(kinroll); }
    // Labels made earlier while the same card is edited, listed with the custom ones.
    void setAdditionalLabels(Labels labels) { m_additionalLabels = std::move(labels); }
    const Labels& additionalLabels() const { return m_additionalLabels; }
    // The item's label when the picker opened: always offered.
    const std::optional<std::string>& savedLabel() const { return m_savedLabel; }
    void setSavedLabel(std::optional<std::string> label) { m_savedLabel = std::move(label); }
    const std::optional<std::string>& selectedLabel() const { return m_selectedLabel; }
    // Marks the label's row: the first offered one, else the first custom one.
    void setSelectedLabel(std::optional<std::string> label);
    const std::optional<tk::IndexPath>& selectedPath() const { return m_selectedPath; }
    KRItemLabelPickerDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRItemLabelPickerDelegate* delegate) { m_delegate = delegate; }
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) { m_styleProvider = std::move(provider); }
    bool isAddLabelDisabled() const { return m_addLabelDisabled; }
    void setAddLabelDisabled(bool disabled) { m_addLabelDisabled = disabled; }
    // True only while a newly typed label is being reported.
    bool didCreateNewLabel() const { return m_didCreateNewLabel; }
    void setDidCreateNewLabel(bool created) { m_didCreateNewLabel = created; }
    tk::TableView* tableView() const { return m_tableView.ptr(); }

    // The lists (absent until the first reload).
    const std::optional<std::vector<LabelInfo>>& defaultLabelInfos() const { return m_defaultInfos; }
    const std::optional<std::vector<LabelInfo>>& customLabelInfos() const { return m_customInfos; }

    // Rebuilds both lists and the table.
    void reloadData() { reloadItemLabels(); }
    void reloadItemLabels();
    // Whether any writable person of the item allows custom labels for the property.
    bool allowsCustomLabels() const;
    // Whether there is a custom label to delete.
    bool canEdit() const;
    bool isEditing() const;
    void setIsEditing_animate(bool editing, bool animate);
    void toggleEditing();
    // Opens the entry screen for a new custom label.
    void createNewCustomLabel();
    bool shouldPopItem();
    void displayScrollerIndicators();
    void resetLabelCaches();

    void setBackgroundColor(base::RefPtr<tk::Color> color) override;

    // Table.
    int64_t numberOfSectionsInTableView(tk::TableView* table) override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    bool tableView_canEditRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_commitEditingStyle_forRowAtIndexPath(tk::TableView* table, tk::TableViewCellEditingStyle style,
                                                        tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    tk::TableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(tk::TableView* table,
                                                                          tk::IndexPath path) override;

    // The entry screen.
    void simpleTextInputViewController_didCompleteWithValue(KRSimpleTextInputViewController* controller,
                                                            const std::optional<std::string>& value) override;
    bool simpleTextInputViewControllerShouldDismissKeyboard(KRSimpleTextInputViewController* controller) override;

protected:
    explicit KRItemLabelPicker(const tk::Rect& frame);

private:
    static std::optional<Labels> offeredLabels(KRPropertyID property, const KRPropertyGroup* group,
                                               std::vector<const KRUIPerson*> people, int64_t* outBestLabelIndex,
                                               const std::optional<Labels>& forceIncludeLabels);

    base::Ref<KRStyleProviderProtocol> provider() const;
    // Deletes the label from the whole database through a handle of its own,
    // so that nothing else pending on the picker's handle is saved with it.
    bool deleteLabelFromDatabase(const std::string& label);
    void deleteCustomLabelAtIndexPath(tk::IndexPath path);
    void selectRowAtIndexPath(tk::IndexPath path);
    void endPicking(bool confirmed, bool animate);

    base::Ref<tk::TableView> m_tableView;
    base::WeakDelegate<KRItemLabelPickerDelegate> m_delegate;
    base::RefPtr<KRPropertyGroup> m_propertyGroup;
    KRPropertyID m_property = 0;
    int64_t m_itemIndex = 0;
    base::RefPtr<KRKinroll> m_kinroll;
    Labels m_additionalLabels;
    std::optional<std::string> m_savedLabel, m_selectedLabel;
    std::optional<tk::IndexPath> m_selectedPath;
    std::optional<std::vector<LabelInfo>> m_defaultInfos, m_customInfos;
    bool m_addLabelDisabled = false;
    bool m_didCreateNewLabel = false;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
};
