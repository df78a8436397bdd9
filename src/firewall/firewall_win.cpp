// The firewall's manager, policy, profile and authorised-applications list
// as the browser's authorisation uses them.
#include "firewall/firewall_win.h"

#include <oleauto.h>

#include <string>

#include "base/com_win.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "firewall/firewall_programs.h"

namespace pvx::firewall {

namespace {

// The four identifiers go to CoCreateInstance as class and interface pairs. An interface id must
// match the pointer type its Create method hands out, because the reinterpret_cast to void** hides
// a mismatch from the compiler.
const CLSID kNetFwMgrClass = {
    0x304CE942, 0x6E39, 0x40D8, {0x94, 0x3A, 0xB9, 0x13, 0xC4, 0x0C, 0x9C, 0xD4}};
const IID kNetFwMgrId = {
    0xF7898AF5, 0xCAC4, 0x4632, {0xA2, 0xEC, 0xDA, 0x06, 0xE5, 0x11, 0x1A, 0xF2}};
const CLSID kAuthorizedApplicationClass = {
    0xEC9846B3, 0x2762, 0x4A6B, {0xA2, 0x14, 0x6A, 0xCB, 0x60, 0x34, 0x62, 0xD2}};
const IID kAuthorizedApplicationId = {
    0xB5E64FFA, 0xC2C5, 0x444E, {0xA3, 0x01, 0xFB, 0x5E, 0x00, 0x01, 0x80, 0x50}};

// SysAllocStringLen copies the given number of units and adds the terminator, so the view need not
// be zero-terminated. The result is null when memory runs out, and the callers test for that.
ScopedBstr MakeBstr(std::u16string_view text) {
  return ScopedBstr(SysAllocStringLen(AsWide(text.data()), UINT(text.size())));
}

// The common start: manager, local policy, current profile, its enabled
// flag and its authorised-applications list.
bool OpenAuthorizedApplications(FirewallObjects& objects,
                                ScopedCom<INetFwAuthorizedApplications>* list) {
  // Each object is asked for the next one down, and a success code with a null pointer counts as a
  // failure. The list stays valid after these locals go because a COM getter hands out a reference
  // of its own.
  ScopedCom<INetFwMgr> manager;
  if (FAILED(objects.CreateManager(manager.put())) || !manager) return false;
  ScopedCom<INetFwPolicy> policy;
  if (FAILED(manager->get_LocalPolicy(policy.put())) || !policy) return false;
  ScopedCom<INetFwProfile> profile;
  if (FAILED(policy->get_CurrentProfile(profile.put())) || !profile) return false;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  // A firewall that is switched off ends here with the same false as a failed call, before any
  // entry is touched.
  if (FAILED(profile->get_FirewallEnabled(&enabled)) || enabled == VARIANT_FALSE) return false;
  return SUCCEEDED(profile->get_AuthorizedApplications(list->put())) && *list;
}

// Returns nothing, so a failure for one program does not stop the caller's loop over the others.
void AuthorizeProgram(FirewallObjects& objects, INetFwAuthorizedApplications* list,
                      std::u16string_view path) {
  // Without memory for the texts the program is skipped like any other
  // failure for a single program.
  ScopedBstr image = MakeBstr(path);
  ScopedBstr name = MakeBstr(kDisplayName);
  if (!image || !name) return;

  ScopedCom<INetFwAuthorizedApplication> app;
  // The list is looked up by image path; a path that is not on it makes Item fail and leads to the
  // adding steps below.
  if (SUCCEEDED(list->Item(image.get(), app.put())) && app) {
    VARIANT_BOOL enabled = VARIANT_TRUE;
    // An entry whose flag cannot be read is left alone.
    if (SUCCEEDED(app->get_Enabled(&enabled)) && enabled == VARIANT_FALSE)
      app->put_Enabled(VARIANT_TRUE);
    // Leaves even when enabling failed, so a path already listed is never added a second time.
    return;
  }
  app.reset();
  if (FAILED(objects.CreateApplication(app.put())) || !app) return;
  // Path and name are both set before Add; if either is refused, the half-filled object is dropped
  // and never reaches the list.
  if (FAILED(app->put_ProcessImageFileName(image.get()))) return;
  if (FAILED(app->put_Name(name.get()))) return;
  list->Add(app.get());
}

}  // namespace

HRESULT SystemFirewallObjects::CreateManager(INetFwMgr** manager) {
  return CreateComObject(kNetFwMgrClass, kNetFwMgrId, manager);
}

HRESULT SystemFirewallObjects::CreateApplication(INetFwAuthorizedApplication** application) {
  return CreateComObject(kAuthorizedApplicationClass, kAuthorizedApplicationId, application);
}

// The list is opened once and shared by all the programs. True says only that it was reached, even
// if no program could be added.
bool AuthorizeBrowserPrograms(FirewallObjects& objects, std::u16string_view install_dir) {
  ScopedCom<INetFwAuthorizedApplications> list;
  if (!OpenAuthorizedApplications(objects, &list)) return false;
  for (const std::u16string& path : BrowserProgramPaths(install_dir))
    AuthorizeProgram(objects, list.get(), path);
  return true;
}

bool RemoveAuthorization(FirewallObjects& objects, std::u16string_view program_path) {
  ScopedCom<INetFwAuthorizedApplications> list;
  if (!OpenAuthorizedApplications(objects, &list)) return false;
  // The list was reached: the answer is "true" whether or not the path was
  // on it, or could even be looked up.
  ScopedBstr image = MakeBstr(program_path);
  if (!image) return true;
  ScopedCom<INetFwAuthorizedApplication> app;
  // Remove is called only for a path that Item found, and its result does not alter the answer.
  if (SUCCEEDED(list->Item(image.get(), app.put())) && app) list->Remove(image.get());
  return true;
}

bool WithCom(const std::function<bool()>& work) {
  // A thread the host gave a multi-threaded apartment refuses the other
  // kind but has COM all the same: the objects are made in the apartment
  // the thread has.
  ScopedComInit com;
  if (!com.usable()) return false;
  return work();
}

}  // namespace pvx::firewall
