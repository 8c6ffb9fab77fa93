// NativeModules.BiometricKeys on the device keychain's real database: the public key
// servers parse, signatures OpenSSL verifies, prompts answered through device
// control, and a generation that fails without losing the old key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/crypto.h"
#include "platform/local_authentication.h"
#include "tests/credentials/module_client.h"
#include "tests/credentials/rsa_check.h"

namespace zol::testing_support {
namespace {

// The length is passed explicitly because the bytes include zeros: built from a plain C string,
// the prefix would end at the first one, after 18 bytes.
const std::string kSpkiPrefix("\x30\x82\x01\x22\x30\x0d\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01\x05\x00\x03\x82\x01\x0f\x00",
                              24);

class BiometricKeysTest : public ::testing::Test {
 protected:
  Settlement call(const std::string& name, ValueList arguments = {}) { return keys.call(name, std::move(arguments)); }
  // Returns the raw key bytes after base64 decoding, or an empty string when decoding fails. A
  // rejected generation is recorded as a failure with the module's message, but does not stop the
  // test by itself.
  std::string generate(Value parameters = Value::object()) {
    Settlement generated = call("generateSigningKey", {std::move(parameters)});
    EXPECT_TRUE(generated.resolved) << generated.message;
    auto decoded = crypto::base64Decode(generated.value.value("publicKey", ""));
    return decoded ? *decoded : std::string();
  }
  // Signs `payload` and answers the prompt with `answer`.
  Settlement sign(const std::string& payload, const char* answer) {
    // Uses start instead of call because the result has to stay open until the prompt is answered.
    // The prompt's reason is checked in between, which ties the answer to this request.
    PendingSettlement signing =
        keys.start("signWithBiometrics", {Value{{"payload", payload}, {"promptMessage", "Sign in to the bank"}}});
    EXPECT_FALSE(signing->has_value()) << "signing waits for the person";
    auto prompt = environment.environment().localAuthentication->showingPrompt();
    EXPECT_TRUE(prompt && prompt->reason == "Sign in to the bank");
    hands.answer(answer);
    // An unsettled call yields a default Settlement, so the optional is not dereferenced while
    // empty.
    if (!signing->has_value()) return {};
    return **signing;
  }

