// The firewall exports: AddAclToFireWall (pops the install directory) and
// DelAclToFireWall (pops a program path), each pushing "true" when the
// current profile's authorised-applications list was reached and "false"
// otherwise. They initialise COM themselves.
#pragma once

#include "frame/frame_win.h"

namespace pvx::firewall {

void AddAclToFireWall(frame::Call& call);
void DelAclToFireWall(frame::Call& call);

}  // namespace pvx::firewall
