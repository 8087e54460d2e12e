#pragma once
// The constraint pass of the layout: a view that holds active constraints
// solves them (Toolkit/ConstraintSolver.h) when it is laid out, before its own
// `layoutSubviews`, and moves the views they place. A view placed by
// constraints is one that does not translate its autoresizing mask; every
// other view a constraint names (the holder itself, views placed by their
// frames, views outside the holder) stands where its frame puts it, and a
// constraint between such views alone is left out, as it moves nothing. Views
// with an intrinsic content size take part with it at their hugging and
// compression-resistance priorities, and where the constraints leave a view
// free it keeps the frame it has. A holder whose inputs (its bounds, its
// constraints, its views' frames, content sizes and baselines) are those of
// its last solve is not solved again: the solve would come out the same.
//
// A required constraint that cannot hold is logged once, with the required
// constraints it shares views with, and kept at the lowest priority instead.

#include "Base/Ref.h"

#include <vector>

namespace tk {

class LayoutConstraint;
class View;

// Solves the constraints `holder` holds and moves the views they place. Answers
// the constraints that could not hold as required and were kept at the lowest priority.
std::vector<base::Ref<LayoutConstraint>> solveConstraintsOfView(View& holder);

}  // namespace tk
