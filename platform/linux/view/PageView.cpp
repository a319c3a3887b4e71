/*
 * Runs the page in a WebKit view and turns what WebKit asks or reports into messages for the
 * sender it was given. A resource request or a navigation is parked under a ticket number, with a
 * reference held on WebKit's object, until the answer with the same ticket arrives and releases
 * it. Both kinds draw their tickets from one counter. The bridge passes on the page's own
 * messages, and a timer turns a renderer that stays hung into one that has ended.
 */
#include "platform/linux/view/PageView.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/linux/view/Signals.h"

namespace virela::platform {
namespace {

using Kind = ViewMessage::Kind;

// WebKit calls a renderer unresponsive after three seconds, which compiling shaders on a busy machine can take.
constexpr guint kHangPatienceSeconds = 10;

// The page passes keys on to the host only where it finds this object.
constexpr char kEmbeddingMarker[] = "window.chrome=window.chrome||{webview:{}};";

// Whether the machine has a graphics device to draw with. Without one, the GL that WebKit draws and composites the
// page with is a software renderer, which spends more than a core on the plate's frames and most of the editor's start.
bool hasGraphicsDevice() {
    // With an error code, a missing folder gives an empty loop instead of an exception, so it
    // reads as no device. "renderD128" counts, while "card0" alone does not.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (std::string_view(entry.path().filename().native()).starts_with("renderD")) return true;
    return false;
}

}  // namespace

PageView::PageView(const WebViewSettings& settings, Sender send) : send_(std::move(send)) {
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(createContext(settings.userDataFolder)));

    // Painting the page straight into the window costs a fraction of that.
    if (!hasGraphicsDevice())
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    const GdkRGBA black{0.0, 0.0, 0.0, 1.0};
    webkit_web_view_set_background_color(view_, &black);
    // The view stops being a drop target, so a file dragged onto it is not opened in place of the
    // page.
    gtk_drag_dest_unset(widget());
    // TRUE tells WebKit that the menu has been dealt with, so none appears.
    connect(view_, "context-menu",
            [](WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*) -> gboolean { return TRUE; });

    installBridge(settings.documentScript);
    guardNavigation();
    watchRenderer();
}

// An empty folder name gives a session that keeps nothing on disk. Otherwise the data goes to the
// folder itself and the cache to its "cache" subfolder.
WebKitWebContext* PageView::createContext(const std::string& userDataFolder) {
    const std::string cacheFolder = userDataFolder + "/cache";
    WebKitWebsiteDataManager* data =
        userDataFolder.empty() ? webkit_website_data_manager_new_ephemeral()
                               : webkit_website_data_manager_new("base-data-directory", userDataFolder.c_str(),
                                                                 "base-cache-directory", cacheFolder.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          kViewScheme);

    // WebKit lets the page wait until the request is finished, which happens in answerRequest. The
    // extra reference keeps the request alive until then. The counter is raised before use, so the
    // first ticket is 1.
    const auto onRequest = [](WebKitURISchemeRequest* request, void* self) {
        auto& page = *static_cast<PageView*>(self);
        page.requests_[++page.lastTicket_] = g_object_ref(request);
        page.send_({.kind = Kind::ResourceWanted,
                    .first = page.lastTicket_,
                    .text = webkit_uri_scheme_request_get_uri(request)});
    };
    webkit_web_context_register_uri_scheme(context, kViewScheme, onRequest, this, nullptr);
    return context;
}

void PageView::installBridge(const std::string& documentScript) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
    // Both scripts run before the page's own, in this order and in the top frame only. The marker
    // comes second and keeps a window.chrome that the first script has already set.
    for (const char* source : {documentScript.c_str(), kEmbeddingMarker}) {
        WebKitUserScript* script =
            webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

    // The view's own address changes as soon as a navigation starts, while the old document can still post messages.
    connect(view_, "load-changed", [this](WebKitLoadEvent event) {
        // A load is committed when the new document takes the old one's place, so from here on
        // messages come from the new address.
        if (event == WEBKIT_LOAD_COMMITTED) documentUri_ = webkit_web_view_get_uri(view_);
    });
    // Connected before the handler is registered below, so that no message can arrive without a
    // listener.
    connect(content, "script-message-received::virela", [this](WebKitJavascriptResult* result) {
        // A value that JSON cannot express, such as undefined, gives null here and is dropped. The
        // address goes along so that the receiver can tell which document spoke.
        if (const GlibText json{jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0)})
            send_({.kind = Kind::PageMessage, .text = json.get(), .detail = documentUri_});
    });
    webkit_user_content_manager_register_script_message_handler(content, "virela");
}

