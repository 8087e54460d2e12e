/*
 * Answers requests for a style provider's name fonts and text attributes out of a dictionary, and
 * asks the provider only when the entry is missing. The public getters do no work themselves: they
 * pick an entry key and the provider methods to call, and pass them to _font or _textAttributes.
 * _textAttributes takes its font through _font, so fonts and attribute sets lie side by side in
 * one dictionary and share font objects. Entries can vanish between calls, so a getter has to be
 * able to build its answer again at any time.
 */
#include "KRMemberNameViewCache.h"

#include "Base/Once.h"
#include "Categories/Label+TextAttributes.h"
#include "KRCustomAppearanceProvider.h"
#include "Toolkit/Application.h"

#include <typeinfo>

namespace {

// Where the placeholder's attributes are kept, apart from the exported keys.
constexpr const char* kPlaceholderTextAttributesKey = "MemberNamePlaceholderTextAttributes";

// One provider class's entries, as the platform cache keeps objects.
class ProviderEntries final : public base::Object {
public:
    base::Dictionary entries;
};

// What a provider's answers depend on: its class, and for a provider that
// forwards, the class of the provider it forwards to.
std::string keyForStyleProvider(KRStyleProviderProtocol& provider) {
    // typeid on a reference gives the class of the actual object, so a subclass of a provider gets
    // a key, and so entries, of its own.
    std::string key = typeid(provider).name();
    // Two forwarding providers of the same class can answer differently, so the held class is
    // joined on after a slash. One that forwards to class B gets "A/B", one that forwards to C
    // gets "A/C". The held provider must not be null here.
    if (auto* custom = dynamic_cast<KRCustomAppearanceProvider*>(&provider)) {
        const KRStyleProvider& held = *custom->heldProvider();
        key += std::string("/") + typeid(held).name();
    }
    return key;
}

}  // namespace

KRMemberNameViewCache& KRMemberNameViewCache::sharedInstance() {
    static base::OnceValue<base::Ref<KRMemberNameViewCache>> shared;
    // The first call makes the object; later calls get the same one.
    return *shared.get([] { return base::adoptRef(new KRMemberNameViewCache); });
}

KRMemberNameViewCache::KRMemberNameViewCache() : m_styleProvidersCache(base::Cache::create()) {
    // The block holds a bare this. That relies on the object living as long as the process, which
    // is why the constructor is private and sharedInstance is the one maker.
    m_contentSizeObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::ContentSizeCategoryDidChangeNotification, nullptr,
        [this](const base::Notification&) { contentSizeCategoryDidChange(); });
}

base::Dictionary& KRMemberNameViewCache::_cacheForStyleProvider(KRStyleProviderProtocol& provider) {
    const std::string key = keyForStyleProvider(provider);
    base::RefPtr<ProviderEntries> entries = m_styleProvidersCache->objectOfTypeForKey<ProviderEntries>(key);
    if (!entries) {
        entries = base::adoptRef(new ProviderEntries);
        // Stored before returning, because the local pointer ends with this method and the cache's
        // hold is then what keeps the returned reference valid.
        m_styleProvidersCache->setObject_forKey(base::Ref<base::Object>(*entries), key);
    }
    // The cache keeps the entries; they live until it drops them.
    return entries->entries;
}

void KRMemberNameViewCache::contentSizeCategoryDidChange() { m_styleProvidersCache->purge(); }

// Returns the kept font, or asks the provider through the given method and keeps the answer under
// the key.
base::Ref<tk::Font> KRMemberNameViewCache::_font(KRStyleProviderProtocol& provider, const char* key,
                                                 KRFontRef (KRStyleProviderProtocol::*answer)()) {
    base::Dictionary& entries = _cacheForStyleProvider(provider);
    if (base::RefPtr<tk::Font> kept = entries.get(key).asObjectOf<tk::Font>()) return kept.releaseNonNull();
    KRFontRef made = (provider.*answer)();
    // A provider that gives no font gets the one for body text. That is kept like any other, so
    // the provider is not asked again while the entry lasts.
    base::Ref<tk::Font> font = made ? made.releaseNonNull() : tk::Font::preferredFontForTextStyle(tk::FontTextStyleBody);
    entries.set(key, base::Value(base::RefPtr<base::Object>(font.ptr())));
    return font;
}

