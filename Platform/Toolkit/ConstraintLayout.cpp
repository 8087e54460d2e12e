/*
 * Turns the constraints a view holds into a linear system, solves it and writes the result back as
 * frames. A Pass serves one solve: run() registers the views the constraints name, as solver
 * variables or as fixed numbers, and stops if its inputs match those stored on the holder.
 * Otherwise it adds the keep-frame and content-size wishes, then the constraints, and apply()
 * rounds the solution and moves the views. Rectangles are in the holder's coordinates until
 * apply() converts them. Registration has to come first, since attribute(), inputs() and apply()
 * work on the registered views.
 */
#include "Toolkit/ConstraintLayout.h"

#include "Base/AssociatedObjects.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/Once.h"
#include "Toolkit/ConstraintSolver.h"
#include "Toolkit/LayoutConstraint.h"
#include "Toolkit/Screen.h"
#include "Toolkit/View.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace tk {

namespace {

using Solver = ConstraintSolver;
using Expression = Solver::Expression;

// A broken required constraint is kept at the lowest priority; a view keeps its frame below that.
constexpr float kBrokenConstraintPriority = 1;
// Under the broken priority, so that even a broken constraint beats the old frame, yet above zero,
// as addConstraint() asserts.
constexpr float kKeepFramePriority = 0.5f;

// A view a constraint names: its rectangle in the holder's coordinates, solved or fixed.
struct Item {
    // When false, `fixed` holds the rectangle and the four variables are unused; when true, the
    // variables count and `fixed` is unused.
    bool placed = false;
    Rect fixed;
    Solver::Variable x, y, width, height;

    Expression left() const { return placed ? Expression(x) : Expression(fixed.minX()); }
    Expression top() const { return placed ? Expression(y) : Expression(fixed.minY()); }
    Expression w() const { return placed ? Expression(width) : Expression(fixed.width()); }
    Expression h() const { return placed ? Expression(height) : Expression(fixed.height()); }
};

// What the holder's last solve was made from.
class SolvedInputs final : public base::Object {
public:
    std::vector<double> inputs;
};
// Only the address of this constant matters: it is the key of the association on the holder.
const char kSolvedInputsKey = 0;

class Pass {
public:
    explicit Pass(View& holder)
        : m_holder(holder),
          m_rtl(holder.effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirectionRightToLeft) {}

