/*
 * Connects WebKit's signals for the main view and the viewer windows to the program's rules. A
 * typical handler collects plain facts from the engine's objects, asks a decision function for a
 * verdict and carries it out on the same objects. Views enter through `connectView`; the signal
 * handlers hold a raw `this`, so they have to be disconnected before the coordinator goes. Answers
 * that can arrive later, such as those of dialogs, hold it weakly instead. `connectedViews_` tells
 * them whether a view is still followed, and `dialogGuards_` keeps the dialog state by view.
 */
#include "web/gtk/Coordinator.h"

#include "session/Session.h"
#include "web/Address.h"
#include "web/FailedLoad.h"
#include "web/MediaCapturePolicy.h"
#include "web/NavigationPolicy.h"
#include "web/NewWindowPolicy.h"
#include "web/PageMessage.h"
#include "web/ResponsePolicy.h"
#include "web/ScriptDialog.h"
#include "web/WebCommands.h"
#include "web/gtk/PageContextMenu.h"
#include "web/gtk/PagePrinter.h"
#include "web/gtk/ScriptDialogWindow.h"
#include "web/gtk/ViewerWindow.h"

#include <algorithm>
#include <gtkmm/filechoosernative.h>
#include <jsc/jsc.h>

namespace halvio::web::gtk {

namespace {

// A missing request, a missing address and an empty one all become nullopt, so callers have one
// case to handle.
std::optional<std::string> addressOf(WebKitURIRequest* request) {
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri == nullptr || *uri == '\0')
        return std::nullopt;
    return std::string(uri);
}

// The window a view sits in, for dialogs that belong to it.
Gtk::Window* windowOf(WebKitWebView* view) {
    // A view that is not placed in a window has no root of that kind; callers then show their
    // dialog without a parent.
    auto* root = gtk_widget_get_root(GTK_WIDGET(view));
    if (root == nullptr || !GTK_IS_WINDOW(root))
        return nullptr;
    return Glib::wrap(GTK_WINDOW(root));
}

Place placeAt(const std::filesystem::path& path) {
    std::error_code error;
    // A dangling link takes the name too: writing there would follow it.
    const auto type = std::filesystem::symlink_status(path, error).type();
    // Only "no such file" is free; any other error (no access, a name too long, a folder that is
    // not one) would fail again for every other name.
    if (error && error != std::errc::no_such_file_or_directory)
        return Place::Unusable;
    // Whatever has the name takes it, a folder or a link as much as a file.
    return type == std::filesystem::file_type::not_found ? Place::Free : Place::Taken;
}

// Only the disposition's type counts, in any letter case; its parameters, such as a file name, are
// not asked for. The type is a fresh string that has to be freed.
bool isAttachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    char* disposition = nullptr;
    if (headers == nullptr || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr))
        return false;
    const bool attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
    g_free(disposition);
    return attachment;
}

// The object's address is the key. It is unique only while the download exists, since a later one
// may get the same address, so an entry must not outlive its download.
Downloads::Id idOf(WebKitDownload* download) {
    return reinterpret_cast<Downloads::Id>(download);
}

// Domain and code are compared together, because the same code number means something else in
// another domain. The three ways of being stopped stay apart so that `classifyFailure` can treat
// them differently.
FailedLoad::Error errorOf(const GError* error) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        return FailedLoad::Error::Cancelled;
    if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return FailedLoad::Error::InterruptedByPolicy;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return FailedLoad::Error::CancelledByNetwork;
    return FailedLoad::Error::Other;
}

} // namespace

// Ownership by a shared pointer is what makes `shared_from_this` and `weak_from_this` work.
// `openViewer` and the callbacks of dialogs and menus depend on it.
std::shared_ptr<Coordinator> Coordinator::make(Parent parent,
                                               std::shared_ptr<WebViewConfiguration> configuration,
                                               const Platform& platform, Options options) {
    return std::make_shared<Coordinator>(Token{}, std::move(parent), std::move(configuration), platform,
                                         std::move(options));
}

