/*
 * Small text helpers for the simulator's files and command lines: splitting lines and fields,
 * trimming, reading hex addresses and decimal byte values, and writing addresses back.
 */
#include "simulator/parsing.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace sim {

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) {
        parts.push_back(part);
    }
    // getline yields no empty final field, so one is added for a trailing separator: "a\n" gives
    // "a" and "". Empty text gives no parts.
    if (!text.empty() && text.back() == sep) {
        parts.emplace_back();
    }
    return parts;
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) {
        s.pop_back();
    }
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') {
        ++i;
    }
    return s.substr(i);
}

bool parseAddress(const std::string& text, std::uint32_t& value) {
    // At most eight digits after "0x", so the value always fits in 32 bits.
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' ||
        (text[1] != 'x' && text[1] != 'X')) {
        return false;
    }
    value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else {
            return false;
        }
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

std::string hex4(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

bool parseByte(const std::string& text, int& value) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // With at most three digits atoi cannot overflow; 256 to 999 fail the range check, but value
    // has already been written.
    value = std::atoi(text.c_str());
    return value <= 255;
}

}  // namespace sim
