/*
 * Checks text output, log filtering and the wait for a key against a simulated firmware that
 * records what it is given. Raw text is judged by the separate pieces that arrive, log messages by
 * the whole console and the returned count, and the wait by its calls and status.
 */
#include "uefi/console.h"

#include "tests/unit/stub_test.h"
#include "uefi/log.h"
#include "uefi/settings.h"

namespace {

TEST(Console, TurnsUtf8IntoPiecesOfUtf16) {
  const std::u16string full(126, u'x');
  // A line feed gets a carriage return even if one precedes it, and each byte of invalid UTF-8
  // becomes the character of the same number. A piece ends once it has 126 units or more. As a
  // pair is not split, 125 units and a pair make 127.
  const std::pair<std::string, std::vector<std::u16string>> cases[] = {
      {"", {}},
      {"a\r\né€😀", {u"a\r\r\né€😀"}},
      {"\xc0\x80|\xed\xa0\x80|\xf4\x90\x80\x80|\xf8|\xe2\x82",
       {u"\xc0\x80|\xed\xa0\x80|\xf4\x90\x80\x80|\xf8|\xe2\x82"}},
      {std::string(300, 'x'), {full, full, full.substr(0, 48)}},
      {std::string(125, 'x') + "\ny", {full.substr(1) + u"\r\n", u"y"}},
      {std::string(125, 'x') + "😀", {full.substr(1) + u"😀"}}};
  for (const auto& [text, pieces] : cases) {
    Firmware firmware;
    con_out_utf8(text.c_str());
    EXPECT_EQ(firmware.console_pieces, pieces);
  }
}

TEST(Log, ShowsWhatIsBelowTheLevel) {
  // The count leaves out the prefix. The "%s" case would read address 42 as text if a hidden
  // message were formatted at all. Of 256 characters 255 are shown, then the notice, and the
  // result is -1.
  const std::tuple<int, std::string, std::string, int> cases[] = {
      {7, LEVEL_INFO "%d", "EFI stub: 42", 2},
      {7, LEVEL_DEBUG "%s", "", 0},
      {10, LEVEL_DEBUG "%d", "EFI stub: 42", 2},
      {4, LEVEL_WARNING "%d", "", 0},
      {4, LEVEL_ERROR "%d", "EFI stub: 42", 2},
      {4, "%d", "42", 2},
      {4, "\001c%d", "42", 2},
      {4, "\0018%d", "\001842", 4},
      {7, "%-255d", "42" + std::string(253, ' '), 255},
      {7, "%-256d", "42" + std::string(253, ' ') + "[Message truncated]\n", -1}};
  for (const auto& [level, format, shown, result] : cases) {
    Firmware firmware;
    log_level = level;
    EXPECT_EQ(stub_log(format.c_str(), 42), result);
    EXPECT_EQ(firmware.console, shown);
  }
}

TEST(Console, WaitsForAKeyOrTheTime) {
  EFI_INPUT_KEY key;
  Firmware firmware;
  // The time is multiplied by 10 for the timer's units of 100 ns: 0xffffffff becomes 0x9fffffff6,
  // which needs more than 32 bits.
  EXPECT_EQ(wait_key_or_timeout(UINT32_MAX, key), EFI_TIMEOUT);
  EXPECT_THAT(firmware.calls, ElementsAre("CreateEvent 80000000", "SetTimer 2 9fffffff6",
                                          "WaitForEvent", "CloseEvent"));
  firmware.key_is_pressed = true;
  EXPECT_EQ(wait_key_or_timeout(1, key), EFI_SUCCESS);

  Status status = EFI_DEVICE_ERROR;
  // From the last call back to the first, each fails with a new status, so the result shows which
  // failure was returned.
  for (const char* call : {"ReadKeyStroke", "WaitForEvent", "SetTimer", "CreateEvent"}) {
    firmware.fail(call, ++status);
    EXPECT_EQ(wait_key_or_timeout(1, key), status);
  }
  firmware.system.ConIn = nullptr;
  EXPECT_EQ(wait_key_or_timeout(1, key), EFI_UNSUPPORTED);
  EXPECT_THAT(firmware.held(), IsEmpty());
}

}  // namespace