// Members are initialised in the order of their declaration, so `parent_` has to come before
// `businessHost_`, that before `admission_`, and `options_` before `trust_`: each is computed from
// the one before it.
Coordinator::Coordinator(Token, Parent parent, std::shared_ptr<WebViewConfiguration> configuration,
                         const Platform& platform, Options options)
    : parent_(std::move(parent)), businessHost_(businessHostOf(parent_.url)), admission_(businessHost_),
      configuration_(std::move(configuration)), platform_(platform), options_(std::move(options)),
      trust_(options_.developmentCertificateAuthority) {
    // Filled in once here, so `decideDestination` can call it without a check.
    if (!options_.downloadFolder)
        options_.downloadFolder = &Coordinator::defaultDownloadFolder;
    // The detail after "::" limits this to messages the page posts to the handler named halvioApp.
    g_signal_connect(configuration_->contentManager(), "script-message-received::halvioApp",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* body, gpointer self) {
                         static_cast<Coordinator*>(self)->messageReceived(body);
                     }),
                     this);
    // The default session is shared by the whole process, so downloads of views that belong to
    // others arrive here too; `downloadStarted` sorts them out.
    g_signal_connect(webkit_network_session_get_default(), "download-started",
                     G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer self) {
                         static_cast<Coordinator*>(self)->downloadStarted(download);
                     }),
                     this);
}

// The content manager, the session, the views and the downloads can all outlive this object. A
// handler left on one of them would call into freed memory through its raw `self`.
Coordinator::~Coordinator() {
    g_signal_handlers_disconnect_by_data(configuration_->contentManager(), this);
    g_signal_handlers_disconnect_by_data(webkit_network_session_get_default(), this);
    for (auto* download : running_)
        g_signal_handlers_disconnect_by_data(download, this);
    // Every listed view is touched here, so a view has to leave the list before it is destroyed.
    // `detachMainView` and the clearing of closed viewers in `openViewer` take theirs out.
    for (auto* view : connectedViews_) {
        g_signal_handlers_disconnect_by_data(view, this);
        OtherSitesGuard::shared().forget(view);
    }
}

std::filesystem::path Coordinator::defaultDownloadFolder() {
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::error_code error;
    // The overload with an error code reports an unreadable folder as false instead of throwing,
    // and the temporary folder is used then.
    if (downloads != nullptr && std::filesystem::is_directory(downloads, error))
        return downloads;
    return g_get_tmp_dir();
}

// An earlier main view has to be detached first, or its handlers and its entry in
// `connectedViews_` stay behind.
void Coordinator::attachMainView(WebKitWebView* view, std::function<void()> reload) {
    mainView_ = view;
    // The parameter is empty after this move, which is why the page load below gets its copy from
    // the member.
    reloadMain_ = std::move(reload);
    // Made again, a first load loads the business address; a later one reloads the page shown,
    // as "Try again" would.
    pageLoad_ = std::make_unique<PageLoad>(
        platform_.queue, parent_.setOffline, [view] { webkit_web_view_stop_loading(view); }, reloadMain_);
    connectView(view);
}

// Has to be called while the view still exists, since its handlers are disconnected here. A second
// call does nothing. The page load goes as well, because its stop function holds the raw view.
void Coordinator::detachMainView() {
    if (mainView_ == nullptr)
        return;
    g_signal_handlers_disconnect_by_data(mainView_, this);
    OtherSitesGuard::shared().forget(mainView_);
    std::erase(connectedViews_, mainView_);
    dialogGuards_.erase(mainView_);
    mainView_ = nullptr;
    reloadMain_ = nullptr;
    pageLoad_.reset();
}

// A viewer that is closed but still listed counts as ours, so a download from it is followed like
// the others.
bool Coordinator::isOurView(WebKitWebView* view) const {
    return isMainView(view) || std::any_of(viewers_.begin(), viewers_.end(),
                                           [view](const auto& viewer) { return viewer->view() == view; });
}