void PageView::guardNavigation() {
    connect(view_, "decide-policy", [this](WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) -> gboolean {
        // FALSE leaves the other kinds of decision to WebKit's default.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        // TRUE promises WebKit a decision later, and the reference keeps the object alive until
        // answerNavigation makes it. The navigation waits meanwhile.
        navigations_[++lastTicket_] = g_object_ref(decision);
        send_({.kind = Kind::NavigationWanted,
               .first = lastTicket_,
               .text = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))});
        return TRUE;
    });
}

void PageView::watchRenderer() {
    connect(view_, "web-process-terminated", [this](WebKitWebProcessTerminationReason reason) {
        // The renderer is gone, so a countdown still running must not end the one that replaces
        // it.
        g_clear_handle_id(&hangTimer_, g_source_remove);
        // Only the hang timer below ends the renderer through the API, so that reason stands for a
        // hang, and the others for a renderer that left by itself.
        send_({reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ? Kind::RendererUnresponsive : Kind::RendererExited});
    });
    connect(view_, "notify::is-web-process-responsive", [this](GParamSpec*) {
        // The signal comes for both changes. Clearing first stops the countdown when the renderer
        // recovers, and keeps a second timer from starting beside the first.
        g_clear_handle_id(&hangTimer_, g_source_remove);
        if (webkit_web_view_get_is_web_process_responsive(view_)) return;
        // A hung renderer would never take the reload, so it is ended, and reported by the handler above.
        const auto onHang = [](void* self) -> gboolean {
            auto& page = *static_cast<PageView*>(self);
            // The source ends when this function returns, so its number is forgotten first.
            // Otherwise the handlers above would later try to remove a source that no longer
            // exists.
            page.hangTimer_ = 0;
            webkit_web_view_terminate_web_process(page.view_);
            return G_SOURCE_REMOVE;
        };
        // The countdown starts only when WebKit has lost patience, so a hang is ended after about
        // 3 + 10 = 13 seconds.
        hangTimer_ = g_timeout_add_seconds(kHangPatienceSeconds, onHang, this);
    });
}

void PageView::navigate(const std::string& uri) { webkit_web_view_load_uri(view_, uri.c_str()); }

// Ticket 0 means that nobody waits for the end of the script, so there is no callback and nothing
// is allocated. With another ticket, the callback takes ownership of the small record and frees
// it. The script's result is not looked at, so the message says only that it is over.
void PageView::runScript(const std::string& script, std::uint32_t ticket) {
    struct Running {
        PageView& page;
        std::uint32_t ticket;
    };
    const GAsyncReadyCallback onDone = [](GObject*, GAsyncResult*, void* data) {
        const std::unique_ptr<Running> running(static_cast<Running*>(data));
        running->page.send_({Kind::ScriptDone, running->ticket});
    };
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, ticket != 0 ? onDone : nullptr,
                                        ticket != 0 ? new Running{*this, ticket} : nullptr);
}

void PageView::answerRequest(std::uint32_t ticket, std::uint32_t status, const std::string& contentType,
                             const std::string& body) {
    // Taking the entry out of the map makes a second answer, or one with an unknown ticket, do
    // nothing.
    const auto request = requests_.extract(ticket);
    if (!request) return;

    // The bytes are a copy, since WebKit may read the stream after this call has returned and the
    // body is gone.
    g_autoptr(GBytes) bytes = g_bytes_new(body.data(), body.size());
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
    webkit_uri_scheme_request_finish_with_response(request.mapped(), response);
    // Gives back the reference taken when the request was parked.
    g_object_unref(request.mapped());
}

// Works like answerRequest: the ticket is used up, the waiting navigation goes on or is dropped,
// and the reference is given back.
void PageView::answerNavigation(std::uint32_t ticket, bool allowed) {
    const auto decision = navigations_.extract(ticket);
    if (!decision) return;
    (allowed ? webkit_policy_decision_use : webkit_policy_decision_ignore)(decision.mapped());
    g_object_unref(decision.mapped());
}

}  // namespace virela::platform
