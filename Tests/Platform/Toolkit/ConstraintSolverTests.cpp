// The constraint solver: the paper's examples (the midpoint of a line kept
// between bounds while one end is dragged), priorities that win over any
// number of weaker ones, incremental removal, and required conflicts that
// leave the solver as it was.

#include "Testing/TestEnvironment.h"
#include "Toolkit/ConstraintSolver.h"

#include <gtest/gtest.h>

namespace {

using tk::ConstraintSolver;
using Relation = ConstraintSolver::Relation;
using Expression = ConstraintSolver::Expression;

class ConstraintSolverTest : public testing_support::KRTest {};

// The paper's first example: a line from xl to xr with its midpoint xm, in 0...100 and at least 10 long.
struct MidpointLine {
    ConstraintSolver solver;
    ConstraintSolver::Variable xl = solver.makeVariable(), xm = solver.makeVariable(), xr = solver.makeVariable();

    MidpointLine() {
        EXPECT_TRUE(solver.addConstraint(Expression(xm, 2), Relation::Equal, Expression(xl).add(xr)));
        EXPECT_TRUE(solver.addConstraint(Expression(xl).add(10), Relation::LessOrEqual, xr));
        EXPECT_TRUE(solver.addConstraint(xr, Relation::LessOrEqual, 100));
        EXPECT_TRUE(solver.addConstraint(xl, Relation::GreaterOrEqual, 0));
    }
    void expectValid() const {
        EXPECT_NEAR(2 * solver.value(xm), solver.value(xl) + solver.value(xr), 1e-6);
        EXPECT_LE(solver.value(xl) + 10, solver.value(xr) + 1e-6);
        EXPECT_LE(solver.value(xr), 100 + 1e-6);
        EXPECT_GE(solver.value(xl), -1e-6);
    }
};

TEST_F(ConstraintSolverTest, TheMidpointFollowsADragAsFarAsTheRequiredConstraintsLetIt) {
    MidpointLine line;
    // Weak stays keep the ends where they are unless the drag moves them.
    line.solver.addConstraint(line.xl, Relation::Equal, 40, 250);
    line.solver.addConstraint(line.xr, Relation::Equal, 60, 250);
    EXPECT_DOUBLE_EQ(line.solver.value(line.xm), 50);
    line.expectValid();

    line.solver.addEditVariable(line.xm, 750);
    struct Case {
        double suggested, midpoint;
    } cases[] = {{70, 70}, {120, 95}, {-30, 5}, {50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suggested);
        line.solver.suggestValue(line.xm, c.suggested);
        EXPECT_NEAR(line.solver.value(line.xm), c.midpoint, 1e-6);
        line.expectValid();
    }
    // At the bounds both ends are pinned; back in the middle one end keeps its stay.
    line.solver.suggestValue(line.xm, 120);
    EXPECT_NEAR(line.solver.value(line.xl), 90, 1e-6);
    EXPECT_NEAR(line.solver.value(line.xr), 100, 1e-6);
    line.solver.suggestValue(line.xm, 50);
    EXPECT_TRUE(std::abs(line.solver.value(line.xl) - 40) < 1e-6 || std::abs(line.solver.value(line.xr) - 60) < 1e-6);

    line.solver.removeEditVariable(line.xm);
    EXPECT_FALSE(line.solver.hasEditVariable(line.xm));
    EXPECT_NEAR(line.solver.value(line.xm), 50, 1e-6);
}

TEST_F(ConstraintSolverTest, AHigherPriorityWinsOverAnyNumberOfLowerOnes) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, float>> equalities;  // x == value @ priority
        double expected;
    } cases[] = {
        {"one strong, three weak", {{10, 750}, {20, 250}, {20, 250}, {20, 250}}, 10},
        {"the order they come in does not matter", {{20, 250}, {20, 250}, {10, 750}}, 10},
        {"neighbouring priorities", {{30, 998}, {12, 997}, {12, 997}}, 30},
        {"a required one over all", {{5, 999}, {7, 1000}}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstraintSolver solver;
        auto x = solver.makeVariable();
        for (auto [value, priority] : c.equalities) solver.addConstraint(x, Relation::Equal, value, priority);
        EXPECT_NEAR(solver.value(x), c.expected, 1e-6);
    }
}

