#include "connect/usberror.h"

namespace Connection {

// The Linux backends speak libusb's numbers (hidapi's and the simulator
// tunnel's failures are given the same ones): the code is the number.
int USBErrorNumber(int code) {
    return code;
}

}  // namespace Connection
