#!/usr/bin/env python3
"""Writes resources/Images/AnalogMinMax.csv, the output graph's default y ranges.

One row per value name, reference condition and unit text the tool can look up:
    name;reference;unit;minimum;maximum
The ranges cover natural gases from L-gas to rich H-gas, blended with up to 30 mol % hydrogen,
as a sensor at ambient conditions sees them. Per-volume quantities (calorific values, Wobbe
indices, density) are set once for 0 degC metering at 1013.25 mbar and 0 degC combustion, and
scaled to each reference condition as an ideal gas: by the metering pressure, by 273.15 K over the
metering temperature, and by the slight drop of the heat of combustion with a warmer combustion
temperature. Unit systems 3 and 4 convert the result. Bounds are rounded outwards to a tenth of
the range's order of magnitude, so the live curve always lies inside.

Usage: scripts/make_analog_min_max.py [OUTPUT]   (default: the file in resources/Images)
"""
import math
import pathlib
import sys

# Reference conditions as the tool writes them: combustion temperature, metering temperature
# (degC) and metering pressure (kPa).
PSI_KPA = 6.894757
F60 = (60 - 32) * 5 / 9
REFERENCES = [
    ("00/00", 0, 0, 101.325),
    ("15/00", 15, 0, 101.325),
    ("25/00", 25, 0, 101.325),
    ("15/15", 15, 15, 101.325),
    ("20/20", 20, 20, 101.325),
    ("25/20", 25, 20, 101.325),
    ("60/14.696", F60, F60, 14.696 * PSI_KPA),
    ("60/14.65", F60, F60, 14.65 * PSI_KPA),
    ("60/14.73", F60, F60, 14.73 * PSI_KPA),
    ("60/15.025", F60, F60, 15.025 * PSI_KPA),
]

# Unit conversions from the metric base.
SCF_M3 = 0.028316846592
ENERGY_UNITS = [  # per MJ/m3
    ("MJ/m3", 1.0),
    ("kWh/m3", 1 / 3.6),
    ("BTU(IT)/scf", SCF_M3 / 1.055056e-3),
    ("therm(U.S)/scf", SCF_M3 / 105.4804),
]
DENSITY_UNITS = [("kg/m3", 1.0), ("lb/scf", SCF_M3 / 0.45359237)]  # per kg/m3

# Base ranges at 0 degC / 0 degC, 1013.25 mbar. Hs: methane 39.8 MJ/m3, rich H-gas up to 47,
# L-gas with 30 % hydrogen down to about 29. Hi is about 0.9 Hs. Wobbe indices stay within
# 39-56 for such blends, hydrogen's own being 48.
ENERGY = {"HHV": (28, 48), "LHV": (25, 44), "WI": (38, 58), "netWI": (34, 52)}
DENSITY = (0.45, 1.0)  # kg/m3: 30 % hydrogen in methane 0.53, heavy L-gas 0.85

# The same under every unit system and reference condition.
PLAIN = [
    ("Relative_Density", "_", 0.35, 0.8),
    ("Compressibility", "_", 0.99, 1.002),  # hydrogen lifts Z above 1
    ("AFR", "m³", 6, 12),  # methane 9.5 m3 air per m3, 30 % hydrogen 7.4
    ("MN", "_", 40, 110),
    ("CO2", "_", 0, 5),  # mol %
    ("H2", "_", 0, 30),
    ("N2", "_", 0, 15),  # L-gas carries up to 14 %
    ("O2", "_", 0, 1),
    ("H2S", "ppm", 0, 10),  # grid gas limit about 3 ppm
]
# Gas at the sensor: near ambient.
TEMPERATURE = [("degC", -10, 60), ("degF", 14, 140)]
PRESSURE = [("mbar", 800, 1200), ("psi", 800 * 0.1 / PSI_KPA, 1200 * 0.1 / PSI_KPA)]

HEAT_DROP_PER_K = 1.05e-4  # relative change of the heat of combustion per kelvin


def outward(low, high):
    step = 10 ** (math.floor(math.log10(high - low)) - 1)
    lo = math.floor(round(low / step, 9)) * step
    hi = math.ceil(round(high / step, 9)) * step
    digits = max(0, -int(math.floor(math.log10(step))))
    return f"{lo:.{digits}f}", f"{hi:.{digits}f}"


def rows():
    for reference, combustion, metering, kpa in REFERENCES:
        volume = (kpa / 101.325) * 273.15 / (273.15 + metering)
        heat = 1 - HEAT_DROP_PER_K * combustion
        for name, (low, high) in ENERGY.items():
            for unit, factor in ENERGY_UNITS:
                scale = volume * heat * factor
                yield (name, reference, unit, *outward(low * scale, high * scale))
        for unit, factor in DENSITY_UNITS:
            scale = volume * factor
            yield ("Density", reference, unit, *outward(DENSITY[0] * scale, DENSITY[1] * scale))
        for name, unit, low, high in PLAIN:
            yield (name, reference, unit, *outward(low, high))
        for unit, low, high in TEMPERATURE:
            yield ("Temperature", reference, unit, *outward(low, high))
        for unit, low, high in PRESSURE:
            yield ("Pressure", reference, unit, *outward(low, high))


def main():
    default = pathlib.Path(__file__).resolve().parent.parent / "resources" / "Images" / "AnalogMinMax.csv"
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    lines = ["# Default graph ranges, written by scripts/make_analog_min_max.py: edit the script, not this file.",
             "# name;reference;unit;minimum;maximum"]
    lines += [";".join(row) for row in rows()]
    out.write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
