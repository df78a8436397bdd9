// The readable hardware identifier C_<processor>-D_<disk>-M_<adapter>-
// V_<volume>, percent-encoded, and the two builders the GetUserId export
// fills its buffers with. OS-free over the probes and the platform seams.
//
// Error convention: builders return a status (0 written, 1 buffer missing
// or too small with the needed capacity set, 2 nothing composed); the
// composition itself cannot fail, missing facts read as "0".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "identity/platform.h"

namespace pvx::guid {

// What the identifier is composed from: the system facilities its four
// probes read, and the main executable's path (narrow, at most 1024
// bytes), which names the candidate drive letters.
struct HardwareIdSources {
  Cpu& cpu;
  DeviceIo& devices;
  Volumes& volumes;
  Adapters& adapters;
  Registry& registry;
  std::string module_path;
};

// "C", then the drive letter of the program's folder unless it is C or c
// or the path has none.
std::vector<char> CandidateDriveLetters(const std::string& module_path);

// Every space removed; "0" when nothing is left.
std::string NormalizeField(std::string field);

// Letters, digits and "-_.~" kept, space as "+", other bytes as "%XX".
std::string EscapeIdentifier(const std::string& text);

// The composed and percent-encoded identifier (ASCII only).
std::string ComposeHardwareId(const HardwareIdSources& sources);

// Writes the identifier into `buffer` (the rest zeroed) when `*capacity`
// exceeds its length; otherwise sets the needed capacity (length + 1025)
// and returns 1.
int BuildHardwareId(const HardwareIdSources& sources, char16_t* buffer, uint32_t* capacity);

// Converts `source()`'s text with `to_wide` into `buffer` when `*capacity`
// exceeds the converted length; otherwise (or with no buffer) sets
// *capacity to the text's length + 1 and returns 1.
int GetMachineGuid(const std::function<std::string()>& source,
                   const std::function<std::u16string(const std::string&)>& to_wide,
                   char16_t* buffer, uint32_t* capacity);

}  // namespace pvx::guid
