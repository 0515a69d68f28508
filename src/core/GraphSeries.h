#pragma once
#include <QList>
#include <QPointF>

// The points of the output graph: x counts the samples from 1 after each reset, y is the value as
// drawn. A first-in, first-out window: once it is full, each new point pushes the oldest out.
class GraphSeries {
public:
    // The bound is checked before a point goes in, so the series holds up to maxNbValues + 1.
    explicit GraphSeries(int maxNbValues = 3600, bool graph_limited_point = true)
        : maxNbValues(maxNbValues), graph_limited_point(graph_limited_point)
    { }

    void append(double y);
    void clear() { points_.clear(); }
    // Handed to the chart as a whole; shared until the next append.
    const QList<QPointF>& points() const { return points_; }
    qsizetype size() const { return points_.size(); }

    static double cappValue(double value, double min, double max);
    // y of a measured value at a position of Defines::outputValues: the first fourteen (Hs to H2S)
    // clamped into the range; Pressure in mbar shown per hundred, like its label; Temperature and
    // Pressure otherwise as they are.
    static double graphValue(int position, double value, int unitCode, double min, double max);

    const int maxNbValues;
    const bool graph_limited_point;

private:
    QList<QPointF> points_;
};
