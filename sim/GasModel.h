#pragma once
// Combustion properties of a natural gas from its composition, for the simulated sensor's live
// values. Every property derives from one composition, so the values stay mutually consistent
// (Wobbe index = calorific value / sqrt(relative density), Hi below Hs, ...).
#include <optional>

namespace nimbo::sim {

// Mole fractions; they add up to 1.
struct GasComposition {
    double methane = 0.92;
    double ethane = 0.04;
    double propane = 0.01;
    double hydrogen = 0.005;
    double carbonDioxide = 0.012;
    double nitrogen = 0.013;
};

// A reference condition as the device reports it (t1, t2 at input registers 21-24) and the
// physical conditions behind it.
struct ReferenceCondition {
    double t1 = 0;
    double t2 = 0;
    double combustionCelsius = 0;
    double meteringCelsius = 0;
    double pressureKPa = 101.325;
};

// Values in the units of one unit code: calorific values and Wobbe indices in the unit system's
// energy per volume, density in kg/m3 or lb/scf, temperature in degC or degF, pressure in Pa or
// psi (the tool divides the metric register by 100 to show mbar), contents in mol %.
struct GasValues {
    double hs = 0;
    double hi = 0;
    double wis = 0;
    double wii = 0;
    double density = 0;
    double relativeDensity = 0;
    double z = 0;
    double afr = 0;
    double methaneNumber = 0;
    double carbonDioxide = 0;
    double hydrogen = 0;
    double nitrogen = 0;
    double temperature = 0;
    double pressure = 0;
};

class GasModel {
public:
    // Composition drifting slowly with time (seconds) plus a small noise term in [-1, 1].
    static GasComposition composition(double seconds, double noise);
    // Reference condition codes 1-10; no value for any other code.
    static std::optional<ReferenceCondition> reference(int code);
    static bool validUnit(int unitCode) { return unitCode >= 1 && unitCode <= 4; }
    // gasCelsius and gasMbar are the measured gas temperature and absolute pressure.
    static GasValues values(const GasComposition& gas, int unitCode, const ReferenceCondition& ref, double gasCelsius,
                            double gasMbar);
};

}  // namespace nimbo::sim
