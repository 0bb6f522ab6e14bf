/*
 * Checks three kinds of file that work without the disk: one over a fixed memory block, one that
 * grows in blocks as it is written, and a view onto a range of a parent file. Helpers fill files
 * so that a byte's value equals its offset, which lets a test tell from the bytes alone where a
 * read began. The tests mostly follow one pattern: seek, read or write, then compare the count,
 * the bytes and the position together. The growing file is also run against a plain vector, and
 * against an allocator that gives out on purpose. The two memory files refuse a seek outside their
 * size, while the view clamps it.
 */
#include "engine/io/MemoryFiles.h"
#include "engine/io/PartialInputFile.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using tov::core::CRefHolder;
using tov::core::CStringW;
using tov::io::CMemoryFile;
using tov::io::CPartialInputFile;
using tov::io::CVirtualFile;
using tov::io::IInputFile;

namespace {

// A memory file of size bytes 0, 1, 2 ... in a block the file frees.
CMemoryFile* countingFile(int32_t size, const char16_t* name) {
    // Allocated with new[] and handed over through the true passed below, so the caller must not
    // free it.
    uint8_t* data = new uint8_t[static_cast<size_t>(size)];
    for (int32_t i = 0; i < size; ++i) {
        // The cast keeps the low byte, so value and offset agree only up to 255. The sizes used
        // here, 10 and 120, stay below that.
        data[i] = static_cast<uint8_t>(i);
    }
    return new CMemoryFile(data, size, name, true);
}

CMemoryFile* tenByteFile() {
    return countingFile(10, u"ten");
}

// A virtual file holding 0..size-1 (low bytes) with blocks of 4.
CVirtualFile* tenByteVirtualFile() {
    CVirtualFile* file = new CVirtualFile(u"virtual", 4);
    for (uint8_t i = 0; i < 10; ++i) {
        file->write(&i, 1);
    }
    // Ten one-byte writes leave the position at 10. Without going back to 0, a first read would
    // find nothing.
    file->seek(0, false);
    return file;
}

// A "virtualFile" that counts its blocks and runs out of memory after a given number.
class CCountingVirtualFile : public CVirtualFile {
public:
    CCountingVirtualFile(const CStringW& name, int32_t blockSize, int allowed)
        : CVirtualFile(name, blockSize), m_allowed(allowed) {}
    // Counts granted blocks only; a refused request does not raise it.
    int blocks = 0;

protected:
    // Grants requests until the allowance is used up, then returns null as a failed allocation
    // would. Being virtual, it is the hook through which a test sees how many blocks a write
    // takes.
    uint8_t* allocateBlock(int32_t size) override {
        if (blocks == m_allowed) {
            return nullptr;
        }
        ++blocks;
        return CVirtualFile::allocateBlock(size);
    }

private:
    int m_allowed;
};

std::vector<uint8_t> readAll(IInputFile* file, int32_t count) {
    // One byte more than asked for, so that data() points at real storage even for a count of 0 or
    // below. The count itself goes to read unchanged, so negative counts are tested as given. The
    // result is then cut to what read reported, which must not be negative.
    std::vector<uint8_t> out(static_cast<size_t>(count > 0 ? count : 0) + 1, 0xEE);
    out.resize(static_cast<size_t>(file->read(out.data(), count)));
    return out;
}

} // namespace

