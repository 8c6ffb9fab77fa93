/*
 * Tells whether a UTF-8 text consists only of letters, marks and numbers of any script, plus the
 * ASCII characters the caller adds. Invalid UTF-8 is answered with false before the walk starts,
 * because GLib's stepping functions need valid input.
 */
#include "platform/foundation/character_set.h"

#include <glib.h>

namespace zol::characters {

bool onlyAlphanumericsOr(std::string_view text, std::string_view alsoAllowed) {
  const char* end = text.data() + text.size();
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
  for (const char* cursor = text.data(); cursor < end; cursor = g_utf8_next_char(cursor)) {
    const gunichar character = g_utf8_get_char(cursor);
    // The range test keeps the cast from cutting off high bits: U+202F would otherwise become 0x2F
    // and pass as '/'.
    if (character < 0x80 && alsoAllowed.find(static_cast<char>(character)) != std::string_view::npos) continue;
    switch (g_unichar_type(character)) {
      case G_UNICODE_LOWERCASE_LETTER:
      case G_UNICODE_MODIFIER_LETTER:
      case G_UNICODE_OTHER_LETTER:
      case G_UNICODE_TITLECASE_LETTER:
      case G_UNICODE_UPPERCASE_LETTER:
      case G_UNICODE_SPACING_MARK:
      case G_UNICODE_ENCLOSING_MARK:
      case G_UNICODE_NON_SPACING_MARK:
      case G_UNICODE_DECIMAL_NUMBER:
      case G_UNICODE_LETTER_NUMBER:
      case G_UNICODE_OTHER_NUMBER:
        continue;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace zol::characters
