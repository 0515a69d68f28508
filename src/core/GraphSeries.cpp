#include "GraphSeries.h"

#include "Defines.h"

namespace {
constexpr int clampedValues = 14;  // Hs to H2S
}

void GraphSeries::append(double y)
{
    if (graph_limited_point && points_.size() > maxNbValues)
        points_.removeFirst();
    const double x = points_.isEmpty() ? 1 : points_.last().x() + 1;
    points_.append(QPointF(x, y));
}

double GraphSeries::cappValue(double value, double min, double max)
{
    if (value > max)
        return max;
    if (value < min)
        return min;
    return value;
}

double GraphSeries::graphValue(int position, double value, int unitCode, double min, double max)
{
    if (position >= 0 && position < clampedValues)
        return cappValue(value, min, max);
    if (Defines::outputValues.value(position) == "Pressure" && (unitCode == 1 || unitCode == 2))
        return value / 100;
    return value;
}
