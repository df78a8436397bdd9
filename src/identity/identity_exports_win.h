// Export GetUserId: pops one unused argument (260 units), pushes the
// hardware identifier and then the machine GUID, so the GUID is popped
// first. Either is an empty text when it could not be obtained.
#pragma once

#include "frame/frame_win.h"
#include "identity/hardware_id.h"

namespace pvx::guid {

void GetUserId(frame::Call& call);

// GetUserId's work over given sources and machine GUID source (the export
// passes this machine's): the hardware identifier is composed under the
// fault guard and pushed empty when composing faulted.
void PushUserId(frame::Call& call, const HardwareIdSources& sources, const char* (*machine_guid)());

// The machine GUID of this machine, computed at most once per process
// (kFaultGuid while computations fault); valid for the life of the process.
const char* MachineGuid();

}  // namespace pvx::guid
