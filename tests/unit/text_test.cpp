// The formatter, the character classes and the number readers.

#include <gmock/gmock.h>

#include <random>

#include "uefi/text/char_class.h"
#include "uefi/text/format.h"
#include "uefi/text/numbers.h"
#include "uefi/text/parameters.h"

namespace {

using namespace std::string_literals;
using testing::ElementsAreArray;

// Cuts the text by the returned length and not at the first NUL, so a NUL printed by `%c` is kept.
// `at` throws if the length reaches the 100 bytes of the buffer.
template <typename... Arguments>
std::string formatted(const std::string& format, Arguments... arguments) {
  std::string text(100, '?');
  const int length = stub_snprintf(text.data(), text.size(), format.c_str(), arguments...);
  EXPECT_EQ(text.at(length), '\0');
  return text.substr(0, length);
}

TEST(Format, NumbersAgreeWithTheHostsPrintf) {
  std::mt19937_64 random(1);
  const auto any_of = [&](std::vector<std::string> all) { return all[random() % all.size()]; };
  for (int round = 0; round < 50'000; ++round) {
    const std::string letter = any_of({"d", "i", "u", "o", "x", "X"});
    // `l` is left out because the formatter reads it as 32 bits, which a host's long need not be.
    // The next test covers it.
    const std::string length = any_of({"", "hh", "h", "ll"});
    std::string format = "%";
    for (int flags = random() % 4; flags > 0; --flags) format += any_of({"-", "0", "+", " ", "#"});
    // The empty precision is listed twice, so a third of the formats have none.
    format +=
        any_of({"", "1", "8", "25"}) + any_of({"", "", ".", ".1", ".4", ".23"}) + length + letter;

    // The random value is shifted right by 0 to 63 bits, so small numbers turn up as well as large
    // ones.
    const uint64_t edges[] = {0, UINT64_MAX, uint64_t{1} << 63, random() >> random() % 64};
    // Each of the three edges comes up once in twelve rounds, the random value in the other nine.
    const uint64_t value = edges[std::min<size_t>(random() % 12, 3)];
    // The two differ on one point, which the next test has.
    if (format.find('#') != std::string::npos && letter >= "X" && (value & 0xff) == 0) continue;

    char expected[100];
    snprintf(expected, sizeof expected, format.c_str(), value);
    ASSERT_EQ(formatted(format, value), expected) << format << " of " << value;
  }
}

TEST(Format, TheRestOfItsLanguage) {
  const char* const null = nullptr;
  // A negative width from `*` means its size, aligned left, and a negative precision means none.
  // For strings the precision counts bytes of UTF-8 and never splits a character: "a😀" takes 5
  // bytes, so `%.4ls` gives "a". A null string prints "(null)" whole or, with a precision below 6,
  // not at all. `%lc` keeps 16 bits, so 0x120ac becomes the euro sign. A malformed conversion ends
  // the output where it stands.
  const std::pair<std::string, std::string> cases[] = {
      {formatted("%#x %#.0x|%#o %#.0o", 0, 0, 0, 0), "0x0 |0 0"},
      {formatted("%ld %lx", 0xffffffff, uint64_t{0x100000002}), "-1 2"},
      {formatted("%p %#p %.2p %012p|%.0p", 0x1234, 0x1234, 0x1234, 0xab, 0),
       "00001234 0x00001234 1234 0000000000ab|"},
      {formatted("%0*d|%.*d|%.*s", -5, 42, -1, 0, -1, "hello"), "42   |0|hello"},
      {formatted("%05c|%-2.0c|%c", 'A', 'B', 0), "    A|B |\0"s},
      {formatted("%.3s|%07s|%-3s|", "hello", "hi", "x"), "hel|     hi|x  |"},
      {formatted("%s|%8ls|%.5s|%.6s", null, null, null, null), "(null)|  (null)||(null)"},
      {formatted("%ls", u"hé€😀"), "hé€😀"},
      {formatted("%.4ls|%.5ls|%.4ls|%.5ls", u"ab€", u"ab€", u"a😀", u"a😀"), "ab|ab€|a|a😀"},
      {formatted("%ls|%ls|%.3ls", u"\xd800x", u"\xdc00x", u"\xd800x"), "\ufffdx|\ufffdx|"},
      {formatted("%5lc|%lc|%lc", 0x120ac, 0xd800, 0), "  €|\ufffd|"},
      {formatted("a%%b%"), "a%b"},
      {formatted("a%5%b") + formatted("b%zdc", 1) + formatted("c%hld", 1) + formatted("d%lllx", 1),
       "abcd"}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(Format, StoresOnlyWholeCharactersAndCountsAll) {
  // Indexed by the size of the buffer. The whole text takes 1 + 1 + 3 + 1 = 6 bytes and a NUL.
  // Sizes 3 to 5 all stop at "xa", because the euro sign needs three bytes at once. The returned
  // length is 6 throughout.
  const std::string stored[] = {"", "", "x", "xa", "xa", "xa", "xa€", "xa€y"};
  for (size_t size = 0; size < std::size(stored); ++size) {
    std::vector<char> buffer(size, '?');
    EXPECT_EQ(stub_snprintf(buffer.data(), size, "x%lsy", u"a€"), 6);
    // With size 0 nothing can be stored, not even a NUL, so the buffer must not be read.
    EXPECT_EQ(size == 0 ? "" : buffer.data(), stored[size]);
  }
}

TEST(CharClass, FollowsLatin1) {
  // Pairs of a run's last code and the class bits of the run. Each resize fills from the end of
  // the previous run: 0x08 gives nine entries, then 0x0d adds five. The last pair brings the table
  // to 256.
  const std::pair<int, uint8_t> last_of_run[] = {
      {0x08, 0x08}, {0x0d, 0x28}, {0x1f, 0x08}, {0x20, 0xa0}, {0x2f, 0x10}, {0x39, 0x04},
      {0x40, 0x10}, {0x46, 0x41}, {0x5a, 0x01}, {0x60, 0x10}, {0x66, 0x42}, {0x7a, 0x02},
      {0x7e, 0x10}, {0x7f, 0x08}, {0x9f, 0x00}, {0xa0, 0xa0}, {0xbf, 0x10}, {0xd6, 0x01},
      {0xd7, 0x10}, {0xde, 0x01}, {0xf6, 0x02}, {0xf7, 0x10}, {0xff, 0x02}};
  std::vector<uint8_t> expected;
  for (const auto& [last, classes] : last_of_run) expected.resize(last + 1, classes);
  EXPECT_THAT(char_class_table, ElementsAreArray(expected));
}

TEST(Numbers, StopAtTheFirstByteTheyCannotUse) {
  // Joins the value and the unread rest as "value|rest", so one comparison checks both.
  const auto read = [](auto reader, const char* text, auto... base) {
    const char* end = nullptr;
    const auto value = reader(text, &end, base...);
    return std::to_string(value) + "|" + end;
  };
  // Base 0 takes the base from the prefix, so "0178" is octal 017, or 15, and stops at the 8.
  // Neither blanks nor a plus sign are skipped. Overflow wraps at 64 bits: 2^64 + 2 reads as 2,
  // and 17E leaves 2^60.
  const std::pair<std::string, std::string> cases[] = {
      {read(str_to_u64, "0X1fg", 0), "31|g"},
      {read(str_to_u64, "0xg", 0), "0|xg"},
      {read(str_to_u64, "0178", 0), "15|8"},
      {read(str_to_u64, "12a", 0), "12|a"},
      {read(str_to_u64, " 1", 0), "0| 1"},
      {read(str_to_u64, "0x", 16), "0|"},
      {read(str_to_u64, "0x1", 10), "0|x1"},
      {read(str_to_u64, "18446744073709551618", 10), "2|"},
      {read(str_to_long, "-5,", 0), "-5|,"},
      {read(str_to_long, "+5", 0), "0|+5"},
      {read(str_to_long, "-0x80000000", 0), "-2147483648|"},
      {read(parse_size_suffixed, "4KB"), "4096|B"},
      {read(parse_size_suffixed, "0x2m"), "2097152|"},
      {read(parse_size_suffixed, "17E"), "1152921504606846976|"},
      {read(parse_size_suffixed, "3x"), "3|x"},
      {read(parse_size_suffixed, "3"), "3|"}};
  for (const auto& [found, expected] : cases) EXPECT_EQ(found, expected);
}

TEST(Numbers, OptionsAndLists) {
  // The result is 0 without a number, 1 for a number alone, 2 if a comma followed and was
  // consumed, and 3 if a minus follows, which is left in place. Without a number the value stays
  // at 99.
  const std::tuple<const char*, int, int32_t, const char*> options[] = {
      {"-7,8", 2, -7, "8"}, {"1-3", 3, 1, "-3"}, {"010x", 1, 8, "x"},
      {"-x", 0, 99, "-x"},  {"", 0, 99, ""},     {nullptr, 0, 99, nullptr}};
  // Copied, since take_int_option moves the cursor.
  for (auto [cursor, result, number, rest] : options) {
    int32_t value = 99;
    EXPECT_EQ(take_int_option(cursor, &value), result);
    EXPECT_EQ(value, number);
    EXPECT_STREQ(cursor, rest);
  }

  // The first value is the count, and it takes up one of the slots: 3 slots hold two numbers. With
  // 0 slots the numbers are only counted, so "7,1-100," gives 1 + 100 = 101. A range that runs
  // downwards ends the list.
  const std::tuple<const char*, int, std::vector<int32_t>, const char*> lists[] = {
      {"1,4-6,-2 3", 9, {5, 1, 4, 5, 6, -2}, " 3"},
      {"1,2,3", 3, {2, 1, 2}, "3"},
      {"1-2000000000", 3, {2, 1, 2}, "2000000000"},
      {"1,5-3", 9, {1, 1}, "3"},
      {"7,1-100,", 0, {101}, ""},
      {"1", 1, {0}, "1"}};
  for (const auto& [text, slots, expected, rest] : lists) {
    std::vector<int32_t> values(expected.size());
    EXPECT_STREQ(take_int_list(text, slots, values.data()), rest);
    EXPECT_EQ(values, expected) << text;
  }
}

TEST(Parameters, SplitAtBlanksOutsideQuotes) {
  // A quote that is not closed runs to the end of the line. The last case is split inside a
  // character: its second byte is 0xa0, which Latin-1 counts as a blank.
  const std::pair<std::string, std::string> cases[] = {
      {"a  b=c=d\te=", "[a][b|c=d][e|]"}, {R"("a b" "c=d e" f="g h")", "[a b][c|d e][f|g h]"},
      {R"(a="b c)", "[a|b c]"},           {R"(a="b"c "" d=")", R"([a|b"c][][d|])"},
      {"=a =b=c", "[=a][=b|c]"},          {"à", "[\xc3]"}};
  // Copied, because split_next_param works on a line it may write to.
  for (auto [line, expected] : cases) {
    std::string found;
    for (char* rest = line.data(); *rest != '\0';) {
      parameter option;
      rest = split_next_param(rest, option);
      // A null value means that there was no equals sign, while "e=" has an empty one.
      found += "["s + option.name + (option.value ? "|"s + option.value : "") + "]";
    }
    EXPECT_EQ(found, expected);
  }
}

}  // namespace