  // Must stay first: both members below are constructed from it.
  TestEnvironment environment;
  ModuleClient keys{environment, "BiometricKeys"};
  DeviceHands hands{environment};
};

TEST_F(BiometricKeysTest, ThePublicKeyIsASubjectPublicKeyInfoThatOpenSslReads) {
  std::string publicKey = generate();
  // The 294 bytes are the 24 of the prefix plus 270 for the key: a modulus of 256 bytes, the
  // exponent and their DER framing.
  ASSERT_EQ(publicKey.size(), 294u);
  EXPECT_EQ(publicKey.substr(0, 24), kSpkiPrefix);
  auto facts = readSubjectPublicKeyInfo(publicKey);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->bits, 2048);
  EXPECT_EQ(facts->exponent, 65537u);
  EXPECT_EQ(call("signingKeyExists").value, (Value{{"keysExist", true}}));
  EXPECT_FALSE(environment.environment().localAuthentication->showingPrompt()) << "creation asks nobody";
}

TEST_F(BiometricKeysTest, SignaturesVerifyAgainstTheLatestKeyOnly) {
  std::string first = generate();
  // Generating again replaces the key even though the options differ, so there is one signing key
  // at a time and not one per option set.
  std::string second = generate({{"allowDeviceCredentials", true}});
  ASSERT_NE(first, second);

  // The accented letters are two UTF-8 bytes each, so verification succeeds only if the payload is
  // signed byte for byte. The escape before the t ends there because t is no hex digit.
  const std::string payload = "nonce-42 \xc3\xa9t\xc3\xa9";
  Settlement signed_ = sign(payload, "success");
  ASSERT_TRUE(signed_.resolved) << signed_.message;
  EXPECT_EQ(signed_.value["success"], true);
  auto signature = crypto::base64Decode(signed_.value["signature"].get<std::string>());
  ASSERT_TRUE(signature);
  // An RSA signature is as long as the modulus: 2048 / 8 = 256 bytes.
  EXPECT_EQ(signature->size(), 256u);
  EXPECT_TRUE(verifyPkcs1Sha256(second, payload, *signature));
  EXPECT_FALSE(verifyPkcs1Sha256(first, payload, *signature)) << "only the second private key remains";

  EXPECT_EQ(call("deleteSigningKey").value, (Value{{"keysDeleted", true}}));
  EXPECT_EQ(call("signingKeyExists").value, (Value{{"keysExist", false}}));
}

TEST_F(BiometricKeysTest, EachAnswerToTheSigningPromptEndsItsOwnWay) {
  generate();
  // Cancelling counts as an answer: the promise resolves with success false, so callers must look
  // at that field and not only at rejection.
  Settlement cancelled = sign("x", "cancel");
  EXPECT_TRUE(cancelled.resolved);
  EXPECT_EQ(cancelled.value, (Value{{"success", false}, {"error", "User cancellation"}}));

  // Both answers reject with the same code and status, so a caller can't tell a lockout from a
  // failed match by them. The key generated above serves these rounds too, so a failed prompt does
  // not use it up.
  for (const char* answer : {"fail", "lockout"}) {
    Settlement failed = sign("x", answer);
    EXPECT_FALSE(failed.resolved) << answer;
    EXPECT_EQ(failed.code, "signature_error");
    EXPECT_THAT(failed.message, ::testing::StartsWith("Signature error: Error Domain=NSOSStatusErrorDomain Code=-25293"));
  }
}

TEST_F(BiometricKeysTest, WithoutAKeyNothingIsSignedOrDeleted) {
  // Settles without anyone answering: the absent key is reported before a prompt is needed.
  Settlement missing = call("signWithBiometrics", {Value{{"payload", "x"}}});
  EXPECT_FALSE(missing.resolved);
  EXPECT_EQ(missing.code, "storage_error");
  EXPECT_EQ(missing.message, "Key not found: error item not found");
  // Deleting nothing is reported as false in the value, not as an error.
  EXPECT_EQ(call("deleteSigningKey").value, (Value{{"keysDeleted", false}}));
  EXPECT_EQ(call("signingKeyExists").value, (Value{{"keysExist", false}}));

  // With a key in place, the next failure can only come from the absent payload, and its code
  // differs from the one for a missing key.
  generate();
  Settlement noPayload = call("signWithBiometrics", {Value::object()});
  EXPECT_EQ(noPayload.code, "signature_error");
  EXPECT_FALSE(environment.environment().localAuthentication->showingPrompt());
}

TEST_F(BiometricKeysTest, AFailedGenerationKeepsThePreviousKey) {
  std::string previous = generate();
  // The passcode check fails before anything is replaced.
  environment.environment().localAuthentication->setPasscodeSet(false);
  Settlement failed = call("generateSigningKey", {Value::object()});
  EXPECT_FALSE(failed.resolved);
  EXPECT_EQ(failed.code, "storage_error");
  EXPECT_THAT(failed.message, ::testing::StartsWith("Key generation error: Error Domain=NSOSStatusErrorDomain"));
  // Existence alone would also hold for a replacement key, so the signature further down is
  // verified against the old public key.
  EXPECT_EQ(call("signingKeyExists").value, (Value{{"keysExist", true}}));
  // Signing below needs a working device again; only generation was meant to fail.
  environment.environment().localAuthentication->setPasscodeSet(true);
  Settlement signed_ = sign("still mine", "success");
  auto signature = crypto::base64Decode(signed_.value.value("signature", ""));
  EXPECT_TRUE(signature && verifyPkcs1Sha256(previous, "still mine", *signature));

  // Removing the passcode on the device takes the key, as on a phone.
  ASSERT_TRUE(hands.send(Value{{"cmd", "passcode"}, {"set", false}}));
  // Clearing the flag directly, as above, left the key alone. The device command also removes it,
  // so the two ways of dropping the passcode are not interchangeable in tests.
  EXPECT_EQ(call("signingKeyExists").value, (Value{{"keysExist", false}}));
  EXPECT_EQ(call("generateSigningKey", {Value::object()}).code, "storage_error");
}

// The fallback title needs both options. The second row supplies PIN without
// allowDeviceCredentials and gets an empty title; the third supplies both and gets PIN. Choosing
// the fallback then rejects with code -3, while a cancel resolves with success false.
TEST_F(BiometricKeysTest, VerifyOwnerShowsTheFallbackOnlyWithDeviceCredentials) {
  struct Case {
    Value parameters;
    std::string fallbackTitle;
    const char* answer;
    // Filled in the order resolved, value, code, message: a resolution leaves code and message
    // empty, a rejection has a null value.
    Settlement expected;
  };
  for (const Case& test : std::vector<Case>{
           {{{"promptMessage", "Confirm"}}, "", "success", {true, {{"success", true}}, {}, {}}},
           {{{"promptMessage", "Confirm"}, {"fallbackPromptMessage", "PIN"}}, "", "cancel",
            {true, {{"success", false}, {"error", "User cancellation"}}, {}, {}}},
           {{{"promptMessage", "Confirm"}, {"allowDeviceCredentials", true}, {"fallbackPromptMessage", "PIN"}},
            "PIN",
            "fallback",
            {false, nullptr, "biometric_error",
             "Error Domain=com.apple.LocalAuthentication Code=-3 \"Fallback authentication mechanism selected.\" "
             "UserInfo={NSLocalizedDescription=Fallback authentication mechanism selected.}"}},
       }) {
    PendingSettlement verified = keys.start("verifyOwner", {test.parameters});
    // Read before the answer, while the request is still open; reason and fallback title are what
    // the person would see.
    auto prompt = environment.environment().localAuthentication->showingPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->reason, "Confirm");
    EXPECT_EQ(prompt->fallbackTitle, test.fallbackTitle) << test.parameters;
    hands.answer(test.answer);
    ASSERT_TRUE(verified->has_value());
    EXPECT_EQ((*verified)->resolved, test.expected.resolved);
    EXPECT_EQ((*verified)->value, test.expected.value);
    EXPECT_EQ((*verified)->code, test.expected.code);
    EXPECT_EQ((*verified)->message, test.expected.message);
  }
}