// To be called once for a view: a second call would connect the handlers twice and answer each
// signal two times. Passing `this` as the data is what lets `g_signal_handlers_disconnect_by_data`
// find them all again. In the handlers that return a gboolean, TRUE tells the engine that the
// signal was dealt with and its default action is not wanted.
void Coordinator::connectView(WebKitWebView* view) {
    connectedViews_.push_back(view);
    // The callback holds the raw `this` and `view`, so each `watch` needs its `forget` when the
    // view or the coordinator goes.
    OtherSitesGuard::shared().watch(
        view, [this, view](std::string address) { handedOffByEngine(view, std::move(address)); });
    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView* source, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                         return static_cast<Coordinator*>(self)->decidePolicy(source, decision, type);
                     }),
                     this);
    // The widget returned is the view the engine opens the new page in; null means that no window
    // opens.
    g_signal_connect(view, "create",
                     G_CALLBACK(+[](WebKitWebView* source, WebKitNavigationAction* action, gpointer self) {
                         return static_cast<Coordinator*>(self)->createView(source, action);
                     }),
                     this);
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* source, gpointer self) {
                         static_cast<Coordinator*>(self)->closeView(source);
                     }),
                     this);
    g_signal_connect(
        view, "permission-request",
        G_CALLBACK(+[](WebKitWebView* source, WebKitPermissionRequest* request, gpointer self) -> gboolean {
            return static_cast<Coordinator*>(self)->permissionRequest(source, request);
        }),
        this);
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* source, WebKitLoadEvent event, gpointer self) {
                         static_cast<Coordinator*>(self)->loadChanged(source, event);
                     }),
                     this);
    g_signal_connect(view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView* source, WebKitLoadEvent event, const char* uri,
                                    GError* error, gpointer self) -> gboolean {
                         return static_cast<Coordinator*>(self)->loadFailed(source, event, uri, error);
                     }),
                     this);
    g_signal_connect(view, "load-failed-with-tls-errors",
                     G_CALLBACK(+[](WebKitWebView* source, const char* uri, GTlsCertificate* certificate,
                                    GTlsCertificateFlags, gpointer self) -> gboolean {
                         return static_cast<Coordinator*>(self)->tlsFailed(source, uri, certificate);
                     }),
                     this);
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* source, WebKitWebProcessTerminationReason, gpointer self) {
                         static_cast<Coordinator*>(self)->processEnded(source);
                     }),
                     this);
    g_signal_connect(
        view, "script-dialog",
        G_CALLBACK(+[](WebKitWebView* source, WebKitScriptDialog* dialog, gpointer self) -> gboolean {
            return static_cast<Coordinator*>(self)->scriptDialog(source, dialog);
        }),
        this);
    g_signal_connect(view, "print",
                     G_CALLBACK(+[](WebKitWebView* source, WebKitPrintOperation*, gpointer self) -> gboolean {
                         return static_cast<Coordinator*>(self)->pagePrints(source);
                     }),
                     this);
    g_signal_connect(
        view, "run-file-chooser",
        G_CALLBACK(+[](WebKitWebView* source, WebKitFileChooserRequest* request, gpointer self) -> gboolean {
            return static_cast<Coordinator*>(self)->fileChooser(source, request);
        }),
        this);
    g_signal_connect(view, "context-menu",
                     G_CALLBACK(+[](WebKitWebView* source, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                    gpointer self) -> gboolean {
                         return static_cast<Coordinator*>(self)->contextMenu(source, menu, hit);
                     }),
                     this);
}

void Coordinator::processEnded(WebKitWebView* view) {
    // However often it happens: the page comes back without the user.
    if (isMainView(view) && reloadMain_)
        reloadMain_();
    else
        webkit_web_view_reload(view);
}

void Coordinator::handOff(std::string address) {
    platform_.workspace->open(std::move(address));
}

