// The row being edited, pinning the keyboard across the table's updates,
// scrolling to and focusing the edited field, and the table's insets around
// the keyboard.

#include "KRPersonTableViewDataSource.h"

#include "KRMultiCell.h"
#include "KRPersonEditDelegate.h"

#include "Base/Assert.h"
#include "Categories/View+KRUIViewIndexPathDrillDown.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/Window.h"

namespace {

constexpr const char* kKeyboardAnimationID = "KRPersonTableViewKeyboardAnimation";

// The first responder of the table's window when it is a view inside the table.
tk::View* firstResponderInside(tk::View* container) {
    // A null container, or one that is in no window, leaves the window null, and dynamic_cast of a
    // null pointer is null, so both cases end in a null result. A first responder that is not a
    // tk::View drops out the same way.
    tk::Window* window = container ? container->window() : nullptr;
    auto* view = dynamic_cast<tk::View*>(window ? window->firstResponder() : nullptr);
    return view && view->isDescendantOfView(container) ? view : nullptr;
}

}  // namespace

// ---- The row being edited

void KRPersonTableViewDataSource::setLastActiveMultiCellContentView(base::RefPtr<KRMultiCellContentView> view) {
    // Holds this object for the whole call, because members are still read and written after the
    // responder calls below.
    base::Ref keep(*this);
    // Stored before any focus change, so code reached from becomeFirstResponder already sees the
    // new view.
    m_lastActiveMultiCellContentView = view;
    if (view) {
        view->becomeFirstResponder();
    } else if (tk::View* first = firstResponderInside(m_tableView.get())) {
        // A null view drops the focus, but only when the first responder lies inside the table. A
        // responder elsewhere in the window keeps it.
        base::Ref keepFirst(*first);
        first->resignFirstResponder();
    }
    // The path is worked out from the view's cell. A null view, or one without a cell, leaves it
    // empty, so the setter below clears the remembered path too and the view and path change
    // together.
    std::optional<tk::IndexPath> path;
    if (view && view->cell() && m_tableView) path = m_tableView->indexPathForCell(view->cell());
    setLastActiveMultiCellIndexPath(path);
}

// Changes the path and leaves the remembered content view alone. It also cancels a pending delayed
// focus, which belonged to the earlier path, so m_attemptDelayedBecomeFirstResponder has to be set
// after this call, not before it.
void KRPersonTableViewDataSource::setLastActiveMultiCellIndexPath(std::optional<tk::IndexPath> indexPath) {
    m_lastActiveMultiCellIndexPath = std::move(indexPath);
    m_attemptDelayedBecomeFirstResponder = false;
}

// Header fields have index paths in a section number of their own, which is answered by the header
// view and not by the table. For other sections the result is null when the table has no cell for
// the path at the moment, or when the cell is not a KRMultiCell.
tk::View* KRPersonTableViewDataSource::entryFieldForIndexPath(tk::IndexPath indexPath) {
    if (indexPath.section == kKRPersonTableHeaderRowSection) {
        KRPersonTableHeaderView* header = tableHeaderView();
        return header ? header->entryFieldForRow(indexPath.row) : nullptr;
    }
    auto* cell = dynamic_cast<KRMultiCell*>(m_tableView ? m_tableView->cellForRowAtIndexPath(indexPath) : nullptr);
    return cell ? cell->multiCellContentView() : nullptr;
}

void KRPersonTableViewDataSource::scrollToLastActiveEntryFieldAnimated_becomeFirstResponder(bool animated,
                                                                                            bool becomeFirstResponder) {
    if (!m_unusedPropertyGroupsStore || !m_lastActiveMultiCellIndexPath || !m_tableView) return;
    base::Ref keep(*this);
    // Taken as a copy, since scrolling can lead to scrollViewDidScroll, which may rewrite the
    // member.
    const tk::IndexPath path = *m_lastActiveMultiCellIndexPath;
    tk::View* field = nullptr;
    if (path.section == kKRPersonTableHeaderRowSection) {
        KRPersonTableHeaderView* header = tableHeaderView();
        if (!header) return;
        // The field's bounds are converted to table coordinates below, so the header has to be
        // laid out first or the table would scroll to an old position.
        header->layoutIfNeeded();
        field = header->entryFieldForRow(path.row);
        if (!field) return;
        KR_ASSERT(field->isDescendantOfView(header), "Should have created the responder inside the header view.");
        m_tableView->scrollRectToVisible_animated(field->convertRect_toView(field->bounds(), m_tableView.get()),
                                                  animated);
    } else {
        m_tableView->scrollToRowAtIndexPath_atScrollPosition_animated(path, tk::TableViewScrollPositionNone, animated);
        field = entryFieldForIndexPath(path);
        // A row outside the visible area may have no cell yet. The flag hands the focus request
        // over to scrollViewDidScroll, which completes it once the cell exists.
        if (!field && becomeFirstResponder) m_attemptDelayedBecomeFirstResponder = true;
    }
    // Scrolling happens in both modes, but a field is focused here only while the table is being
    // edited.
    if (m_editing && becomeFirstResponder && field) field->becomeFirstResponder();
}

