#pragma once

#include "support/RealLoop.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>
#include <webkit/webkit.h>

namespace halvio::testing {

// Waits on the real default main loop; pages and the engine's processes need real time.
template <typename Done> bool waitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds{15}) {
    return iterateUntil(nullptr, done, limit);
}

// Runs `script` in the page and gives its result as text; nothing when it failed or timed out.
inline std::optional<std::string> evaluate(WebKitWebView* view, const std::string& script) {
    struct Outcome {
        bool done = false;
        std::optional<std::string> text;
    } outcome;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Outcome*>(data);
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (value != nullptr) {
                char* text = jsc_value_to_string(value);
                out->text = text;
                g_free(text);
                g_object_unref(value);
            }
            out->done = true;
        },
        &outcome);
    if (!waitFor([&] { return outcome.done; }))
        return std::nullopt;
    return outcome.text;
}

// Every widget under `root` (itself included) of type W.
template <typename W> std::vector<W*> findAll(Gtk::Widget& root) {
    std::vector<W*> found;
    if (auto* match = dynamic_cast<W*>(&root))
        found.push_back(match);
    for (auto* child = root.get_first_child(); child != nullptr; child = child->get_next_sibling()) {
        auto more = findAll<W>(*child);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

inline Gtk::Button* findButton(Gtk::Widget& root, const std::string& label) {
    for (auto* button : findAll<Gtk::Button>(root)) {
        if (std::string(button->get_label()) == label)
            return button;
    }
    return nullptr;
}

// The program's own windows other than `except`, shown now.
inline std::vector<Gtk::Window*> shownWindows(const Gtk::Window* except = nullptr) {
    std::vector<Gtk::Window*> shown;
    for (auto* window : Gtk::Window::list_toplevels()) {
        if (window != except && window->get_visible())
            shown.push_back(window);
    }
    return shown;
}

// A click handled in full before this returns (`activate()` shows the press first and clicks
// a moment later).
inline void clickNow(Gtk::Button* button) {
    ASSERT_NE(button, nullptr);
    g_signal_emit_by_name(button->gobj(), "clicked");
}

// Windows GTK still lists as toplevels though hidden. GTK 4.8's accessibility can crash the
// program on one that is last in that list, so a window that goes away must leave it at once.
inline int hiddenToplevels() {
    int hidden = 0;
    for (auto* window : Gtk::Window::list_toplevels())
        hidden += window->get_visible() ? 0 : 1;
    return hidden;
}

// The engine's web content processes started by this program (directly or through its sandbox).
inline std::vector<pid_t> webProcesses() {
    std::set<pid_t> ours{getpid()};
    std::vector<pid_t> found;
    // Parents are older than their children, so one pass in process-number order finds each
    // descendant unless numbers wrapped; a second pass catches those.
    for (int pass = 0; pass < 2; ++pass) {
        DIR* proc = opendir("/proc");
        if (proc == nullptr)
            return found;
        while (auto* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0 || ours.contains(pid))
                continue;
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            const auto name = line.substr(line.find('(') + 1, close - line.find('(') - 1);
            pid_t parent = 0;
            char state = 0;
            std::istringstream rest(line.substr(close + 2));
            rest >> state >> parent;
            if (!ours.contains(parent))
                continue;
            ours.insert(pid);
            if (name.starts_with("WebKitWebProces"))
                found.push_back(pid);
        }
        closedir(proc);
    }
    return found;
}

} // namespace halvio::testing
