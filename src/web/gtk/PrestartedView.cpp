/*
 * Keeps at most one early view in a process-wide slot: start fills it only when empty, take moves
 * the view out, discard destroys it.
 */
#include "web/gtk/PrestartedView.h"

#include <utility>

namespace halvio::web::gtk {

namespace {

std::unique_ptr<PrestartedView>& waiting() {
    static std::unique_ptr<PrestartedView> one;
    return one;
}

} // namespace

void PrestartedView::start() {
    if (!waiting())
        waiting().reset(new PrestartedView());
}

std::unique_ptr<PrestartedView> PrestartedView::take() {
    // Leaves the slot empty, so a later start makes another view.
    return std::exchange(waiting(), nullptr);
}

void PrestartedView::discard() {
    waiting().reset();
}

PrestartedView::PrestartedView()
    : configuration_(std::make_shared<WebViewConfiguration>()),
      view_(WEBKIT_WEB_VIEW(g_object_ref_sink(configuration_->makeView()))) {
    // No callback is given: only the launch matters, not the result.
    webkit_web_view_evaluate_javascript(view_, "void 0", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

PrestartedView::~PrestartedView() {
    g_object_unref(view_);
}

} // namespace halvio::web::gtk
