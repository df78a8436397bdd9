// The shell exports: UpdateMyShortCut, DeleteMyShortCut, AddShortCutAppId,
// the four pin exports, ClearJumpList, RefreshIcons and
// DeleteOldFlarnAutoRun. None pushes a result; every failure is silent.
// They rely on the installer's thread having initialised COM.
#pragma once

#include "plugin/frame_win.h"

namespace pvx::shell {

void UpdateMyShortCut(plugin::Call& call);
void DeleteMyShortCut(plugin::Call& call);
void AddShortCutAppId(plugin::Call& call);
void ZVPintToTaskBar(plugin::Call& call);
void ZVUnPintToTaskBar(plugin::Call& call);
void ZVPintToStartMenu(plugin::Call& call);
void ZVUnPintToStartMenu(plugin::Call& call);
void ClearJumpList(plugin::Call& call);
void RefreshIcons(plugin::Call& call);
void DeleteOldFlarnAutoRun(plugin::Call& call);

}  // namespace pvx::shell
