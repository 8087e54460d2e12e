#pragma once
// Card content providers: the principal class of a card content plug-in. A
// provider is made for the one person a legacy card displays and may give the
// card a header of its own, tabs and a content view per tab over the card
// table. A provider is an object of a class registered by name
// (base::ClassRegistry), made through KRCardContentProviderClass; the optional
// operations are asked with base::implements, as a delegate's are.

#include "Base/Object.h"
#include "Base/Protocol.h"
#include "ContactsDatabase/KRRecord.h"
#include "Toolkit/Color.h"
#include "Toolkit/Image.h"
#include "Toolkit/SegmentedControl.h"
#include "Toolkit/View.h"

#include <string>

class KRCardContentProvider : public base::Object {
public:
    // Made for the one displayed person; answers the provider (usually itself) or nothing.
    virtual base::RefPtr<KRCardContentProvider> initWithPerson(KRRecordRef person) = 0;
    // The card's own header outside editing, owned by the caller.
    virtual base::RefPtr<tk::View> newCustomHeaderView() = 0;
    // Shown over the card table for the selected tab; nothing shows the card table.
    virtual base::RefPtr<tk::View> newContentViewForItemAtIndex(int64_t index) = 0;
    // The tabs; their value-changed event selects another index.
    virtual base::Ref<tk::SegmentedControl> newContentSwitchingControl() = 0;
    virtual int64_t defaultContentIndex() = 0;
    // Drawn under the tabs.
    virtual base::RefPtr<tk::Image> contentSwitchingControlPocketShadow() = 0;

    struct Opt_backgroundColor {
        virtual ~Opt_backgroundColor() = default;
        virtual base::RefPtr<tk::Color> backgroundColor() = 0;
    };
    struct Opt_contentSwitchingControlBorder {
        virtual ~Opt_contentSwitchingControlBorder() = default;
        virtual base::RefPtr<tk::Image> contentSwitchingControlBorder() = 0;
    };
    struct Opt_showsContentSwitchingControl {
        virtual ~Opt_showsContentSwitchingControl() = default;
        virtual bool showsContentSwitchingControl() = 0;
    };
    struct Opt_style {
        virtual ~Opt_style() = default;
        virtual int64_t style() = 0;
    };
};

// A provider class found in a plug-in: its registered name, or none.
class KRCardContentProviderClass {
public:
    KRCardContentProviderClass() = default;
    explicit KRCardContentProviderClass(std::string name) : m_name(std::move(name)) {}

    const std::string& name() const { return m_name; }
    explicit operator bool() const { return !m_name.empty(); }
    bool operator==(const KRCardContentProviderClass&) const = default;

    // Whether the registered class of that name makes card content providers.
    static bool conformsToProtocol(std::string_view name);
    // A new provider for the person; nothing without a class or when the
    // provider's initialiser answers nothing.
    base::RefPtr<KRCardContentProvider> initWithPerson(KRRecordRef person) const;

private:
    std::string m_name;
};
