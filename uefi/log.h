// The stub's messages: stub_log(LEVEL_INFO "Booting...\n").
#pragma once

// A level header is the byte 1 and a digit from 0 to 7. A text with one is shown behind a prefix,
// if its level is below log_level. A text without is always shown as it is, and so is one behind
// the byte 1 and a 'c', which continues another.
#define LEVEL_ERROR "\0013"
#define LEVEL_WARNING "\0014"
#define LEVEL_INFO "\0016"
#define LEVEL_DEBUG "\0017"

// Formats as stub_snprintf does. Returns the length, 0 if muted, or -1 if the text had to be cut.
int stub_log(const char* format, ...);
