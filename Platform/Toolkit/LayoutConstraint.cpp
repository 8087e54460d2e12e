/*
 * Builds layout constraints, either one at a time from explicit parts or in bulk from a visual
 * format string. For a string, a small cursor-based parser reads names, numbers and predicates,
 * while the main function walks the elements from left to right. It remembers the previous view
 * and the spacing still waiting, and turns each pair of neighbours into constraints once the
 * second one is known. Everything ends in the same factory method, and the caller receives the
 * constraints in the order they were made.
 */
#include "Toolkit/LayoutConstraint.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Toolkit/View.h"

#include <cctype>
#include <cstdlib>
#include <optional>

namespace tk {

base::Ref<LayoutConstraint> LayoutConstraint::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
    View* item, LayoutAttribute attribute, LayoutRelation relation, View* toItem, LayoutAttribute toAttribute,
    float multiplier, float constant) {
    KR_ASSERT(item, "A constraint needs a first item");
    auto c = base::adoptRef(new LayoutConstraint);
    c->m_first = item;
    c->m_firstAttribute = attribute;
    c->m_relation = relation;
    c->m_second = toItem;
    c->m_firstAlive = item;
    c->m_secondAlive = toItem;
    // Without a second item the caller's second attribute is ignored, so a constraint to a plain
    // constant has one uniform form.
    c->m_secondAttribute = toItem ? toAttribute : LayoutAttributeNotAnAttribute;
    c->m_multiplier = multiplier;
    c->m_constant = constant;
    return c;
}

base::Dictionary LayoutConstraint::recordedInfo() const {
    return {{"firstAttribute", int(m_firstAttribute)},
            {"relation", int(m_relation)},
            {"secondAttribute", int(m_secondAttribute)},
            {"multiplier", double(m_multiplier)},
            {"constant", double(m_constant)},
            {"priority", double(m_priority)},
            {"hasSecondItem", m_second != nullptr}};
}

std::string LayoutConstraint::description() const {
    return base::format("constraint(%@ %@ %@ x%@ + %@ @%@)", int(m_firstAttribute), int(m_relation),
                        int(m_secondAttribute), double(m_multiplier), double(m_constant), double(m_priority));
}

// Visual format ----------------------------------------------------------------------------

namespace {

// A bare "-" means 8 between two views and 20 between a view and its superview's edge.
constexpr float kStandardSpacing = 8;
constexpr float kStandardEdgeSpacing = 20;

// One condition from the format, used for both sizes and spacing. The parser fills in either
// `constant` or `view`, not both; the defaults stand for an equal relation at required priority.
struct Predicate {
    LayoutRelation relation = LayoutRelationEqual;
    std::optional<float> constant;
    View* view = nullptr;  // a predicate relative to another view
    float priority = LayoutPriorityRequired;
};

// A cursor over the format string. It keeps references to the string and both maps, so they must
// outlive it. The `eat` calls advance only on a match, which lets callers test for optional
// characters without backing up.
class FormatParser {
public:
    FormatParser(const std::string& format, const std::map<std::string, float>& metrics,
                 const std::map<std::string, View*>& views)
        : m_s(format), m_metrics(metrics), m_views(views) {}

    bool at(char c) const { return m_i < m_s.size() && m_s[m_i] == c; }
    bool eat(char c) {
        if (!at(c)) return false;
        ++m_i;
        return true;
    }
    bool done() const { return m_i >= m_s.size(); }
    void fail(const char* what) const {
        KR_ASSERT_NOT_REACHED(base::format("Unable to parse constraint format: %@", what));
    }

    // Returns an empty string, with the cursor unmoved, when no name starts here; callers must
    // handle that.
    std::string name() {
        size_t start = m_i;
        while (m_i < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '_')) ++m_i;
        return m_s.substr(start, m_i - start);
    }

