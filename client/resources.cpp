#include "client/resources.h"

#include "runtime/gui/guibitmap.h"

namespace client {

void RegisterProgramResources(const std::string& folder) {
  // The program's three icon groups; 110 is the main window's and the About box's.
  for (int id : {110, 120, 130}) rt::gui::RegisterResource(id, folder + "/icon" + std::to_string(id) + ".png");
}

}  // namespace client
