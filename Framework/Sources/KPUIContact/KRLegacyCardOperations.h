/*
 * Provides a stateless base class whose setters discard their arguments and whose getters return
 * fixed empty values. A value that is set is therefore never read back, and callers cannot use a
 * getter to check that a setter worked.
 */
#pragma once
// Operations of the legacy card that the current person and unknown-person
// screens accept and ignore alike, so that a host written for either card
// keeps working: setters do nothing, getters answer none or NO.

#include "Base/Object.h"
#include "Base/URL.h"
#include "Toolkit/Image.h"
#include "Toolkit/Selector.h"
#include "Toolkit/View.h"

#include <functional>
#include <optional>
#include <string>

// Nothing here is virtual: a derived class that declares a member of the same name hides this one,
// and calls through this type still reach the empty version.
class KRLegacyCardOperations {
public:
    tk::View* customHeaderView() const { return nullptr; }
    void setCustomHeaderView(tk::View*) {}
    tk::View* customFooterView() const { return nullptr; }
    void setCustomFooterView(tk::View*) {}
    std::optional<std::string> attribution() const { return std::nullopt; }
    void setAttribution(const std::optional<std::string>&) {}
    void setAttribution_target_selector(const std::optional<std::string>&, base::Object*, const tk::Selector&) {}
    bool shareMessageBodyIsHTML() const { return false; }
    void setShareMessageBodyIsHTML(bool) {}
    std::optional<std::string> shareMessageBody() const { return std::nullopt; }
    void setShareMessageBody(const std::optional<std::string>&) {}
    std::optional<std::string> shareMessageSubject() const { return std::nullopt; }
    void setShareMessageSubject(const std::optional<std::string>&) {}
    std::optional<base::URL> shareLocationURL() const { return std::nullopt; }
    void setShareLocationURL(const std::optional<base::URL>&) {}
    tk::Image* shareLocationSnapshotImage() const { return nullptr; }
    void setShareLocationSnapshotImage(tk::Image*) {}
    using LocationShareCallback = std::function<void()>;
    // The null converts to an empty std::function. Calling that throws std::bad_function_call, so
    // test the result first.
    LocationShareCallback willTweetLocationCallback() const { return nullptr; }
    void setWillTweetLocationCallback(LocationShareCallback) {}
    LocationShareCallback willWeiboLocationCallback() const { return nullptr; }
    void setWillWeiboLocationCallback(LocationShareCallback) {}

protected:
    // Protected, so nobody can delete an object through a pointer to this class; that is why the
    // destructor need not be virtual.
    ~KRLegacyCardOperations() = default;
};
