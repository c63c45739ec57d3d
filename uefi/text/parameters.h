// The grammar of a command line: parameters between blanks, and comma lists as their values.
#pragma once

struct parameter {
  const char* name;
  const char* value;  // Null without an equals sign.
};

// Splits the parameter at `text` in place. Double quotes keep blanks in it, and are dropped from
// round the whole or round the value. Returns the start of the next one, or the final NUL.
char* split_next_param(char* text, parameter& found);

bool has_prefix(const char* text, const char* prefix);

// Moves the cursor past the prefix, if it is there.
bool take_prefix(const char*& cursor, const char* prefix);

constexpr bool ends_item(char c) { return c == ',' || c == '\0'; }

// Whether the list's first item is `item`.
bool first_item_is(const char* list, const char* item);

// The list after its first item; empty if that was the last.
const char* next_item(const char* list);

bool option_list_contains(const char* list, const char* item);
