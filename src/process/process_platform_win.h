// The real system behind ProcessPlatform: toolhelp snapshots, process ids,
// module and image paths, termination and waits.
#pragma once

#include "process/process_platform.h"

namespace pvx::process {

// The process-wide instance over the running system.
ProcessPlatform& SystemProcessPlatform();

// The image name of process `pid` from the system process list
// (NtQuerySystemInformation); empty when there is no such process or the
// list cannot be read.
std::u16string ProcessImageNameById(uint32_t pid);

}  // namespace pvx::process
