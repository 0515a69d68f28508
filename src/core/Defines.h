#pragma once
// Constant tables shared read-only by the device client and every page. The key texts are both
// snapshot keys and language-table keywords.
#include <QString>
#include <QStringList>
#include <array>

class Defines {
public:
    static constexpr int edition = NIMBO_EDITION;

    static const QStringList outputValues;      // 16 measurement keys
    static const std::array<int, 16> unitsVal;  // unit slot of each outputValues position
    static const std::array<int, 16> outputDecimalPrint;
    static const QStringList outputValuesVal;                   // 18 keys of the validation value set
    static const std::array<std::array<QString, 10>, 4> units;  // [unit system - 1][slot]
    static const QStringList outputParams;                      // 23 parameter keys
    static const QStringList zelRawValues;                      // 17 raw diagnostic keys
    static const QStringList analogOutputValues;
    static const QStringList refCond;
    static const QStringList methane_number;
    static const QStringList hardwareModels;  // device codes 1..4
    static const QStringList averageTypes2;   // device codes 0..2
    static const QStringList models;          // 35 composition models
    static const QString font;
    static const std::array<QString, 4> colors;

    // Unit text of a value position for a device unit code (1..4); empty when the code is unknown.
    static QString unitText(int unitCode, int valuePosition);
};