    // Answers the constraints it had to weaken. One that was optional from the start is not among
    // them, since the solver refuses only required ones.
    std::vector<base::Ref<LayoutConstraint>> run() {
        std::vector<base::Ref<LayoutConstraint>> broken;
        // A constraint whose view has gone is left out.
        std::vector<base::Ref<LayoutConstraint>> constraints;
        for (const auto& c : m_holder.constraints())
            if (c->firstItem() && (!c->hasSecondItem() || c->secondItem())) constraints.push_back(c);
        for (const auto& c : constraints) {
            item(c->firstItem());
            if (c->secondItem()) item(c->secondItem());
        }
        // Solved before from the same constraints, sizes and frames, it would come out the same.
        base::RefPtr<SolvedInputs> last = base::associatedObjectAs<SolvedInputs>(&m_holder, &kSolvedInputsKey);
        // `broken` is still empty here, so a skipped solve answers no constraints even if the last
        // one weakened some.
        if (last && last->inputs == inputs(constraints)) return broken;
        // Views keep their frames where nothing else decides, then take their content sizes.
        for (View* view : m_order) {
            const Item& it = m_items[view];
            if (!it.placed) continue;
            const Rect now = rectInHolder(*view);
            // These weak equalities give each variable a value when nothing else reaches it; a
            // variable in no row would read as 0 from the solver.
            m_solver.addConstraint(it.x, Solver::Relation::Equal, now.minX(), kKeepFramePriority);
            m_solver.addConstraint(it.y, Solver::Relation::Equal, now.minY(), kKeepFramePriority);
            m_solver.addConstraint(it.width, Solver::Relation::Equal, now.width(), kKeepFramePriority);
            m_solver.addConstraint(it.height, Solver::Relation::Equal, now.height(), kKeepFramePriority);
            const Size content = view->intrinsicContentSize();
            addContentSize(it.width, content.width, *view, LayoutConstraintAxisHorizontal);
            addContentSize(it.height, content.height, *view, LayoutConstraintAxisVertical);
        }
        for (const auto& c : constraints) {
            // Between views that all stand by their frames a constraint has nothing to move.
            if (!m_items[c->firstItem()].placed && !(c->secondItem() && m_items[c->secondItem()].placed)) continue;
            const Expression lhs = attribute(c->firstItem(), c->firstAttribute());
            // The relation compares the first attribute with second * multiplier + constant: a
            // multiplier of 2, a constant of 10 and a second height of 30 ask for 70.
            Expression rhs(double(c->constant()));
            if (c->secondItem()) rhs.add(attribute(c->secondItem(), c->secondAttribute()), c->multiplier());
            const Solver::Relation relation =
                c->relation() == LayoutRelationLessThanOrEqual      ? Solver::Relation::LessOrEqual
                : c->relation() == LayoutRelationGreaterThanOrEqual ? Solver::Relation::GreaterOrEqual
                                                                    : Solver::Relation::Equal;
            // Raising the priority to at least 1 also keeps a priority of 0 from failing the
            // solver's assertion.
            const float priority = std::max(c->priority(), kBrokenConstraintPriority);
            if (m_solver.addConstraint(lhs, relation, rhs, priority)) continue;
            report(*c, constraints);
            // The refused attempt left the solver as it was, so the same relation can go in again,
            // now as one that may be missed at a cost.
            m_solver.addConstraint(lhs, relation, rhs, kBrokenConstraintPriority);
            broken.push_back(c);
        }
        apply();
        if (!last) {
            last = base::adoptRef(new SolvedInputs);
            base::setAssociatedObject(&m_holder, &kSolvedInputsKey, last);
        }
        // Taken after apply(), so that the stored frames are the solved ones. Frames from before
        // the move would differ from what the next pass reads, and it would solve again for
        // nothing.
        last->inputs = inputs(constraints);
        return broken;
    }

private:
    // Everything a solve depends on: the holder, the constraints, and each view's
    // frame, content size and baselines.
    std::vector<double> inputs(const std::vector<base::Ref<LayoutConstraint>>& constraints) const {
        std::vector<double> out;
        const Rect b = m_holder.bounds();
        out.insert(out.end(), {b.minX(), b.minY(), b.width(), b.height(), double(m_rtl)});
        for (const auto& c : constraints)
            out.insert(out.end(), {double(reinterpret_cast<uintptr_t>(c.ptr())), double(c->firstAttribute()),
                                   double(c->secondAttribute()), double(c->relation()), c->multiplier(), c->constant(),
                                   c->priority()});
        for (View* view : m_order) {
            const Item& it = m_items.at(view);
            // A placed view is read afresh, as apply() may have moved it between two calls in one
            // pass; a fixed one keeps the rectangle the solve used.
            const Rect r = it.placed ? rectInHolder(*view) : it.fixed;
            out.insert(out.end(), {double(reinterpret_cast<uintptr_t>(view)), double(it.placed), r.minX(), r.minY(),
                                   r.width(), r.height()});
            if (!it.placed) continue;
            const Size content = view->intrinsicContentSize();
            const View::BaselineOffsets baselines = view->baselineOffsets();
            out.insert(out.end(), {content.width, content.height, baselines.heightFactor, baselines.first, baselines.last,
                                   view->contentHuggingPriorityForAxis(LayoutConstraintAxisHorizontal),
                                   view->contentHuggingPriorityForAxis(LayoutConstraintAxisVertical),
                                   view->contentCompressionResistancePriorityForAxis(LayoutConstraintAxisHorizontal),
                                   view->contentCompressionResistancePriorityForAxis(LayoutConstraintAxisVertical)});
        }
        return out;
    }

