#include "key_open_recorder.h"

#include <utility>

namespace pvx::test {
namespace {

bool g_recording = false;
std::vector<KeyOpen> g_opens;
decltype(&::RegOpenKeyExW) g_open_key = nullptr;

LSTATUS WINAPI RecordOpenKey(HKEY root, LPCWSTR subkey, DWORD options, REGSAM rights, PHKEY out) {
  if (g_recording) g_opens.push_back({root, subkey ? subkey : L"", rights});
  return g_open_key(root, subkey, options, rights, out);
}

}  // namespace

void PrintTo(const KeyOpen& open, std::ostream* out) {
  std::string subkey;
  for (wchar_t c : open.subkey) subkey += c < 0x80 ? char(c) : '?';
  *out << "{" << open.root << ", " << subkey << ", 0x" << std::hex << open.rights << std::dec
       << "}";
}

KeyOpenRecorder::KeyOpenRecorder(HMODULE module)
    : hook_(module, "advapi32.dll", "RegOpenKeyExW", &RecordOpenKey) {
  g_open_key = hook_.original<decltype(&::RegOpenKeyExW)>();
  g_opens.clear();
  g_recording = true;
}

KeyOpenRecorder::~KeyOpenRecorder() { Take(); }

std::vector<KeyOpen> KeyOpenRecorder::Take() {
  g_recording = false;
  return std::move(g_opens);
}

}  // namespace pvx::test
