// The tests link the web engine side in: the program's code finds it without loading the module.
#include "app/gtk/WebEngineModule.h"

namespace {

const bool linked = [] {
    halvio::app::gtk::WebEngineModule::useLinked(*halvio_web_screens());
    return true;
}();

} // namespace
