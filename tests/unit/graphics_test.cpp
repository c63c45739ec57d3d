/*
 * Checks how describe_screen chooses a display and a mode and fills in the table for the kernel. A
 * test creates a Firmware, adds Display objects, hands a request to parse_video_option where one
 * is needed, and then calls describe_screen, which acts on the stored request. Results are read
 * from the display's state, the recorded firmware calls, the console and the installed table. The
 * list modes is shared by the tests of selection and listing, and positions in it are the mode
 * numbers, so reordering it changes their expected values.
 */
#include "uefi/graphics.h"

#include "tests/unit/stub_test.h"
#include "uefi/video_option.h"

namespace {

// These are the values of EFI_GRAPHICS_PIXEL_FORMAT. With blt there is no frame buffer to write
// to, so such a mode is unusable here.
constexpr int rgb = 0, bgr = 1, masked = 2, blt = 3;
constexpr EFI_PIXEL_BITMASK masks_565 = {0xf800, 0x07e0, 0x001f, 0};

// The list contains rivals on purpose: 0 and 1 differ in format alone, 2 and 3 in depth, and 4 has
// the same area as 3. Mode 5 is the largest but has no frame buffer, and 6 has an unknown format.
const std::vector<ModeInfo> modes = {
    mode_info(800, 600, rgb),  mode_info(800, 600, bgr),  mode_info(1024, 768, masked, masks_565),
    mode_info(1024, 768, bgr), mode_info(768, 1024, rgb), mode_info(2000, 2000, blt),
    mode_info(640, 480, 7)};

TEST(Graphics, SetsTheModeThatIsAskedFor) {
  struct Case {
    const char* request;
    uint32_t mode;
    std::string error, failing = "-";
  };
  // A failed request leaves mode 1 in place with an error. "800x600" keeps the current mode
  // although 0 also matches; otherwise the first match wins, and a mode that cannot be queried is
  // skipped. "auto" takes the largest area, then the greatest depth: 3 beats 2 with 32 bits
  // against 16, and 4 takes over when 3 is out.
  const Case cases[] = {{"", 1},
                        {"mode=1", 1},
                        {"mode=2", 2},
                        {"mode=7", 1, "Requested mode is invalid"},
                        {"mode=5", 1, "Invalid PixelFormat"},
                        {"mode=2", 1, "Couldn't get mode information", "QueryMode"},
                        {"mode=2", 1, "Failed to set requested mode", "SetMode"},
                        {"800x600", 1},
                        {"800x600-rgb", 0},
                        {"1024x768", 2},
                        {"1024x768", 3, "", "QueryMode 2"},
                        {"1024x768-32", 3},
                        {"1024x768-16", 2},
                        {"2000x2000", 1, "Couldn't find requested mode"},
                        {"auto", 3},
                        {"auto", 4, "", "QueryMode 3"}};
  for (const auto& [request, mode, error, failing] : cases) {
    SCOPED_TRACE(request);
    Firmware firmware;
    Display display(modes, 1);
    firmware.fail(failing);
    parse_video_option(request);

    const screen_info* screen = describe_screen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(display.state.Mode, mode);
    EXPECT_EQ(screen->width, modes[mode].HorizontalResolution);
    // The mode already in use is neither set again nor queried; its description is at hand in the
    // display's state.
    EXPECT_THAT(firmware.calls, Not(testing::Contains("SetMode 1")));
    EXPECT_THAT(firmware.calls, Not(testing::Contains("QueryMode 1")));
    EXPECT_EQ(firmware.console, error.empty() ? "" : said("ERROR: " + error));
    EXPECT_THAT(firmware.held(), ElementsAre("table e03fc20a"));
  }
}

TEST(Graphics, ListsTheModesAndWaits) {
  // Mode 3 cannot be queried and is left out, yet the numbering and the range 0-6 stay as they
  // are.
  const std::string listing =
      "Available graphics modes are 0-6\n"
      "  * = current mode\n"
      "  - = unusable mode\n"
      "Mode   0   : Resolution 800x600-rgb\n"
      "Mode   1 * : Resolution 800x600-bgr\n"
      "Mode   2   : Resolution 1024x768-16\n"
      "Mode   4   : Resolution 768x1024-rgb\n"
      "Mode   5  -: Resolution 2000x2000-blt\n"
      "Mode   6  -: Resolution 640x480-xxx\n"
      "\nPress any key to continue (or wait 10 seconds)\n";
  for (const bool can_wait : {true, false}) {
    Firmware firmware;
    Display display(modes, 1);
    firmware.fail("QueryMode 3");
    if (!can_wait) firmware.fail("WaitForEvent");
    parse_video_option("list");
    describe_screen();

    EXPECT_EQ(
        firmware.console,
        listing + (can_wait ? "" : said("ERROR: Unable to read key, continuing in 10 seconds")));
    // The timer counts in units of 100 ns and Stall in microseconds, so both numbers mean 10
    // seconds.
    EXPECT_THAT(firmware.calls_to("SetTimer"), ElementsAre("SetTimer 2 " + hex(100'000'000)));
    EXPECT_EQ(firmware.calls_to("Stall"), can_wait ? Texts{} : Texts{"Stall " + hex(10'000'000)});
    EXPECT_THAT(firmware.calls_to("SetMode"), IsEmpty());
  }
}

TEST(Graphics, PrefersTheConsolesOutputAndNeedsAFrameBuffer) {
  Firmware firmware;
  EXPECT_FALSE(describe_screen());
  EXPECT_THAT(firmware.calls_to("AllocatePool"), IsEmpty());

  // The last argument makes this the console's own output. Lacking a frame buffer, it does not
  // keep the displays added below from being chosen.
  Display blit_only({mode_info(1, 1, blt)}, 0, true);
  EXPECT_FALSE(describe_screen());
  EXPECT_THAT(firmware.held(), IsEmpty());

  Display first({mode_info(2, 1, rgb)}), second({mode_info(3, 1, rgb)});
  EXPECT_EQ(describe_screen()->width, 2);
  Display console({mode_info(4, 1, rgb)}, 0, true);
  // The console's display wins although it was added last; among the others the first one is
  // taken.
  EXPECT_EQ(describe_screen()->width, 4);
  EXPECT_EQ(firmware.console, "");
}

TEST(Graphics, TheTableHasItsFixedLayout) {
  struct Case {
    ModeInfo mode;
    uint64_t base;
    uint16_t depth, line_length;
    Buffer sizes_and_positions;
  };
  ModeInfo padded = mode_info(1366, 768, bgr);
  padded.PixelsPerScanLine = 1376;
  // Line lengths follow PixelsPerScanLine: 1376 * 4 = 5504, not 1366 * 4. The field has 16 bits,
  // so 68000 is stored as 2464. A mask counts from its lowest to its highest bit: 0x0f0f gives
  // size 12 at position 0, and with the one reserved bit the depth is 13. Three such pixels are 39
  // bits, which gives 4 whole bytes.
  const Case cases[] = {
      {padded, 0xc0000000, 32, 5504, {8, 16, 8, 8, 8, 0, 8, 24}},
      {mode_info(1920, 1080, bgr), 0xc0000000, 32, 7680, {8, 16, 8, 8, 8, 0, 8, 24}},
      {mode_info(17000, 2, rgb), 0x500001000, 32, 68000 - 65536, {8, 0, 8, 8, 8, 16, 8, 24}},
      {mode_info(100, 50, masked, masks_565), 0, 16, 200, {5, 11, 6, 5, 5, 0, 0, 0}},
      {mode_info(3, 1, masked, {0x0f0f, 0, 0, 0x80000000}), 0, 13, 4, {12, 0, 0, 0, 0, 0, 1, 31}}};
  for (const auto& [mode, base, depth, line_length, fields] : cases) {
    Firmware firmware;
    Display display({mode});
    display.state.FrameBufferBase = base;
    // Memory of this type is still intact after ExitBootServices, when the kernel reads the table.
    EXPECT_EQ(firmware.pool.at(describe_screen()).type, EfiACPIReclaimMemory);

    const uint16_t width = mode.HorizontalResolution, height = mode.VerticalResolution;
    const uint32_t low = base, high = base >> 32;
    // The expected block has 64 bytes. The size field is computed from the shortened line length,
    // 2464 * 2 for the wide mode. The upper half of the base is stored near the end, and the value
    // before it becomes 3 when that half is not zero.
    EXPECT_EQ(firmware.table_block(QELTA_SCREEN_INFO_TABLE_GUID),
              Buffer(15) + Buffer({0x70, 0, 0}) +
                  packed(width, height, depth, low, line_length * height, 0, line_length) + fields +
                  packed(0, 1, high != 0 ? 3 : 1, high, uint16_t{0}));
  }
}

}  // namespace
