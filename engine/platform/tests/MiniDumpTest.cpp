// The dump writer on the running test process: a fault described by a saved context, read back
// with the test reader; the memory map lines it parses; its failures.
#include "engine/platform/host/HostMiniDump.h"

#include "engine/platform/host/HostFaults.h"
#include "engine/platform/host/HostModules.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/MiniDumpReader.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

using namespace tov;
using namespace tov::host;
using tov::test::SMiniDump;
using tov::test::SMiniDumpModule;
using tov::test::SMiniDumpThread;

namespace {

// Writable data the full dump must hold; filled at run time so the bytes are not also in the
// program file.
unsigned char g_marker[48];

// Builds the 30 characters "this is the full memory marker" by reversing the literal. Only the
// backwards form is in the program file, so finding the text in a dump shows that live memory was
// written.
std::string makeMarker() {
    std::string marker = "rekram yromem lluf eht si siht";
    return std::string(marker.rbegin(), marker.rend());
}

class MiniDumpTest : public testing::Test {
protected:
    void SetUp() override {
        std::memset(&m_info, 0, sizeof(m_info));
        m_info.si_signo = SIGSEGV;
        m_info.si_code = SEGV_MAPERR;
        m_info.si_addr = reinterpret_cast<void*>(16);
        capture();
        // The structures are linked by pointer, m_exception to m_pointers to m_info and m_context.
        // A test can therefore change the context later, and the next dump uses the new registers
        // without linking again.
        m_pointers.signal = SIGSEGV;
        m_pointers.info = &m_info;
        m_pointers.context = &m_context;
        m_exception.threadId = getCurrentThreadId();
        m_exception.pointers = &m_pointers;
    }

    // The registers of the caller's caller: the stack from there on holds the test's frame.
    void capture() { ASSERT_EQ(getcontext(&m_context), 0); }

    // Writes a dump of the type into a fresh file and reads it back.
    std::vector<unsigned char> writeDump(int32_t dumpType, const SMiniDumpException* exception,
                                         SMiniDump& dump) {
        const std::string path = m_folder.file("test.dmp");
        // Truncating matters when a test writes twice: the second dump must not keep the tail of
        // the first.
        const int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one
        // to return.
        EXPECT_GE(file, 0);
        EXPECT_TRUE(writeMiniDumpFile(getpid(), file, dumpType, exception)) << std::strerror(errno);
        close(file);
        std::vector<unsigned char> bytes = test::readFileBytes(path);
        std::string error;
        EXPECT_TRUE(test::readMiniDump(bytes, dump, error)) << error;
        return bytes;
    }

