#include "uefi/text/parameters.h"

#include <cstring>
#include <string_view>

#include "uefi/text/char_class.h"

char* split_next_param(char* text, parameter& found) {
  bool in_quotes = *text == '"';
  bool drops_last_quote = in_quotes;
  char* const name = in_quotes ? text + 1 : text;

  char* equals = nullptr;
  char* end = name;
  for (; *end != '\0' && (in_quotes || !is_blank(*end)); ++end) {
    if (*end == '=' && !equals && end != name) equals = end;
    if (*end == '"') in_quotes = !in_quotes;
  }

  found = {.name = name, .value = nullptr};
  if (equals) {
    const bool is_quoted = equals[1] == '"';
    found.value = equals + (is_quoted ? 2 : 1);
    drops_last_quote |= is_quoted;
    *equals = '\0';
  }
  if (drops_last_quote && end != name && end[-1] == '"') end[-1] = '\0';

  if (*end != '\0') *end++ = '\0';
  return skip_blanks(end);
}

bool has_prefix(const char* text, const char* prefix) {
  return std::string_view(text).starts_with(prefix);
}

bool take_prefix(const char*& cursor, const char* prefix) {
  if (!has_prefix(cursor, prefix)) return false;
  cursor += strlen(prefix);
  return true;
}

bool first_item_is(const char* list, const char* item) {
  return take_prefix(list, item) && ends_item(*list);
}

const char* next_item(const char* list) {
  while (!ends_item(*list)) ++list;
  return *list == ',' ? list + 1 : list;
}

bool option_list_contains(const char* list, const char* item) {
  for (; *list != '\0'; list = next_item(list)) {
    if (first_item_is(list, item)) return true;
  }
  return false;
}
