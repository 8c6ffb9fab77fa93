/*
 * Imitates an installations service on top of FakeHttpService: it creates installations, issues
 * tokens for them and deletes them. Each request is sorted by kindOf; a scripted answer for that
 * kind goes out first, and otherwise serve works on the stored state. Creating stores a refresh
 * token under the identifier, and the token and delete requests must present it. That state and
 * the scripted answers are guarded by mutex_.
 */
#include "platform/testing/fake_installations_service.h"

#include <nlohmann/json.hpp>

namespace zol {
namespace {

using Json = nlohmann::json;

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "/v1/projects/<project>/installations/<identifier>/..." -> identifier
std::string identifierIn(const std::string& path) {
  // ".../installations/abc/authTokens:generate" gives "abc", as does a path that ends right after
  // "abc". A path without the marker gives an empty string.
  const std::string marker = "/installations/";
  auto start = path.find(marker);
  if (start == std::string::npos) return {};
  start += marker.size();
  auto end = path.find_first_of("/", start);
  std::string identifier = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (auto colon = identifier.find(':'); colon != std::string::npos) identifier.resize(colon);
  return identifier;
}

FakeHttpService::Answer json(int status, const Json& body) { return {status, body.dump(), "application/json"}; }

}  // namespace

FakeInstallationsService::FakeInstallationsService() {
  http_.setResponder([this](const FakeHttpService::Request& request) { return serve(request); });
}

FakeInstallationsService::Kind FakeInstallationsService::kindOf(const FakeHttpService::Request& request) {
  // The path must end in the slash: a POST to ".../installations" is of kind Other.
  if (request.method == "POST" && endsWith(request.path, "/installations/")) return Kind::Create;
  if (request.method == "POST" && endsWith(request.path, "/authTokens:generate")) return Kind::Token;
  if (request.method == "DELETE" && request.path.find("/installations/") != std::string::npos) return Kind::Delete;
  return Kind::Other;
}

void FakeInstallationsService::answerNext(Kind kind, int status, std::string body) {
  std::lock_guard lock(mutex_);
  scripted_[kind].push_back({status, std::move(body), "application/json"});
}

void FakeInstallationsService::setTokenLifetime(std::chrono::seconds lifetime) {
  std::lock_guard lock(mutex_);
  lifetime_ = lifetime;
}

void FakeInstallationsService::assignIdentifierOnNextCreate(std::string identifier) {
  std::lock_guard lock(mutex_);
  assignedIdentifier_ = std::move(identifier);
}

// Later token and delete requests for this identifier get 404, as if the service had lost the
// installation.
void FakeInstallationsService::forget(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  refreshTokens_.erase(identifier);
}

std::vector<FakeHttpService::Request> FakeInstallationsService::requests(Kind kind) const {
  // Sorts the recorded requests with the same kindOf that serve uses, so scripted requests are
  // included too.
  return http_.requestsWhere([kind](const FakeHttpService::Request& request) { return kindOf(request) == kind; });
}

std::string FakeInstallationsService::lastAuthToken() const {
  std::lock_guard lock(mutex_);
  return lastAuthToken_;
}

FakeHttpService::Answer FakeInstallationsService::serve(const FakeHttpService::Request& request) {
  const Kind kind = kindOf(request);
  std::lock_guard lock(mutex_);
  // A scripted answer leaves the state alone: no token is issued, nothing is erased, and an
  // assigned identifier waits for the next create that is really served.
  if (auto& queued = scripted_[kind]; !queued.empty()) {
    auto answer = std::move(queued.front());
    queued.pop_front();
    return answer;
  }
  const std::string expiresIn = std::to_string(lifetime_.count()) + "s";
  // Auth and refresh tokens share one counter, so no number repeats. Counting from 0, a create
  // hands out "refresh-token-1" and "auth-token-2", and the next token request gets
  // "auth-token-3".
  auto issueToken = [&] {
    lastAuthToken_ = "auth-token-" + std::to_string(++issued_);
    return Json{{"token", lastAuthToken_}, {"expiresIn", expiresIn}};
  };
  switch (kind) {
    case Kind::Create: {
      // With exceptions turned off, malformed JSON gives a discarded value that is not an object,
      // so it ends in the 400 below.
      const Json body = Json::parse(request.body, nullptr, false);
      if (!body.is_object() || !body.contains("fid")) return json(400, {{"error", "no fid"}});
      std::string identifier = assignedIdentifier_.value_or(body["fid"].get<std::string>());
      // The assigned identifier serves one create; the next uses the "fid" from its own body
      // again.
      assignedIdentifier_.reset();
      const std::string refreshToken = "refresh-token-" + std::to_string(++issued_);
      refreshTokens_[identifier] = refreshToken;
      return json(200, {{"name", "installation"},
                        {"fid", identifier},
                        {"refreshToken", refreshToken},
                        {"authToken", issueToken()}});
    }
    case Kind::Token:
    case Kind::Delete: {
      auto known = refreshTokens_.find(identifierIn(request.path));
      if (known == refreshTokens_.end()) return json(404, {{"error", "unknown installation"}});
      // A missing header is an empty optional, which equals no string, so it gets 401 just like a
      // wrong token.
      if (request.header("authorization") != "FIS_v2 " + known->second) return json(401, {{"error", "bad token"}});
      if (kind == Kind::Delete) {
        refreshTokens_.erase(known);
        return json(200, Json::object());
      }
      return json(200, issueToken());
    }
    case Kind::Other:
      break;
  }
  return json(404, {{"error", "no such resource"}});
}

}  // namespace zol
