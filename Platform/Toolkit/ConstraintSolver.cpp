/*
 * Solves linear equalities and inequalities by the simplex method, where optional constraints may
 * be missed at a cost. m_rows maps each basic symbol to the row that gives its value from the
 * non-basic symbols, which stand at zero. addConstraint() builds a row, picks a symbol to solve it
 * for and runs optimize(); removeConstraint() takes the row out by its marker and optimises again.
 * suggestValue() only shifts constants and lets dualOptimize() repair the rows listed in
 * m_infeasible. The objective has one row per priority, compared level by level, so a later level
 * counts only where the earlier ones tie.
 */
#include "Toolkit/ConstraintSolver.h"

#include "Base/Assert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tk {

namespace {
// Smaller magnitudes count as zero, so that rounding residue such as 1e-12 left by a pivot is not
// taken for a real coefficient and divided by.
constexpr double kEpsilon = 1.0e-8;
bool nearZero(double v) { return std::fabs(v) < kEpsilon; }
// The single level of the artificial objective, above every priority.
constexpr float kArtificialLevel = 1.0e9f;
}  // namespace

// Appends the scaled terms without merging them; a variable named twice is summed when makeRow()
// builds the row.
ConstraintSolver::Expression& ConstraintSolver::Expression::add(const Expression& other, double factor) {
    for (const Term& t : other.terms) terms.push_back({t.variable, t.coefficient * factor});
    constant += other.constant * factor;
    return *this;
}

// Rows ----------------------------------------------------------------------------------------

namespace {
using Cells = std::vector<std::pair<uint32_t, double>>;
// Cells are sorted by symbol with one cell per symbol. The binary searches and the merge below
// depend on that order, so each change to a row must keep it.
Cells::iterator lowerBound(Cells& cells, uint32_t s) {
    return std::lower_bound(cells.begin(), cells.end(), s,
                            [](const auto& cell, uint32_t key) { return cell.first < key; });
}
Cells::const_iterator lowerBound(const Cells& cells, uint32_t s) {
    return std::lower_bound(cells.begin(), cells.end(), s,
                            [](const auto& cell, uint32_t key) { return cell.first < key; });
}
}  // namespace

void ConstraintSolver::Row::insert(Symbol s, double coefficient) {
    auto it = lowerBound(cells, s);
    if (it != cells.end() && it->first == s) {
        it->second += coefficient;
        // A coefficient that cancels out loses its cell, so the row no longer mentions the symbol.
        if (nearZero(it->second)) cells.erase(it);
    } else if (!nearZero(coefficient)) {
        cells.insert(it, {s, coefficient});
    }
}

void ConstraintSolver::Row::remove(Symbol s) {
    auto it = lowerBound(cells, s);
    if (it != cells.end() && it->first == s) cells.erase(it);
}

void ConstraintSolver::Row::insertRow(const Row& other, double coefficient) {
    constant += other.constant * coefficient;
    // A merge of the two sorted rows.
    Cells merged;
    merged.reserve(cells.size() + other.cells.size());
    auto a = cells.begin();
    auto b = other.cells.begin();
    while (a != cells.end() || b != other.cells.end()) {
        if (b == other.cells.end() || (a != cells.end() && a->first < b->first)) {
            merged.push_back(*a++);
        } else if (a == cells.end() || b->first < a->first) {
            const double c = b->second * coefficient;
            if (!nearZero(c)) merged.push_back({b->first, c});
            ++b;
        } else {
            // A symbol in both rows is summed: 2 here and -1 there with a coefficient of 2 cancel,
            // and no cell is written.
            const double c = a->second + b->second * coefficient;
            if (!nearZero(c)) merged.push_back({a->first, c});
            ++a, ++b;
        }
    }
    cells = std::move(merged);
}

double ConstraintSolver::Row::coefficientFor(Symbol s) const {
    auto it = lowerBound(cells, s);
    return it != cells.end() && it->first == s ? it->second : 0;
}