void Coordinator::handedOffByEngine(WebKitWebView* view, std::string address) {
    // The rule for a main frame decides: a business page never leaves, whatever the web process says.
    const auto verdict =
        web::decideNavigation({std::move(address), false, false, TargetFrame::Main}, businessHost_);
    if (!verdict.handOff) {
        g_message("The web process stopped a page of the business as another site's");
        return;
    }
    // Stopping the load makes the engine report a failure that is none. The flag lets `loadFailed`
    // pass this on to `classifyFailure`; a commit or a finished load clears it, so it cannot
    // colour a later failure.
    if (isMainView(view))
        handedOffLoad_ = true;
    handOff(*verdict.handOff);
}

// TRUE says that the decision was made here, which holds for the three known types because both
// helpers settle it before they return. Any other type is left to the engine's default.
bool Coordinator::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        decideNavigation(decision, false);
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        decideNavigation(decision, true);
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
        return TRUE;
    }
    return FALSE;
}

void Coordinator::decideNavigation(WebKitPolicyDecision* decision, bool newWindow) {
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    NavigationAction request;
    request.address = addressOf(webkit_navigation_action_get_request(action));
    request.linkActivated =
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    // The engine turns a download link into a download by itself; actions never ask for one.
    request.shouldPerformDownload = false;
    // The frame is not known at this point, so the rule gets Unknown and not Main. A main frame's
    // load is placed by the web process, and `handedOffByEngine` then asks the same rule again
    // with Main.
    request.target = newWindow ? TargetFrame::NewWindow : TargetFrame::Unknown;
    const auto verdict = web::decideNavigation(request, businessHost_);
    // The verdict has two separate parts: an address to open outside, and what the engine does
    // with its own load. The first is carried out whatever the second says.
    if (verdict.handOff)
        handOff(*verdict.handOff);
    switch (verdict.kind) {
    case NavigationVerdict::Kind::Allow:
        webkit_policy_decision_use(decision);
        break;
    case NavigationVerdict::Kind::Download:
        webkit_policy_decision_download(decision);
        break;
    case NavigationVerdict::Kind::Cancel:
        webkit_policy_decision_ignore(decision);
        break;
    }
}

void Coordinator::decideResponse(WebKitResponsePolicyDecision* decision) {
    auto* response = webkit_response_policy_decision_get_response(decision);
    NavigationResponse facts;
    const char* uri = webkit_uri_response_get_uri(response);
    facts.address = uri != nullptr ? uri : "";
    facts.mainFrame = webkit_response_policy_decision_is_main_frame_main_resource(decision);
    const auto scheme = schemeOf(facts.address);
    // A status code means something only over HTTP; for other schemes the field keeps its initial
    // value.
    if (scheme == "http" || scheme == "https")
        facts.httpStatus = static_cast<int>(webkit_uri_response_get_status_code(response));
    facts.canShow = webkit_response_policy_decision_is_mime_type_supported(decision);
    facts.attachment = isAttachment(response);
    auto* policy = WEBKIT_POLICY_DECISION(decision);
    switch (web::decideResponse(facts, businessHost_)) {
    case ResponseVerdict::Allow:
        webkit_policy_decision_use(policy);
        break;
    case ResponseVerdict::Download:
        webkit_policy_decision_download(policy);
        break;
    case ResponseVerdict::CancelAndHandOff:
        webkit_policy_decision_ignore(policy);
        handOff(facts.address);
        break;
    case ResponseVerdict::CancelAndSignOut:
        webkit_policy_decision_ignore(policy);
        // Signing out runs from the queue, after the engine's signal has returned, because it may
        // take down the screen and this view with it. The task captures the session and not
        // `this`, and holds it weakly: with the session gone there is nobody left to sign out.
        platform_.queue->post([session = parent_.session] {
            if (auto signedIn = session.lock())
                signedIn->signOut(std::string(signInExpiredText));
        });
        break;
    }
}

