#pragma once
// The view under the legacy card table: while editing, the delete-card
// button; below it an optional attribution line and an optional accessory
// view supplied by the host. The footer is the delegate of its delete action
// and hands it its style provider.

#include "KRPersonTableAction.h"
#include "KRPersonTableActionDelegate.h"
#include "KRStyleProviderProtocol.h"

#include "Toolkit/Button.h"
#include "Toolkit/Selector.h"
#include "Toolkit/View.h"

#include <optional>
#include <string>

class KRPersonTableFooterView : public tk::View, public KRPersonTableActionDelegate {
public:
    static base::Ref<KRPersonTableFooterView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRPersonTableFooterView(frame));
    }
    ~KRPersonTableFooterView() override;

    // A new delete action (style 1) in the delete view, made when missing;
    // the delete view is transparent unless editing. Animated changes nothing.
    void setDeleteActionWithTitle_target_selector_animated(std::string title, base::Object* target,
                                                           KRPersonTableAction::Selector selector, bool animated);
    void removeDeleteAction();
    KRPersonTableAction* deleteAction() const { return m_deleteAction.get(); }
    tk::View* deleteView() const { return m_deleteView.get(); }

    // No text removes the attribution button; otherwise it shows the text,
    // enabled or not, and an enabled one sends the action on a tap.
    void setAttribution_enabled_target_action(std::optional<std::string> attribution, bool enabled, base::Object* target,
                                              tk::Selector action);
    std::optional<std::string> attribution() const;
    bool isAttributionEnabled() const;
    tk::Button* attributionButton() const { return m_attributionButton.get(); }

    // On a change, the delete view turns opaque (editing) or transparent and
    // the footer lays out again; the caller animates.
    void setEditing(bool editing) { setEditing_animated(editing, false); }
    void setEditing_animated(bool editing, bool animated);
    // The flag alone, the views untouched.
    void setTableEditing(bool editing) { m_editing = editing; }
    bool isEditing() const { return m_editing; }

    base::RefPtr<tk::View> accessoryView() const { return m_accessoryView.get(); }
    void setAccessoryView(base::RefPtr<tk::View> view);

    tk::Rect deleteViewFrame() const;
    tk::Rect attributionFrame() const;
    tk::Size sizeThatFits(const tk::Size& size) const override;
    void layoutSubviews() override;

    KRStyleProviderProtocol* styleProvider() const override { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) { m_styleProvider = std::move(provider); }

private:
    explicit KRPersonTableFooterView(const tk::Rect& frame) : tk::View(frame) {}
    base::Ref<KRStyleProviderProtocol> provider() const;
    bool showsDeleteArea() const { return m_editing && m_deleteView && m_deleteAction; }

    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    bool m_editing = false;
    base::RefPtr<tk::View> m_deleteView;
    base::RefPtr<KRPersonTableAction> m_deleteAction;
    base::RefPtr<tk::Button> m_attributionButton;
    // Held only as a subview.
    base::WeakPtr<tk::View> m_accessoryView;
};