// Reads at the edges of a 10-byte block: the count is cut to what is left, then nothing.
TEST(MemoryFile, ReadsStopAtTheEnd) {
    // Here first and second are the bytes delivered by two equal reads in a row. From position 8
    // with count 5, the first read gets bytes 8 and 9 and the second gets 0; from 0 with count 4,
    // both get 4.
    struct Case {
        int32_t position;
        int32_t count;
        int32_t first;
        int32_t second;
    };
    const Case cases[] = {
        {8, 5, 2, 0}, {0, 10, 10, 0}, {0, 4, 4, 4}, {10, 1, 0, 0}, {3, 0, 0, 0}, {3, -4, 0, 0},
    };
    for (const Case& c : cases) {
        CRefHolder<CMemoryFile> file(tenByteFile());
        SCOPED_TRACE("position " + std::to_string(c.position) + " count " + std::to_string(c.count));
        ASSERT_TRUE(file->seek(c.position, false));
        const std::vector<uint8_t> got = readAll(file.get(), c.count);
        ASSERT_EQ(static_cast<int32_t>(got.size()), c.first);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], c.position + static_cast<int32_t>(i));
        }
        // The position advances by the bytes delivered, not by the bytes requested: 8 + 2 = 10,
        // not 13.
        EXPECT_EQ(file->getPosition(), c.position + c.first);
        EXPECT_EQ(static_cast<int32_t>(readAll(file.get(), c.count).size()), c.second);
    }
}

// Both memory files refuse a target outside [0, size] and then keep their position.
TEST(MemoryFile, SeeksOutsideTheSizeAreRefusedByBothMemoryFiles) {
    // An accepted seek ends at its target and a refused one stays at 4. The size itself is a valid
    // target: 4 + 6 = 10 is accepted, 4 + 7 = 11 is not. With INT32_MAX the sum 4 + offset does
    // not fit in 32 signed bits and must be refused, not wrapped.
    struct Case {
        int32_t offset;
        bool relative;
        bool accepted;
        int32_t position;
    };
    // From position 4 of a 10-byte file.
    const Case cases[] = {
        {10, false, true, 10},       {11, false, false, 4},       {-1, false, false, 4}, {0, false, true, 0},
        {6, true, true, 10},         {7, true, false, 4},         {-4, true, true, 0},   {-5, true, false, 4},
        {INT32_MAX, true, false, 4}, {INT32_MIN, true, false, 4},
    };
    // Factories rather than files, so that each case starts with a fresh file and no position
    // carries over.
    const std::pair<const char*, std::function<IInputFile*()>> kinds[] = {
        {"memory", [] { return static_cast<IInputFile*>(tenByteFile()); }},
        {"virtualFile", [] { return static_cast<IInputFile*>(tenByteVirtualFile()); }},
    };
    for (const auto& kind : kinds) {
        for (const Case& c : cases) {
            CRefHolder<IInputFile> file(kind.second());
            SCOPED_TRACE(std::string(kind.first) + " offset " + std::to_string(c.offset) +
                         (c.relative ? " relative" : " absolute"));
            ASSERT_TRUE(file->seek(4, false));
            EXPECT_EQ(file->seek(c.offset, c.relative), c.accepted);
            EXPECT_EQ(file->getPosition(), c.position);
        }
    }
}

