/*
 * Maps a rule name and two hosts to a decision; the hosts matter only to the two same-host rules.
 */
#include "web/media_capture_rule.h"

namespace zol::web {

PermissionDecision mediaCaptureDecision(const std::string& rule, const std::optional<std::string>& requestingHost,
                                        const std::string& pageHost) {
  // A missing host is tested before it is read, so grantIfSameHostElseDeny denies it.
  bool sameHost = requestingHost && *requestingHost == pageHost;
  if (rule == "grant") return PermissionDecision::Grant;
  if (rule == "deny") return PermissionDecision::Deny;
  if (rule == "grantIfSameHostElsePrompt") return sameHost ? PermissionDecision::Grant : PermissionDecision::Prompt;
  if (rule == "grantIfSameHostElseDeny") return sameHost ? PermissionDecision::Grant : PermissionDecision::Deny;
  return PermissionDecision::Prompt;
}

}  // namespace zol::web
