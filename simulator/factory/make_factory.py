#!/usr/bin/python3
"""Writes the factory templates of the simulated charger, one per variant, beside this script:
<variant>.bin holds the profile area a charger of that variant is made with, without its
identity structs (version, hardware version, barcode). In image order: the page counter (count
0), the device settings (the definitions' defaults), one zeroed profile-statistics struct per
default profile, the default profiles, the zeroed device statistics. The simulator puts its
version struct after the page counter and its hardware-version and barcode structs at the end.

The bytes are laid out by hand with the fixture helpers of the image tests
(tests/image/fixtures/ihex.py and structs.py). The values come from the definition files
(resources/definitions) and the default profile files (resources/saved_profiles); every value
is checked against its member's limits in the variant's definition file. The outputs are
committed; run this again after a change (the output is the same byte for byte).
"""
import math
import os
import re
import sys
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tests", "image", "fixtures"))
import structs  # noqa: E402
from ihex import Image  # noqa: E402

DEFINITIONS = os.path.join(TOP, "resources", "definitions")
PROFILES = os.path.join(TOP, "resources", "saved_profiles")

# Variant: its definition file and its default profile file.
VARIANTS = {
    "fsv1": ("48V_FSv1.vx", "48v_default_profiles.xml"),
    "fsv2": ("48V_FSv2.vx", "48v_default_profiles.xml"),
    "24v": ("24V_rev7.vx", "24v_default_profiles.xml"),
    "72v": ("72V_rev7.vx", "72v_default_profiles.xml"),
}

AREA_BYTES = 2048
# The identity structs the simulator adds: version, hardware version and barcode.
IDENTITY_BYTES = 4 + 4 + 12

C_BYTES = {"char": 1, "signed char": 1, "unsigned char": 1, "short": 2, "signed short": 2,
           "unsigned short": 2, "int": 2, "signed int": 2, "unsigned int": 2, "long": 4,
           "signed long": 4, "unsigned long": 4}


class Member:
    def __init__(self, ctype, name, array, columns):
        self.ctype, self.name, self.array = ctype, name, array
        self.kind = columns[0]
        self.size = columns[1]
        if self.kind == "num":
            (self.minimum, self.maximum, scale, _, _, _, self.key, self.default) = columns[2:10]
            self.scale = float(scale.lstrip("*"))
        else:
            self.key, self.default = columns[3], columns[4]
            self.minimum = self.maximum = None
            self.scale = 1


def unquote(text):
    text = text.strip()
    return text[1:-1] if len(text) >= 2 and text[0] == '"' and text[-1] == '"' else text


def read_definitions(name):
    """The structs of a definition file: descriptive name -> members in file order."""
    result = {}
    current = None
    header = re.compile(r'^\s*struct\s+\w+\s*\{\s*//\s*Settings\s*:\s*"([^"]*)"')
    member = re.compile(r'^\s*(.+?)\s+(\w+)(?:\[(\d+)\])?\s*;\s*//\s*(.*)$')
    with open(os.path.join(DEFINITIONS, name), encoding="utf-8") as f:
        for line in f:
            m = header.match(line)
            if m:
                current = result.setdefault(m.group(1), [])
                continue
            if re.match(r"^\s*\}\s*$", line):
                current = None
                continue
            m = member.match(line)
            if current is not None and m:
                columns = [unquote(c) for c in m.group(4).split(",")]
                current.append(Member(m.group(1), m.group(2),
                                      int(m.group(3)) if m.group(3) else 0, columns))
    return result


def evaluate(formula, values):
    """A limit or default formula over other members of the struct (by member name)."""
    if not re.fullmatch(r"[\w\s.*/+\-()]+", formula):
        raise ValueError("not a formula: %r" % formula)
    return float(eval(formula, {"__builtins__": {}}, dict(values)))