base::Dictionary KRMemberNameViewCache::_textAttributes(KRStyleProviderProtocol& provider, std::string_view key,
                                                        const char* fontKey, KRFontRef (KRStyleProviderProtocol::*font)(),
                                                        KRColorRef (KRStyleProviderProtocol::*color)()) {
    if (const base::Dictionary* kept = _cacheForStyleProvider(provider).get(key).asDictionary()) return *kept;
    base::Dictionary attributes;
    // Going through _font means the regular and disabled regular sets use the same font object,
    // and a font already asked for by itself is not made twice.
    attributes.set(TextAttributes::kFontAttribute,
                   base::Value(base::RefPtr<base::Object>(_font(provider, fontKey, font).ptr())));
    // The colour has no entry of its own; the provider is asked for it whenever a set has to be
    // built.
    attributes.set(TextAttributes::kForegroundColorAttribute,
                   base::Value(base::RefPtr<base::Object>((provider.*color)())));
    // The dictionary is looked up afresh instead of being held from the first line, since the
    // provider has been called in between and the cache may have dropped the entries by now.
    _cacheForStyleProvider(provider).set(std::string(key), base::Value(attributes));
    return attributes;
}

base::Ref<tk::Font> KRMemberNameViewCache::memberNameRegularFontForStyleProvider(KRStyleProviderProtocol& provider) {
    return _font(provider, MemberNameRegularFontKey, &KRStyleProviderProtocol::memberNameRegularFont);
}

base::Ref<tk::Font> KRMemberNameViewCache::memberNameBoldFontForStyleProvider(KRStyleProviderProtocol& provider) {
    return _font(provider, MemberNameBoldFontKey, &KRStyleProviderProtocol::memberNameBoldFont);
}

base::Ref<tk::Font> KRMemberNameViewCache::memberNamePlaceholderFontForStyleProvider(KRStyleProviderProtocol& provider) {
    return _font(provider, MemberNamePlaceholderFontKey, &KRStyleProviderProtocol::memberNamePlaceholderFont);
}

base::Dictionary KRMemberNameViewCache::regularTextAttributesForStyleProvider(KRStyleProviderProtocol& provider) {
    return _textAttributes(provider, RegularTextAttributesKey, MemberNameRegularFontKey,
                           &KRStyleProviderProtocol::memberNameRegularFont,
                           &KRStyleProviderProtocol::memberNameTextColor);
}

base::Dictionary KRMemberNameViewCache::boldTextAttributesForStyleProvider(KRStyleProviderProtocol& provider) {
    return _textAttributes(provider, BoldTextAttributesKey, MemberNameBoldFontKey,
                           &KRStyleProviderProtocol::memberNameBoldFont, &KRStyleProviderProtocol::memberNameTextColor);
}

// Uses the ordinary text colour, so it differs from the regular set in its font.
base::Dictionary KRMemberNameViewCache::placeholderTextAttributesForStyleProvider(KRStyleProviderProtocol& provider) {
    return _textAttributes(provider, kPlaceholderTextAttributesKey, MemberNamePlaceholderFontKey,
                           &KRStyleProviderProtocol::memberNamePlaceholderFont,
                           &KRStyleProviderProtocol::memberNameTextColor);
}

// Shares the regular font's entry and differs from the regular set in colour alone; the disabled
// bold set below does the same with the bold font.
base::Dictionary KRMemberNameViewCache::disabledRegularTextAttributesForStyleProvider(KRStyleProviderProtocol& provider) {
    return _textAttributes(provider, DisabledRegularTextAttributesKey, MemberNameRegularFontKey,
                           &KRStyleProviderProtocol::memberNameRegularFont,
                           &KRStyleProviderProtocol::memberNameDisabledTextColor);
}

base::Dictionary KRMemberNameViewCache::disabledBoldTextAttributesForStyleProvider(KRStyleProviderProtocol& provider) {
    return _textAttributes(provider, DisabledBoldTextAttributesKey, MemberNameBoldFontKey,
                           &KRStyleProviderProtocol::memberNameBoldFont,
                           &KRStyleProviderProtocol::memberNameDisabledTextColor);
}
