// Keys in the device keychain: generation, the public key's external form, signatures
// that OpenSSL verifies, prompts for protected keys, and keys that share one tag.

#include <gtest/gtest.h>

#include "tests/credentials/keychain_fixture.h"
#include "tests/credentials/rsa_check.h"

namespace zol::testing_support {
namespace {

// Adds a stored, prompt-protected key and a signing helper to the keychain fixture. Both builders
// use one tag, so keyQuery finds what protectedKey describes.
class KeysTest : public KeychainTest {
 protected:
  // The accessibility ties the key to a passcode and the biometry flag makes each signature ask
  // first.
  KeyGenerationRequest protectedKey() {
    KeyGenerationRequest request;
    request.permanent = true;
    request.applicationTag = "local.signing";
    request.accessControl =
        makeAccessControl(KeychainAccessible::WhenPasscodeSetThisDeviceOnly, access_control::kBiometryAny).value();
    return request;
  }
  KeychainQuery keyQuery() {
    KeychainQuery query;
    query.itemClass = KeychainItemClass::Key;
    query.applicationTag = "local.signing";
    query.keyType = KeyType::RSA;
    // Asks for a usable key object; the tests sign with that reference.
    query.returnRef = true;
    return query;
  }
  // Signs and answers the prompt (if one shows) with `answer`.
  Expected<std::string> sign(std::shared_ptr<const SecKey> key, std::string message,
                             std::optional<PromptAnswer> answer = PromptAnswer::Success) {
    // Two layers: an empty optional means no completion yet, while a filled one holds a signature
    // or an error.
    std::optional<Expected<std::string>> result;
    // The callback writes to a local by reference, so it has to run before sign returns: either at
    // once or inside answerPrompt.
    keychain->createSignature(std::move(key), SignatureAlgorithm::RSASignatureMessagePKCS1v15SHA256, message, "Sign in",
                              [&](Expected<std::string> signature) { result.emplace(std::move(signature)); });
    // Passing nullopt says that no prompt is expected. If one did appear, it would stay unanswered
    // and the call would end in the "no completion" error below, whose code 0 matches none of the
    // expected failures.
    if (!result && answer) {
      EXPECT_EQ(authentication->showingPrompt()->reason, "Sign in");
      EXPECT_TRUE(authentication->answerPrompt(*answer));
    }
    if (!result) return unexpected(Error::make("test", 0, "no completion"));
    return std::move(*result);
  }
};

TEST_F(KeysTest, AStoredKeySignsAfterThePromptAndOpenSslVerifies) {
  auto generated = keychain->createRandomKey(protectedKey());
  ASSERT_TRUE(generated) << generated.error().describe();
  auto publicKey = (*generated)->copyPublicKey()->externalRepresentation();
  ASSERT_TRUE(publicKey);
  auto facts = readPkcs1PublicKey(*publicKey);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->bits, 2048);
  EXPECT_EQ(facts->exponent, 65537u);
  // A 4-byte sequence header, 4 + 257 bytes for the modulus and 5 for the exponent 65537 make 270.
  EXPECT_EQ(publicKey->size(), 270u);
  EXPECT_FALSE((*generated)->externalRepresentation()) << "a private key's material is never handed out";

  auto found = copy(*keychain, keyQuery());
  ASSERT_EQ(found.status, sec::kSuccess);
  auto key = found.items.at(0).key;
  ASSERT_TRUE(key);
  EXPECT_FALSE(authentication->showingPrompt()) << "finding the key asks nobody";

  // The two bytes above 127 are one UTF-8 letter; the signature must cover the message bytes
  // unchanged.
  const std::string message = "challenge \xc3\xa9";
  auto signature = sign(key, message);
  ASSERT_TRUE(signature) << signature.error().describe();
  // An RSA signature is as long as the modulus: 2048 / 8 = 256 bytes.
  EXPECT_EQ(signature->size(), 256u);
  EXPECT_TRUE(verifyPkcs1Sha256(*publicKey, message, *signature));
  // Guards against a checker that accepts everything.
  EXPECT_FALSE(verifyPkcs1Sha256(*publicKey, "another", *signature));

  // The same reference was used a moment ago and still prompts, so one success does not unlock
  // later signatures.
  auto cancelled = sign(key, message, PromptAnswer::Cancel);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().domain, kOSStatusErrorDomain);
  EXPECT_EQ(cancelled.error().code, sec::kUserCanceled);

  // A reference outliving its item fails cleanly.
  ASSERT_EQ(keychain->remove(keyQuery()), sec::kSuccess);
  // The item is looked up before anyone is asked, so a deleted key fails without a prompt.
  auto gone = sign(key, message, std::nullopt);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, sec::kItemNotFound);
}

// Replacing a key under one tag means holding two for a while, so adding the second must not fail
// as a duplicate.
TEST_F(KeysTest, KeysUnderOneTagCoexistUntilTheOldOneIsRemovedByReference) {
  auto first = keychain->createRandomKey(protectedKey());
  auto second = keychain->createRandomKey(protectedKey());
  ASSERT_TRUE(first && second);
  KeychainQuery all = keyQuery();
  all.matchLimit = MatchLimit::All;
  auto both = copy(*keychain, all);
  ASSERT_EQ(both.items.size(), 2u);
  EXPECT_NE(both.items[0].publicKey, both.items[1].publicKey);

  KeychainQuery old;
  old.itemClass = KeychainItemClass::Key;
  // The tag fits both keys, so only the persistent reference can pick out the old one.
  old.persistentReference = (*first)->persistentReference();
  ASSERT_EQ(keychain->remove(old), sec::kSuccess);
  auto remaining = copy(*keychain, all);
  ASSERT_EQ(remaining.items.size(), 1u);
  EXPECT_EQ(remaining.items[0].persistentReference, (*second)->persistentReference());
}

// The request is not permanent and has no access control, so signing needs no answer and the key
// query afterwards finds nothing.
TEST_F(KeysTest, AnEphemeralKeySignsWithoutStoringOrAsking) {
  KeyGenerationRequest request;
  request.sizeInBits = 1024;
  auto key = keychain->createRandomKey(request);
  ASSERT_TRUE(key);
  auto signature = sign(*key, "payload", std::nullopt);
  ASSERT_TRUE(signature);
  // A key that was never stored still gives out its public half, enough to verify with.
  EXPECT_TRUE(verifyPkcs1Sha256(*(*key)->copyPublicKey()->externalRepresentation(), "payload", *signature));
  KeychainQuery any;
  any.itemClass = KeychainItemClass::Key;
  EXPECT_EQ(copy(*keychain, any).status, sec::kItemNotFound);

  // Sizes on both sides of the accepted 1024 and 2048; 1000 shows that a near miss is refused, not
  // rounded up.
  for (int bits : {0, 512, 1000, 8192}) {
    request.sizeInBits = bits;
    auto refused = keychain->createRandomKey(request);
    ASSERT_FALSE(refused) << bits;
    EXPECT_EQ(refused.error().code, sec::kParam);
  }
}

}  // namespace
}  // namespace zol::testing_support