    float number() {
        size_t start = m_i;
        // A minus counts only as the first character. In "-10-[b]" the spacing's own dash is
        // already eaten, so this reads "10" and leaves the closing dash for the caller.
        while (m_i < m_s.size() && (std::isdigit(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '.' ||
                                    (m_i == start && m_s[m_i] == '-')))
            ++m_i;
        return std::strtof(m_s.substr(start, m_i - start).c_str(), nullptr);
    }

    // Metrics are looked up before views, so a name found in both gives the metric. A view is
    // accepted only when the caller passes `viewOut`; priorities pass null and so must be numbers
    // or metrics.
    float metricOrNumber(View** viewOut) {
        if (m_i < m_s.size() && (std::isdigit(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '-')) return number();
        std::string n = name();
        if (n.empty()) fail("expected a number or a name");
        if (auto it = m_metrics.find(n); it != m_metrics.end()) return it->second;
        if (auto it = m_views.find(n); viewOut && it != m_views.end()) {
            *viewOut = it->second;
            return 0;
        }
        fail("unknown metric");
        return 0;
    }

    // Reads an optional relation, a value and an optional priority: ">=20@750" gives
    // greater-than-or-equal, 20 and 750. With no relation sign the predicate means equal, and a
    // single "=" works like "==".
    Predicate predicate() {
        Predicate p;
        if (eat('=')) {
            eat('=');
        } else if (eat('<')) {
            eat('=');
            p.relation = LayoutRelationLessThanOrEqual;
        } else if (eat('>')) {
            eat('=');
            p.relation = LayoutRelationGreaterThanOrEqual;
        }
        View* v = nullptr;
        float value = metricOrNumber(&v);
        if (v) p.view = v;
        else p.constant = value;
        if (eat('@')) p.priority = metricOrNumber(nullptr);
        return p;
    }

    // Parentheses allow several conditions, as in "(>=20,<=40)"; without them exactly one is read.
    std::vector<Predicate> predicateList() {
        std::vector<Predicate> list;
        if (eat('(')) {
            do list.push_back(predicate());
            while (eat(','));
            if (!eat(')')) fail("expected )");
        } else {
            list.push_back(predicate());
        }
        return list;
    }

    size_t m_i = 0;
    const std::string& m_s;
    const std::map<std::string, float>& m_metrics;
    const std::map<std::string, View*>& m_views;
};

}  // namespace

// Turns one format string into constraints along one axis, horizontal unless it starts with "V:".
// For "|-[a(>=50)]-10-[b]|" the results are, in order: a's width at least 50, a's leading edge 20
// from the superview's, b's leading edge 10 after a's trailing edge, and the superview's trailing
// edge equal to b's.
std::vector<base::Ref<LayoutConstraint>> LayoutConstraint::constraintsWithVisualFormat_options_metrics_views(
    const std::string& format, uint64_t options, const std::map<std::string, float>& metrics,
    const std::map<std::string, View*>& views) {
    FormatParser p(format, metrics, views);
    bool vertical = false;
    if (format.rfind("V:", 0) == 0) {
        vertical = true;
        // Starts the parser after the two-character axis prefix.
        p.m_i = 2;
    } else if (format.rfind("H:", 0) == 0) {
        p.m_i = 2;
    }
    const LayoutAttribute leadingEdge = vertical ? LayoutAttributeTop : LayoutAttributeLeading;
    const LayoutAttribute trailingEdge = vertical ? LayoutAttributeBottom : LayoutAttributeTrailing;
    const LayoutAttribute sizeAttribute = vertical ? LayoutAttributeHeight : LayoutAttributeWidth;

    std::vector<base::Ref<LayoutConstraint>> out;
    auto make = [&](View* a, LayoutAttribute aa, LayoutRelation r, View* b, LayoutAttribute ba, float c, float prio) {
        auto constraint =
            constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(a, aa, r, b, ba, 1, c);
        constraint->setPriority(prio);
        out.push_back(constraint);
    };

    // Spacing waiting for the next element: nothing, standard, or predicates.
    struct Pending {
        bool present = false;
        std::vector<Predicate> predicates;  // empty means standard spacing
    };
    // Reads what stands between two elements. No dash means they touch, stored as an explicit
    // zero; a dash directly before "[" or "|" leaves the list empty for standard spacing; anything
    // else must be predicates closed by a second dash.
    auto connection = [&]() {
        Pending pending;
        if (!p.eat('-')) {
            pending.present = true;
            pending.predicates.push_back(Predicate{LayoutRelationEqual, 0.0f, nullptr, LayoutPriorityRequired});
            return pending;
        }
        pending.present = true;
        if (p.at('[') || p.at('|')) return pending;
        pending.predicates = p.predicateList();
        if (!p.eat('-')) p.fail("expected -");
        return pending;
    };

    View* previous = nullptr;  // nullptr with `fromSuperview` means the superview edge
    bool fromSuperview = p.eat('|');
    Pending pending;
    // For "|[a]" nothing is read, and link then places the view flush with the edge.
    if (fromSuperview && !p.done() && !p.at('[')) pending = connection();
    std::vector<View*> chain;
    View* superview = nullptr;

    auto link = [&](View* next, bool nextIsSuperview) {
        if (!pending.present && !(previous || fromSuperview)) return;
        // The standard gap can only be chosen here, where both neighbours are known.
        float standard = (previous && !nextIsSuperview) ? kStandardSpacing : kStandardEdgeSpacing;
        std::vector<Predicate> preds = pending.predicates;
        if (preds.empty()) preds.push_back(Predicate{LayoutRelationEqual, standard, nullptr, LayoutPriorityRequired});
        // No spacing was written, so this overrides the standard gap set just above with zero.
        if (!pending.present) preds = {Predicate{LayoutRelationEqual, 0.0f, nullptr, LayoutPriorityRequired}};
        for (const auto& pr : preds) {
            float c = pr.constant.value_or(0);
            // The superview goes first so that the constant stays a positive gap inward and ">="
            // still means at least that much room.
            if (nextIsSuperview) {
                // superview.trailing = previous.trailing + c
                make(superview, trailingEdge, pr.relation, previous, trailingEdge, c, pr.priority);
            } else if (previous) {
                make(next, leadingEdge, pr.relation, previous, trailingEdge, c, pr.priority);
            } else {
                make(next, leadingEdge, pr.relation, superview, leadingEdge, c, pr.priority);
            }
        }
    };

    while (!p.done()) {
        if (p.eat('[')) {
            std::string n = p.name();
            auto it = views.find(n);
            if (it == views.end() || !it->second)
                KR_ASSERT_NOT_REACHED(base::format("Unable to parse constraint format: unknown view %@", n));
            View* view = it->second;
            // The superview comes from the first listed view that has one, and then serves for
            // both edges.
            if (!superview) superview = view->superview();
            if (fromSuperview && !superview)
                KR_ASSERT_NOT_REACHED("Unable to parse constraint format: a view has no superview");
            if (p.at('(')) {
                // Each condition becomes its own constraint, so "(>=20,<=40)" gives two. Naming a
                // view ties the two sizes together instead of using a constant.
                for (const auto& pr : p.predicateList()) {
                    if (pr.view) make(view, sizeAttribute, pr.relation, pr.view, sizeAttribute, 0, pr.priority);
                    else
                        make(view, sizeAttribute, pr.relation, nullptr, LayoutAttributeNotAnAttribute,
                             pr.constant.value_or(0), pr.priority);
                }
            }
            if (!p.eat(']')) p.fail("expected ]");
            // The first view has nothing to link to unless the format began with "|".
            if (previous || fromSuperview) link(view, false);
            previous = view;
            // From here on the left neighbour is a view, so later gaps must no longer start from
            // the superview's edge.
            fromSuperview = false;
            chain.push_back(view);
            pending = Pending{};
            if (!p.done() && !p.at('|')) pending = connection();
            else if (p.at('|')) pending.present = false;
        } else if (p.eat('|')) {
            if (!previous) p.fail("an edge needs a view before it");
            if (!superview) KR_ASSERT_NOT_REACHED("Unable to parse constraint format: a view has no superview");
            // A "|" directly after "]" means the view touches the edge, so the gap is an explicit
            // zero.
            if (!pending.present)
                pending.present = true,
                pending.predicates = {Predicate{LayoutRelationEqual, 0.0f, nullptr, LayoutPriorityRequired}};
            link(nullptr, true);
            pending = Pending{};
        } else if (p.at('-')) {
            pending = connection();
        } else {
            p.fail("unexpected character");
        }
    }

    if (options & LayoutFormatAlignAllCenterY) {
        // Neighbours are tied in pairs: a, b and c give a = b and b = c, which lines up all three.
        // Fewer than two views add nothing.
        for (size_t i = 1; i < chain.size(); ++i)
            make(chain[i - 1], LayoutAttributeCenterY, LayoutRelationEqual, chain[i], LayoutAttributeCenterY, 0,
                 LayoutPriorityRequired);
    }
    return out;
}

}  // namespace tk