void ConstraintSolver::Row::negate() {
    constant = -constant;
    for (auto& cell : cells) cell.second = -cell.second;
}

// Reads the row as 0 = constant + cells and rewrites it for `s`: 0 = 6 + 2x - y becomes x = -3 +
// 0.5y, by a factor of -0.5. The row must contain `s`, as the found cell is used without a check.
void ConstraintSolver::Row::solveFor(Symbol s) {
    auto it = lowerBound(cells, s);
    const double factor = -1.0 / it->second;
    cells.erase(it);
    constant *= factor;
    for (auto& cell : cells) cell.second *= factor;
}

// Starts from lhs = row, brings lhs over with -1 and solves for rhs: a = 6 - 2b becomes 0 = 6 - 2b
// - a and then b = 3 - 0.5a.
void ConstraintSolver::Row::solveForEx(Symbol lhs, Symbol rhs) {
    insert(lhs, -1);
    solveFor(rhs);
}

void ConstraintSolver::Row::substitute(Symbol s, const Row& row) {
    auto it = lowerBound(cells, s);
    if (it == cells.end() || it->first != s) return;
    const double c = it->second;
    // The old cell goes before the merge, since `row` does not mention `s` and so would not cancel
    // it.
    cells.erase(it);
    insertRow(row, c);
}

// Solver --------------------------------------------------------------------------------------

ConstraintSolver::ConstraintSolver() : m_kinds{Kind::Dummy} {}
ConstraintSolver::~ConstraintSolver() = default;

// A symbol is an index into m_kinds. One entry is there from the start, so the first symbol handed
// out is 1. Shrinking m_kinds after a refused constraint frees its numbers for use again.
ConstraintSolver::Symbol ConstraintSolver::makeSymbol(Kind kind) {
    m_kinds.push_back(kind);
    return Symbol(m_kinds.size() - 1);
}

ConstraintSolver::Variable ConstraintSolver::makeVariable() { return Variable{makeSymbol(Kind::External)}; }

// A basic variable has the constant of its row, because the other symbols in the row stand at
// zero; a variable without a row is itself at zero.
double ConstraintSolver::value(Variable v) const {
    auto it = m_rows.find(v.id);
    return it == m_rows.end() ? 0 : it->second.constant;
}

// Also fills in `tag`, by which the constraint is later removed or edited. For an optional
// constraint the errors go into the objective at once, so the caller must carry on and add the
// row.
ConstraintSolver::Row ConstraintSolver::makeRow(const Expression& expression, Relation relation, float priority,
                                                Tag& tag) {
    // The row reads 0 = expression (+ slack and errors), with `expression >= 0` for inequalities.
    const double sign = relation == Relation::LessOrEqual ? -1 : 1;
    Row row;
    row.constant = expression.constant * sign;
    for (const Term& term : expression.terms) {
        KR_ASSERT(term.variable.id < m_kinds.size() && kindOf(term.variable.id) == Kind::External,
                  "A constraint names a variable of another solver");
        if (nearZero(term.coefficient)) continue;
        auto basic = m_rows.find(term.variable.id);
        // A row may mention only non-basic symbols, so a variable that has a row of its own is
        // replaced by that row.
        if (basic != m_rows.end()) row.insertRow(basic->second, term.coefficient * sign);
        else row.insert(term.variable.id, term.coefficient * sign);
    }
    tag.priority = priority;
    const bool required = priority >= Required;
    if (relation == Relation::Equal) {
        if (required) {
            // The dummy is passed over when a symbol is chosen to enter, so it stays at zero and
            // leaves the equality strict. It is there as the marker by which removeConstraint()
            // finds this constraint in the rows.
            tag.marker = makeSymbol(Kind::Dummy);
            row.insert(tag.marker, 1);
        } else {
            // expression = plus - minus, both weighed at the priority.
            tag.marker = makeSymbol(Kind::Error);
            tag.other = makeSymbol(Kind::Error);
            row.insert(tag.marker, -1);
            row.insert(tag.other, 1);
            // Each error weighs 1, so the cost is the distance missed: a width wanted at 100 and
            // solved as 80 costs 20 at this level.
            Row& level = m_objective[priority];
            level.insert(tag.marker, 1);
            level.insert(tag.other, 1);
        }
    } else {
        // expression = slack (>= 0), less an error that an optional constraint may pay for.
        tag.marker = makeSymbol(Kind::Slack);
        row.insert(tag.marker, -1);
        if (!required) {
            tag.other = makeSymbol(Kind::Error);
            row.insert(tag.other, 1);
            m_objective[priority].insert(tag.other, 1);
        }
    }
    // Both chooseSubject() and the artificial variable need a constant of zero or more. As the row
    // equals zero, flipping all its signs changes nothing else.
    if (row.constant < 0) row.negate();
    return row;
}

