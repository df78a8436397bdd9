#include "base/elevation_win.h"

#include <windows.h>

#include <atomic>

#include "base/unique_win.h"

namespace pvx {
namespace {

bool IsServiceAccount(HANDLE token) {
  // A token's user is at most a SID with 15 sub-authorities after its
  // header (SECURITY_MAX_SID_SIZE is 68 bytes).
  alignas(TOKEN_USER) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!::GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size)) return true;
  PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
  for (WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinLocalServiceSid, WinNetworkServiceSid}) {
    if (::IsWellKnownSid(user, type)) return true;
  }
  return false;
}

bool ReadElevation() {
  ScopedHandle token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return true;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (!::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size)) {
    return true;
  }
  return elevation.TokenIsElevated != 0 || IsServiceAccount(token.get());
}

}  // namespace

bool ProcessIsElevated() {
  // 0 unread, 1 not elevated, 2 elevated. Two threads reading at once both
  // ask the system and store the same answer.
  static std::atomic<int> state{0};
  int known = state.load(std::memory_order_acquire);
  if (known == 0) {
    known = ReadElevation() ? 2 : 1;
    state.store(known, std::memory_order_release);
  }
  return known == 2;
}

}  // namespace pvx
