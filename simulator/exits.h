#pragma once

// The exit codes of the simulated uploader and of the charger command.

namespace sim {

enum Exit {
    kOk = 0,
    kUsageError = 2,
    kPortError = 3,
    kDeviceFileError = 4,
    kInputFileError = 5,
    kWriteError = 6,
    kVerifyError = 7,
    kStateError = 8,
    kTimeoutError = 9,
};

}  // namespace sim