    void item(View* view) {
        // A view named by several constraints is registered once, so they all share the same
        // variables.
        if (m_items.count(view)) return;
        Item it;
        // Placed means a view below the holder that has given up its autoresizing mask. The holder
        // itself is fixed, so a solve cannot resize it.
        it.placed = view != &m_holder && !view->translatesAutoresizingMaskIntoConstraints() &&
                    view->isDescendantOfView(&m_holder);
        if (it.placed) {
            it.x = m_solver.makeVariable();
            it.y = m_solver.makeVariable();
            it.width = m_solver.makeVariable();
            it.height = m_solver.makeVariable();
        } else {
            it.fixed = rectInHolder(*view);
        }
        m_items[view] = it;
        m_order.push_back(view);
    }

    Rect rectInHolder(const View& view) const {
        // The holder's own edges are its bounds, since its frame is in its superview's
        // coordinates. A view with no superview has nothing to convert from, and its frame is
        // taken as it is.
        if (&view == &m_holder) return m_holder.bounds();
        if (View* parent = view.superview()) return parent->convertRect_toView(view.frame(), &m_holder);
        return view.frame();
    }

    void addContentSize(Solver::Variable size, float content, const View& view, LayoutConstraintAxis axis) {
        // A negative content size means the view has none on this axis.
        if (content < 0) return;
        const float hugging = view.contentHuggingPriorityForAxis(axis);
        const float resistance = view.contentCompressionResistancePriorityForAxis(axis);
        // Hugging caps the size and resistance holds it up, each at its own priority. With content
        // 80, hugging 250 and resistance 750, the view is stretched past 80 more readily than
        // squeezed below it. A priority of 0 adds nothing, as the solver takes only priorities
        // above zero.
        if (hugging > 0) m_solver.addConstraint(size, Solver::Relation::LessOrEqual, double(content), hugging);
        if (resistance > 0) m_solver.addConstraint(size, Solver::Relation::GreaterOrEqual, double(content), resistance);
    }

    Expression attribute(View* view, LayoutAttribute attribute) const {
        const Item& it = m_items.at(view);
        switch (attribute) {
        case LayoutAttributeLeft: return it.left();
        case LayoutAttributeRight: return it.left() + it.w();
        case LayoutAttributeTop: return it.top();
        case LayoutAttributeBottom: return it.top() + it.h();
        // Leading and trailing edges are measured from the trailing side when text runs right to left.
        case LayoutAttributeLeading: return m_rtl ? Expression() - (it.left() + it.w()) : it.left();
        // Negating the edge turns the direction of constants round. Right to left, trailing =
        // other trailing - 16 with the other's left edge at 0 reads -left = -16, so the left edge
        // lands at 16, still inside.
        case LayoutAttributeTrailing: return m_rtl ? Expression() - it.left() : it.left() + it.w();
        case LayoutAttributeWidth: return it.w();
        case LayoutAttributeHeight: return it.h();
        case LayoutAttributeCenterX: return it.left() + Expression().add(it.w(), 0.5);
        case LayoutAttributeCenterY: return it.top() + Expression().add(it.h(), 0.5);
        case LayoutAttributeFirstBaseline:
        case LayoutAttributeLastBaseline: {
            const View::BaselineOffsets b = view->baselineOffsets();
            Expression e = it.top();
            // A baseline is top + height * factor + offset: top 10, height 40, factor 0.5 and
            // offset 5 put it at 35. Keeping the height as a term lets the baseline follow a
            // height that is still being solved.
            e.add(it.h(), b.heightFactor);
            e.constant += attribute == LayoutAttributeFirstBaseline ? b.first : b.last;
            return e;
        }
        case LayoutAttributeNotAnAttribute: break;
        }
        // No attribute counts as zero, which leaves the constant alone on that side.
        return Expression();
    }

