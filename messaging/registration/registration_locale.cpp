/*
 * Maps the device's language list to one spelling from a fixed table. Each preferred language is
 * shortened step by step and looked up at every step, before the next preference is considered.
 * The result is a table entry or the fallback, never the caller's own spelling of a loose match.
 * Nothing is kept between calls.
 */
#include "messaging/registration/registration_locale.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zol::messaging {
namespace {

// Order matters here: a loose lookup takes the first entry that folds equal, so "EN-au" yields
// "en_AU", which stands before "en-AU". The group comments play no part in the result; "es_AR"
// comes back as "es_AR", not "es_419".
constexpr std::array kKnownLocales = std::to_array<std::string_view>({
    // ar
    "ar", "ar_DZ", "ar_BH", "ar_EG", "ar_IQ", "ar_JO", "ar_KW", "ar_LB", "ar_LY", "ar_MA", "ar_OM", "ar_QA", "ar_SA", "ar_SD", "ar_SY", "ar_TN", "ar_AE", "ar_YE", "ar_GB", "ar-IQ", "ar_US",
    // be
    "be_BY",
    // bg
    "bg_BG",
    // ca
    "ca", "ca_ES",
    // cs
    "cs", "cs_CZ",
    // da
    "da", "da_DK",
    // de
    "de", "de_AT", "de_DE", "de_LU", "de_CH", "de-DE",
    // el
    "el", "el_CY", "el_GR",
    // en
    "en", "en_AU", "en_CA", "en_IN", "en_IE", "en_MT", "en_NZ", "en_PH", "en_SG", "en_ZA", "en_GB", "en_US", "en_AE", "en-AE", "en_AS", "en-AU", "en_BD", "en-CA", "en_EG", "en_ES", "en-GB", "en_HK", "en_ID", "en-IN", "en_NG", "en-PH", "en_PK", "en-SG", "en-US",
    // es_419
    "es_AR", "es_BO", "es_CL", "es_CO", "es_CR", "es_DO", "es_EC", "es_SV", "es_GT", "es_HN", "es_NI", "es_PA", "es_PY", "es_PE", "es_PR", "es_UY", "es_VE", "es-AR", "es-CL", "es-CO",
    // es_ES
    "es", "es_ES", "es-ES",
    // es_MX
    "es-MX", "es_MX", "es_US", "es-US",
    // et
    "et_EE",
    // fi
    "fi", "fi_FI",
    // fr
    "fr", "fr_BE", "fr_CA", "fr_FR", "fr_LU", "fr_CH", "fr-CA", "fr-FR", "fr_MA",
    // ga
    "ga_IE",
    // he
    "he", "iw_IL",
    // hi
    "hi_IN",
    // hr
    "hr", "hr_HR",
    // hu
    "hu", "hu_HU",
    // id
    "id", "in_ID", "id_ID",
    // is
    "is_IS",
    // it
    "it", "it_IT", "it_CH", "it-IT",
    // ja
    "ja", "ja_JP", "ja_JP_JP", "ja-JP",
    // ko
    "ko", "ko_KR", "ko-KR",
    // lt
    "lt_LT",
    // lv
    "lv_LV",
    // mk
    "mk_MK",
    // ms
    "ms_MY",
    // mt
    "mt_MT",
    // nl
    "nl", "nl_BE", "nl_NL", "nl-NL",
    // no
    "nb", "no_NO", "no_NO_NY", "nb_NO",
    // pl
    "pl", "pl_PL", "pl-PL",
    // pt_BR
    "pt_BR", "pt-BR",
    // pt_PT
    "pt", "pt_PT", "pt-PT",
    // ro
    "ro", "ro_RO",
    // ru
    "ru_RU", "ru", "ru_BY", "ru_KZ", "ru-RU",
    // sk
    "sk", "sk_SK",
    // sl
    "sl_SI",
    // sq
    "sq_AL",
    // sr
    "sr_BA", "sr_ME", "sr_RS", "sr_Latn_BA", "sr_Latn_ME", "sr_Latn_RS",
    // sv
    "sv", "sv_SE", "sv-SE",
    // th
    "th", "th_TH", "th_TH_TH",
    // tr
    "tr", "tr-TR", "tr_TR",
    // uk
    "uk", "uk_UA",
    // vi
    "vi", "vi_VN",
    // zh_Hans
    "zh_CN", "zh_SG", "zh-Hans",
    // zh_Hant
    "zh_HK", "zh_TW", "zh-Hant", "zh-HK", "zh-TW",
});

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a holds.
bool sameIgnoringSeparatorAndCase(std::string_view a, std::string_view b) {
  // The cast to unsigned char is needed since std::tolower is undefined for negative values other
  // than EOF, which a plain char above 127 may be.
  auto fold = [](char c) { return c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// Returns a view into the same text, or an empty view when no separator is left, which ends the
// caller's loop: "sr_Latn_XX" gives "sr_Latn", then "sr", then "".
std::string_view withoutLastSubtag(std::string_view language) {
  const auto cut = language.find_last_of("-_");
  return cut == std::string_view::npos ? std::string_view{} : language.substr(0, cut);
}

}  // namespace

// The span points at static storage, so it stays valid for the whole process.
std::span<const std::string_view> knownRegistrationLocales() { return kKnownLocales; }

// With {"bg", "fr-BE"}, "bg" matches nothing because the table has just "bg_BG" and tags are never
// lengthened; "fr-BE" then matches "fr_BE" loosely. With {"ru-UA", "fr"}, the first preference
// shortens to "ru" and wins over the exact "fr".
std::string registrationLocale(const std::vector<std::string>& preferredLanguages) {
  for (const auto& preferred : preferredLanguages) {
    // An empty preferred language skips the loop body and the next one is tried.
    for (std::string_view candidate = preferred; !candidate.empty(); candidate = withoutLastSubtag(candidate)) {
      // The exact pass must come first: "de-DE" is in the table, but a loose search alone would
      // stop at the earlier "de_DE".
      if (auto exact = std::find(kKnownLocales.begin(), kKnownLocales.end(), candidate); exact != kKnownLocales.end())
        return std::string(*exact);
      auto loose = std::find_if(kKnownLocales.begin(), kKnownLocales.end(),
                                [&](std::string_view known) { return sameIgnoringSeparatorAndCase(known, candidate); });
      if (loose != kKnownLocales.end()) return std::string(*loose);
    }
  }
  // Also reached when the list of preferred languages is empty.
  return std::string(kFallbackRegistrationLocale);
}

}  // namespace zol::messaging
