/*
 * Works in the web process: when a context menu opens on a link, a small script looks from the
 * node under the pointer up to an enclosing download link, and the answer travels with the menu as
 * a boolean variant.
 */
#include "web/extension/DownloadLinkMark.h"

namespace halvio::web {

namespace {

// The node hit is the link's text as often as the link itself.
constexpr const char* marksDownload =
    "(node) => { const element = node && node.nodeType === 1 ? node : node && node.parentElement;"
    " return !!(element && element.closest('a[download]')); }";

bool isMarked(WebKitWebHitTestResult* hit) {
    JSCValue* node = webkit_web_hit_test_result_get_js_node(hit, webkit_script_world_get_default());
    if (node == nullptr)
        return false;
    // The context belongs to the value and is not released here; the node, the function and the
    // answer are owned and are.
    JSCContext* context = jsc_value_get_context(node);
    JSCValue* test = jsc_context_evaluate(context, marksDownload, -1);
    JSCValue* answer = jsc_value_is_function(test)
                           ? jsc_value_function_call(test, JSC_TYPE_VALUE, node, G_TYPE_NONE)
                           : nullptr;
    // A page that took over the functions it calls gets no mark, not an exception.
    const bool marked = answer != nullptr && jsc_value_is_boolean(answer) && jsc_value_to_boolean(answer);
    // The context is the page's own, so an exception left by the call must not stay behind in it.
    jsc_context_clear_exception(context);
    if (answer != nullptr)
        g_object_unref(answer);
    g_object_unref(test);
    g_object_unref(node);
    return marked;
}

} // namespace

void markDownloadLinks(WebKitWebPage* page) {
    g_signal_connect(page, "context-menu",
                     G_CALLBACK(+[](WebKitWebPage*, WebKitContextMenu* menu, WebKitWebHitTestResult* hit,
                                    gpointer) -> gboolean {
                         if (webkit_web_hit_test_result_context_is_link(hit))
                             webkit_context_menu_set_user_data(menu, g_variant_new_boolean(isMarked(hit)));
                         // FALSE lets the menu carry on to the program, which does the trimming.
                         return FALSE;
                     }),
                     nullptr);
}

} // namespace halvio::web
