// The replay writer's ring and thread: the size cap, a full ring, records
// that wrap at the ring's end, and deletes of files already gone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "atomic_file_test_support.h"
#include "runtime/replay_writer.h"

namespace {

// unique_ptr skips the deleter for null, so a failed create ends at ASSERT_TRUE(w) with nothing to
// destroy.
struct WriterDeleter {
    void operator()(ReplayWriter* w) const { replay_writer_destroy(w); }
};
using Writer = std::unique_ptr<ReplayWriter, WriterDeleter>;

TEST(ReplayWriter, ARecordAboveTheCapIsRefusedAndTheFirstErrorStays) {
    Writer w(replay_writer_create());
    ASSERT_TRUE(w);
    // A record counts 8 bytes on top of its data, so limit - 8 is the largest that passes and this
    // is one more.
    std::vector<uint8_t> big(replay_record_limit - 8 + 1);
    EXPECT_FALSE(replay_writer_enqueue(w.get(), replay_append, big.data(), big.size()));
    EXPECT_EQ(w->state.load(), uint32_t(replay_writer_too_large));
    // One byte would fit, so this refusal comes from the earlier error, which is kept.
    EXPECT_FALSE(replay_writer_enqueue(w.get(), replay_append, "x", 1));
    EXPECT_EQ(w->state.load(), uint32_t(replay_writer_too_large));
}

TEST(ReplayWriter, RecordsAreTakenUntilTheRingIsFull) {
    Writer w(replay_writer_create());  // no thread: nothing is taken out
    ASSERT_TRUE(w);
    std::vector<uint8_t> exact(replay_record_limit - 8);
    EXPECT_TRUE(replay_writer_enqueue(w.get(), replay_append, exact.data(), exact.size())) << "exactly the cap";
    EXPECT_TRUE(replay_writer_enqueue(w.get(), replay_append, exact.data(), exact.size()));
    // The two records above count as 2 x replay_record_limit bytes, which leaves no room even for
    // this one.
    EXPECT_FALSE(replay_writer_enqueue(w.get(), replay_append, "x", 1));
    EXPECT_EQ(w->state.load(), uint32_t(replay_writer_queue_full));
    EXPECT_EQ(w->high_water, 2 * replay_record_limit);
}

TEST(ReplayWriter, TheThreadWritesWhatWrapsAroundTheRing) {
    ScratchDir dir;
    Writer w(replay_writer_create());
    ASSERT_TRUE(w);
    ASSERT_TRUE(replay_writer_start(w.get()));
    ReplayOpenSegment open = {};
    const std::string segment = dir.file("s-000001.cycreplay");
    std::snprintf(open.segment_path, sizeof open.segment_path, "%s", segment.c_str());
    std::snprintf(open.header, sizeof open.header, "CYCREPLAY 2\nBEGIN\n");
    ASSERT_TRUE(replay_writer_enqueue(w.get(), replay_open_segment, &open, sizeof open));
    // The file must begin with the header from the open record, ahead of all appended data.
    std::string expected = "CYCREPLAY 2\nBEGIN\n";
    std::string chunk(1 << 20, '\0');
    for (int i = 0; i < 40; ++i) {  // 40 MiB through a 16 MiB ring
        // The pattern shifts by one letter per chunk, so neighbouring chunks that were swapped or
        // repeated would show.
        for (size_t k = 0; k < chunk.size(); ++k) chunk[k] = char('a' + (i + k) % 26);
        if (!replay_writer_enqueue(w.get(), replay_append, chunk.data(), chunk.size())) {
            ASSERT_EQ(w->state.load(), uint32_t(replay_writer_queue_full)) << "only a full ring refuses here";
            GTEST_SKIP() << "the writer thread fell behind on this machine";
        }
        expected += chunk;
        // The pause gives the thread time to empty the ring, which holds less than half of the
        // data.
        SDL_Delay(5);
    }
    ASSERT_TRUE(replay_writer_enqueue(w.get(), replay_delete_file, dir.file("gone").c_str(), dir.file("gone").size()));
    ASSERT_TRUE(replay_writer_enqueue(w.get(), replay_close, nullptr, 0));
    // The state and the file are looked at only after the stop, since until then the thread may
    // still be writing queued records.
    replay_writer_stop(w.get());
    EXPECT_EQ(w->state.load(), uint32_t(replay_writer_healthy)) << "deleting a missing file is no failure";
    std::ifstream in(segment, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comparing inside EXPECT_TRUE reports just the two sizes on a mismatch; EXPECT_EQ would print
    // both strings of 40 MiB.
    EXPECT_TRUE(written == expected) << written.size() << " bytes against " << expected.size();
}

}  // namespace
