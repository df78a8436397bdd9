// Every RegOpenKeyExW a loaded module makes, recorded through its import
// table and forwarded to the system: the rights each key is opened with.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "import_hook.h"

namespace pvx::test {

struct KeyOpen {
  HKEY root;
  std::wstring subkey;
  REGSAM rights;
  bool operator==(const KeyOpen& o) const {
    return root == o.root && subkey == o.subkey && rights == o.rights;
  }
};
void PrintTo(const KeyOpen& open, std::ostream* out);

// Records from construction until Take(); one recorder at a time.
class KeyOpenRecorder {
 public:
  explicit KeyOpenRecorder(HMODULE module);
  ~KeyOpenRecorder();
  KeyOpenRecorder(const KeyOpenRecorder&) = delete;
  KeyOpenRecorder& operator=(const KeyOpenRecorder&) = delete;

  // Stops recording and gives what was recorded.
  std::vector<KeyOpen> Take();

 private:
  ImportHook hook_;
};

}  // namespace pvx::test
