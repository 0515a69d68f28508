#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

// The graph's default y ranges, read from AnalogMinMax.csv: one row per value name, reference
// condition and unit text, separated by semicolons, with the minimum and maximum in fields 4 and 5.
class AnalogMinMax {
public:
    struct Range {
        double min = 0;
        double max = 0;
    };

    // Range names of the table, by position of Defines::outputValues.
    static const QStringList outputValues;
    // Unit texts of the table: [unit code - 1][unit slot of Defines::unitsVal].
    static const std::array<std::array<QString, 10>, 4> outputUnits;
    // Device reference-condition text -> table text, in the device's order.
    static const std::vector<std::pair<QString, QString>> refConditions;
    // What every lookup without a usable row gives.
    static constexpr Range fallback{-10, 60};

    AnalogMinMax() = default;
    explicit AnalogMinMax(std::vector<QStringList> rows) : analog_min_max(std::move(rows)) { }

    // Reads the table file; false (and no rows) when it cannot be read.
    bool read_analog_min_max_csv(const QString& path, QString* error = nullptr);

    // Table name, unit text and reference text for a value key of Defines::outputValues; empty
    // when the key, the unit code (1..4) or the device's reference condition is unknown.
    static QString rangeName(const QString& key);
    static QString unitText(const QString& key, int unitCode);
    static QString referenceText(const QString& deviceText);

    // The first row that matches and carries a usable range (two finite numbers, the minimum below
    // the maximum); rows that are short or not numeric are passed over. None: use `fallback`.
    std::optional<Range> find(const QString& key, const QString& deviceReference, int unitCode) const;

    const std::vector<QStringList>& rows() const { return analog_min_max; }

private:
    std::vector<QStringList> analog_min_max;
};
