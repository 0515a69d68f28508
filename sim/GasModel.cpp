/*
 * Makes simulated gas readings in steps that share no state: a moment in time becomes mole
 * fractions, a reference code becomes physical conditions, and values() combines the two with the
 * gas temperature and pressure. Sums over the component table give molar mass, heats and oxygen
 * need per mole, and the real molar volume turns these into figures per cubic metre. Conversion to
 * the chosen unit system comes last, just before the Wobbe indices, which are built from converted
 * heats.
 */
#include "GasModel.h"

#include <array>
#include <cmath>

namespace nimbo::sim {
namespace {

// The inert gases carry zeros for heat and oxygen, so they dilute the mixture but still add to its
// molar mass.
struct Component {
    double molarMass;     // g/mol
    double superiorHeat;  // kJ/mol at 25 degC
    double inferiorHeat;  // kJ/mol at 25 degC
    double oxygenNeed;    // mol O2 per mol for complete combustion
};

// Order: methane, ethane, propane, hydrogen, carbon dioxide, nitrogen.
constexpr std::array<Component, 6> components = {{
    {16.043, 891.56, 802.69, 2.0},
    {30.069, 1562.14, 1428.84, 3.5},
    {44.096, 2221.10, 2043.37, 5.0},
    {2.016, 286.15, 241.72, 0.5},
    {44.010, 0.0, 0.0, 0.0},
    {28.014, 0.0, 0.0, 0.0},
}};

constexpr double gasConstant = 8.314462618;  // J/(mol K)
constexpr double airMolarMass = 28.9626;
constexpr double airZ = 0.99958;
constexpr double oxygenInAir = 0.20946;
constexpr double psiInKPa = 6.894757;
// 60 degF is about 15.56 degC; the imperial reference conditions use it for both combustion and
// metering.
constexpr double fahrenheit60 = (60.0 - 32.0) * 5.0 / 9.0;

// The order must match the components table, because values() pairs the two arrays by index.
std::array<double, 6> fractions(const GasComposition& gas)
{
    return {gas.methane, gas.ethane, gas.propane, gas.hydrogen, gas.carbonDioxide, gas.nitrogen};
}

}  // namespace

GasComposition GasModel::composition(double seconds, double noise)
{
    // Two slow swings (about 17 and 47 minutes) so successive seconds differ only slightly.
    const double slow = std::sin(seconds * 2 * M_PI / 1000.0);
    const double slower = std::sin(seconds * 2 * M_PI / 2800.0 + 1.0);
    GasComposition gas;
    gas.ethane = 0.040 + 0.006 * slow + 0.0002 * noise;
    gas.propane = 0.010 + 0.002 * slower;
    gas.hydrogen = 0.005 + 0.002 * slower;
    gas.carbonDioxide = 0.012 + 0.003 * slow * slower + 0.0001 * noise;
    gas.nitrogen = 0.013 + 0.004 * slower;
    // Methane takes the remainder, so the fractions add up to 1 whatever the swings do; it must
    // stay last. At 0 seconds without noise the others sum to about 0.0867, leaving 0.9133.
    gas.methane = 1.0 - gas.ethane - gas.propane - gas.hydrogen - gas.carbonDioxide - gas.nitrogen;
    return gas;
}

std::optional<ReferenceCondition> GasModel::reference(int code)
{
    // Codes in the order of the device's reference condition table.
    static const std::array<ReferenceCondition, 10> table = {{
        {0, 0, 0, 0, 101.325},
        {15, 0, 15, 0, 101.325},
        {25, 0, 25, 0, 101.325},
        {15, 15, 15, 15, 101.325},
        {20, 20, 20, 20, 101.325},
        {25, 20, 25, 20, 101.325},
        {60, 14.696, fahrenheit60, fahrenheit60, 14.696 * psiInKPa},
        {60, 14.65, fahrenheit60, fahrenheit60, 14.65 * psiInKPa},
        {60, 14.73, fahrenheit60, fahrenheit60, 14.73 * psiInKPa},
        {60, 15.025, fahrenheit60, fahrenheit60, 15.025 * psiInKPa},
    }};
    // Checked before the cast to size_t, which would turn a negative index into a huge one. Code 1
    // is the first row and code 10 the last.
    if (code < 1 || code > int(table.size()))
        return std::nullopt;
    return table[size_t(code - 1)];
}

GasValues GasModel::values(const GasComposition& gas, int unitCode, const ReferenceCondition& ref, double gasCelsius,
                           double gasMbar)
{
    const auto x = fractions(gas);
    double molarMass = 0, superior = 0, inferior = 0, oxygen = 0;
    for (size_t i = 0; i < components.size(); ++i) {
        molarMass += x[i] * components[i].molarMass;
        superior += x[i] * components[i].superiorHeat;
        inferior += x[i] * components[i].inferiorHeat;
        oxygen += x[i] * components[i].oxygenNeed;
    }
    // Heats of combustion grow slightly towards lower combustion temperatures.
    const double combustion = 1.0 + 1.05e-4 * (25.0 - ref.combustionCelsius);
    // At 15 degC the factor is 1.0 + 1.05e-4 * 10 = 1.00105; at 25 degC, the table's own
    // temperature, it is 1.
    superior *= combustion;
    inferior *= combustion;

    // Heavier components and lower metering temperatures push Z further below 1.
    const double z = 1.0 - 0.0021 - 0.012 * (gas.ethane + gas.propane) + 0.0006 * gas.hydrogen
                     - 2.0e-5 * (15.0 - ref.meteringCelsius);
    // m3/mol by the ideal gas law, with kPa turned into Pa. 15 degC and 101.325 kPa give about
    // 0.02364.
    const double idealVolume = gasConstant * (273.15 + ref.meteringCelsius) / (ref.pressureKPa * 1000);
    const double realVolume = z * idealVolume;  // m3/mol

    GasValues v;
    // kJ/mol divided by m3/mol is kJ/m3, hence the further division by 1000.
    v.hs = superior / realVolume / 1000.0;  // MJ/m3
    v.hi = inferior / realVolume / 1000.0;
    v.density = molarMass / 1000.0 / realVolume;  // kg/m3
    v.relativeDensity = (molarMass / z) / (airMolarMass / airZ);
    v.z = z;
    // Moles of air per mole of gas: pure methane gives 2.0 / 0.20946, about 9.55.
    v.afr = oxygen / oxygenInAir;
    v.methaneNumber =
        100.0 - 300.0 * gas.ethane - 500.0 * gas.propane - 100.0 * gas.hydrogen + 50.0 * gas.carbonDioxide;
    v.carbonDioxide = gas.carbonDioxide * 100;
    v.hydrogen = gas.hydrogen * 100;
    v.nitrogen = gas.nitrogen * 100;
    v.temperature = gasCelsius;
    v.pressure = gasMbar * 100.0;  // Pa: the tool shows the register divided by 100 as mbar

    // Unit code 1 keeps the factor 1. For 40 MJ/m3, code 2 gives about 11.1 kWh/m3 and code 3
    // about 1074 Btu/scf.
    double energy = 1.0;  // per MJ/m3
    const bool imperial = unitCode == 3 || unitCode == 4;
    if (unitCode == 2)
        energy = 1.0 / 3.6;  // kWh/m3
    else if (unitCode == 3)
        energy = 0.028316846592 / 1.055056e-3;  // Btu(IT)/scf
    else if (unitCode == 4)
        energy = 0.028316846592 / 105.4804;  // therm (U.S.)/scf
    v.hs *= energy;
    v.hi *= energy;
    // Temperature and pressure are computed again from the arguments, not from the metric results:
    // 1013.25 mbar is 101.325 kPa, or about 14.696 psi.
    if (imperial) {
        v.density *= 0.028316846592 / 0.45359237;  // lb/scf
        v.temperature = gasCelsius * 9.0 / 5.0 + 32.0;
        v.pressure = gasMbar * 0.1 / psiInKPa;
    }
    // Must follow the energy conversion, since the Wobbe indices get their unit from hs and hi;
    // relative density has none.
    v.wis = v.hs / std::sqrt(v.relativeDensity);
    v.wii = v.hi / std::sqrt(v.relativeDensity);
    return v;
}

}  // namespace nimbo::sim