TEST(MemoryFile, WritesAreCutAtTheBlockAndShareThePosition) {
    uint8_t data[10] = {};
    // The block lives on the stack, so the last argument is false: the file must not free it.
    CRefHolder<CMemoryFile> file(new CMemoryFile(data, 10, u"block", false));
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(file->seek(8, false));
    // From position 8 only two of the five bytes fit. The next write starts at the end and stores
    // nothing; the block does not grow.
    EXPECT_EQ(file->write(bytes, 5), 2);
    EXPECT_EQ(file->write(bytes, 5), 0);
    EXPECT_EQ(data[8], 1);
    EXPECT_EQ(data[9], 2);
    EXPECT_EQ(file->getSize(), 10);
    // Back from 10 to 7. The read of 5 is cut to 3 and returns the untouched 0 at offset 7 and
    // then the 1 and 2 just written, which shows that reads and writes move the same position.
    ASSERT_TRUE(file->seek(-3, true));
    EXPECT_EQ(readAll(file.get(), 5), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(file->getPath(), u"block");
}

TEST(MemoryFile, ANullBlockServesNothing) {
    CRefHolder<CMemoryFile> file(new CMemoryFile(nullptr, 10, u"none", false));
    uint8_t byte = 0;
    // A null block counts as size 0 whatever size was passed, here 10, so even a seek to 1 lies
    // outside.
    EXPECT_EQ(file->getSize(), 0);
    EXPECT_EQ(file->read(&byte, 1), 0);
    EXPECT_EQ(file->write(&byte, 1), 0);
    EXPECT_FALSE(file->seek(1, false));
}

TEST(VirtualFile, GrowsInWholeBlocksWithASpareByte) {
    // The expected number of blocks is count / blockSize + 1, because room for one byte beyond the
    // contents is kept. With blocks of 4, 3 bytes fit in one block, while 4 bytes fill the first
    // and already need a second.
    struct Case {
        int32_t blockSize;
        int32_t count;
        int blocks;
    };
    const Case cases[] = {{4, 4, 2}, {4, 3, 1}, {4, 10, 3}, {4, 12, 4}, {1, 5, 6}, {65536, 65535, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("blocks of " + std::to_string(c.blockSize) + ", " + std::to_string(c.count) + " bytes");
        // The allowance is far above what these cases need, so no allocation is refused.
        CRefHolder<CCountingVirtualFile> file(new CCountingVirtualFile(u"v", c.blockSize, 1 << 30));
        std::vector<uint8_t> bytes(static_cast<size_t>(c.count));
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        }
        EXPECT_EQ(file->write(bytes.data(), c.count), c.count);
        EXPECT_EQ(file->blocks, c.blocks);
        EXPECT_EQ(file->getSize(), c.count);
        ASSERT_TRUE(file->seek(0, false));
        // Asks for five bytes too many, so the comparison also proves that the spare room is not
        // served as contents.
        EXPECT_EQ(readAll(file.get(), c.count + 5), bytes);
    }
}

TEST(VirtualFile, OverwritingKeepsTheHighWaterMark) {
    CRefHolder<CVirtualFile> file(tenByteVirtualFile());
    const uint8_t bytes[3] = {90, 91, 92};
    ASSERT_TRUE(file->seek(2, false));
    // Replaces offsets 2 to 4, which span the border between the first two blocks of 4. The size
    // stays 10 because the write ends at 5, inside what was already written.
    EXPECT_EQ(file->write(bytes, 3), 3);
    EXPECT_EQ(file->getSize(), 10);
    EXPECT_EQ(file->getPosition(), 5);
    ASSERT_TRUE(file->seek(0, false));
    EXPECT_EQ(readAll(file.get(), 20), (std::vector<uint8_t>{0, 1, 90, 91, 92, 5, 6, 7, 8, 9}));
    EXPECT_EQ(file->write(bytes, 0), 0);
    EXPECT_EQ(file->write(bytes, -1), 0);
}

TEST(VirtualFile, OutOfMemoryLogsKeepsTheContentsAndWritesNothing) {
    // Two blocks of 4 hold the first 4 bytes; the next 8 need three more, and only one comes.
    CRefHolder<CCountingVirtualFile> file(new CCountingVirtualFile(u"profile.dat", 4, 3));
    const uint8_t first[4] = {1, 2, 3, 4};
    const uint8_t more[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(file->write(first, 4), 4);
    // Starts after the first write, so the one expected line can come only from the write that
    // fails.
    tov::test::CLogCapture capture;
    EXPECT_EQ(file->write(more, 8), 0);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"ERR: Not enough memory for write data in virtualFile profile.dat"}));
    // The third block was granted before the next request was refused, yet no byte of the failed
    // write was accepted. Size and position stay at 4: a write that runs out of memory is all or
    // nothing, not cut short.
    EXPECT_EQ(file->blocks, 3);
    EXPECT_EQ(file->getSize(), 4);
    EXPECT_EQ(file->getPosition(), 4);
    ASSERT_TRUE(file->seek(0, false));
    EXPECT_EQ(readAll(file.get(), 10), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(VirtualFile, ABlockSizeBelowOneWritesNothing) {
    // With 0 or a negative block size there is no block to put a byte in, so the write must return
    // 0 without dividing by the size or looping.
    for (int32_t blockSize : {0, -4}) {
        CRefHolder<CVirtualFile> file(new CVirtualFile(u"v", blockSize));
        const uint8_t byte = 1;
        EXPECT_EQ(file->write(&byte, 1), 0) << "block size " << blockSize;
        EXPECT_EQ(file->getSize(), 0);
    }
}

// Random writes, seeks and reads against a plain byte vector.
TEST(VirtualFile, MatchesAByteVectorUnderRandomUse) {
    const uint32_t seed = 20240611;
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The generator's sequence is fixed by the standard for a given seed, so a failing step can be
    // repeated exactly.
    std::mt19937 random(seed);
    for (int32_t blockSize : {1, 3, 4, 7, 64}) {
        SCOPED_TRACE("block size " + std::to_string(blockSize));
        CRefHolder<CVirtualFile> file(new CVirtualFile(u"v", blockSize));
        std::vector<uint8_t> model;
        size_t position = 0;
        for (int step = 0; step < 400; ++step) {
            const int action = static_cast<int>(random() % 3);
            if (action == 0) {
                // Between 0 and 39 bytes, so empty writes occur too, and with the smaller block
                // sizes one write can cross several borders.
                std::vector<uint8_t> bytes(random() % 40);
                for (uint8_t& b : bytes) {
                    b = static_cast<uint8_t>(random());
                }
                ASSERT_EQ(file->write(bytes.data(), static_cast<int32_t>(bytes.size())),
                          static_cast<int32_t>(bytes.size()));
                // Grows the model only when the write ends past its end. An overwrite inside keeps
                // the size, which is the rule the file has to follow.
                if (position + bytes.size() > model.size()) {
                    model.resize(position + bytes.size());
                }
                std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<ptrdiff_t>(position));
                position += bytes.size();
            } else if (action == 1) {
                // The + 1 allows a seek right to the end and also avoids a modulo by zero while
                // the model is still empty.
                const size_t target = random() % (model.size() + 1);
                ASSERT_TRUE(file->seek(static_cast<int32_t>(target), false));
                position = target;
            } else {
                const int32_t count = static_cast<int32_t>(random() % 50);
                // The position never exceeds the model's size, so the unsigned subtraction cannot
                // wrap.
                const size_t n = std::min<size_t>(static_cast<size_t>(count), model.size() - position);
                const std::vector<uint8_t> expected(model.begin() + static_cast<ptrdiff_t>(position),
                                                    model.begin() + static_cast<ptrdiff_t>(position + n));
                ASSERT_EQ(readAll(file.get(), count), expected) << "step " << step;
                position += n;
            }
            // Compared after each step, so a failure points at the action that caused it and not
            // at a later read.
            ASSERT_EQ(file->getSize(), static_cast<int32_t>(model.size()));
            ASSERT_EQ(file->getPosition(), static_cast<int32_t>(position));
        }
    }
}