def written_bytes(members):
    """Image bytes of a struct: every member but the calculated ones, in words of 3 + 1."""
    bits = 0
    for m in members:
        if m.key == "calculated":
            continue
        if m.size != "auto":
            bits += int(m.size)
        elif m.array:
            bits += 8 * m.array
        else:
            bits += 8 * C_BYTES[m.ctype]
    assert bits % 8 == 0
    return (bits // 8 + 2) // 3 * 4


def check(struct_name, members, values):
    """Every value within its member's limits, representable by its scale and C type."""
    for m in members:
        if m.key in ("checksum", "calculated"):
            continue
        v = values[m.name]
        where = "%s.%s = %r" % (struct_name, m.name, v)
        if m.kind == "string":
            # The suite writes at most N - 1 bytes of a text and a zero byte.
            assert len(v.encode("utf-8")) <= m.array - 1, where
            continue
        if m.kind == "bool":
            assert v in (True, False), where
            continue
        low, high = evaluate(m.minimum, values), evaluate(m.maximum, values)
        assert low - 1e-9 <= v <= high + 1e-9, "%s outside %g..%g" % (where, low, high)
        raw = v / m.scale
        assert abs(raw - round(raw)) < 1e-6, where + " is not a whole number of its scale"
        nbits = int(m.size) if m.size != "auto" else 8 * C_BYTES[m.ctype]
        signed = not m.ctype.startswith("unsigned") and m.ctype != "char" and m.size == "auto"
        lowest, highest = (-(1 << (nbits - 1)), (1 << (nbits - 1)) - 1) if signed else \
            (0, (1 << nbits) - 1)
        assert lowest <= round(raw) <= highest, where + " does not fit " + m.ctype


def defaults(members, given):
    """The values of a struct by member name: those given, the others from their defaults
    (a default may use members that come later, so they are worked out until all are known)."""
    values = dict(given)
    pending = [m for m in members if m.name not in values and m.key != "calculated"]
    while pending:
        left = []
        for m in pending:
            if m.kind == "string":
                values[m.name] = m.default
            elif m.kind == "bool":
                values[m.name] = m.default.strip() == "1"
            else:
                try:
                    values[m.name] = evaluate(m.default, values)
                except NameError:
                    left.append(m)
        assert len(left) < len(pending), "defaults that need each other"
        pending = left
    return values


def by_key(members):
    return {m.key: m for m in members}


def read_profiles(name, definitions):
    """The default profiles in file order: (chemistry, values by member name)."""
    rows = []
    for number, element in enumerate(ET.parse(os.path.join(PROFILES, name)).getroot()):
        chemistry = element.findtext("name")
        members = definitions[chemistry]
        keys = by_key(members)
        given = {"profile_id": number}
        for mark, key in (("active", "active"), ("default", "defaultprofile"),
                          ("modifiable", "modifiable")):
            given[keys[key].name] = element.get(mark) == "true"
        for child in element:
            if child.tag == "name":
                continue
            m = keys[child.tag]  # an XML key the definitions do not have fails here
            text = child.text or ""
            if m.kind == "string":
                given[m.name] = text
            elif m.kind == "bool":
                assert text in ("true", "false"), (name, child.tag, text)
                given[m.name] = text == "true"
            else:
                given[m.name] = float(text)
        rows.append((chemistry, defaults(members, given)))
    return rows


# The hand-laid struct helpers name a few chemistry members by their own words.
HEAD_WORDS = {"defaultprofile": "default", "scheduled_for_deletion": "scheduled",
              "description": "subtitle"}
CHEMISTRY_WRITERS = {"Lithium": structs.lithium, "Lead": structs.lead, "Nickel": structs.nickel}
ZERO_PROFILE_STATS = dict(watt_hours=0, amp_hours=0, charge_time=0, charge_cycles=0)
ZERO_GLOBAL_STATS = dict(total_charge_time=0, power_on_time=0, charge_cycles=0,
                         total_amp_hours=0, total_watt_hours=0, overtemperature_events=0,
                         input_fault_events=0, output_fault_events=0)


def whole(member, value):
    """Counts and bit fields as the integers the struct helpers lay out bit by bit."""
    if member.kind == "num" and member.scale == 1:
        assert value == int(value)
        return int(value)
    return value


def one_struct(writer, *args):
    img = Image()
    writer(img, *args)
    return bytes(img.data)


def template(variant):
    vx, profile_file = VARIANTS[variant]
    definitions = read_definitions(vx)
    # The device settings: the master definitions' defaults, within the variant's limits.
    master = read_definitions("master.vx")["Global settings"]
    settings = defaults(master, {})
    check("Global settings", definitions["Global settings"], settings)
    keyed = {m.key: settings[m.name] for m in master if m.key not in ("type", "checksum")}

    page_counter = {"type": 3, "count": 0}
    check("Page counter", definitions["Page counter"], page_counter)
    stats_members = definitions["Profile stats"]
    profiles = read_profiles(profile_file, definitions)

    parts = [one_struct(structs.page_counter, 0),
             one_struct(structs.global_settings, keyed)]
    assert len(parts[1]) == written_bytes(definitions["Global settings"])
    for number, _ in enumerate(profiles):
        stats = dict(defaults(stats_members, {"profile_id": number}))
        assert all(stats[m.name] == 0 for m in stats_members
                   if m.key not in ("type", "profile_id", "checksum", "calculated"))
        check("Profile stats", stats_members, stats)
        parts.append(one_struct(structs.profile_stats, number, ZERO_PROFILE_STATS))
        assert len(parts[-1]) == written_bytes(stats_members)
    for chemistry, values in profiles:
        members = definitions[chemistry]
        check(chemistry, members, values)
        p = {HEAD_WORDS.get(m.name, m.name): whole(m, values[m.name]) for m in members
             if m.name in values}
        parts.append(one_struct(CHEMISTRY_WRITERS[chemistry], p))
        assert len(parts[-1]) == written_bytes(members)
        assert parts[-1][0] == int(evaluate(members[0].default, {}))
    global_stats = defaults(definitions["Global stats"], {})
    check("Global stats", definitions["Global stats"], global_stats)
    parts.append(one_struct(structs.global_stats, ZERO_GLOBAL_STATS))
    assert len(parts[-1]) == written_bytes(definitions["Global stats"])

    data = b"".join(parts)
    assert len(data) + IDENTITY_BYTES <= AREA_BYTES
    return data


def main():
    for variant in VARIANTS:
        with open(os.path.join(HERE, variant + ".bin"), "wb") as f:
            f.write(template(variant))


if __name__ == "__main__":
    main()
