/*
 * Field-wise equality of port records and their registration for signal arguments.
 */
#include "device_link/core/portinfo.h"

// Equal only when all six fields match, ids included.
bool PortInfo::operator==(const PortInfo& other) const {
    return portName == other.portName && physName == other.physName &&
           friendName == other.friendName && enumName == other.enumName &&
           vendorID == other.vendorID && productID == other.productID;
}

void PortInfo::registerMetaTypes() {
    qRegisterMetaType<PortInfo>("PortInfo");
    qRegisterMetaType<QList<PortInfo>>("QList<PortInfo>");
}
