// USB string descriptors as a device returns them.
#include "connect/usbdescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Connection::USBDescriptor::ToText(data, size);
    Connection::USBDescriptor::ToText(data, size, size > 0 ? data[0] : 0);
    Connection::USBDescriptor::ToLanguages(data, size);
    return 0;
}
