// The resource chain: the modules whose resources dialogs search for their templates,
// newest first, each with its resource script read once when it joins.
#pragma once

#include <string>
#include <vector>

#include "cad/sdk/AcUi.h"
#include "cad/ui/DialogTemplate.h"

namespace cad::ui {

// Puts the library's module at the head of the chain with the resources of its state.
// A script that cannot be read is reported through the front end and gives no templates.
void LinkLibrary(CDynLinkLibrary* library, const AFX_EXTENSION_MODULE& state);
// Takes the library out of the chain (nothing when it is not in it).
void UnlinkLibrary(CDynLinkLibrary* library);
// The libraries in the chain for the module.
std::vector<CDynLinkLibrary*> LibrariesOf(HMODULE module);

// The dialog template with the id: from the module's resources when module is not NULL,
// else the first along the chain. NULL when there is none.
const DialogTemplate* FindDialogTemplate(HMODULE module, int id);

}  // namespace cad::ui