namespace {

// A 120-byte parent holding 0..119.
CMemoryFile* parentFile() {
    return countingFile(120, u"parent");
}

} // namespace

TEST(PartialInputFile, ReadsStopAtTheViewsEndOrTheParentsEnd) {
    // The delivered count is the smallest of the count, the rest of the view and the rest of the
    // parent. A view at 100 with length 50 gets 20, since the parent ends at 120; a view of 20
    // read from position 15 gets 5. Negative lengths, starts and counts give 0.
    struct Case {
        int32_t start;
        int32_t length;
        int32_t position;
        int32_t count;
        int32_t delivered;
    };
    const Case cases[] = {
        {100, 50, 0, 50, 20}, // the parent runs out
        {10, 20, 0, 100, 20}, // the view ends
        {10, 20, 15, 10, 5},  {10, 20, 20, 10, 0}, {10, 0, 0, 10, 0},
        {10, -5, 0, 10, 0},   {130, 10, 0, 10, 0}, // the parent refuses the seek
        {-10, 20, 0, 20, 0},  {0, 120, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("view [" + std::to_string(c.start) + ", +" + std::to_string(c.length) + ") at " +
                     std::to_string(c.position) + " count " + std::to_string(c.count));
        CRefHolder<CMemoryFile> parent(parentFile());
        CRefHolder<CPartialInputFile> view(new CPartialInputFile(parent.get(), c.start, c.length, u"view"));
        view->seek(c.position, false);
        const std::vector<uint8_t> got = readAll(view.get(), c.count);
        ASSERT_EQ(static_cast<int32_t>(got.size()), c.delivered);
        for (size_t i = 0; i < got.size(); ++i) {
            // The parent's bytes equal their offsets, so the value shows that view position 0 maps
            // to the view's start. At start 10 and position 15 the first byte must be 25.
            EXPECT_EQ(got[i], c.start + c.position + static_cast<int32_t>(i));
        }
        EXPECT_EQ(view->getPosition(), c.position + c.delivered);
    }
}

TEST(PartialInputFile, SeeksAreClampedToTheView) {
    // A target outside the view moves to the nearer end: 10 - 11 gives 0 and 10 + 41 gives 50. The
    // INT32_MAX case would overflow a plain 32-bit sum and still has to land on 50.
    struct Case {
        int32_t offset;
        bool relative;
        int32_t position;
    };
    // From position 10 of a 50-byte view.
    const Case cases[] = {{-5, false, 0}, {1000, false, 50}, {50, false, 50},       {25, true, 35},
                          {-11, true, 0}, {41, true, 50},    {INT32_MAX, true, 50}, {INT32_MIN, true, 0}};
    CRefHolder<CMemoryFile> parent(parentFile());
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + (c.relative ? " relative" : " absolute"));
        CRefHolder<CPartialInputFile> view(new CPartialInputFile(parent.get(), 0, 50, u"view"));
        ASSERT_TRUE(view->seek(10, false));
        // A clamped seek counts as a success, unlike the refusal of the memory files, so a caller
        // cannot learn from the result that the target was moved.
        EXPECT_TRUE(view->seek(c.offset, c.relative));
        EXPECT_EQ(view->getPosition(), c.position);
        EXPECT_EQ(view->getSize(), 50);
    }
}

