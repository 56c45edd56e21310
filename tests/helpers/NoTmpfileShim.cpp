// Preloaded (LD_PRELOAD) into a process to give it a file system without
// unnamed temporary files, like a USB stick, an SD card or a network share:
// every open with O_TMPFILE fails with EOPNOTSUPP, so a save has to take its
// named-temporary path.
//
// With KADREL_HOLD_AT_FSYNC set, the first fsync of the process (a save
// flushing its temporary, just before putting it in place) also stops there:
// it prints "held" on standard output and goes on once a byte arrives on
// standard input, so a test can act while the save is half done.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

bool asksForTmpfile(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE;
}

// The mode argument is only there with O_CREAT or O_TMPFILE.
mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || asksForTmpfile(flags) ? mode_t(va_arg(arguments, int)) : 0;
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int refuse()
{
    errno = EOPNOTSUPP;
    return -1;
}

using OpenFunction = int (*)(const char *, int, ...);
using OpenAtFunction = int (*)(int, const char *, int, ...);
using CheckedOpenFunction = int (*)(const char *, int);
using CheckedOpenAtFunction = int (*)(int, const char *, int);
using FsyncFunction = int (*)(int);

std::atomic<bool> held{false};

} // namespace

extern "C" {

#define KADREL_WRAP_OPEN(name)                                                                                         \
    int name(const char *path, int flags, ...)                                                                         \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = modeOf(flags, arguments);                                                                  \
        va_end(arguments);                                                                                             \
        if (asksForTmpfile(flags))                                                                                     \
            return refuse();                                                                                           \
        static const auto real = next<OpenFunction>(#name);                                                            \
        return real(path, flags, mode);                                                                                \
    }

#define KADREL_WRAP_OPENAT(name)                                                                                       \
    int name(int folder, const char *path, int flags, ...)                                                             \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = modeOf(flags, arguments);                                                                  \
        va_end(arguments);                                                                                             \
        if (asksForTmpfile(flags))                                                                                     \
            return refuse();                                                                                           \
        static const auto real = next<OpenAtFunction>(#name);                                                          \
        return real(folder, path, flags, mode);                                                                        \
    }

KADREL_WRAP_OPEN(open)
KADREL_WRAP_OPEN(open64)
KADREL_WRAP_OPENAT(openat)
KADREL_WRAP_OPENAT(openat64)

// The forms a fortified build calls for an open without a mode.
int __open_2(const char *path, int flags)
{
    static const auto real = next<CheckedOpenFunction>("__open_2");
    return asksForTmpfile(flags) ? refuse() : real(path, flags);
}

int __open64_2(const char *path, int flags)
{
    static const auto real = next<CheckedOpenFunction>("__open64_2");
    return asksForTmpfile(flags) ? refuse() : real(path, flags);
}

int __openat_2(int folder, const char *path, int flags)
{
    static const auto real = next<CheckedOpenAtFunction>("__openat_2");
    return asksForTmpfile(flags) ? refuse() : real(folder, path, flags);
}

int __openat64_2(int folder, const char *path, int flags)
{
    static const auto real = next<CheckedOpenAtFunction>("__openat64_2");
    return asksForTmpfile(flags) ? refuse() : real(folder, path, flags);
}

int fsync(int handle)
{
    if (std::getenv("KADREL_HOLD_AT_FSYNC") && !held.exchange(true)) {
        static const char line[] = "held\n";
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, sizeof line - 1);
        char go;
        while (::read(STDIN_FILENO, &go, 1) < 0 && errno == EINTR) {
        }
    }
    static const auto real = next<FsyncFunction>("fsync");
    return real(handle);
}

} // extern "C"
