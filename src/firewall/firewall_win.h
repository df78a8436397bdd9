// Authorising the browser's programs in the firewall's current profile and
// removing an authorisation, over the firewall's automation interfaces.
// The objects come from a FirewallObjects, so that the sequence is tested
// against stand-ins that answer the same interfaces.
//
// Error convention: the functions answer whether the current profile's
// authorised-applications list was reached (the export's "true"); every
// failure after that is silent. They neither initialise COM nor call into
// it before the caller has; WithCom does that as the exports need.
#pragma once

#include <netfw.h>
#include <windows.h>

#include <functional>
#include <string_view>

namespace pvx::firewall {

class FirewallObjects {
 public:
  virtual ~FirewallObjects() = default;
  virtual HRESULT CreateManager(INetFwMgr** manager) = 0;
  virtual HRESULT CreateApplication(INetFwAuthorizedApplication** application) = 0;
};

// The system's firewall objects, each created in-process.
class SystemFirewallObjects final : public FirewallObjects {
 public:
  HRESULT CreateManager(INetFwMgr** manager) override;
  HRESULT CreateApplication(INetFwAuthorizedApplication** application) override;
};

// Makes sure each of the browser's programs under `install_dir` is on the
// list and enabled: an entry already there is enabled if it was not (its
// name is kept); a missing one is added under the browser's name. False,
// changing nothing, when the firewall is off or the list is out of reach.
bool AuthorizeBrowserPrograms(FirewallObjects& objects, std::u16string_view install_dir);

// Removes `program_path` from the list when it is on it. False, changing
// nothing, when the firewall is off or the list is out of reach.
bool RemoveAuthorization(FirewallObjects& objects, std::u16string_view program_path);

// Runs `work` with COM usable on the calling thread: initialised here as a
// single-threaded apartment unless the thread already has COM (of either
// kind), and every initialisation made here given back afterwards. False
// without running it when COM cannot be had at all.
bool WithCom(const std::function<bool()>& work);

}  // namespace pvx::firewall