// Only OpenViewer gives the engine a view, and the engine then loads the request into it by
// itself. In the other cases null stops the new window, and whatever should still happen to the
// address is done here.
GtkWidget* Coordinator::createView(WebKitWebView* view, WebKitNavigationAction* action) {
    auto* request = webkit_navigation_action_get_request(action);
    const auto address = addressOf(request);
    switch (decideNewWindow(address, businessHost_)) {
    case NewWindowVerdict::Nothing:
        return nullptr;
    case NewWindowVerdict::OpenViewer:
        return openViewer(view);
    case NewWindowVerdict::LoadInPlace:
        webkit_web_view_load_request(view, request);
        return nullptr;
    case NewWindowVerdict::HandOff:
        // Relies on `decideNewWindow` giving HandOff only when there is an address.
        handOff(*address);
        return nullptr;
    }
    return nullptr;
}

GtkWidget* Coordinator::openViewer(WebKitWebView* related) {
    // The engine requires the view returned from "create" to be related to the one that asked for
    // it.
    auto* view = configuration_->makeView(related);
    // Over the window whose page opened it, and one of the program's own windows like that one.
    auto viewer = std::make_shared<ViewerWindow>(view, shared_from_this(), platform_, windowOf(related));
    // Connected before the view goes back to the engine, so the first navigation in the new window
    // already passes through `decidePolicy`.
    connectView(view);
    viewer->present();
    viewers_.push_back(viewer);
    // Closed viewers stay listed until the next one opens.
    for (auto it = viewers_.begin(); it != viewers_.end();) {
        if (*it != viewer && (*it)->closed()) {
            // All records under the raw view pointer go before the viewer itself, because erasing
            // it may free the view. Otherwise a new view at the same address would inherit the old
            // one's dialog state, and the destructor would touch a freed view.
            g_signal_handlers_disconnect_by_data((*it)->view(), this);
            OtherSitesGuard::shared().forget((*it)->view());
            std::erase(connectedViews_, (*it)->view());
            dialogGuards_.erase((*it)->view());
            // Erasing invalidates the iterator; the returned one already points at the next
            // viewer, so only the other branch advances.
            it = viewers_.erase(it);
        } else {
            ++it;
        }
    }
    return GTK_WIDGET(view);
}

// The main view is not among the viewers, so a main page that calls window.close() changes
// nothing. The check for a closed viewer keeps a window from being closed twice.
void Coordinator::closeView(WebKitWebView* view) {
    const auto viewer = std::find_if(viewers_.begin(), viewers_.end(),
                                     [view](const auto& candidate) { return candidate->view() == view; });
    if (viewer != viewers_.end() && !(*viewer)->closed())
        (*viewer)->close();
}

bool Coordinator::permissionRequest(WebKitWebView* view, WebKitPermissionRequest* request) {
    // Only camera and microphone requests are decided here. FALSE leaves the others to the engine,
    // which denies a request that no handler takes.
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request))
        return FALSE;
    const char* shown = webkit_web_view_get_uri(view);
    if (allowMediaCapture(shown != nullptr ? shown : "", businessHost_))
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    return TRUE;
}

void Coordinator::loadChanged(WebKitWebView* view, WebKitLoadEvent event) {
    // A commit brings a new document, in viewers as well as in the main view, and the next lookup
    // creates a fresh guard. Clearing at the start of a load would be too early: if that load
    // never commits, the old page stays and would get its dialogs back.
    if (event == WEBKIT_LOAD_COMMITTED)
        dialogGuards_.erase(view);
    // Viewers have no offline card, so the progress of a load matters for the main view only.
    if (!isMainView(view) || !pageLoad_)
        return;
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        pageLoad_->started();
        break;
    case WEBKIT_LOAD_COMMITTED:
        handedOffLoad_ = false;
        pageLoad_->committed();
        break;
    case WEBKIT_LOAD_FINISHED:
        handedOffLoad_ = false;
        pageLoad_->finished();
        break;
    case WEBKIT_LOAD_REDIRECTED:
        break;
    }
}