void KRPersonTableViewDataSource::scrollViewDidScroll(tk::ScrollView* scrollView) {
    base::Ref keep(*this);
    // Finishes the request left by scrollToLastActiveEntryFieldAnimated_becomeFirstResponder. Each
    // scroll looks for the cell again, and the first time it is found its content view is focused.
    // That call ends in setLastActiveMultiCellIndexPath, which clears the flag, so a request is
    // served once.
    if (scrollView == m_tableView.get() && m_attemptDelayedBecomeFirstResponder && m_lastActiveMultiCellIndexPath)
        if (auto* cell = dynamic_cast<KRMultiCell*>(m_tableView->cellForRowAtIndexPath(*m_lastActiveMultiCellIndexPath)))
            setLastActiveMultiCellContentView(cell->multiCellContentView());
    if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSource_scrollViewDidScroll(this, scrollView);
}

void KRPersonTableViewDataSource::scrollViewWillBeginDragging(tk::ScrollView*) {
    auto delegate = m_delegate.lock();
    if (!delegate) return;
    // The callback is optional: the cast finds out whether the edit delegate implements it, and a
    // null delegate or one without it gets no call.
    if (auto* dragging =
            dynamic_cast<KRPersonEditDelegate::Opt_personScrollViewWillBeginDragging*>(delegate->editDelegate()))
        dragging->personScrollViewWillBeginDragging(nullptr);
}

// ---- Pinning

void KRPersonTableViewDataSource::beginPinning() {
    // A repeated call while pinned changes nothing, so the responder and path recorded first are
    // the ones endPinning works with.
    if (isPinning() || m_isPinningLocked || !m_tableView) return;
    base::Ref keep(*this);
    tk::Window* window = m_tableView->window();
    auto* responder = dynamic_cast<tk::View*>(window ? window->firstResponder() : nullptr);
    if (!responder) return;
    std::optional<tk::IndexPath> path;
    tk::View* content = nullptr;
    KRPersonTableHeaderView* header = tableHeaderView();
    if (header && responder->isDescendantOfView(header)) {
        // Row 0 stands for the header as a whole, whichever of its fields has the focus. The field
        // itself is found again through the relative path, and endPinning looks only at the
        // section.
        path = _indexPathForHeaderViewRow(0);
        content = header->editingView();
    } else if (KRMultiCellContentView* active = m_lastActiveMultiCellContentView.get();
               active && responder->isDescendantOfView(active)) {
        path = m_lastActiveMultiCellIndexPath;
        content = active;
    }
    // A responder that is in neither the header nor the last active content view is not pinned,
    // and neither is one whose row has no remembered path.
    if (!path) return;
    m_pinningResponder = responder;
    // Pinning must come before the focus is given up at the end of this method, so that the input
    // views are already held when the responder resigns.
    responder->beginPinningInputViews();
    m_pinningMultiCellIndexPath = path;
    // Records the responder's place below the content view as a list of steps and not as a
    // pointer, so endPinning can look up the same place in whatever view the row has by then. The
    // list stays empty when there is no content view or the responder lies outside it.
    m_pinningMultiCellRelativeIndexPath = content && responder->isDescendantOfView(content)
                                              ? KRUIViewIndexPathDrillDown::krIndexPathOfSubview(*content, *responder)
                                              : std::vector<size_t>();
    // Comes last because it clears the remembered view and path, which were needed above, and
    // resigns the responder.
    setLastActiveMultiCellContentView(nullptr);
}

