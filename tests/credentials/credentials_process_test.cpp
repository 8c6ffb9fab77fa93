// Both modules end to end: script bundles run by the built zolhost on one simulated
// device, answering their own prompts through DeviceControl, across two runs and two
// applications, with the keychain file checked for secrets in the clear.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/crypto.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temporary_directory.h"
#include "platform/value.h"
#include "tests/credentials/rsa_check.h"

#ifndef ZOLHOST_PATH
#error "ZOLHOST_PATH must name the zolhost binary"
#endif

namespace zol::testing_support {
namespace {

namespace stdfs = std::filesystem;

// Shared by every bundle: answers the prompt once it is up, reports and exits.
constexpr const char* kPrelude = R"(
const CS = NativeModules.CredentialStore, BK = NativeModules.BiometricKeys;
async function answer(result) {
  for (;;) {
    const reply = await DeviceControl.send({cmd: "authenticate", result});
    if (reply.ok) return reply;
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
}
async function rejection(promise) {
  try { await promise; return null; } catch (e) { return {code: e.code, message: e.message}; }
}
AppRegistry.registerComponent("ZOLMobile", () => {
  main().then((result) => { console.log("RESULT " + JSON.stringify(result)); DeviceControl.exit(0); },
              (e) => { console.error("FAILED " + e); DeviceControl.exit(1); });
});
)";

// Each protected call starts without await, so its prompt can come up while answer() retries every
// 2 ms. Awaiting the read first would hang, because the same script has to answer it. The mail
// item is left unread here so that a later process can prove it persisted.
constexpr const char* kFirstRun = R"(
async function main() {
  const r = {};
  r.stored = await CS.storeServiceCredential({service: "mail"}, "ann", "mail-password-1");
  await CS.storeServiceCredential({service: "vault", accessControl: "BiometryAny"}, "ann", "vault-password-2");
  let read = CS.readServiceCredential({service: "vault", authenticationPrompt: {title: "Open the vault"}});
  await answer("success");
  r.vault = await read;
  read = CS.readServiceCredential({service: "vault"});
  await answer("cancel");
  r.cancelled = await rejection(read);
  r.publicKey = (await BK.generateSigningKey({})).publicKey;
  const signing = BK.signWithBiometrics({payload: "challenge-7", promptMessage: "Sign"});
  await answer("success");
  r.signed = await signing;
  const verifying = BK.verifyOwner({promptMessage: "Is it you?"});
  await answer("cancel");
  r.verified = await verifying;
  r.status = await BK.biometricStatus({});
  return r;
}
)";

// Runs under the same identifier as the first script, so it finds that run's items. Order matters:
// the mail item, the key and the service list are read before the passcode is switched off, and
// the later calls show what that removal took away.
constexpr const char* kSecondRun = R"(
async function main() {
  const r = {};
  r.mail = await CS.readServiceCredential({service: "mail"});
  r.keyBefore = await BK.signingKeyExists();
  r.services = await CS.listServices();
  await DeviceControl.send({cmd: "passcode", set: false});
  r.keyAfter = await BK.signingKeyExists();
  r.vaultAfter = await CS.hasServiceCredential({service: "vault"});
  r.regenerate = await rejection(BK.generateSigningKey({}));
  return r;
}
)";

// Uses the service name "mail" that the first application already stored, so an answer of false
// shows separation and not just an empty device. No call here waits for a prompt, so the script
// never uses answer().
constexpr const char* kOtherApplication = R"(
async function main() {
  const r = {};
  r.mail = await CS.readServiceCredential({service: "mail"});
  r.services = await CS.listServices();
  r.foreignGroup = await rejection(
      CS.storeServiceCredential({service: "mail", accessGroup: "com.zol.e2e.first"}, "eve", "x"));
  r.key = await BK.signingKeyExists();
  return r;
}
)";

// The identifier goes into the XML as it is, so it must hold no markup characters such as & or <.
std::string infoPlist(const std::string& identifier) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>)" +
         identifier + "</string></dict></plist>\n";
}

