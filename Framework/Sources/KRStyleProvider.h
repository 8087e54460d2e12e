#pragma once
// The base style provider: the plain phone card and list. Subclasses change
// a few dozen answers each for other devices and hosts. A provider holds no
// state: two of the same class answer alike, and every request for one makes
// a new object.

#include "KRStyleProviderProtocol.h"

#include <string>

class KRStyleProvider : public KRStyleProviderProtocol {
public:
    // Style 0 of the class asked.
    static base::Ref<KRStyleProvider> defaultStyleProvider() { return defaultStyleProviderForStyle(0); }
    // 1 video call, 2 maps (its tablet variant on the tablet), 3 phone, 4 car
    // display; any other style the tablet provider on the tablet, else a new
    // provider of the class asked (subclasses restate this pair of factories).
    static base::Ref<KRStyleProvider> defaultStyleProviderForStyle(KRInt style);

    // The text-size category the member-list metrics follow.
    static std::string preferredContentSizeCategoryName();
    // Member-list metrics by text-size category.
    static float memberRowHeight();
    static float memberHeaderRowHeight();
    static float memberHeaderTextBaseline();
    static float memberTextBaseline();
    // The same metrics of this provider's class.
    virtual float classMemberRowHeight() const { return memberRowHeight(); }
    virtual float classMemberHeaderRowHeight() const { return memberHeaderRowHeight(); }
    virtual float classMemberHeaderTextBaseline() const { return memberHeaderTextBaseline(); }
    virtual float classMemberTextBaseline() const { return memberTextBaseline(); }

#define KR_STYLE_OP(T, name, P, A, S, answer) T name P override;
#define KR_STYLE_OP_HAND(T, name, P, A, S) T name P override;
#define KR_STYLE_CLASS_OP(T, name, P, A, S, answer) virtual T name P;
#define KR_STYLE_CLASS_OP_HAND(T, name, P, A, S) virtual T name P;
#include "KRStyleProviderOperations.inc"
#undef KR_STYLE_OP
#undef KR_STYLE_OP_HAND

protected:
    KRStyleProvider() = default;
    using Maker = base::Ref<KRStyleProvider> (*)();
    // The provider for a style number; `receiver` makes one of the class asked.
    static base::Ref<KRStyleProvider> chooseForStyle(KRInt style, Maker receiver);
};

// The factories of a provider subclass: style 0 and unassigned styles make one
// of this class (off the tablet).
#define KR_STYLE_PROVIDER_FACTORIES(Class)                                                                  \
    static base::Ref<KRStyleProvider> defaultStyleProvider() { return defaultStyleProviderForStyle(0); }    \
    static base::Ref<KRStyleProvider> defaultStyleProviderForStyle(KRInt style) {                           \
        return chooseForStyle(style, [] { return base::Ref<KRStyleProvider>(base::adoptRef(new Class)); }); \
    }