void KRPersonTableViewDataSource::endPinning() {
    if (!isPinning() || m_isPinningLocked) return;
    base::Ref keep(*this);
    bool refocused = false;
    // A copy, because cancelPinning and the code reached by focusing may reset the member.
    const std::optional<tk::IndexPath> path = m_pinningMultiCellIndexPath;
    if (path && m_tableView && path->section != kKRPersonTableHeaderRowSection) {
        // Asks the table for the row's present cell, which need not be the one that was there when
        // pinning began.
        auto* cell = dynamic_cast<KRMultiCell*>(m_tableView->cellForRowAtIndexPath(*path));
        KRMultiCellContentView* content = cell ? cell->multiCellContentView() : nullptr;
        tk::View* view =
            content ? KRUIViewIndexPathDrillDown::krSubviewAtIndexPath(*content, m_pinningMultiCellRelativeIndexPath)
                    : nullptr;
        // A view outside any window is not asked to take the focus. The result stays false and the
        // alternate is tried below.
        if (view && view->window()) refocused = view->becomeFirstResponder();
    } else if (path && m_tableView) {
        KRPersonTableHeaderView* header = tableHeaderView();
        tk::View* tableHeader = m_tableView->tableHeaderView();
        // The header's field is considered only while the header is mounted in the table's own
        // header view. A header placed elsewhere goes on to the alternate.
        if (header && tableHeader && header->isDescendantOfView(tableHeader) && header->editingView()) {
            tk::View* view = KRUIViewIndexPathDrillDown::krSubviewAtIndexPath(*header->editingView(),
                                                                              m_pinningMultiCellRelativeIndexPath);
            // The field must also overlap the table's bounds. One that has been scrolled out of
            // them is not focused here.
            if (view && view->window() &&
                view->convertRect_toView(view->bounds(), m_tableView.get()).intersects(m_tableView->bounds()))
                refocused = view->becomeFirstResponder();
        }
    }
    if (!refocused) {
        base::RefPtr<KRMultiCellContentView> alternate = m_pinningMultiCellContentViewAlternate;
        // The alternate counts only if its cell still has an index path in this table. Without one
        // there is nothing to move the focus to, and pinning is cancelled.
        if (alternate && alternate->cell() && m_tableView && m_tableView->indexPathForCell(alternate->cell())) {
            setLastActiveMultiCellContentView(alternate);
        } else {
            // cancelPinning releases the input views and clears the same fields as the lines
            // below, hence the return.
            cancelPinning();
            return;
        }
    }
    // Released only after the new focus is in place, so the input views stay pinned through the
    // change of responder.
    if (m_pinningResponder) m_pinningResponder->endPinningInputViews();
    m_pinningResponder = nullptr;
    m_pinningMultiCellIndexPath.reset();
    m_pinningMultiCellRelativeIndexPath.clear();
    m_pinningMultiCellContentViewAlternate = nullptr;
}

void KRPersonTableViewDataSource::cancelPinning() {
    // Moved into a local, which keeps the responder alive for the comparison with the first
    // responder below.
    base::RefPtr<tk::Responder> pinned = std::move(m_pinningResponder);
    if (pinned) pinned->endPinningInputViews();
    tk::Keyboard& keyboard = tk::Keyboard::shared();
    if (!keyboard.automaticAppearanceEnabled() && m_tableView) {
        tk::Window* window = m_tableView->window();
        tk::Responder* first = window ? window->firstResponder() : nullptr;
        // Applies when the keyboard does not appear automatically. It is sent away if nothing
        // inside the table has the focus, or if the focus is still on the responder that was
        // pinned. Another focused field in the table keeps it up.
        if (!firstResponderInside(m_tableView.get()) || (pinned && first == pinned.get()))
            keyboard.orderOutWithDuration(0);
    }
    m_pinningMultiCellIndexPath.reset();
    m_pinningMultiCellRelativeIndexPath.clear();
    m_pinningMultiCellContentViewAlternate = nullptr;
    // Unlike endPinning, which returns early while locked, cancelling goes ahead in spite of the
    // lock and lifts it.
    m_isPinningLocked = false;
}

// ---- The keyboard

void KRPersonTableViewDataSource::_startObservingKeyboard() {
    auto& center = base::NotificationCenter::defaultCenter();
    // Both handlers capture a bare pointer to this object, so the tokens must be given up through
    // _stopObservingKeyboard before it goes away. _tearDownFocusAndEditing does that.
    m_keyboardWillShowObserver =
        center.addObserver(tk::KeyboardWillShowNotification, nullptr, [this](const base::Notification& notice) {
            base::Ref keep(*this);
            _keyboardWillShow(notice);
        });
    m_keyboardWillHideObserver =
        center.addObserver(tk::KeyboardWillHideNotification, nullptr, [this](const base::Notification& notice) {
            base::Ref keep(*this);
            _keyboardWillHide(notice);
        });
}

void KRPersonTableViewDataSource::_stopObservingKeyboard() {
    m_keyboardWillShowObserver = base::ObserverToken();
    m_keyboardWillHideObserver = base::ObserverToken();
}

void KRPersonTableViewDataSource::_tearDownFocusAndEditing() {
    _stopObservingKeyboard();
    // Zero means that no timer is scheduled, so the handle is reset after cancelling and a second
    // teardown cancels nothing.
    if (m_addFieldCancelPinningTimer) base::RunLoop::main().cancel(m_addFieldCancelPinningTimer);
    m_addFieldCancelPinningTimer = 0;
    // Only the input views are released here. Focus and keyboard are left as they are, which is
    // where this differs from cancelPinning.
    if (m_pinningResponder) m_pinningResponder->endPinningInputViews();
    m_pinningResponder = nullptr;
}