    test::CTempFolder m_folder;
    siginfo_t m_info;
    ucontext_t m_context;
    SExceptionPointers m_pointers;
    SMiniDumpException m_exception;
};

TEST_F(MiniDumpTest, ANormalDumpHoldsTheSystemTheFaultTheThreadWithItsStackAndTheModules) {
    // Volatile, so the compiler must really store the bytes 0xA0 to 0xAF in this frame, where the
    // dump has to find them.
    volatile unsigned char onStack[16];
    for (size_t i = 0; i < sizeof(onStack); ++i) {
        onStack[i] = static_cast<unsigned char>(0xA0 + i);
    }
    // Saved again here, since the context from SetUp belongs to a frame that has already returned.
    // The stack grows down, so this frame lies above the saved stack pointer.
    capture();
    SMiniDump dump;
    writeDump(MINIDUMP_NORMAL, &m_exception, dump);

    EXPECT_EQ(dump.flags, 0u);
    EXPECT_EQ(dump.streamTypes, (std::vector<uint32_t>{7, 6, 3, 4}));
    ASSERT_TRUE(dump.hasSystemInfo);
    EXPECT_EQ(dump.architecture, 9u) << "AMD64";
    EXPECT_EQ(dump.platformId, 0x8201u) << "Linux";
    EXPECT_GE(dump.processors, 1u);
    EXPECT_EQ(dump.systemText.rfind("Linux ", 0), 0u) << dump.systemText;

    ASSERT_TRUE(dump.hasException);
    EXPECT_EQ(dump.exceptionThreadId, static_cast<uint32_t>(getCurrentThreadId()));
    // The exception takes its code from the signal, its flags from si_code and its address from
    // si_addr, the 16 set in SetUp.
    EXPECT_EQ(dump.exceptionCode, static_cast<uint32_t>(SIGSEGV));
    EXPECT_EQ(dump.exceptionFlags, static_cast<uint32_t>(SEGV_MAPERR));
    EXPECT_EQ(dump.exceptionAddress, 16u);
    EXPECT_EQ(dump.contextFlags, 0x0010000Fu);
    EXPECT_EQ(dump.contextRip, static_cast<uint64_t>(m_context.uc_mcontext.gregs[REG_RIP]));
    EXPECT_EQ(dump.contextRsp, static_cast<uint64_t>(m_context.uc_mcontext.gregs[REG_RSP]));

    ASSERT_EQ(dump.threads.size(), 1u);
    const SMiniDumpThread& thread = dump.threads[0];
    EXPECT_EQ(thread.id, dump.exceptionThreadId);
    EXPECT_EQ(thread.rip, dump.contextRip) << "the thread shares the fault's registers";
    // The 128 bytes below the stack pointer are the red zone of the x86-64 calling convention,
    // which a function may use without moving the pointer, so they belong to the stack.
    EXPECT_EQ(thread.stackStart, dump.contextRsp - 128) << "the stack from below the stack pointer";
    const uint64_t local = reinterpret_cast<uintptr_t>(&onStack[0]);
    ASSERT_GT(local, thread.stackStart);
    ASSERT_LT(local + sizeof(onStack), thread.stackStart + thread.stack.size())
        << "the stack reaches this frame";
    for (size_t i = 0; i < sizeof(onStack); ++i) {
        EXPECT_EQ(thread.stack[local - thread.stackStart + i], 0xA0 + i) << "byte " << i;
    }

    const std::string program = test::getTestProgramPath();
    bool foundProgram = false;
    bool foundC = false;
    for (const SMiniDumpModule& module : dump.modules) {
        // The program must appear under its full path. The C library is found by part of its name,
        // since its folder and suffix differ between systems.
        foundProgram = foundProgram || module.name == program;
        foundC = foundC || module.name.find("/libc.so") != std::string::npos;
        EXPECT_GT(module.size, 0u) << module.name;
    }
    EXPECT_TRUE(foundProgram) << program;
    EXPECT_TRUE(foundC);
    EXPECT_TRUE(dump.memory.empty()) << "no memory list in a normal dump";
}

TEST_F(MiniDumpTest, AFullDumpAddsTheReadableMemory) {
    const std::string marker = makeMarker();
    std::memcpy(g_marker, marker.data(), marker.size());
    // Of a fresh mapping only the page written to holds data.
    unsigned char* pages = static_cast<unsigned char*>(
        mmap(nullptr, 16 * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    // Page 3 of the 16 is touched and page 5 never is; the checks below expect the first in the
    // dump and the second not.
    std::memcpy(pages + 3 * 4096, marker.data(), marker.size());
    SMiniDump dump;
    const std::vector<unsigned char> bytes = writeDump(MINIDUMP_WITH_FULL_MEMORY, &m_exception, dump);
    EXPECT_EQ(dump.flags, 2u);
    EXPECT_EQ(dump.streamTypes, (std::vector<uint32_t>{7, 6, 3, 4, 9}));
    std::vector<unsigned char> found;
    ASSERT_TRUE(
        test::readDumpMemory(bytes, dump, reinterpret_cast<uintptr_t>(g_marker), marker.size(), found));
    EXPECT_EQ(std::string(found.begin(), found.end()), marker);
    ASSERT_TRUE(test::readDumpMemory(bytes, dump, dump.contextRsp, 8, found)) << "the stack too";
    ASSERT_TRUE(
        test::readDumpMemory(bytes, dump, reinterpret_cast<uintptr_t>(pages + 3 * 4096), 4096, found));
    EXPECT_EQ(std::string(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(marker.size())), marker);
    EXPECT_FALSE(test::readDumpMemory(bytes, dump, reinterpret_cast<uintptr_t>(pages + 5 * 4096), 1, found))
        << "pages never touched are left out";
    munmap(pages, 16 * 4096);
}

TEST_F(MiniDumpTest, WithoutAFaultTheDumpHasNoExceptionAndNoThread) {
    SMiniDump dump;
    writeDump(MINIDUMP_NORMAL, nullptr, dump);
    // Against the normal dump of a fault only type 6 is gone. The thread list is empty because the
    // one thread otherwise written is that of the fault.
    EXPECT_EQ(dump.streamTypes, (std::vector<uint32_t>{7, 3, 4}));
    EXPECT_FALSE(dump.hasException);
    EXPECT_TRUE(dump.threads.empty());
}

TEST_F(MiniDumpTest, UnreadableStackPagesAreWrittenAsZerosAndAStackInNoMappingAsNothing) {
    // A file mapping longer than its file: the page past the end cannot be read.
    const std::string path = m_folder.file("short");
    // The temporary stream closes at the end of the statement, so the 16 bytes are in the file
    // before it is opened again.
    std::ofstream(path) << "0123456789abcdef";
    const int file = open(path.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    // Two pages over a 16-byte file. The first is readable, with zeros after the text; touching
    // the second would raise SIGBUS, so a plain copy of this stack would crash.
    void* mapped = mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, file, 0);
    close(file);
    ASSERT_NE(mapped, MAP_FAILED);
    void* closed = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(closed, MAP_FAILED);
    const uint64_t base = reinterpret_cast<uintptr_t>(mapped);

    // 128 below base + 64 would be 64 bytes before the mapping, so the start is held at base and
    // all 8192 bytes are written.
    m_context.uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(base + 64);
    SMiniDump dump;
    writeDump(MINIDUMP_NORMAL, &m_exception, dump);
    ASSERT_EQ(dump.threads.size(), 1u);
    EXPECT_EQ(dump.threads[0].stackStart, base) << "the red zone stops at the mapping's start";
    ASSERT_EQ(dump.threads[0].stack.size(), 8192u);
    EXPECT_EQ(std::string(dump.threads[0].stack.begin(), dump.threads[0].stack.begin() + 16),
              "0123456789abcdef");
    // The 8176 zeros are the rest of the first page and the whole second page, which keeps its
    // place in the dump although it cannot be read.
    EXPECT_EQ(std::count(dump.threads[0].stack.begin() + 16, dump.threads[0].stack.end(), 0), 8192 - 16);

    // 256 bytes in, so that even 128 lower the address is inside the closed page. The thread is
    // still listed, only without stack bytes.
    m_context.uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(reinterpret_cast<uintptr_t>(closed) + 256);
    writeDump(MINIDUMP_NORMAL, &m_exception, dump);
    ASSERT_EQ(dump.threads.size(), 1u);
    EXPECT_TRUE(dump.threads[0].stack.empty()) << "an overflowed stack pointer";
    munmap(mapped, 8192);
    munmap(closed, 4096);
}

TEST_F(MiniDumpTest, FailuresReturnFalseWithTheSystemsError) {
    struct Case {
        const char* name;
        int32_t processId;
        const char* path;
        int flags;
        int error;
    };
    const std::string readOnly = m_folder.file("read-only.dmp");
    std::ofstream(readOnly).put('x');
    // The first two rows are refused for their arguments. The last two give the errors of a failed
    // write: a descriptor opened for reading cannot be written, and /dev/full fails every write as
    // a full disk does.
    const Case cases[] = {
        {"another process", getpid() + 1, nullptr, 0, EINVAL},
        {"no file", getpid(), nullptr, 0, EINVAL},
        {"a file opened for reading", getpid(), readOnly.c_str(), O_RDONLY, EBADF},
        {"a full disk", getpid(), "/dev/full", O_WRONLY, ENOSPC},
    };
    for (const Case& c : cases) {
        int file = c.path ? open(c.path, c.flags) : -1;
        // This row gets a file that can be written, so the process id is the only thing wrong with
        // it.
        if (c.processId != getpid()) {
            file = open(m_folder.file("other.dmp").c_str(), O_WRONLY | O_CREAT, 0600);
        }
        // Cleared so that a value left by an earlier call cannot pass for the writer's.
        errno = 0;
        EXPECT_FALSE(writeMiniDumpFile(c.processId, file, MINIDUMP_NORMAL, &m_exception)) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
        if (file >= 0) {
            close(file);
        }
    }
}

TEST(MiniDumpWriter, TheProgramRegistersItAsTheDumpLibrary) {
    ASSERT_TRUE(registerMiniDumpWriter());
    EXPECT_FALSE(registerMiniDumpWriter()) << "once";
    CModuleRegistry& modules = getModuleRegistry();
    // The folder in front does no harm: the library is found by its file name, the one it is
    // unregistered under below.
    const HostModule library = modules.loadModule("/opt/game/DBGHELP.DLL");
    ASSERT_NE(library, 0u);
    // The library gives writeMiniDumpFile itself under this name, so a caller that looks it up has
    // to use that function's parameters.
    EXPECT_EQ(modules.getFunction(library, "MiniDumpWriteDump"),
              reinterpret_cast<HostFunction>(&writeMiniDumpFile));
    modules.freeModule(library);
    // The registry outlives the test, so the registration is undone; otherwise a second run in the
    // same process would fail at the first check.
    EXPECT_TRUE(modules.unregisterModule("DBGHELP.DLL"));
}

TEST(MemoryMapLine, FieldsAndNamesAreReadAndMalformedLinesRefused) {
    struct Case {
        const char* name;
        const char* line;
        bool parsed;
        uint64_t start;
        uint64_t end;
        const char* perms;
        uint64_t offset;
        const char* file;
    };
    // Expected permissions use a dash in the last place for a private mapping, so r-xp is written
    // r-x-. Rows that must be refused leave the remaining fields empty, as they are not compared.
    // Sixteen hex digits fill 64 bits, so an address with 17 is refused and not cut.
    const Case cases[] = {
        {"library", "7f12a000-7f12c000 r-xp 00002000 08:01 131 /usr/lib/libc.so.6", true, 0x7f12a000,
         0x7f12c000, "r-x-", 0x2000, "/usr/lib/libc.so.6"},
        {"anonymous", "55d0c000-55d2d000 rw-p 00000000 00:00 0 ", true, 0x55d0c000, 0x55d2d000, "rw--", 0,
         ""},
        {"no name at all", "1000-2000 ---p 00000000 00:00 0", true, 0x1000, 0x2000, "----", 0, ""},
        {"kernel label", "7ffd1000-7ffd3000 rw-p 00000000 00:00 0                          [stack]", true,
         0x7ffd1000, 0x7ffd3000, "rw--", 0, "[stack]"},
        {"spaces in the name", "1000-2000 r--s 00000010 fd:02 77 /tmp/a b (deleted)", true, 0x1000, 0x2000,
         "r--s", 0x10, "/tmp/a b (deleted)"},
        {"64-bit addresses", "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]", true,
         0xffffffffff600000ull, 0xffffffffff601000ull, "--x-", 0, "[vsyscall]"},
        {"empty", "", false, 0, 0, "", 0, ""},
        {"no dash", "1000 2000 r--p 00000000 00:00 0", false, 0, 0, "", 0, ""},
        {"end before start", "2000-1000 r--p 00000000 00:00 0", false, 0, 0, "", 0, ""},
        {"bad permissions", "1000-2000 rwzp 00000000 00:00 0", false, 0, 0, "", 0, ""},
        {"cut permissions", "1000-2000 rw", false, 0, 0, "", 0, ""},
        {"17 hex digits", "10000000000000000-10000000000000001 r--p 0 00:00 0", false, 0, 0, "", 0, ""},
        {"no device", "1000-2000 r--p 00000000 0", false, 0, 0, "", 0, ""},
        {"no inode", "1000-2000 r--p 00000000 00:00 ", false, 0, 0, "", 0, ""},
        {"letters in the inode", "1000-2000 r--p 00000000 00:00 12x /a", false, 0, 0, "", 0, ""},
    };
    for (const Case& c : cases) {
        SMemoryMapping mapping;
        // The length is passed apart from the text. A wrong verdict ends the test, since the
        // fields checked below would mean nothing.
        ASSERT_EQ(parseMemoryMapLine(c.line, std::strlen(c.line), mapping), c.parsed) << c.name;
        if (!c.parsed) {
            continue;
        }
        EXPECT_EQ(mapping.start, c.start) << c.name;
        EXPECT_EQ(mapping.end, c.end) << c.name;
        EXPECT_EQ(mapping.offset, c.offset) << c.name;
        const std::string perms = std::string(mapping.readable ? "r" : "-") + (mapping.writable ? "w" : "-") +
                                  (mapping.executable ? "x" : "-") + (mapping.shared ? "s" : "-");
        EXPECT_EQ(perms, c.perms) << c.name;
        EXPECT_EQ(std::string(mapping.name, mapping.nameLength), c.file) << c.name;
    }
    SMemoryMapping mapping;
    EXPECT_FALSE(parseMemoryMapLine(nullptr, 5, mapping)) << "no line";
}

} // namespace
