#pragma once

#include <string_view>

// What the program and its web process extension tell each other (GLib variant types in brackets).
namespace halvio::web::handoff {

// The extension's module file, in its folder.
inline constexpr std::string_view moduleName = "libhalvio-web-extension.so";
// Program to extension, when a web process starts: the secret of the private scheme and the
// business hosts ("(sas)").
inline constexpr std::string_view initializationType = "(sas)";
// Program to every running extension: the business hosts now ("as").
inline constexpr std::string_view businessHostsMessage = "halvio.businessHosts";
// Extension to the view: the address of a main-frame redirect it cancelled ("s").
inline constexpr std::string_view handOffMessage = "halvio.handOff";

} // namespace halvio::web::handoff
