/*
 * Keeps a process-wide list of linked modules, newest at the front, and searches it front to back
 * for dialog templates. Linking parses a module's script once and shares the result with later
 * links of the same module. Unlinking drops that library's link, and the templates live until the
 * last link holding them goes.
 */
#include "cad/ui/ResourceChain.h"

#include <algorithm>
#include <list>
#include <memory>

#include "cad/ui/FrontEnd.h"
#include "cad/win/Utf8.h"

namespace cad::ui {
namespace {

struct Link {
  CDynLinkLibrary* library;
  HMODULE module;
  std::shared_ptr<const ResourceScript> resources;
};

std::list<Link>& Chain() {
  static std::list<Link>* chain = new std::list<Link>;
  return *chain;
}

}  // namespace

void LinkLibrary(CDynLinkLibrary* library, const AFX_EXTENSION_MODULE& state) {
  std::shared_ptr<const ResourceScript> resources;
  // A second library of the same module shares the resources read for the first.
  for (const Link& link : Chain())
    if (link.module == state.hResource) resources = link.resources;
  if (!resources) {
    auto read = std::make_shared<ResourceScript>();
    std::string error;
    // After a failed read the script object is still empty, so the module joins the chain but
    // lookups in it find nothing.
    if (state.pResourceScript && !ParseResourceScript(state.pResourceScript, read.get(), &error))
      CurrentFrontEnd().Report(L"the module's resources cannot be read: " +
                               cad::win::DecodeUtf8Replacing(error, cad::win::Utf8Range::kRfc2279));
    resources = std::move(read);
  }
  Chain().push_front({library, state.hResource, std::move(resources)});
}

void UnlinkLibrary(CDynLinkLibrary* library) {
  Chain().remove_if([library](const Link& link) { return link.library == library; });
}

std::vector<CDynLinkLibrary*> LibrariesOf(HMODULE module) {
  std::vector<CDynLinkLibrary*> libraries;
  for (const Link& link : Chain())
    if (link.module == module) libraries.push_back(link.library);
  return libraries;
}

// The result points into resources owned by the links, so it must not be used after the module's
// last link is gone.
const DialogTemplate* FindDialogTemplate(HMODULE module, int id) {
  for (const Link& link : Chain()) {
    if (module && link.module != module) continue;
    if (const DialogTemplate* dialog = link.resources->FindDialog(id)) return dialog;
  }
  return nullptr;
}

}  // namespace cad::ui
