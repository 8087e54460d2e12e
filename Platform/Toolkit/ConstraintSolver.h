#pragma once
// An incremental solver of linear equalities and inequalities with
// priorities, by the dual simplex method of Badros, Borning and Stuckey
// ("The Cassowary linear arithmetic constraint solving algorithm", 2001).
//
// A constraint is `expression relation 0` with a priority: required (1000)
// constraints always hold; optional ones (below 1000) are satisfied as well
// as they can be, and a constraint of a higher priority always wins over any
// number of constraints of lower ones (the objective is compared level by
// level, highest first, as the paper's symbolic weights are). Constraints are
// added and removed one at a time, each keeping the tableau optimal; edit
// variables take suggested values through the dual simplex.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tk {

class ConstraintSolver {
public:
    static constexpr float Required = 1000;

    struct Variable {
        uint32_t id = 0;
        bool operator==(const Variable& other) const { return id == other.id; }
        bool operator<(const Variable& other) const { return id < other.id; }
    };

    struct Term {
        Variable variable;
        double coefficient = 1;
    };

    // A sum of terms and a constant.
    struct Expression {
        std::vector<Term> terms;
        double constant = 0;

        Expression() = default;
        Expression(double c) : constant(c) {}                                        // NOLINT: a number is an expression
        Expression(Variable v, double coefficient = 1) : terms{{v, coefficient}} {}  // NOLINT
        Expression& add(Variable v, double coefficient = 1) {
            terms.push_back({v, coefficient});
            return *this;
        }
        Expression& add(const Expression& other, double factor = 1);
        Expression operator-(const Expression& other) const {
            Expression out = *this;
            out.add(other, -1);
            return out;
        }
        Expression operator+(const Expression& other) const {
            Expression out = *this;
            out.add(other, 1);
            return out;
        }
    };

    enum class Relation { LessOrEqual, Equal, GreaterOrEqual };

    using ConstraintId = uint32_t;

    ConstraintSolver();
    ~ConstraintSolver();
    ConstraintSolver(const ConstraintSolver&) = delete;
    ConstraintSolver& operator=(const ConstraintSolver&) = delete;

    Variable makeVariable();

    // Adds `lhs relation rhs` at the priority (1...1000). A required
    // constraint that cannot hold with the required ones already there leaves
    // the solver as it was and answers nothing.
    std::optional<ConstraintId> addConstraint(const Expression& lhs, Relation relation, const Expression& rhs,
                                              float priority = Required);
    // Removes a constraint added before; an unknown one is ignored.
    void removeConstraint(ConstraintId constraint);
    bool hasConstraint(ConstraintId constraint) const;
    size_t constraintCount() const { return m_constraints.size(); }

    // An edit variable is held at its suggested value with an optional priority.
    void addEditVariable(Variable v, float priority);
    void removeEditVariable(Variable v);
    bool hasEditVariable(Variable v) const;
    void suggestValue(Variable v, double value);

    double value(Variable v) const;

private:
    enum class Kind : uint8_t { External, Slack, Error, Dummy, Artificial };
    using Symbol = uint32_t;
    static constexpr Symbol kNoSymbol = 0;

    // A row's cells, sorted by symbol: rows are short, so a flat vector beats a tree.
    struct Row {
        std::vector<std::pair<Symbol, double>> cells;
        double constant = 0;

        void insert(Symbol s, double coefficient);
        void remove(Symbol s);
        void insertRow(const Row& other, double coefficient);
        double coefficientFor(Symbol s) const;
        void negate();
        // The row reads 0 = row; afterwards it reads s = row.
        void solveFor(Symbol s);
        // The row reads lhs = row; afterwards it reads rhs = row.
        void solveForEx(Symbol lhs, Symbol rhs);
        void substitute(Symbol s, const Row& row);
    };

    // The objective, one row per priority level, highest first.
    using Objective = std::map<float, Row, std::greater<float>>;

    struct Tag {
        Symbol marker = kNoSymbol;
        Symbol other = kNoSymbol;
        float priority = Required;
    };
    struct Edit {
        ConstraintId constraint = 0;
        Tag tag;
        double constant = 0;
    };

    Symbol makeSymbol(Kind kind);
    Kind kindOf(Symbol s) const { return m_kinds[s]; }
    bool isRestricted(Symbol s) const { return kindOf(s) != Kind::External; }
    bool isPivotable(Symbol s) const { return kindOf(s) == Kind::Slack || kindOf(s) == Kind::Error; }

    Row makeRow(const Expression& expression, Relation relation, float priority, Tag& tag);
    Symbol chooseSubject(const Row& row, const Tag& tag) const;
    bool addWithArtificialVariable(const Row& row);
    void substitute(Symbol s, const Row& row);
    void pivot(Symbol leaving, Symbol entering);
    // Primal simplex on the objective; false if it found no bound.
    bool optimize(Objective& objective);
    void dualOptimize();
    Symbol enteringSymbol(const Objective& objective) const;
    Symbol leavingSymbol(Symbol entering) const;
    Symbol dualEnteringSymbol(const Row& row) const;
    Symbol markerLeavingSymbol(Symbol marker) const;
    // Below zero, zero or above zero: the sign of the symbol's weight, highest level first.
    int objectiveSign(const Objective& objective, Symbol s) const;
    void removeErrorFromObjective(Symbol error, float priority);

    std::vector<Kind> m_kinds;
    std::map<Symbol, Row> m_rows;
    Objective m_objective;
    Objective* m_artificial = nullptr;
    std::map<ConstraintId, Tag> m_constraints;
    std::map<Variable, Edit> m_edits;
    std::vector<Symbol> m_infeasible;
    ConstraintId m_nextConstraint = 1;
};

}  // namespace tk
