// POSIX guards: a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL) raised inside a guarded body jumps
// back to its guard, which writes the crash log record, latches the instance and answers
// false; an escaping C++ exception is caught the same way. Faults outside every guard go on
// to the handler that was there before (the host's, or the default that ends the process).
#include "ProductIdentity.h"
#include "shield/CrashRecord.h"
#include "shield/HostShield.h"
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <xmmintrin.h>

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr uint32_t kCppExceptionCode = 0xE06D7363u;

// The guard the running body of this thread jumps back to, innermost first. Kept in the
// thread's static TLS so that the signal handler reads it without any allocation.
struct GuardFrame {
    sigjmp_buf jump;
    GuardFrame* outer;
    int signal;
    void* address;
};
__attribute__((tls_model("initial-exec"))) thread_local GuardFrame* tGuard = nullptr;

struct sigaction gPrevious[NSIG];
char gLogFile[1024]; // "" when no data folder is known
char gRecord[1024];  // the record being written
std::atomic<bool> gLogBusy{false};

void onFault(int signal, siginfo_t* info, void* ucontext) {
    if (GuardFrame* frame = tGuard) {
        frame->signal = signal;
        frame->address = info ? info->si_addr : nullptr;
        siglongjmp(frame->jump, 1);
    }
    const struct sigaction& previous = gPrevious[signal];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) previous.sa_sigaction(signal, info, ucontext);
        return;
    }
    if (previous.sa_handler == SIG_IGN) return;
    if (previous.sa_handler != SIG_DFL && previous.sa_handler) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: the faulting instruction runs again without this handler.
    std::signal(signal, SIG_DFL);
}

// The crash log beside the user's other data: APPDATA when set (the tests set it), else
// the XDG data folder. Composed when the module loads; its folders are made only when a
// record is written.
void composeLogPath() {
    const char* root = std::getenv("APPDATA");
    std::string path;
    if (root && *root)
        path = root;
    else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        path = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        path = std::string(home) + "/.local/share";
    else
        return;
    path += '/';
    for (const wchar_t* c = kVendorFolderName; *c; ++c)
        path += char(*c); // the vendor's folder name is plain ASCII
    path += "/CrashReports/host_shield_log.txt";
    if (path.size() < sizeof gLogFile) std::memcpy(gLogFile, path.c_str(), path.size() + 1);
}

// Makes every folder above the log file (private to the user, as the XDG rules ask).
void makeLogFolders() {
    char folder[sizeof gLogFile];
    std::memcpy(folder, gLogFile, sizeof folder);
    for (char* slash = std::strchr(folder + 1, '/'); slash; slash = std::strchr(slash + 1, '/')) {
        *slash = '\0';
        ::mkdir(folder, 0700);
        *slash = '/';
    }
}

// The handlers are there while the module is loaded: installed when it loads (never on a
// thread that must not call the system), and the ones before them put back when it
// unloads, so that a host that scans and unloads plug-ins keeps its own.
struct FaultHandlers {
    FaultHandlers() {
        composeLogPath();
        for (int signal : kFaultSignals) {
            struct sigaction action = {};
            action.sa_sigaction = onFault;
            // No signal stays blocked after the jump back, so the next fault is caught too.
            action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, &gPrevious[signal]);
        }
    }
    ~FaultHandlers() {
        for (int signal : kFaultSignals) {
            struct sigaction current = {};
            sigaction(signal, nullptr, &current);
            if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onFault)
                sigaction(signal, &gPrevious[signal], nullptr);
        }
    }
};
FaultHandlers gFaultHandlers;

uint32_t codeOfSignal(int signal) {
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
        return 0xC0000005u; // an access violation, as the record names it everywhere
    case SIGFPE:
        return 0xC0000094u;
    case SIGILL:
        return 0xC000001Du;
    default:
        return kCppExceptionCode;
    }
}

void writeShieldRecord(const char* component, uint32_t code, const void* address) {
    if (!gLogFile[0] || gLogBusy.exchange(true, std::memory_order_acquire)) return;
    char localTime[64] = "";
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        strftime(localTime, sizeof localTime, "%Y-%m-%d %H:%M:%S", &local);
    const size_t length = formatShieldRecord(gRecord, sizeof gRecord, localTime, component, code,
                                             uint64_t(uintptr_t(address)), uint32_t(gettid()));
    makeLogFolders();
    const int fd = ::open(gLogFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (length) (void)!::write(fd, gRecord, length);
        ::close(fd);
    }
    gLogBusy.store(false, std::memory_order_release);
}

// The body's run, apart from runGuarded's frame so that the jump back restores nothing the
// compiler kept in registers across it.
__attribute__((noinline)) bool runBody(GuardFrame& frame, void (*body)(void*), void* context) {
    if (sigsetjmp(frame.jump, 0) != 0) return false; // no signal mask saved: no system call
    try {
        body(context);
    } catch (...) {
        frame.signal = 0;
        frame.address = nullptr;
        return false;
    }
    return true;
}

} // namespace

bool runGuarded(const char* component, std::atomic<bool>& latch, void (*body)(void*),
                void* context) {
    const unsigned callerMode = _mm_getcsr();
    GuardFrame frame;
    frame.outer = tGuard;
    frame.signal = 0;
    frame.address = nullptr;
    tGuard = &frame;
    const bool ok = runBody(frame, body, context);
    tGuard = frame.outer;
    if (ok) return true;
    // The body may have left flush-to-zero on: the host's thread gets its own mode back.
    _mm_setcsr(callerMode);
    writeShieldRecord(component, codeOfSignal(frame.signal), frame.address);
    latch.store(true, std::memory_order_relaxed);
    return false;
}
