// The library when memory runs out: an opening that cannot have its canvas returns NULL with a message
// that names the library's call and says that memory ran out, as the exporter says it, not the engine's
// inner words.
#include "kelvra/kelvra.h" // the interface under test

#include <gtest/gtest.h> // the test framework

#include <sys/resource.h> // setrlimit of the child's address space
#include <sys/wait.h>     // waitpid of the child
#include <unistd.h>       // fork, pipe

#include <cstdio>  // the child's VmSize
#include <cstring> // strlen of the message sent back
#include <string>  // the scene and the message

namespace {

// The sanitizers reserve terabytes of address space for their shadow memory: under a limit on it, nothing
// can be tried.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// The address space this process has mapped, in bytes, as /proc/self/status tells it (VmSize).
long long MappedBytes() {
    FILE* Status = std::fopen("/proc/self/status", "r");
    if (!Status) return -1;
    char Line[256];
    long long KiB = -1;
    while (std::fgets(Line, sizeof Line, Status))
        if (std::sscanf(Line, "VmSize: %lld kB", &KiB) == 1) break;
    std::fclose(Status);
    return KiB < 0 ? -1 : KiB * 1024;
}

struct TOutcome {
    bool Opened = false;
    std::string Message;
};

// Opens Scene in a child whose address space may grow by Headroom bytes over what it has mapped: room for
// the scene and its strip, none for a 4096 × 4096 canvas (64 MiB a surface).
TOutcome OpenWithHeadroom(const std::string& Scene, long long Headroom) {
    int Pipe[2];
    if (pipe(Pipe) != 0) return {false, "no pipe"};
    const pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        const long long Mapped = MappedBytes();
        const rlimit Limit{rlim_t(Mapped + Headroom), rlim_t(Mapped + Headroom)};
        if (Mapped < 0 || setrlimit(RLIMIT_AS, &Limit) != 0) _exit(3);
        kelvra_show* Show = kelvra_show_open_text(Scene.c_str(), nullptr, nullptr);
        const char* Message = Show ? "" : kelvra_last_error();
        if (write(Pipe[1], Message, std::strlen(Message)) < 0) _exit(4);
        _exit(Show ? 0 : 1);
    }
    close(Pipe[1]);
    TOutcome Outcome;
    char Chunk[512];
    for (ssize_t Got; (Got = read(Pipe[0], Chunk, sizeof Chunk)) > 0;)
        Outcome.Message.append(Chunk, size_t(Got));
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    EXPECT_TRUE(WIFEXITED(Status)) << "the child ended by signal " << WTERMSIG(Status);
    Outcome.Opened = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) <= 1) << "the child could not be set up";
    return Outcome;
}

TEST(LibraryLowMemory, AnOpeningWithoutRoomForItsCanvasSaysMemoryRanOut) {
    if (Sanitized) GTEST_SKIP() << "a sanitized build cannot run under a limit on its address space";
    const std::string Scene = std::string("font = \"") + KELVRA_FONT_BMP + "\"\n" + R"(width = 4096
height = 4096
[[line]]
x = 100
y = 100
text = "Hello big world"
effect = "fade in"
)";
    // Before: the message was the engine's own "Surface cannot be made", naming neither the library nor
    // the cause.
    const TOutcome Outcome = OpenWithHeadroom(Scene, 32ll << 20);
    ASSERT_FALSE(Outcome.Opened) << "the canvas fitted in 32 MiB more";
    EXPECT_EQ(Outcome.Message, "kelvra_show_open_text: error: out of memory");
}

} // namespace
