// Feeds arbitrary bytes to the update checker as the update-information file the server sent,
// then makes both version decisions on what was read.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "device_link/core/bundleinfo.h"
#include "firmware/newfirmwarechecker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_updateinfo";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const bool once = [] {
        BundleInfo::setValue(QStringLiteral("bundle_version"), QStringLiteral("1.039"));
        return true;
    }();
    (void)once;

    NewFirmwareChecker::NewFirmwareChecker checker;
    checker.on_InfoDownloaded(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    volatile bool firmware = checker.isNewFirmwareAvailable();
    volatile bool software = checker.isNewSoftwareAvailable();
    (void)firmware;
    (void)software;
    return 0;
}