// A variable may take either sign, so a row can be solved for it at once. A slack or error must
// not go below zero, which a negative coefficient ensures: 0 = 8 - 2s gives s = 4. An optional
// constraint has its two symbols in with opposite signs, so one of them qualifies.
ConstraintSolver::Symbol ConstraintSolver::chooseSubject(const Row& row, const Tag& tag) const {
    for (const auto& [s, c] : row.cells)
        if (kindOf(s) == Kind::External) return s;
    for (Symbol s : {tag.marker, tag.other})
        if (s != kNoSymbol && isPivotable(s) && row.coefficientFor(s) < 0) return s;
    return kNoSymbol;
}

std::optional<ConstraintSolver::ConstraintId> ConstraintSolver::addConstraint(const Expression& lhs, Relation relation,
                                                                              const Expression& rhs, float priority) {
    KR_ASSERT(priority > 0, "A constraint's priority must be above zero");
    priority = std::min(priority, Required);
    const Expression expression = lhs - rhs;
    const size_t savedKinds = m_kinds.size();
    Tag tag;
    Row row = makeRow(expression, relation, priority, tag);
    const Symbol subject = chooseSubject(row, tag);
    if (subject != kNoSymbol) {
        row.solveFor(subject);
        // Other rows and the objective may mention the subject, so they are rewritten before it
        // becomes basic.
        substitute(subject, row);
        m_rows[subject] = std::move(row);
    } else if (std::all_of(row.cells.begin(), row.cells.end(),
                           [&](const auto& cell) { return kindOf(cell.first) == Kind::Dummy; })) {
        // Only required constants are left: it holds already, or it never can.
        if (!nearZero(row.constant)) {
            // Dummies are zero, so the row claims 0 = constant. A required x = 12 after a required
            // x = 10 leaves 2 and is refused; a second x = 10 leaves 0 and goes in. No row or
            // objective was touched, so dropping the new symbols is enough.
            m_kinds.resize(savedKinds);
            return std::nullopt;
        }
    } else {
        // Only a required constraint gets here (an optional one has an error to solve for), and one
        // that cannot hold puts everything back as it was.
        std::map<Symbol, Row> savedRows = m_rows;
        Objective savedObjective = m_objective;
        if (!addWithArtificialVariable(row)) {
            m_rows = std::move(savedRows);
            m_objective = std::move(savedObjective);
            // The failed trial may have queued rows that the restored tableau does not have in
            // that state.
            m_infeasible.clear();
            m_kinds.resize(savedKinds);
            return std::nullopt;
        }
    }
    // The new row may have brought in a cost that a pivot can lower.
    optimize(m_objective);
    const ConstraintId id = m_nextConstraint++;
    m_constraints[id] = tag;
    return id;
}