bool Coordinator::loadFailed(WebKitWebView* view, WebKitLoadEvent event, const char* uri, GError* error) {
    if (isMainView(view) && pageLoad_) {
        // The event tells how far the load got. Anything past STARTED failed with the new page
        // already in place; a failure at STARTED is still provisional and is classified first,
        // because a cancelled or handed-off load is no reason for the offline card.
        if (event != WEBKIT_LOAD_STARTED) {
            pageLoad_->failedAfterCommit();
        } else {
            // `std::exchange` reads the flag and clears it in one step, so it explains one failure
            // and not the next.
            const FailedLoad failed{errorOf(error), uri != nullptr ? uri : "",
                                    std::exchange(handedOffLoad_, false)};
            const auto failure = classifyFailure(failed, businessHost_);
            // Why the card shows, for whoever reads the log; the address is left out, it holds the key.
            if (failure == LoadFailure::Failed || failure == LoadFailure::CancelledByNetwork)
                g_message("The page did not load: %s (%s %d)", error->message,
                          g_quark_to_string(error->domain), error->code);
            pageLoad_->failedProvisionally(failure);
        }
    }
    // The offline card speaks for a failed page; the engine's own error page would not help.
    return TRUE;
}

bool Coordinator::tlsFailed(WebKitWebView* view, const char* uri, GTlsCertificate* certificate) {
    // On FALSE the engine goes on to emit "load-failed", and `loadFailed` then treats it like any
    // other failure.
    if (!trust_.accept(view, uri, certificate))
        return FALSE;
    // Loaded again at once: this attempt neither fails nor finishes.
    if (isMainView(view) && pageLoad_)
        pageLoad_->failedProvisionally(LoadFailure::Cancelled);
    return TRUE;
}

bool Coordinator::scriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog) {
    ScriptDialogKind kind;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        kind = ScriptDialogKind::Alert;
        break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        kind = ScriptDialogKind::Confirm;
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        kind = ScriptDialogKind::Prompt;
        break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
    default:
        // Leaving a page is never questioned.
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        return TRUE;
    }
    std::optional<std::string> defaultText;
    if (kind == ScriptDialogKind::Prompt) {
        // Only a prompt has a default text; the engine rejects the question for the other kinds.
        const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
        if (text != nullptr)
            defaultText = text;
    }
    // A stopped page gets the answers of a dialog nobody confirmed, at once.
    if (dialogGuards_[view].stopped())
        return TRUE;
    const char* message = webkit_script_dialog_get_message(dialog);
    auto layout = layoutFor(kind, message != nullptr ? message : "", defaultText);
    // `burst` is 3 seconds: after an answer at second 10, a dialog at second 12 offers to stop
    // further ones, and one at second 13 does not.
    layout.offersStop = dialogGuards_[view].offersStop(platform_.clock->now());
    // The answer may come after this handler has returned. The extra reference keeps the dialog
    // open until then, and the callback gives it back.
    webkit_script_dialog_ref(dialog);
    ScriptDialogWindow::show(windowOf(view), layout,
                             [dialog, kind, view, weak = weak_from_this(), clock = platform_.clock](
                                 std::optional<std::size_t> chosen, std::string fieldText, bool stop) {
                                 // The coordinator or the view may be gone by now. `view` serves
                                 // only as a key here and is never dereferenced; without the
                                 // lookup in `connectedViews_`, the guard's `[]` would make a new
                                 // entry for a view that no longer exists.
                                 if (auto self = weak.lock();
                                     self && std::ranges::count(self->connectedViews_, view) > 0)
                                     self->dialogGuards_[view].answered(clock->now(), stop);
                                 // From here on the coordinator is not needed: the page's script
                                 // waits for its dialog and has to get an answer even when the
                                 // screen has gone.
                                 const auto answer = answerFor(kind, chosen, std::move(fieldText));
                                 if (kind == ScriptDialogKind::Confirm)
                                     webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed);
                                 // Without a text nothing is set, and the page's prompt returns
                                 // null.
                                 if (kind == ScriptDialogKind::Prompt && answer.text)
                                     webkit_script_dialog_prompt_set_text(dialog, answer.text->c_str());
                                 // Closing lets the page's script continue, so the answer has to
                                 // be set before it; the reference taken for the callback goes
                                 // last.
                                 webkit_script_dialog_close(dialog);
                                 webkit_script_dialog_unref(dialog);
                             });
    return TRUE;
}

