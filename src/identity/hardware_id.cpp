// Composition and encoding of the hardware identifier.
#include "identity/hardware_id.h"

#include <algorithm>

#include "base/number.h"
#include "base/text.h"
#include "identity/device_data.h"
#include "identity/probes.h"

namespace pvx::guid {

// Four probed facts are cleaned, joined with fixed labels and percent-encoded, and the result is
// copied to a caller's buffer as UTF-16. Disk and volume are tried on C first, then on the drive
// the program runs from: "D:\App\x.exe" gives C and D, while a path without a backslash gives C
// alone. The two buffer builders share a protocol in which a missing or short buffer returns 1
// with a capacity to retry with.
std::vector<char> CandidateDriveLetters(const std::string& module_path) {
  std::vector<char> letters = {'C'};
  std::string path = module_path.substr(0, std::min<size_t>(module_path.size(), 1024));
  size_t slash = path.rfind('\\');
  std::string folder = slash == std::string::npos ? std::string("C:\\") : path.substr(0, slash + 1);
  size_t colon = folder.find(':');
  if (colon != std::string::npos && colon > 0) {
    char letter = folder[colon - 1];
    if (letter != 'C' && letter != 'c') letters.push_back(letter);
  }
  return letters;
}

std::string NormalizeField(std::string field) {
  field.erase(std::remove(field.begin(), field.end(), ' '), field.end());
  return field.empty() ? std::string("0") : field;
}

std::string EscapeIdentifier(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    bool plain = IsAsciiLetterOrDigit(c) || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(char(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      AppendHex(&out, c, 2);
    }
  }
  return out;
}

std::string ComposeHardwareId(const HardwareIdSources& sources) {
  std::vector<char> letters = CandidateDriveLetters(sources.module_path);

  std::string cpu;
  ProcessorSerial(sources.cpu, &cpu);
  cpu = NormalizeField(cpu);

  std::string disk;
  for (char letter : letters) {
    if (DiskSerial(sources.devices, char16_t(static_cast<unsigned char>(letter)), &disk)) break;
  }
  disk = NormalizeField(DecodeSerialText(disk));
  if (disk.size() > 40) disk.resize(40);

  std::string volume;
  for (char letter : letters) {
    if (VolumeSerial(sources.volumes, letter, &volume)) break;
  }
  volume = NormalizeField(volume);

  std::string mac;
  AdapterAddress(sources.adapters, sources.registry, &mac);  // whatever it left, success or not
  mac = NormalizeField(mac);

  return EscapeIdentifier("C_" + cpu + "-D_" + disk + "-M_" + mac + "-V_" + volume);
}

int BuildHardwareId(const HardwareIdSources& sources, char16_t* buffer, uint32_t* capacity) {
  // The encoded text is ASCII, which every system code page maps to the
  // same UTF-16 units, so widening is the code-page conversion here.
  std::string id = ComposeHardwareId(sources);
  std::u16string wide(id.begin(), id.end());
  if (buffer == nullptr || *capacity <= wide.size()) {
    *capacity = uint32_t(wide.size() + 1025);
    return 1;
  }
  std::fill(buffer, buffer + *capacity, u'\0');
  std::copy(wide.begin(), wide.end(), buffer);
  return 0;
}

int GetMachineGuid(const std::function<std::string()>& source,
                   const std::function<std::u16string(const std::string&)>& to_wide,
                   char16_t* buffer, uint32_t* capacity) {
  // The source runs on every call, including one that only asks for the size.
  std::string guid = source();
  std::u16string wide = to_wide(guid);
  if (buffer == nullptr || *capacity <= wide.size()) {
    *capacity = uint32_t(guid.size() + 1);
    return 1;
  }
  std::copy(wide.begin(), wide.end(), buffer);
  // Within bounds because the capacity exceeds the length; units after the terminator are left as
  // they were.
  buffer[wide.size()] = u'\0';
  return 0;
}

}  // namespace pvx::guid