    void report(const LayoutConstraint& failed, const std::vector<base::Ref<LayoutConstraint>>& all) {
        // The flag quiets repeated solves of the same constraint object; the set of texts below
        // quiets equal constraints built as new objects.
        if (failed.hasReportedConflict()) return;
        failed.setReportedConflict();
        std::string involved;
        for (const auto& c : all) {
            // Looks through the whole list, including constraints run() has not added yet, and
            // keeps the required ones that share a view with the failed one.
            if (c.ptr() == &failed || c->priority() < LayoutPriorityRequired) continue;
            auto names = [&](View* v) { return v && (v == failed.firstItem() || v == failed.secondItem()); };
            if (names(c->firstItem()) || names(c->secondItem())) involved += "\n    " + c->description();
        }
        // Views built again build the same constraints again: the same conflict is told once.
        static base::OnceValue<std::unique_ptr<std::set<std::string>>> told;
        // Shared by all passes. The text includes the involved constraints, so the same constraint
        // failing against different ones is logged again if it comes as a new object.
        std::set<std::string>& seen = *told.get([] { return std::make_unique<std::set<std::string>>(); });
        if (!seen.insert(failed.description() + involved).second) return;
        KR_LOG_ERROR(base::format("Unable to satisfy constraints at once; breaking %@ with the lowest priority. "
                                  "It conflicts with:%@",
                                  failed.description(), involved));
    }

    void apply() {
        const float scale = Screen::mainScreen().scale();
        auto round = [scale](double v) { return scale > 0 ? float(std::round(v * scale) / scale) : float(v); };
        std::map<View*, Rect> solved;
        for (View* view : m_order) {
            const Item& it = m_items[view];
            if (!it.placed) continue;
            const double x = m_solver.value(it.x), y = m_solver.value(it.y);
            // Edges are rounded, not sizes, so views that touch still touch. At scale 2, x 10.3
            // and width 20.3 give edges 10.5 and 30.5 and so width 20; rounding the width alone
            // would give 20.5 and move the right edge to 31.
            const float minX = round(x), minY = round(y);
            solved[view] =
                Rect(minX, minY, round(x + m_solver.value(it.width)) - minX, round(y + m_solver.value(it.height)) - minY);
        }
        // A second loop, because a view may come before its superview in m_order and needs the
        // superview's solved origin, not the old one.
        for (View* view : m_order) {
            auto found = solved.find(view);
            if (found == solved.end()) continue;
            View* parent = view->superview();
            Point origin;
            if (parent != &m_holder) {
                auto placedParent = solved.find(parent);
                // Moves from the holder's coordinates to the parent's. With the parent at (20, 30)
                // and its bounds starting at (0, 50), the origin is (20, -20), so a child solved
                // at (25, 40) gets the frame origin (5, 60).
                origin = placedParent != solved.end() ? placedParent->second.origin : rectInHolder(*parent).origin;
                origin.x -= parent->bounds().minX();
                origin.y -= parent->bounds().minY();
            }
            Rect frame = found->second;
            frame.origin.x -= origin.x;
            frame.origin.y -= origin.y;
            // An unchanged frame is not set again, which spares the view the work of a move.
            if (!(frame == view->frame())) view->setFrame(frame);
        }
    }

    View& m_holder;
    const bool m_rtl;
    Solver m_solver;
    std::map<View*, Item> m_items;
    // Views in the order they were first named. Walking m_items instead would go by address and
    // could differ from run to run.
    std::vector<View*> m_order;
};

}  // namespace

std::vector<base::Ref<LayoutConstraint>> solveConstraintsOfView(View& holder) {
    if (holder.constraints().empty()) return {};
    // Pass stores only a plain reference, so this keeps the holder alive while frames are being
    // set.
    base::Ref keep(holder);
    return Pass(holder).run();
}

}  // namespace tk
