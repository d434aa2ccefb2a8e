#!/usr/bin/env python3
"""Writes the three default profile files (24 V, 48 V and 72 V chargers) beside this script,
in the suite's XML profile format: tab-indented, no XML declaration, one "profile" element
per profile with its displayed settings in display order. Every value lies inside the limits
of the variant it is written for. The outputs are committed; run this again after a change."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Displayed settings of each chemistry, in display order (after "title" and "subtitle").
ORDER = {
    "Lithium": ["full_voltage", "bulk_current", "min_starting_voltage", "start_current",
                "bulk_start_voltage", "charge_complete_current"],
    "Lead": ["full_voltage", "bulk_current", "start_current", "float_voltage",
             "charge_complete_current"],
    "Nickel": ["nominal_voltage", "bulk_current", "thermistor", "slow_start_current",
               "bulk_start_voltage", "delta_v_termination", "max_temp_termination",
               "dtdt_termination", "topup_current", "topup_time", "max_voltage"],
}


def lithium(title, subtitle, full_v, bulk_i):
    return ("Lithium", title, subtitle, {
        "full_voltage": full_v, "bulk_current": bulk_i,
        "min_starting_voltage": round(full_v * 0.5, 2), "start_current": round(bulk_i * 0.05, 2),
        "bulk_start_voltage": round(full_v * 0.7, 2),
        "charge_complete_current": round(bulk_i * 3 / 80, 2)})


def lead(title, subtitle, full_v, bulk_i):
    return ("Lead", title, subtitle, {
        "full_voltage": full_v, "bulk_current": bulk_i, "start_current": round(bulk_i * 0.1, 2),
        "float_voltage": round(full_v * 0.94, 2),
        "charge_complete_current": round(bulk_i * 0.05, 2)})


def nickel(title, subtitle, nominal_v, bulk_i, max_v):
    return ("Nickel", title, subtitle, {
        "nominal_voltage": nominal_v, "bulk_current": bulk_i, "thermistor": "false",
        "slow_start_current": round(min(0.5, bulk_i), 1),
        "bulk_start_voltage": round(nominal_v * 0.75, 2), "delta_v_termination": 5,
        "max_temp_termination": 50, "dtdt_termination": 1,
        "topup_current": round(bulk_i * 0.1, 2), "topup_time": 60, "max_voltage": max_v})


# Variant: (maximum voltage, maximum current, nominal voltage) and its profiles; the first
# profile of each file is the default one.
VARIANTS = {
    "24v": [
        lithium("LiFePO4 8S", "25.6V pack", 29.2, 10),
        lithium("Li-ion 7S", "25.9V pack", 29.4, 8),
        lead("Lead 24V", "Flooded", 28.8, 12),
        lead("AGM 24V", "Sealed", 28.4, 6),
        nickel("NiMH 20S", "24V pack", 24, 4, 33),
    ],
    "48v": [
        lithium("LiFePO4 16S", "51.2V pack", 58.4, 8),
        lithium("Li-ion 14S", "51.8V pack", 58.8, 6),
        lead("Lead 48V", "Flooded", 57.6, 8),
        lead("AGM 48V", "Sealed", 56.8, 4),
        nickel("NiMH 40S", "48V pack", 48, 3, 62),
    ],
    "72v": [
        lithium("LiFePO4 24S", "76.8V pack", 87.6, 5),
        lithium("Li-ion 20S", "74V pack", 84, 4),
        lead("Lead 72V", "Flooded", 86.4, 5),
        lead("AGM 72V", "Sealed", 85.2, 2.5),
        nickel("NiMH 60S", "72V pack", 72, 2, 100),
    ],
}


def text(value):
    if isinstance(value, str):
        return value
    return "%.6g" % value


def write(variant, profiles):
    lines = ["<VantorelProfiles>"]
    for row, (chemistry, title, subtitle, values) in enumerate(profiles):
        default = "true" if row == 0 else "false"
        lines.append('\t<profile id="%d" active="true" default="%s" modifiable="true">' %
                     (row, default))
        lines.append("\t\t<name>%s</name>" % chemistry)
        lines.append("\t\t<!-- Chemistry Specific Properties: -->")
        lines.append("\t\t<title>%s</title>" % title)
        lines.append("\t\t<subtitle>%s</subtitle>" % subtitle)
        for key in ORDER[chemistry]:
            lines.append("\t\t<%s>%s</%s>" % (key, text(values[key]), key))
        lines.append("\t</profile>")
    lines.append("</VantorelProfiles>")
    with open(os.path.join(HERE, "%s_default_profiles.xml" % variant), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


for name, rows in VARIANTS.items():
    write(name, rows)