bool ConstraintSolver::addWithArtificialVariable(const Row& row) {
    // Minimise an artificial variable standing for the row; the row can hold if it reaches zero.
    const Symbol artificial = makeSymbol(Kind::Artificial);
    m_rows[artificial] = row;
    Objective objective;
    objective[kArtificialLevel] = row;
    // Lets substitute() keep this temporary objective in step with the rows; without it the
    // weights would be stale after the first pivot.
    m_artificial = &objective;
    const bool bounded = optimize(objective);
    m_artificial = nullptr;
    if (!bounded || !nearZero(objective[kArtificialLevel].constant)) return false;

    auto it = m_rows.find(artificial);
    if (it != m_rows.end()) {
        Row basic = std::move(it->second);
        m_rows.erase(it);
        // The artificial variable may still be basic, at zero. A row without cells just says so
        // and can go; otherwise another symbol takes its place, so that the constraint itself
        // stays in the rows.
        if (!basic.cells.empty()) {
            Symbol entering = kNoSymbol;
            for (const auto& cell : basic.cells)
                if (isPivotable(cell.first)) {
                    entering = cell.first;
                    break;
                }
            if (entering == kNoSymbol) return false;
            basic.solveForEx(artificial, entering);
            substitute(entering, basic);
            m_rows[entering] = std::move(basic);
        }
    }
    // Being fixed at zero from here on, the artificial variable adds nothing to any row and must
    // not enter again.
    for (auto& entry : m_rows) entry.second.remove(artificial);
    for (auto& level : m_objective) level.second.remove(artificial);
    return true;
}

void ConstraintSolver::substitute(Symbol s, const Row& row) {
    for (auto& [basic, r] : m_rows) {
        r.substitute(s, row);
        // Only slacks and errors have to stay at zero or above. dualOptimize() works through this
        // list after an edit.
        if (isRestricted(basic) && r.constant < 0) m_infeasible.push_back(basic);
    }
    for (auto& level : m_objective) level.second.substitute(s, row);
    if (m_artificial)
        for (auto& level : *m_artificial) level.second.substitute(s, row);
}

// Swaps a basic symbol for a non-basic one. The row is taken out of m_rows first, so that
// substitute() does not apply it to itself.
void ConstraintSolver::pivot(Symbol leaving, Symbol entering) {
    auto it = m_rows.find(leaving);
    Row row = std::move(it->second);
    m_rows.erase(it);
    row.solveForEx(leaving, entering);
    substitute(entering, row);
    m_rows[entering] = std::move(row);
}

// The first level with a weight beyond the tolerance decides: 0 then -2 is negative, while 1 then
// -5 is positive.
int ConstraintSolver::objectiveSign(const Objective& objective, Symbol s) const {
    for (const auto& level : objective) {
        const double c = level.second.coefficientFor(s);
        if (c < -kEpsilon) return -1;
        if (c > kEpsilon) return 1;
    }
    return 0;
}

ConstraintSolver::Symbol ConstraintSolver::enteringSymbol(const Objective& objective) const {
    // The lowest symbol whose weight is negative at the first level it appears on (Bland's rule).
    Symbol best = kNoSymbol;
    for (const auto& level : objective)
        for (const auto& [s, c] : level.second.cells) {
            if (c >= -kEpsilon || kindOf(s) == Kind::Dummy) continue;
            if (best != kNoSymbol && s >= best) continue;
            // A negative weight on this level is not enough, as an earlier level may weigh the
            // other way.
            if (objectiveSign(objective, s) < 0) best = s;
        }
    return best;
}

// Finds the row that first reaches zero as the entering symbol grows. A constant of 6 with
// coefficient -2 allows growth up to 3, and the least limit wins, since going further would turn
// that row negative. Rows with a coefficient of zero or more set no limit.
ConstraintSolver::Symbol ConstraintSolver::leavingSymbol(Symbol entering) const {
    double ratio = std::numeric_limits<double>::max();
    Symbol found = kNoSymbol;
    for (const auto& [basic, row] : m_rows) {
        if (!isRestricted(basic)) continue;
        const double c = row.coefficientFor(entering);
        if (c >= 0) continue;
        const double r = -row.constant / c;
        if (r < ratio - kEpsilon) {
            ratio = r;
            found = basic;
        }
    }
    return found;
}

