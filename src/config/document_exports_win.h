// The configuration document exports and the portal link export.
//
// Error convention: nothing is reported as a failure; a document that
// cannot be read leaves the defaults, and the pushes are always made.
#pragma once

#include "frame/frame_win.h"

namespace pvx::config {

// Pops a plain browser document's path and a directory; writes the
// document, defaults where it is missing or bad, enciphered as
// "browserconfig" in the directory; pushes decoded Check2 field 4, decoded
// Check1 field 4, Check2 fields 1 and 2, Check1 fields 1 and 2, then "1" or
// "0" for SetDefault and for AutoStart.
void GetDefaultDatas(frame::Call& call);

// Pops a plain XML file's path and an element path ("a\b\c"); pushes the
// element's text, or "".
void LoadXmlConfitItem(frame::Call& call);

// Pops the directory of the channel document; pushes the portal link, or
// the portal address alone.
void GetWexo77Link(frame::Call& call);

}  // namespace pvx::config
