#pragma once
// The program's icons and bitmaps by resource number, in the image files
// shipped with it.

#include <string>

namespace client {

// Registers each resource as its file in `folder` (the program's resource
// folder: resources/ beside the executable).
void RegisterProgramResources(const std::string& folder);

}  // namespace client
