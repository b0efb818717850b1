/* PointSelection: the selected automation control points, each held
 * once. GUI thread only; it does not own the points. */
#pragma once

#include <list>

class ControlPoint;

class PointSelection : public std::list<ControlPoint*>
{
};
