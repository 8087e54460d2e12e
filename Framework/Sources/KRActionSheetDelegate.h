#pragma once
// Turns an action sheet's dismissal into a call of one operation of a
// target, which takes the sheet and the button index. The target is not owned.
//
//   auto relay = KRActionSheetDelegate::initWithActionSheetTarget_action(
//       this, KR_SHEET_ACTION(KRPhotoMenu, actionSheetDidDismiss));
//   sheet->setDelegate(relay.ptr());

#include "Toolkit/ActionSheet.h"

#include <cstdint>
#include <functional>
#include <string>

class KRActionSheetDelegate : public base::Object,
                              public tk::ActionSheetDelegate,
                              public tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex {
public:
    // An operation by name, with the test whether a target answers it.
    class Action {
    public:
        template <typename C> static Action make(std::string name, void (C::*method)(tk::ActionSheet*, int64_t)) {
            Action action;
            action.m_name = std::move(name);
            action.m_answers = [](const base::Object& target) { return dynamic_cast<const C*>(&target) != nullptr; };
            action.m_call = [method](base::Object& target, tk::ActionSheet* sheet, int64_t index) {
                if (auto* typed = dynamic_cast<C*>(&target)) (typed->*method)(sheet, index);
            };
            return action;
        }
        const std::string& name() const { return m_name; }
        bool isAnsweredBy(const base::Object& target) const { return m_answers && m_answers(target); }
        void perform(base::Object& target, tk::ActionSheet* sheet, int64_t index) const {
            if (m_call) m_call(target, sheet, index);
        }

    private:
        std::string m_name;
        std::function<bool(const base::Object&)> m_answers;
        std::function<void(base::Object&, tk::ActionSheet*, int64_t)> m_call;
    };

    // The target must answer the action, else an assertion fails before anything is made.
    static base::Ref<KRActionSheetDelegate> initWithActionSheetTarget_action(base::Object* target, Action action);

    base::RefPtr<base::Object> target() const { return m_target.get(); }
    const Action& action() const { return m_action; }

    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) override;

protected:
    KRActionSheetDelegate(base::Object* target, Action action);

private:
    base::WeakPtr<base::Object> m_target;
    Action m_action;
};

#define KR_SHEET_ACTION(Class, method) ::KRActionSheetDelegate::Action::make(#method, &Class::method)
