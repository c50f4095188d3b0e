/*
 * Records events in the global event ring, dumps them as text and compares that text, down to
 * single bytes, with what the recorded values should give. An event takes its frame from
 * machine_frame_number and its cycle from clock_bus.hw.cycles when it is recorded, so tests that
 * need particular stamps set those globals first. dump_text turns the FILE output into a string,
 * and line picks one line out of it. The ring and its totals are shared by the whole process, so
 * the fixture empties them around each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/clock.h"
#include "core/frame_runner.h"
#include "records/evring.h"

namespace {

class EventRingDump : public ::testing::Test {
protected:
    void SetUp() override {
        evring_suppress = 0;
        evring_reset();
        // Tests that do not set a cycle themselves expect 0 in the cycle column.
        clock_bus.hw.cycles = 0;
    }
    void TearDown() override { evring_reset(); }
};

// The defaults cover every frame number. Both ends of the range are included, so dump_text(5, 5)
// gives the events of frame 5.
std::string dump_text(uint32_t first = 0, uint32_t last = 0xFFFFFFFFu) {
    char* data = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&data, &size);
    evring_dump(file, first, last);
    // Closing the stream flushes it and makes data and size final, so the string can be built only
    // after this. The buffer then belongs to the caller and is freed once it has been copied.
    std::fclose(file);
    std::string text(data, size);
    std::free(data);
    return text;
}

std::string line(const std::string& text, int number) {
    size_t start = 0;
    for (int i = 0; i < number; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

const char* const column_line = "# index frame cycle kind detail [xN folded repeats]\n";

struct DetailCase {
    uint32_t kind;
    // Some kinds pack several items into a. In fds.wblock $0103 is side 1 and code 3, in fds.span
    // $8000 marks a fast load above the frame count 120, and in fds.idbytes $0908 holds the last
    // two bytes, low byte first.
    uint16_t a;
    // Packed forms of b, traced: fds.byte $A7000123 is the byte $A7 at position $123 = 291, cheat
    // $00010509 is action 1 (hold) with old 05 and new 09, and mod.hook (3 << 16) | 2 is site 2
    // with 3 handled. The fds.read row passes $1C5 to show that just the low byte, C5, is printed.
    uint32_t b;
    // Either a third data word or a count of folded repeats, depending on the kind: 500 in
    // fds.wrun prints as stored=500, while 1 in fds.irq prints as x2.
    uint32_t c;
    const char* name;
    const char* detail;  // with the fold suffix where one is due
};

// One row per detail form, recorded in this order; c is set through
// evring_record_full, so kinds whose c is not data show " x(c+1)".
const DetailCase detail_cases[] = {
    {ring_none, 0x1234, 0xDEADBEEF, 0, "none", "addr=1234 value=DEADBEEF"},
    {ring_fds_read, 0x4030, 0x1C5, 0, "fds.read", "4030 C5"},
    {ring_fds_write, 0x4025, 0x2E, 0, "fds.write", "4025 2E"},
    {ring_fds_irq, 0, 3, 0, "fds.irq", "timerdisk"},
    {ring_fds_irq, 0, 2, 1, "fds.irq", "disk x2"},
    {ring_fds_ack, 0x4030, 1, 0, "fds.ack", "4030 cleared=timer "},
    {ring_fds_ack, 0x4030, 3, 0, "fds.ack", "4030 cleared=timer disk"},
    {ring_fds_byte, 0x3F, 0xA7000123, 0, "fds.byte", "pos=291 wrote=A7 gap-end transfer irq crc stored"},
    {ring_fds_byte, 0x10, 0x12000005, 0, "fds.byte", "pos=5 read=12 crc"},
    {ring_fds_motor, 1, 0, 0, "fds.motor", "off (end of side)"},
    {ring_fds_motor, 0, 1, 0, "fds.motor", "on"},
    {ring_fds_rewind, 0, 1000, 0, "fds.rewind", "delay=1000"},
    {ring_fds_ready, 0, 3537, 0, "fds.ready", "pos=3537"},
    {ring_fds_end, 0, 65500, 0, "fds.end", "length=65500"},
    {ring_fds_side, 1, 0, 0, "fds.side", "side 0 inserted (power-on)"},
    {ring_fds_side, 2, 255, 0, "fds.side", "ejected (hle)"},
    {ring_fds_side, 0, 3, 0, "fds.side", "side 3 inserted"},
    {ring_fds_crc, 0, 0x1ABCD, 0, "fds.crc", "good acc=ABCD"},
    {ring_fds_crc, 1, 0x42, 4, "fds.crc", "bad acc=0042 x5"},
    {ring_fds_wrun, 300, 0x02000100, 500, "fds.wrun", "side=2 from=256 stored=500 changed=300"},
    {ring_fds_wblock, 0x0103, 0x80, 16, "fds.wblock", "side=1 code=3 mark=128 length=16"},
    {ring_fds_save, 7, 2, 131000, "fds.save", "saved (exit) sides=2 bytes=131000"},
    {ring_fds_save, 4, 1, 0, "fds.save", "FAILED (eject) sides=1 bytes=0"},
    {ring_fds_save, 9, 2, 3, "fds.save", "saved (timeout) sides=2 bytes=3"},
    {ring_fds_save, 11, 0, 0, "fds.save", "saved (?) sides=0 bytes=0"},
    {ring_fds_load, 1, 2, 100, "fds.load", "mesen-ips sides=2 bytes=100"},
    {ring_fds_load, 0, 1, 5, "fds.load", "save-file sides=1 bytes=5"},
    {ring_view_valid, 0x0300, 4, 0, "view.valid", "pc=0300 view=4"},
    {ring_view_reject, 0x0310, 5, 0, "view.reject", "pc=0310 view=5"},
    {ring_view_invalid, 0x0302, 4, 0, "view.invalid", "store=0302 view=4"},
    {ring_view_exit, 0x0305, 4, 2, "view.exit", "pc=0305 view=4 x3"},
    {ring_ram_interp, 0x0456, 0x0400, 0, "ram.interp", "pc=0456 chunk=0400"},
    {ring_view_frame, 7, 12, 0, "view.frame", "entries=12 validated=7"},
    {ring_fds_env, 1, 40, 0, "fds.env", "mod gain=40"},
    {ring_fds_audio, 100, 2000, 0, "fds.audio", "wave_steps=2000 mod_steps=100"},
    {ring_fds_env, 0, 12, 0, "fds.env", "volume gain=12"},
    {ring_fds_idreq, 0xE1F8, 0x5, 255, "fds.idreq", "id@E1F8 matches=5 drive=empty"},
    {ring_fds_idreq, 0xE1F8, 0xA, 1, "fds.idreq", "id@E1F8 matches=A drive=1"},
    {ring_fds_idbytes, 0x0908, 0x03020100, 0x07060504, "fds.idbytes", "id=00 01 02 03 04 05 06 07 08 09"},
    {ring_fds_span, 0x8000 | 120, 50, 30, "fds.span", "first=50 frames=30 load_frames=120 fast"},
    {ring_fds_span, 7, 1, 2, "fds.span", "first=1 frames=2 load_frames=7"},
    {ring_fds_hle, 1, 3, 0xE1F8, "fds.hle", "config auto_swap=1 fast_load=1 id_check=E1F8"},
    {ring_fds_hle, 1, 2, 0, "fds.hle", "config auto_swap=0 fast_load=1 id_check=0000"},
    {ring_fds_hle, 2, 1, 6, "fds.hle", "keep side=1 matches=6"},
    {ring_fds_hle, 3, 2, 15, "fds.hle", "swap side=2 matches=F"},
    {ring_fds_hle, 4, 12, 0, "fds.hle", "ambiguous matches=C drive=0"},
    {ring_fds_hle, 5, 9, 1, "fds.hle", "nomatch drive=1"},
    {ring_fds_hle, 6, 1, 30, "fds.hle", "wait put_back=1 poll_frames=30"},
    {ring_fds_hle, 7, 0, 20, "fds.hle", "eject side=0 hold=20"},
    {ring_fds_hle, 8, 1, 2, "fds.hle", "insert side=1 round=2"},
    {ring_fds_hle, 9, 3, 4, "fds.hle", "cancel side=3 step=4"},
    {ring_fds_hle, 12, 5, 6, "fds.hle", "code=12 value=5 length=6"},
    {ring_mod_hook, 0x8123, (3u << 16) | 2, 9, "mod.hook", "site=2 pc=8123 fired=9 handled=3"},
    {ring_mod_call, 0xC000, 2, 150, "mod.call", "routine=C000 calls=2 instructions=150"},
    {ring_mod_fail, 0xC000, 3, 77, "mod.fail", "routine=C000 jam instructions=77"},
    {ring_mod_fail, 0xC010, 4, 1, "mod.fail", "routine=C010 ? instructions=1"},
    {ring_state, 0, 120, 9000, "state", "save frame=120 bytes=9000"},
    {ring_state, 2, 121, 0, "state", "refused frame=121 bytes=0"},
    {ring_state, 3, 0, 0, "state", "? frame=0 bytes=0"},
    {ring_video, 320, 2, 640, "video", "width=320 mode=2 drawable=640"},
    {ring_cheat, 0x0075, 0x00010509, 0, "cheat", "hold addr=0075 old=05 new=09"},
    {ring_cheat, 0x0010, 0x00030000, 0, "cheat", "hold_min addr=0010 old=00 new=00"},
    {ring_cheat, 0x0010, 0x00040000, 1, "cheat", "? addr=0010 old=00 new=00 x2"},
    {ring_replay, 2, 3, 400, "replay", "discontinuity segment=3 frame=400"},
    {ring_replay, 3, 1, 2, "replay", "FAILED segment=1 frame=2"},
    {ring_replay, 6, 0, 0, "replay", "? segment=0 frame=0"},
};

}  // namespace

// Builds the expected dump alongside the recording. The ring starts empty, so row i must get index
// i, and the cycle steps by 10 so that each line has its own stamp. A new detail form needs a row
// in the table and no change here.
TEST_F(EventRingDump, TheDumpTextIsByteExactForEveryDetailForm) {
    machine_frame_number = 3;
    std::string expected_events;
    // Keyed by kind because the totals line lists kinds in ascending numeric order, not in the
    // order they were first recorded.
    std::map<uint32_t, std::pair<const char*, unsigned>> totals;
    for (size_t i = 0; i < std::size(detail_cases); ++i) {
        const DetailCase& row = detail_cases[i];
        clock_bus.hw.cycles = 100 + 10 * i;
        evring_record_full(row.kind, row.a, row.b, row.c);
        expected_events +=
            std::to_string(i) + " 3 " + std::to_string(100 + 10 * i) + " " + row.name + " " + row.detail + "\n";
        totals[row.kind].first = row.name;
        // Each row counts once, whatever its c: the fds.crc row that prints x5 still adds 1.
        totals[row.kind].second += 1;
    }
    std::string totals_line = "# totals since power-on (repeats included):";
    // Events of kind ring_none get an event line but are left out of the totals.
    for (const auto& [kind, total] : totals)
        if (kind != ring_none) totals_line += std::string(" ") + total.first + "=" + std::to_string(total.second);
    // The same number stands for recorded and held, as the table is far smaller than the ring and
    // nothing has been overwritten.
    const std::string count = std::to_string(std::size(detail_cases));
    const std::string expected = "# cyc event ring: " + count + " events recorded, " + count +
                                 " held (oldest index 0), capacity 1048576\n" + totals_line + "\n" + column_line +
                                 expected_events;
    EXPECT_EQ(dump_text(), expected);
}

// The second of two equal records raises the count of the first instead of taking a new index, so
// the $4033 event gets index 1. Its stored count $FFFFFFFF prints as 4294967296, which needs more
// than 32 bits: a 32-bit sum would wrap to 0. The total is 3, one for each call.
TEST_F(EventRingDump, FoldedRepeatsShowAsACountAndASaturatedCountIsNotShownAsZero) {
    evring_record(ring_fds_read, 0x4032, 0x41);
    evring_record(ring_fds_read, 0x4032, 0x41);
    evring_record_full(ring_fds_read, 0x4033, 0x00, 0xFFFFFFFFu);
    const std::string text = dump_text();
    EXPECT_EQ(line(text, 1), "# totals since power-on (repeats included): fds.read=3");
    EXPECT_EQ(line(text, 3), "0 0 0 fds.read 4032 41 x2");
    EXPECT_EQ(line(text, 4), "1 0 0 fds.read 4033 00 x4294967296");
}

// Each frame records two events, so frame 5 owns indexes 2 and 3, and the dump keeps those numbers
// instead of counting from 0. The view.frame events carry equal values but stay separate, which is
// why six are recorded.
TEST_F(EventRingDump, AFrameRangeSelectsEventLinesButTheHeaderAndTotalsStayWhole) {
    for (uint32_t frame = 4; frame <= 6; ++frame) {
        machine_frame_number = frame;
        clock_bus.hw.cycles = frame * 1000;
        evring_record(ring_fds_write, 0x4024, frame);
        evring_record(ring_view_frame, 1, 2);
    }
    const std::string text = dump_text(5, 5);
    EXPECT_EQ(text,
              "# cyc event ring: 6 events recorded, 6 held (oldest index 0), capacity 1048576\n"
              "# totals since power-on (repeats included): fds.write=3 view.frame=3\n" +
                  std::string(column_line) +
                  "2 5 5000 fds.write 4024 05\n"
                  "3 5 5000 view.frame entries=2 validated=1\n");
    const std::string later = dump_text(7, 0xFFFFFFFFu);
    // No event is that late, so the dump must end with the column line.
    EXPECT_EQ(later.substr(later.size() - std::strlen(column_line)), column_line);
}

TEST_F(EventRingDump, AnEmptyRingDumpsTheThreeHeaderLines) {
    EXPECT_EQ(dump_text(), "# cyc event ring: 0 events recorded, 0 held (oldest index 0), capacity 1048576\n"
                           "# totals since power-on (repeats included):\n" +
                               std::string(column_line));
}

TEST_F(EventRingDump, AfterOneMoreRecordThanTheCapacityTheOldestIsOverwritten) {
    // Record 0 in frame 0, record 1 in frame 1, the rest in frame 2, so a
    // dump of frames 0-1 shows exactly which of the first two is still held.
    machine_frame_number = 0;
    evring_record(ring_fds_write, 0, 0);
    machine_frame_number = 1;
    evring_record(ring_fds_write, 1, 1);
    machine_frame_number = 2;
    // Runs up to and including i = ring_capacity, which makes ring_capacity + 1 records in all. b
    // changes every time, so no two neighbours fold into one; a is cut to 16 bits and repeats
    // after 65536 records, so the checks below identify events by b.
    for (uint32_t i = 2; i < ring_capacity + 1; ++i) evring_record(ring_fds_write, uint16_t(i), i);

    EXPECT_EQ(evring_total(), 1048577u);
    EXPECT_EQ(evring_oldest_index(), 1u);
    RingEvent e;
    // Indexes keep counting through an overwrite. Index 0 is gone, 1 is the oldest, 1048576 the
    // newest, and one past the newest is refused as well.
    EXPECT_FALSE(evring_get(0, e));
    ASSERT_TRUE(evring_get(1, e));
    EXPECT_EQ(e.b, 1u);
    ASSERT_TRUE(evring_get(1048576, e));
    EXPECT_EQ(e.b, 1048576u);
    EXPECT_FALSE(evring_get(1048577, e));

    // Record 0 is missing from the event lines but still counts in the recorded number and in the
    // totals.
    EXPECT_EQ(dump_text(0, 1),
              "# cyc event ring: 1048577 events recorded, 1048576 held (oldest index 1), capacity 1048576\n"
              "# totals since power-on (repeats included): fds.write=1048577\n" +
                  std::string(column_line) + "1 1 0 fds.write 0001 01\n");
}