// Pivots until no symbol can lower the objective. The objective passed must be m_objective or the
// one m_artificial points to, as only those are updated by a pivot; with another the loop would
// not see its own progress.
bool ConstraintSolver::optimize(Objective& objective) {
    for (;;) {
        const Symbol entering = enteringSymbol(objective);
        if (entering == kNoSymbol) return true;
        const Symbol leaving = leavingSymbol(entering);
        if (leaving == kNoSymbol) return false;  // unbounded: cannot happen with non-negative weights
        pivot(leaving, entering);
    }
}

ConstraintSolver::Symbol ConstraintSolver::dualEnteringSymbol(const Row& row) const {
    // The least ratio of objective weight to coefficient, compared level by level.
    Symbol found = kNoSymbol;
    double foundCoefficient = 0;
    for (const auto& [s, c] : row.cells) {
        if (c <= 0 || kindOf(s) == Kind::Dummy) continue;
        if (found == kNoSymbol) {
            found = s;
            foundCoefficient = c;
            continue;
        }
        for (const auto& level : m_objective) {
            // Raising the symbol by 1 / c lifts the row by 1, so this is the cost per unit gained:
            // weights 3 and 4 with coefficients 1 and 2 give 3 and 2, and the second enters.
            // Taking the least keeps the objective optimal.
            const double mine = level.second.coefficientFor(s) / c;
            const double theirs = level.second.coefficientFor(found) / foundCoefficient;
            if (mine < theirs - kEpsilon) {
                found = s;
                foundCoefficient = c;
                break;
            }
            if (mine > theirs + kEpsilon) break;
        }
    }
    return found;
}

void ConstraintSolver::dualOptimize() {
    while (!m_infeasible.empty()) {
        const Symbol leaving = m_infeasible.back();
        m_infeasible.pop_back();
        auto it = m_rows.find(leaving);
        // The list can be out of date: an earlier pivot may have repaired the row or made its
        // symbol non-basic.
        if (it == m_rows.end() || it->second.constant >= -kEpsilon) continue;
        const Symbol entering = dualEnteringSymbol(it->second);
        if (entering == kNoSymbol) continue;  // only a required conflict could do this; edits are optional
        pivot(leaving, entering);
    }
}

// Picks the row to give up so that the marker can become basic. Rows where it has a negative
// coefficient come first, by the same ratio as in leavingSymbol(); an unrestricted variable is the
// last choice.
ConstraintSolver::Symbol ConstraintSolver::markerLeavingSymbol(Symbol marker) const {
    double firstRatio = std::numeric_limits<double>::max(), secondRatio = firstRatio;
    Symbol first = kNoSymbol, second = kNoSymbol, third = kNoSymbol;
    for (const auto& [basic, row] : m_rows) {
        const double c = row.coefficientFor(marker);
        if (c == 0) continue;
        if (!isRestricted(basic)) {
            third = basic;
        } else if (c < 0) {
            const double r = -row.constant / c;
            if (r < firstRatio) firstRatio = r, first = basic;
        } else {
            // Here the marker may come out negative, as its row is dropped anyway, but the other
            // rows must not. Rows 4 + 2m and 9 + 3m have ratios 2 and 3; taking the first leaves
            // the second at 9 - 6 = 3, while the reverse would leave 4 - 6 = -2.
            const double r = row.constant / c;
            if (r < secondRatio) secondRatio = r, second = basic;
        }
    }
    if (first != kNoSymbol) return first;
    if (second != kNoSymbol) return second;
    return third;
}

void ConstraintSolver::removeErrorFromObjective(Symbol error, float priority) {
    if (error == kNoSymbol || kindOf(error) != Kind::Error) return;
    Row& level = m_objective[priority];
    auto basic = m_rows.find(error);
    // For a basic error the objective holds its row in its place, so that row is subtracted; a
    // non-basic one just loses its weight of 1.
    if (basic != m_rows.end()) level.insertRow(basic->second, -1);
    else level.insert(error, -1);
}

