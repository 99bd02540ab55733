/*
 * Gives five device status bits the machine-readable names used by monitoring output, in a table
 * built once on the first call and shared after that.
 */
#include "monitor/statusflags.h"

#include "device/vemo/actualdata.h"

const std::vector<StatusFlag>& StatusFlags() {
    static const std::vector<StatusFlag> flags = {
        {Vemo::StatusBit::kFpgaInterfaceError, "fpga_interface_error"},
        {Vemo::StatusBit::kDetectorError, "detector_error"},
        {Vemo::StatusBit::kWatchdogAlert, "watchdog_alert"},
        {Vemo::StatusBit::kParametersDamaged, "parameters_damaged"},
        {Vemo::StatusBit::kDacNotReady, "dac_not_ready"},
    };
    return flags;
}