bool Coordinator::fileChooser(WebKitWebView* view, WebKitFileChooserRequest* request) {
    auto chooser = Gtk::FileChooserNative::create("", Gtk::FileChooser::Action::OPEN);
    if (auto* window = windowOf(view))
        chooser->set_transient_for(*window);
    chooser->set_modal(true);
    chooser->set_select_multiple(webkit_file_chooser_request_get_select_multiple(request));
    // The response arrives after this handler has returned, so the request needs a reference of
    // its own until it is answered.
    g_object_ref(request);
    // The chooser keeps itself alive through its own handler until it answers.
    chooser->signal_response().connect([chooser, request](int response) mutable {
        std::vector<std::string> paths;
        if (response == GTK_RESPONSE_ACCEPT) {
            auto files = chooser->get_files();
            for (guint index = 0; index < g_list_model_get_n_items(files->gobj()); ++index) {
                // The list model returns a new reference for each item, released at the end of the
                // round.
                GFile* file = G_FILE(g_list_model_get_item(files->gobj(), index));
                // A file without a local path, such as one on some remote places, gives null and
                // is left out of the choice.
                if (char* path = g_file_get_path(file)) {
                    paths.emplace_back(path);
                    g_free(path);
                }
                g_object_unref(file);
            }
        }
        // The request has to be answered in every case. A dismissed chooser and a choice with no
        // local file both end as a cancel.
        if (paths.empty()) {
            webkit_file_chooser_request_cancel(request);
        } else {
            // The engine expects an array that ends with a null pointer. The entries point into
            // `paths`, which must not change or go away before the call below.
            std::vector<const char*> list;
            for (const auto& path : paths)
                list.push_back(path.c_str());
            list.push_back(nullptr);
            webkit_file_chooser_request_select_files(request, list.data());
        }
        g_object_unref(request);
        // The handler holds the chooser and the chooser holds the handler. Dropping this reference
        // breaks the circle; it comes last, since the captured values may go with it.
        chooser.reset();
    });
    chooser->show();
    return TRUE;
}

bool Coordinator::pagePrints(WebKitWebView* view) {
    // TRUE without a dialog means that the page's print() simply has no effect; FALSE would bring
    // up the engine's own print dialog.
    if (!dialogGuards_[view].allowsPrint(platform_.clock->now()))
        return TRUE;
    auto* window = windowOf(view);
    // The dialog runs until answered; the screen may be gone by then.
    const auto weak = weak_from_this();
    PagePrinter::withDialog(view, window != nullptr ? window->gobj() : nullptr);
    // The time is taken when the dialog ends, not when it opens: after a minute in the dialog, a
    // print asked for 2 seconds later is still held back. `this` may be gone at this point, so
    // members are reached through `self` only.
    if (auto self = weak.lock(); self && std::ranges::count(self->connectedViews_, view) > 0)
        self->dialogGuards_[view].printed(self->platform_.clock->now());
    return TRUE;
}

bool Coordinator::contextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit) {
    // The engine's inspector only where its developer extras are on, which the program never does.
    const bool inspector = webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view));
    const char* link = webkit_hit_test_result_get_link_uri(hit);
    // The value from `hitOf` stands for `linkIsDownload` unless the web process attached a
    // boolean; a menu opened away from a link carries none.
    auto facts = hitOf(hit, businessHost_, inspector);
    // Only the page's document knows a link marked as a download; the web process tells.
    if (GVariant* marked = webkit_context_menu_get_user_data(menu);
        marked != nullptr && g_variant_is_of_type(marked, G_VARIANT_TYPE_BOOLEAN))
        facts.linkIsDownload = g_variant_get_boolean(marked);
    // The action runs later, when the user picks the item, so it keeps a copy of the address and
    // not the pointer, which belongs to the hit test result.
    trimMenu(menu, facts, [weak = weak_from_this(), address = std::string(link != nullptr ? link : "")] {
        if (auto self = weak.lock())
            self->openLinkInBrowser(address);
    });
    // The engine shows what is left.
    return FALSE;
}

