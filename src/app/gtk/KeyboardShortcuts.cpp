#include "app/gtk/KeyboardShortcuts.h"

#include <array>
#include <gtkmm/window.h>
#include <string>
#include <utility>
#include <vector>

namespace halvio::app::gtk {

namespace {

struct Group {
    const char* title;
    // Each shortcut's title and its keys, GTK's accelerator syntax, alternatives apart by spaces.
    std::vector<std::pair<const char*, const char*>> shortcuts;
};

// The same keys MenuCommands binds (and the find bar and menu button take themselves), grouped as
// GNOME programs group them.
const std::array<Group, 3> groups{{
    {"Business", {{"Reload", "<Primary>r"}, {"Talk to Zephy", "<Primary>k"}}},
    {"Page",
     {{"Find", "<Primary>f"},
      {"Next Match", "<Primary>g Return"},
      {"Previous Match", "<Primary><Shift>g <Shift>Return"},
      {"Zoom In", "<Primary>plus"},
      {"Zoom Out", "<Primary>minus"},
      {"Reset Zoom", "<Primary>0"},
      {"Print", "<Primary>p"},
      {"Save a Quote", "<Primary>s"},
      {"Full Screen", "F11"}}},
    {"General",
     {{"Main Menu", "F10"},
      {"Halvio Help", "F1"},
      {"Keyboard Shortcuts", "<Primary>question"},
      {"Close Window", "<Primary>w"},
      {"Quit", "<Primary>q"}}},
}};

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

std::string property(const char* name, std::string_view value) {
    return std::string("<property name=\"") + name + "\">" + escaped(value) + "</property>";
}

std::string layout() {
    // Its title names it for screen readers and window lists; GTK would name it after its type.
    std::string ui = "<interface><object class=\"GtkShortcutsWindow\" id=\"shortcuts\">" +
                     property("modal", "true") + property("title", "Keyboard Shortcuts") +
                     "<child><object class=\"GtkShortcutsSection\">" + property("section-name", "shortcuts");
    for (const auto& group : groups) {
        ui += "<child><object class=\"GtkShortcutsGroup\">" + property("title", group.title);
        for (const auto& [title, keys] : group.shortcuts) {
            ui += "<child><object class=\"GtkShortcutsShortcut\">" + property("title", title) +
                  property("accelerator", keys) + "</object></child>";
        }
        ui += "</object></child>";
    }
    return ui + "</object></child></object></interface>";
}

} // namespace

void KeyboardShortcuts::present(Gtk::Window* parent) {
    GtkBuilder* builder = gtk_builder_new_from_string(layout().c_str(), -1);
    // GTK's list of windows keeps it until it is closed; nothing of ours refers to it.
    auto* window = GTK_WINDOW(gtk_builder_get_object(builder, "shortcuts"));
    if (parent != nullptr)
        gtk_window_set_transient_for(window, parent->gobj());
    gtk_window_present(window);
    g_object_unref(builder);
}

} // namespace halvio::app::gtk
