// Feeds arbitrary bytes as a tooltip file to the generator.
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>

#include "VXGenerator/generator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) {
        return 0;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = QStringLiteral("tooltips_fuzz_input.txt");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    HParser::Generator g;
    g.setTooltipsFilePath(path);
    const auto map = g.parseTooltipsFile();
    for (auto s = map.begin(); s != map.end(); ++s) {
        for (auto t = s.value().begin(); t != s.value().end(); ++t) {
            (void)t.value().size();
        }
    }
    return 0;
}
