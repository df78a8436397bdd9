// The firewall exports: argument and result words over the system's
// firewall objects.
#include "firewall/firewall_exports_win.h"

#include "firewall/firewall_win.h"

namespace pvx::firewall {

void AddAclToFireWall(frame::Call& call) {
  std::u16string install_dir = call.stack().Pop(frame::kTextCapacity);
  SystemFirewallObjects objects;
  bool reached = WithCom([&] { return AuthorizeBrowserPrograms(objects, install_dir); });
  call.Push(reached ? u"true" : u"false");
}

void DelAclToFireWall(frame::Call& call) {
  std::u16string path = call.stack().Pop(frame::kTextCapacity);
  SystemFirewallObjects objects;
  bool reached = WithCom([&] { return RemoveAuthorization(objects, path); });
  call.Push(reached ? u"true" : u"false");
}

}  // namespace pvx::firewall