TEST_F(ConstraintSolverTest, EqualPrioritiesShareTheErrorAndInequalitiesCostNothingWhileTheyHold) {
    ConstraintSolver solver;
    auto x = solver.makeVariable(), y = solver.makeVariable();
    // x + y == 100, x == 2y wanted weakly twice, y <= 30 strongly: y = 30, x = 70.
    solver.addConstraint(Expression(x).add(y), Relation::Equal, 100);
    solver.addConstraint(x, Relation::Equal, Expression(y, 2), 250);
    solver.addConstraint(y, Relation::LessOrEqual, 30, 750);
    EXPECT_NEAR(solver.value(x), 70, 1e-6);
    EXPECT_NEAR(solver.value(y), 30, 1e-6);
    // An inequality that holds already changes nothing.
    solver.addConstraint(x, Relation::GreaterOrEqual, 10, 999);
    EXPECT_NEAR(solver.value(x), 70, 1e-6);
}

TEST_F(ConstraintSolverTest, RemovingAConstraintGivesBackTheSolutionWithoutIt) {
    ConstraintSolver solver;
    auto width = solver.makeVariable(), left = solver.makeVariable();
    solver.addConstraint(left, Relation::Equal, 12);
    solver.addConstraint(width, Relation::Equal, 40, 250);
    auto minimum = solver.addConstraint(width, Relation::GreaterOrEqual, 100);
    auto right = solver.addConstraint(Expression(left).add(width), Relation::Equal, 200, 750);
    ASSERT_TRUE(minimum && right);
    EXPECT_NEAR(solver.value(width), 188, 1e-6);
    solver.removeConstraint(*right);
    EXPECT_NEAR(solver.value(width), 100, 1e-6);
    solver.removeConstraint(*minimum);
    EXPECT_NEAR(solver.value(width), 40, 1e-6);
    EXPECT_FALSE(solver.hasConstraint(*minimum));
    solver.removeConstraint(*minimum);  // twice is harmless
    EXPECT_EQ(solver.constraintCount(), 2u);
}

TEST_F(ConstraintSolverTest, ARequiredConflictIsRefusedAndLeavesTheSolverAsItWas) {
    struct Case {
        const char* name;
        Relation relation;
        double value;
    } cases[] = {
        {"an equality outside the range", Relation::Equal, 3},
        {"an inequality past the other end", Relation::LessOrEqual, 5},
        {"an inequality past the near end", Relation::GreaterOrEqual, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstraintSolver solver;
        auto x = solver.makeVariable(), y = solver.makeVariable();
        solver.addConstraint(x, Relation::GreaterOrEqual, 10);
        solver.addConstraint(y, Relation::Equal, Expression(x).add(10));
        solver.addConstraint(y, Relation::LessOrEqual, 30);
        solver.addConstraint(x, Relation::Equal, 15, 250);
        EXPECT_FALSE(solver.addConstraint(x, c.relation, c.value));
        EXPECT_EQ(solver.constraintCount(), 4u);
        EXPECT_NEAR(solver.value(x), 15, 1e-6);
        EXPECT_NEAR(solver.value(y), 25, 1e-6);
        // The same constraint at an optional priority goes in and pulls as far as it may.
        EXPECT_TRUE(solver.addConstraint(x, c.relation, c.value, 500));
        EXPECT_NEAR(solver.value(x), c.relation == Relation::GreaterOrEqual ? 20 : 10, 1e-6);
    }
    // Constants alone: true ones go in, false ones never do.
    ConstraintSolver solver;
    EXPECT_TRUE(solver.addConstraint(4, Relation::Equal, 4));
    EXPECT_FALSE(solver.addConstraint(4, Relation::Equal, 5));
}

}  // namespace
