#pragma once

#include <string>
#include <vector>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

// Spelling is checked in every text field of the pages, in the dictionaries of the user's
// languages (the engine offers corrections, "Add to Dictionary" and "Ignore" in its menu).
// Settles the languages once per process; later calls only make sure checking is on.
void enableSpellChecking(WebKitWebContext* context);

// The dictionaries Enchant finds here, as the engine will.
std::vector<std::string> installedDictionaries();

} // namespace halvio::web::gtk