void ConstraintSolver::removeConstraint(ConstraintId constraint) {
    auto found = m_constraints.find(constraint);
    if (found == m_constraints.end()) return;
    const Tag tag = found->second;
    m_constraints.erase(found);
    // The costs go first, while m_rows still has the rows by which the errors were written into
    // the objective.
    removeErrorFromObjective(tag.marker, tag.priority);
    removeErrorFromObjective(tag.other, tag.priority);

    auto basic = m_rows.find(tag.marker);
    if (basic != m_rows.end()) {
        // A basic symbol is in no other row, so dropping this one removes the constraint whole.
        m_rows.erase(basic);
    } else if (Symbol leaving = markerLeavingSymbol(tag.marker); leaving != kNoSymbol) {
        auto it = m_rows.find(leaving);
        Row row = std::move(it->second);
        m_rows.erase(it);
        row.solveForEx(leaving, tag.marker);
        // The marker's new row is used to rewrite the others but is not stored, and that is what
        // takes the constraint out.
        substitute(tag.marker, row);
    }
    // What is left of the constraint's own symbols goes from the objective too.
    auto level = m_objective.find(tag.priority);
    if (level != m_objective.end() && level->second.cells.empty()) m_objective.erase(level);
    // With the constraint gone, the remaining wishes may be met better than before.
    optimize(m_objective);
}

bool ConstraintSolver::hasConstraint(ConstraintId constraint) const { return m_constraints.count(constraint) != 0; }

void ConstraintSolver::addEditVariable(Variable v, float priority) {
    KR_ASSERT(priority < Required, "An edit variable cannot be required");
    KR_ASSERT(!m_edits.count(v), "The variable is edited already");
    // Asking for the value the variable already has adds the edit without moving anything.
    std::optional<ConstraintId> id = addConstraint(Expression(v), Relation::Equal, Expression(value(v)), priority);
    Edit edit;
    edit.constraint = *id;  // an optional constraint always goes in
    edit.tag = m_constraints[*id];
    edit.constant = value(v);
    m_edits[v] = edit;
}

void ConstraintSolver::removeEditVariable(Variable v) {
    auto it = m_edits.find(v);
    if (it == m_edits.end()) return;
    removeConstraint(it->second.constraint);
    m_edits.erase(it);
}

bool ConstraintSolver::hasEditVariable(Variable v) const { return m_edits.count(v) != 0; }

void ConstraintSolver::suggestValue(Variable v, double value) {
    auto it = m_edits.find(v);
    KR_ASSERT(it != m_edits.end(), "Suggested a value for a variable that is not edited");
    Edit& edit = it->second;
    const double delta = value - edit.constant;
    edit.constant = value;
    // The edit's constraint reads v = constant + plus - minus; move its constant.
    if (auto row = m_rows.find(edit.tag.marker); row != m_rows.end()) {
        // While basic, the plus error equals v - constant, so a constant raised from 100 to 130
        // lowers it by 30. The minus error, in the next branch, is constant - v and rises by as
        // much.
        row->second.constant -= delta;
        if (row->second.constant < 0) m_infeasible.push_back(row->first);
    } else if (auto other = m_rows.find(edit.tag.other); other != m_rows.end()) {
        other->second.constant += delta;
        if (other->second.constant < 0) m_infeasible.push_back(other->first);
    } else {
        for (auto& [basic, r] : m_rows) {
            const double c = r.coefficientFor(edit.tag.marker);
            if (c == 0) continue;
            // With both errors non-basic, moving the constant acts like raising the marker by
            // delta: a coefficient of 0.5 and a delta of 30 add 15 to the row.
            r.constant += c * delta;
            if (isRestricted(basic) && r.constant < 0) m_infeasible.push_back(basic);
        }
    }
    // Only constants have changed, so the objective weights are still optimal and just the rows
    // that fell below zero need repair.
    dualOptimize();
}

}  // namespace tk
