/*
 * Runs the target/selector kind of action, and gives the contact-bound subclasses their route to
 * the delegate and a yes-or-no question put through a sheet. A question passes from
 * askWithSheet_sender to the delegate, comes back through the subclass's sheet callback to
 * answerSheet_confirmed and ends in sheetWasAnswered. In between the action holds a reference to
 * itself, and m_questionSheet says which sheet's answer counts.
 */
#include "KPUIContact/KRContactAction.h"

#include "Base/Format.h"
#include "KPUIContact/KRContactView.h"
#include "KRHostSwitches.h"
#include "Toolkit/NavigationBar.h"
#include "Toolkit/NavigationController.h"

base::Ref<KRContactAction> KRContactAction::initWithTitle_target_selector_destructive(std::string title,
                                                                                      base::RefPtr<base::Object> target,
                                                                                      tk::Selector selector,
                                                                                      bool destructive) {
    return base::adoptRef(new KRContactAction(std::move(title), std::move(target), std::move(selector), destructive));
}

void KRContactAction::performActionWithSender(base::Object* sender) {
    // What the selector runs may drop the last outside reference to this action, and
    // reportFinished still reads m_delegate afterwards.
    base::Ref keep(*this);
    if (base::RefPtr<base::Object> target = m_target; target && !m_selector.isNull()) m_selector.perform(*target, sender);
    reportFinished(true);
}

const KRContactView* KRContactAction::contactViewHoldingSender(base::Object* sender) {
    // The walk starts at the sender itself; a null sender or one that is not a view gives null.
    for (auto* view = dynamic_cast<tk::View*>(sender); view; view = view->superview())
        if (auto* table = dynamic_cast<const KRContactView*>(view)) return table;
    return nullptr;
}

base::Ref<tk::NavigationController> KRContactAction::navigationControllerForScreen(tk::ViewController& root) {
    base::Ref navigation = tk::NavigationController::initWithRootViewController(&root);
    if (KRUIIsGlimcall()) navigation->navigationBar()->setBarStyle(tk::BarStyleBlack);
    return navigation;
}

void KRContactAction::reportFinished(bool finished) {
    auto delegate = lockDelegate();
    if (!delegate) return;
    if (finished) delegate->actionDidFinish(this);
    else delegate->actionWasCanceled(this);
}

void KRContactAction::askWithSheet_sender(tk::ActionSheet& sheet, base::Object* sender) {
    auto delegate = lockDelegate();
    if (!delegate) return;
    // Both are set before the delegate is called, so an answer that arrives during the
    // presentation is already matched.
    m_questionSheet = &sheet;
    keepSelfUntilAnswered();
    delegate->action_presentActionSheet_sender(this, &sheet, sender);
}

void KRContactAction::answerSheet_confirmed(tk::ActionSheet* sheet, bool confirmed) {
    // A tap followed by the dismissal of the same sheet gets here twice; the second time
    // m_questionSheet is null and nothing more happens.
    if (!sheet || sheet != m_questionSheet.get()) return;
    base::Ref keep(*this);
    base::RefPtr<KRContactAction> kept = stopKeepingSelf();
    // The old question is fully cleared before sheetWasAnswered, so a subclass may ask the next
    // one from inside it.
    sheet->setDelegate(nullptr);
    m_questionSheet = nullptr;
    sheetWasAnswered(confirmed);
}

tk::Selector KRContactAction::performActionSelector() {
    return tk::Selector::make<KRContactAction>("performActionWithSender", &KRContactAction::performActionWithSender);
}

std::string KRContactAction::description() const {
    if (!m_target && m_contact)
        return base::format("<%@ %p> %@", className(), base::FormatArg::pointer(this), m_contact->description());
    return base::format("<%@ %p> %@ (%@ %@)", className(), base::FormatArg::pointer(this), m_title,
                        m_target ? m_target->className() : std::string("(null)"), m_selector.name());
}