// Unavailability is a resolved value with an error text, not a rejection. In the third row there
// is no sensor, yet allowing device credentials makes the status available, and the reported type
// is then TouchID. The fourth row has a sensor without enrolment and no such allowance, so it
// gives available false with code -7.
TEST_F(BiometricKeysTest, BiometricStatusResolvesWhateverTheDevice) {
  struct Case {
    Value biometry;
    bool allowDeviceCredentials;
    Value expected;
  };
  for (const Case& test : std::vector<Case>{
           {{{"type", "FaceID"}, {"enrolled", true}}, false, {{"available", true}, {"biometryType", "FaceID"}}},
           {{{"type", "TouchID"}, {"enrolled", true}}, false, {{"available", true}, {"biometryType", "TouchID"}}},
           {{{"type", "none"}, {"enrolled", false}}, true, {{"available", true}, {"biometryType", "TouchID"}}},
           {{{"type", "FaceID"}, {"enrolled", false}},
            false,
            {{"available", false},
             {"error", "Error Domain=com.apple.LocalAuthentication Code=-7 \"No identities are enrolled.\" "
                       "UserInfo={NSLocalizedDescription=No identities are enrolled.}"}}},
       }) {
    // Copied because the case is const, and adding cmd turns the description into a device
    // command.
    Value biometry = test.biometry;
    biometry["cmd"] = "biometry";
    ASSERT_TRUE(hands.send(biometry));
    Settlement status = call("biometricStatus", {Value{{"allowDeviceCredentials", test.allowDeviceCredentials}}});
    EXPECT_TRUE(status.resolved);
    EXPECT_EQ(status.value, test.expected) << test.biometry;
  }
}

}  // namespace
}  // namespace zol::testing_support