// The address goes through the same rule as a clicked link in a main frame. When the rule gives
// nothing to hand off, nothing opens.
void Coordinator::openLinkInBrowser(const std::string& address) {
    const auto verdict = web::decideNavigation({address, true, false, TargetFrame::Main}, businessHost_);
    if (verdict.handOff)
        handOff(*verdict.handOff);
}

void Coordinator::messageReceived(JSCValue* body) {
    // Values JSON cannot carry (a function, undefined) have no text and are dropped.
    char* json = jsc_value_to_json(body, 0);
    if (json == nullptr)
        return;
    // The text is freed right after this call, so the buffer behind `json` is valid only while it
    // runs.
    receivePageMessage(json, parent_.session);
    g_free(json);
}

void Coordinator::downloadStarted(WebKitDownload* download) {
    if (!isOurView(webkit_download_get_web_view(download)))
        return;
    // Remembered so that the destructor can disconnect downloads that are still under way.
    running_.insert(download);
    // A file may appear under the chosen name between the check in `placeAt` and the writing. The
    // download then fails instead of replacing that file.
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(
        download, "decide-destination",
        G_CALLBACK(+[](WebKitDownload* source, const char* suggested, gpointer self) -> gboolean {
            return static_cast<Coordinator*>(self)->decideDestination(source, suggested);
        }),
        this);
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* source, GError*, gpointer self) {
                         static_cast<Coordinator*>(self)->downloadFailed(source);
                     }),
                     this);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* source, gpointer self) {
                         static_cast<Coordinator*>(self)->downloadFinished(source);
                     }),
                     this);
}

bool Coordinator::decideDestination(WebKitDownload* download, const char* suggested) {
    // The user's folder comes first and the temporary one second, with `placeAt` telling which
    // names are free. The folder is asked for at each download, so a change during the run takes
    // effect.
    const auto destination = downloads_.decide(idOf(download), options_.downloadFolder(), g_get_tmp_dir(),
                                               suggested != nullptr ? suggested : "", placeAt);
    if (destination) {
        webkit_download_set_destination(download, destination->c_str());
    } else {
        // With no destination the download cannot go on. Cancelling ends it through the failure
        // path, which removes it from the records.
        g_message("A download was not saved: no folder has a place for it");
        webkit_download_cancel(download);
    }
    return TRUE;
}

void Coordinator::downloadFailed(WebKitDownload* download) {
    // The engine reports "finished" after a failure too; without an entry nothing is opened.
    downloads_.failed(idOf(download));
}

void Coordinator::downloadFinished(WebKitDownload* download) {
    // The download may be freed after this signal, so its handlers and its entry in `running_` go
    // first; the destructor would otherwise touch a pointer that is no longer valid.
    g_signal_handlers_disconnect_by_data(download, this);
    running_.erase(download);
    const auto destination = downloads_.finished(idOf(download));
    if (!destination)
        return;
    // Characters that an address cannot hold are escaped: "a b.pdf" becomes "a%20b.pdf". Null
    // comes back for a path that cannot be converted, such as a relative one, and nothing is
    // opened then.
    char* uri = g_filename_to_uri(destination->c_str(), nullptr, nullptr);
    if (uri == nullptr)
        return;
    // The task has its own copies of the workspace pointer and the address, so it can run after
    // this coordinator is gone and after `uri` is freed.
    platform_.queue->post(
        [workspace = platform_.workspace, address = std::string(uri)] { workspace->open(address); });
    g_free(uri);
}

} // namespace halvio::web::gtk
