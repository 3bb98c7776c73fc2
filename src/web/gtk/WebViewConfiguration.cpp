#include "web/gtk/WebViewConfiguration.h"

#include "web/UserAgent.h"
#include "web/gtk/EngineSettings.h"
#include "web/gtk/OtherSitesGuard.h"

#include <string>

namespace halvio::web::gtk {

WebViewConfiguration::WebViewConfiguration()
    : settings_(webkit_settings_new()),
      policies_(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr)),
      contentManager_(webkit_user_content_manager_new()) {
    configureEngine();
    // Before any view: views take the engine's extension folder and scheme table as they are then.
    OtherSitesGuard::shared();
    const std::string agent = userAgentFor(webkit_settings_get_user_agent(settings_));
    webkit_settings_set_user_agent(settings_, agent.c_str());
    webkit_settings_set_enable_fullscreen(settings_, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings_, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings_, FALSE);
    webkit_user_content_manager_register_script_message_handler(contentManager_, messageHandlerName, nullptr);
    spelling_ = std::make_unique<SpellingOnFocus>(contentManager_);
    // Compositing on a software rasterizer nearly doubles the web process (GL buffers and the
    // rasterizer's state) for no speed; the page, WebGL included, still draws without it.
    if (renderingIsSoftware())
        webkit_settings_set_hardware_acceleration_policy(settings_,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

WebViewConfiguration::~WebViewConfiguration() {
    spelling_.reset();
    webkit_user_content_manager_unregister_script_message_handler(contentManager_, messageHandlerName,
                                                                  nullptr);
    g_object_unref(contentManager_);
    g_object_unref(policies_);
    g_object_unref(settings_);
}

WebKitWebView* WebViewConfiguration::makeView(WebKitWebView* related) const {
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings_,
                                              "user-content-manager", contentManager_, "website-policies",
                                              policies_, "related-view", related, nullptr));
    // Shows where the page paints no background of its own, as behind the view.
    const GdkRGBA pageBackground{242.0f / 255, 244.0f / 255, 249.0f / 255, 1.0f};
    webkit_web_view_set_background_color(view, &pageBackground);
    return view;
}

} // namespace halvio::web::gtk