// Binary mode keeps the bytes exact for substring searches. A file that cannot be opened gives an
// empty string, not an error.
std::string fileBytes(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class CredentialsProcessTest : public ::testing::Test {
 protected:
  // Runs `script` as application `identifier` on the shared device; its RESULT.
  Value run(const std::string& identifier, const std::string& script) {
    // A second run under one identifier reuses this directory: create_directories accepts an
    // existing one and the streams below truncate the old files, so only the script changes.
    stdfs::path app = directory_.path() / (identifier + ".app");
    stdfs::create_directories(app);
    // Both streams are temporaries, closed at the end of their statements, so the files are
    // complete before the child starts.
    std::ofstream(app / "Info.plist") << infoPlist(identifier);
    std::ofstream(app / "main.jsbundle") << kPrelude << script;
    // The container path depends on the identifier while the device data path does not. That makes
    // two applications share one keychain, which the isolation checks need.
    ChildResult result = runChild({ZOLHOST_PATH, "run", app.string(), "--test", "--container",
                                   (directory_.path() / ("container-" + identifier)).string(), "--device-data",
                                   deviceData().string(), "--timeout", "60"});
    EXPECT_EQ(result.status, 0) << result.errorOutput;
    // For output RESULT {"a":1} and a newline, start is 0 and end is 14, so 14 - 0 - 7 = 7
    // characters of JSON are parsed. JSON.stringify escapes line breaks inside strings, so the
    // first newline ends the result. With no newline the length is huge and substr stops at the
    // end of the output.
    std::size_t start = result.output.find("RESULT ");
    if (start == std::string::npos) {
      ADD_FAILURE() << "no result: " << result.output << result.errorOutput;
      return nullptr;
    }
    std::size_t end = result.output.find('\n', start);
    systemLog_ += result.errorOutput;
    return Value::parse(result.output.substr(start + 7, end - start - 7));
  }
  stdfs::path deviceData() const { return directory_.path() / "device"; }
  std::string keychainFiles() const {
    std::string bytes;
    // The iterator throws if the keychain directory does not exist, so a secret search cannot pass
    // because nothing was stored.
    for (const auto& entry : stdfs::directory_iterator(deviceData() / "keychain")) bytes += fileBytes(entry.path());
    return bytes;
  }

  TemporaryDirectory directory_;
  std::string systemLog_;  // warnings, errors and the system log go to standard error
};

TEST_F(CredentialsProcessTest, BothModulesWorkAcrossRunsAndKeepApplicationsApart) {
  // The three runs build on each other: this one fills the keychain, the second application then
  // meets those items, and the passcode is removed in the last run because that deletes the key.
  Value first = run("com.zol.e2e.first", kFirstRun);
  EXPECT_EQ(first["stored"], (Value{{"service", "mail"}, {"storage", "keychain"}}));
  EXPECT_EQ(first["vault"]["password"], "vault-password-2");
  // The status code reaches the script as a string, not as a number.
  EXPECT_EQ(first["cancelled"], (Value{{"code", "-128"}, {"message", "User canceled the operation."}}));
  auto publicKey = crypto::base64Decode(first["publicKey"].get<std::string>());
  ASSERT_TRUE(publicKey);
  // 294 is the 270-byte PKCS#1 form of a 2048-bit key plus 24 bytes of SubjectPublicKeyInfo
  // wrapping.
  EXPECT_EQ(publicKey->size(), 294u);
  auto signature = crypto::base64Decode(first["signed"]["signature"].get<std::string>());
  ASSERT_TRUE(signature);
  EXPECT_TRUE(verifyPkcs1Sha256(*publicKey, "challenge-7", *signature));
  // Unlike a cancelled read, a cancelled verifyOwner resolves, with success false and an error
  // text.
  EXPECT_EQ(first["verified"], (Value{{"success", false}, {"error", "User cancellation"}}));
  EXPECT_EQ(first["status"], (Value{{"available", true}, {"biometryType", "FaceID"}}));

  // Standard output is left out of the search on purpose: the RESULT line carries the vault
  // password back to this test.
  for (const char* secret : {"mail-password-1", "vault-password-2"}) {
    EXPECT_EQ(keychainFiles().find(secret), std::string::npos) << secret;
    EXPECT_EQ(systemLog_.find(secret), std::string::npos) << secret;
  }

  Value other = run("com.zol.e2e.second", kOtherApplication);
  // A missing credential resolves to false and does not reject.
  EXPECT_EQ(other["mail"], false);
  EXPECT_EQ(other["services"], Value::array());
  EXPECT_EQ(other["foreignGroup"]["code"], "-34018");
  EXPECT_EQ(other["foreignGroup"]["message"], "Internal error when a required entitlement isn't present.");
  EXPECT_EQ(other["key"], (Value{{"keysExist", false}}));

  Value second = run("com.zol.e2e.first", kSecondRun);
  EXPECT_EQ(second["mail"]["password"], "mail-password-1");
  EXPECT_EQ(second["keyBefore"], (Value{{"keysExist", true}}));
  // The vault item is listed although its data is protected. The script answers no prompt here, so
  // listing must not raise one.
  EXPECT_EQ(second["services"], (Value::array({"mail", "vault"})));
  EXPECT_EQ(second["keyAfter"], (Value{{"keysExist", false}}));
  EXPECT_EQ(second["vaultAfter"], true) << "its accessibility does not need the passcode";
  EXPECT_EQ(second["regenerate"]["code"], "storage_error");
  // Only the prefix is compared; the rest of the message is left open.
  EXPECT_TRUE(second["regenerate"]["message"].get<std::string>().starts_with("Key generation error: "));
}

}  // namespace
}  // namespace zol::testing_support