namespace {
bool isAnimatedKeyboardNotice(const base::Notification& notice) {
    // A missing duration, one that is not a number and a duration of 0 all count as not animated;
    // 0.25 counts as animated.
    const base::Value* duration = notice.userInfo.find(tk::KeyboardAnimationDurationUserInfoKey);
    std::optional<double> seconds = duration ? duration->asReal() : std::nullopt;
    return seconds && *seconds > 0;
}
}  // namespace

void KRPersonTableViewDataSource::_keyboardWillShow(const base::Notification& notice) {
    // Showing and hiding share one path. What sets them apart is the end frame in the notice,
    // whose overlap with the table becomes the inset.
    adjustTableViewForKeyboardInfo_animated(&notice.userInfo, isAnimatedKeyboardNotice(notice));
}

void KRPersonTableViewDataSource::_keyboardWillHide(const base::Notification& notice) {
    adjustTableViewForKeyboardInfo_animated(&notice.userInfo, isAnimatedKeyboardNotice(notice));
}

void KRPersonTableViewDataSource::adjustTableViewForKeyboardInfo_animated(const base::Dictionary* info, bool animated) {
    // In a popover the notice is dropped before it can be cached or applied. Direct callers of
    // adjustTableViewForInputViewInfo_animated do not pass this check.
    if (auto delegate = m_delegate.lock())
        if (delegate->personTableViewDataSourceIsInPopover(this)) return;
    adjustTableViewForInputViewInfo_animated(info, animated);
}

void KRPersonTableViewDataSource::adjustTableViewForInputViewInfo_animated(const base::Dictionary* info, bool animated) {
    if (!m_styleProvider || !m_styleProvider->cardTableShouldAdjustForKeyboard()) return;
    if (m_viewControllerWillSlideOut) {
        // While the controller slides out the table is left alone and the latest notice replaces
        // any earlier one. A call without information keeps what is already held.
        if (info) m_cachedKeyboardInfo = *info;
        return;
    }
    // A notice held while the controller slid out is older than any notice
    // given now: it is applied only when no newer information comes with the
    // call. Applying it over a newer hide would leave a keyboard-sized inset.
    std::optional<base::Dictionary> held = std::move(m_cachedKeyboardInfo);
    m_cachedKeyboardInfo.reset();
    // From here info may point into the local held, which therefore has to live until the end of
    // the method.
    if (!info && held) info = &*held;
    if (!m_tableView) return;
    base::Ref keep(*this);

    // Decided once, so that beginning and committing the animation stay paired. A call without
    // information is applied at once, even if animation was asked for.
    const bool animates = info && animated;
    if (animates) {
        tk::View::beginAnimations_context(kKeyboardAnimationID, nullptr);
        const base::Value* duration = info->find(tk::KeyboardAnimationDurationUserInfoKey);
        if (std::optional<double> seconds = duration ? duration->asReal() : std::nullopt)
            tk::View::setAnimationDuration(*seconds);
    }
    float bottom = 0;
    if (info)
        if (tk::Window* window = m_tableView->window())
            if (std::optional<tk::Rect> end = tk::rectFromValue(info->get(tk::KeyboardFrameEndUserInfoKey))) {
                // The keyboard's frame is given in window coordinates and is converted before it
                // is compared with the table. With table bounds from 0 to 400 and a keyboard from
                // 264 to 480, the overlap runs from 264 to 400 and the bottom inset is 136. No
                // overlap, no window or no end frame leaves it at 0.
                const tk::Rect overlap =
                    m_tableView->convertRect_fromView(*end, window).intersection(m_tableView->bounds());
                if (!overlap.isNull()) bottom = overlap.size.height;
            }
    tk::EdgeInsets insets;
    insets.bottom = bottom;
    m_tableView->setContentInset(insets);
    m_tableView->setScrollIndicatorInsets(insets);
    // Follows the new insets, because they change how much of the table is free for the edited
    // row. It also stands before the commit, so the scroll falls inside the same animation block.
    // A content view whose cell has left the table gives no path and causes no scroll.
    if (KRMultiCellContentView* active = m_lastActiveMultiCellContentView.get())
        if (std::optional<tk::IndexPath> path =
                active->cell() ? m_tableView->indexPathForCell(active->cell()) : std::nullopt)
            m_tableView->scrollToRowAtIndexPath_atScrollPosition_animated(*path, tk::TableViewScrollPositionNone,
                                                                          animated);
    if (animates) tk::View::commitAnimations();
}
