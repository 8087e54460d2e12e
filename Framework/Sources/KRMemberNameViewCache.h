#pragma once
// The fonts and text attributes of the contact list's names, kept per style
// provider for the whole process so that scrolling builds no fonts. Entries
// are keyed by what a provider's answers depend on, its class (and, for a
// provider that forwards, the class it forwards to), never by the provider
// object: providers are short-lived and a new one at a freed one's address
// may be of another style. The platform cache behind it may drop entries
// under memory pressure; every entry is dropped when the text size changes.
// Main thread only.

#include "Base/Cache.h"
#include "Base/NotificationCenter.h"
#include "Base/Value.h"
#include "KRStyleProviderProtocol.h"

#include <string>
#include <string_view>

inline constexpr const char* MemberNameRegularFontKey = "MemberNameRegularFont";
inline constexpr const char* MemberNameBoldFontKey = "MemberNameBoldFont";
inline constexpr const char* MemberNamePlaceholderFontKey = "MemberNamePlaceholderFont";
inline constexpr const char* RegularTextAttributesKey = "RegularTextAttributes";
inline constexpr const char* BoldTextAttributesKey = "BoldTextAttributes";
inline constexpr const char* DisabledRegularTextAttributesKey = "DisabledRegularTextAttributes";
inline constexpr const char* DisabledBoldTextAttributesKey = "DisabledBoldTextAttributes";

class KRMemberNameViewCache final : public base::Object {
public:
    static KRMemberNameViewCache& sharedInstance();

    base::Ref<tk::Font> memberNameRegularFontForStyleProvider(KRStyleProviderProtocol& provider);
    base::Ref<tk::Font> memberNameBoldFontForStyleProvider(KRStyleProviderProtocol& provider);
    base::Ref<tk::Font> memberNamePlaceholderFontForStyleProvider(KRStyleProviderProtocol& provider);
    // Two entries each: the font and the foreground colour
    // (TextAttributes::kFontAttribute, TextAttributes::kForegroundColorAttribute).
    base::Dictionary regularTextAttributesForStyleProvider(KRStyleProviderProtocol& provider);
    base::Dictionary boldTextAttributesForStyleProvider(KRStyleProviderProtocol& provider);
    base::Dictionary placeholderTextAttributesForStyleProvider(KRStyleProviderProtocol& provider);
    base::Dictionary disabledRegularTextAttributesForStyleProvider(KRStyleProviderProtocol& provider);
    base::Dictionary disabledBoldTextAttributesForStyleProvider(KRStyleProviderProtocol& provider);

    // The provider's entries, made empty when there are none.
    base::Dictionary& _cacheForStyleProvider(KRStyleProviderProtocol& provider);
    // Drops every entry, so the next use builds them at the new text size.
    void contentSizeCategoryDidChange();

private:
    KRMemberNameViewCache();
    base::Ref<tk::Font> _font(KRStyleProviderProtocol& provider, const char* key,
                              KRFontRef (KRStyleProviderProtocol::*answer)());
    base::Dictionary _textAttributes(KRStyleProviderProtocol& provider, std::string_view key, const char* fontKey,
                                     KRFontRef (KRStyleProviderProtocol::*font)(),
                                     KRColorRef (KRStyleProviderProtocol::*color)());

    base::Ref<base::Cache> m_styleProvidersCache;
    base::ObserverToken m_contentSizeObserver;
};