TEST(PartialInputFile, ViewsOverOneParentStayIndependentAndHoldTheParent) {
    CMemoryFile* parent = parentFile();
    CRefHolder<CPartialInputFile> a(new CPartialInputFile(parent, 0, 10, u"a"));
    CRefHolder<CPartialInputFile> b(new CPartialInputFile(parent, 50, 10, u"b"));
    // One reference from creation and one from each view. After the release below, the views alone
    // keep the parent alive, and the raw pointer is not used again.
    EXPECT_EQ(parent->getReferenceCount(), 3);
    parent->release();
    EXPECT_EQ(readAll(a.get(), 3), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(readAll(b.get(), 3), (std::vector<uint8_t>{50, 51, 52}));
    // Continues at 3 although the other view has read the shared parent at 50 in between. A view
    // therefore has to put the parent at its own place before it reads.
    EXPECT_EQ(readAll(a.get(), 3), (std::vector<uint8_t>{3, 4, 5}));
    EXPECT_EQ(a->getPath(), u"a");

    // Without a parent the view still reports the length it was given, but a read delivers
    // nothing.
    CRefHolder<CPartialInputFile> orphan(new CPartialInputFile(nullptr, 0, 10, u"orphan"));
    EXPECT_EQ(readAll(orphan.get(), 5).size(), 0u);
    EXPECT_EQ(orphan->getSize(), 10);
}

TEST(PartialInputFile, ARangePastTheLargestPositionIsCut) {
    // A start of INT32_MAX - 10 leaves room for 10 bytes before positions exceed 32 signed bits,
    // so the length is cut to 10.
    CRefHolder<CPartialInputFile> view(new CPartialInputFile(nullptr, INT32_MAX - 10, INT32_MAX, u"far"));
    EXPECT_EQ(view->getSize(), 10);
}
