// The shell exports: UpdateMyShortCut, DeleteMyShortCut, AddShortCutAppId,
// the four pin exports, ClearJumpList, RefreshIcons and
// DeleteOldFlarnAutoRun. None pushes a result; every failure is silent.
// They rely on the installer's thread having initialised COM.
#pragma once

#include "frame/frame_win.h"

namespace pvx::shell {

void UpdateMyShortCut(frame::Call& call);
void DeleteMyShortCut(frame::Call& call);
void AddShortCutAppId(frame::Call& call);
void ZVPintToTaskBar(frame::Call& call);
void ZVUnPintToTaskBar(frame::Call& call);
void ZVPintToStartMenu(frame::Call& call);
void ZVUnPintToStartMenu(frame::Call& call);
void ClearJumpList(frame::Call& call);
void RefreshIcons(frame::Call& call);
void DeleteOldFlarnAutoRun(frame::Call& call);

}  // namespace pvx::shell
