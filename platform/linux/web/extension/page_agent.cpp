/*
 * Keeps one agent per page, stored as data on the page object so that native functions can find it
 * again from the page alone. attach applies the first configuration and connects two signals: one
 * checks each request against the read grant, the other takes new configurations from the host.
 * Refusals go back to the host through send.
 */
#include "platform/linux/web/extension/page_agent.h"

#include <memory>

#include "platform/linux/web/web_extension_protocol.h"

namespace zol::web::extension {

namespace protocol = gtk::extension_protocol;

namespace {
constexpr const char* kAgentKey = "zol-page-agent";

// The local file a file URL names; none for other schemes and remote file hosts.
std::optional<std::string> localFile(const char* uri) {
  // GLib returns the scheme in lower case, so "FILE:" is recognised as well.
  const char* scheme = g_uri_peek_scheme(uri);
  if (!scheme || !g_str_equal(scheme, "file")) return std::nullopt;
  std::unique_ptr<char, decltype(&g_free)> path(g_filename_from_uri(uri, nullptr, nullptr), &g_free);
  // A file URL that cannot be turned into a path gives an empty string instead of none, so
  // onSendRequest refuses it and does not take it for another scheme.
  return path ? std::string(path.get()) : std::string();
}
}  // namespace

void PageAgent::attach(WebKitWebPage* page, GVariant* config) {
  auto* agent = new PageAgent(page);
  if (config) agent->applyConfig(config);
  // The page deletes the agent through this destroy function, so the bare pointer given to the
  // signal handlers needs no owner of its own.
  g_object_set_data_full(G_OBJECT(page), kAgentKey, agent, [](gpointer data) { delete static_cast<PageAgent*>(data); });
  g_signal_connect(page, "send-request", G_CALLBACK(&PageAgent::onSendRequest), agent);
  g_signal_connect(page, "user-message-received", G_CALLBACK(&PageAgent::onUserMessage), agent);
}

PageAgent* PageAgent::of(WebKitWebPage* page) {
  return page ? static_cast<PageAgent*>(g_object_get_data(G_OBJECT(page), kAgentKey)) : nullptr;
}

void PageAgent::send(const char* name, GVariant* parameters) {
  webkit_web_page_send_message_to_view(page_, webkit_user_message_new(name, parameters), nullptr, nullptr, nullptr);
}

void PageAgent::applyConfig(GVariant* config) {
  const char* readAccess = nullptr;
  // Each configuration replaces the previous one entirely: a missing key withdraws the read grant
  // or empties the handler list. "&s" only borrows the string from `config`.
  readAccess_ = g_variant_lookup(config, protocol::kConfigReadAccess, "&s", &readAccess)
                    ? FileReadAccess::granting(readAccess)
                    : FileReadAccess();
  handlers_.clear();
  if (GVariant* names = g_variant_lookup_value(config, protocol::kConfigHandlers, G_VARIANT_TYPE_STRING_ARRAY)) {
    gsize count = 0;
    const gchar** list = g_variant_get_strv(names, &count);
    // The strings belong to `names` and only the array is ours to free, so they are copied before
    // `names` is released.
    for (gsize i = 0; i < count; ++i) handlers_.emplace_back(list[i]);
    g_free(list);
    g_variant_unref(names);
  }
}

gboolean PageAgent::onSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer data) {
  auto* agent = static_cast<PageAgent*>(data);
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri) return FALSE;
  auto file = localFile(uri);
  // FALSE lets the load go on: for other schemes, and for local files within the grant.
  if (!file || (!file->empty() && agent->readAccess_.mayRead(*file))) return FALSE;
  agent->send(protocol::kFileReadRefused, g_variant_new(protocol::kFileReadRefusedFormat, uri));
  return TRUE;  // cancels the load
}

gboolean PageAgent::onUserMessage(WebKitWebPage*, WebKitUserMessage* message, gpointer data) {
  auto* agent = static_cast<PageAgent*>(data);
  if (!g_str_equal(webkit_user_message_get_name(message), protocol::kPageConfig)) return FALSE;
  GVariant* config = webkit_user_message_get_parameters(message);
  // Parameters of another type leave the current configuration in place, yet the message still
  // counts as handled.
  if (config && g_variant_is_of_type(config, G_VARIANT_TYPE_VARDICT)) agent->applyConfig(config);
  return TRUE;
}

}  // namespace zol::web::extension
