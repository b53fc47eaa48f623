/*
 * Runs a callback under a structured exception handler and turns a fault in it into one error line
 * and a failing exit. runGuarded owns a Fault record, runCaught hands it to the exception filter,
 * and the filter copies the details out while the system still holds them. The message text is
 * built only after control is back in runGuarded, from that copy. A callback that returns normally
 * costs nothing further.
 */
#include "tools/windows/FaultGuard.h"
#include "tools/windows/HostErrors.h"
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <windows.h>

namespace {

// What a fault in the plug-in was: its code, the address it touched and where it ran.
struct Fault {
    DWORD code = 0;
    ULONG_PTR access = 0; // access violations: 0 read, 1 write, 8 execute
    ULONG_PTR address = 0;
    void* instruction = nullptr;
    bool hasAddress = false;
};

// Runs as the filter expression, since the exception record can be read only until the handler is
// entered. It copies plain values rather than keeping the pointers, and its answer makes the
// handler take each exception, whatever its code.
LONG captureFault(EXCEPTION_POINTERS* pointers, Fault& fault) {
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    if (record) {
        fault.code = record->ExceptionCode;
        fault.instruction = record->ExceptionAddress;
        // These two codes carry the kind of access and the touched address as their first two
        // parameters; for other codes both fields stay zero.
        if ((fault.code == EXCEPTION_ACCESS_VIOLATION || fault.code == EXCEPTION_IN_PAGE_ERROR) &&
            record->NumberParameters >= 2) {
            fault.access = record->ExceptionInformation[0];
            fault.address = record->ExceptionInformation[1];
            fault.hasAddress = true;
        }
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

// The body runs out of line, behind a function pointer: the compiler's structured
// exception handling only catches faults raised in functions called from the __try block.
__attribute__((noinline)) bool runCaught(void (*body)(void*), void* context, Fault& fault) {
    __try {
        // True is reached only when body returns; a fault goes through the empty handler to the
        // false below.
        body(context);
        return true;
    } __except (captureFault(GetExceptionInformation(), fault)) {
    }
    return false;
}

std::string faultName(const Fault& fault) {
    char text[160];
    switch (fault.code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR: {
        // An access value of 1 gives "writing" and 8 gives "executing"; whatever else arrives is
        // reported as "reading".
        const char* verb = fault.access == 1   ? "writing"
                           : fault.access == 8 ? "executing"
                                               : "reading";
        std::snprintf(text, sizeof text, "%s %s %016llX",
                      fault.code == EXCEPTION_ACCESS_VIOLATION ? "access violation" : "page error",
                      verb, (unsigned long long)fault.address);
        return text;
    }
    case EXCEPTION_STACK_OVERFLOW:
        return "stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "integer division by zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION:
        return "privileged instruction";
    case EXCEPTION_BREAKPOINT:
        return "breakpoint";
    case 0x20474343u:
        return "uncaught C++ exception";
    default:
        std::snprintf(text, sizeof text, "exception 0x%08lX", (unsigned long)fault.code);
        return text;
    }
}

// "faulty.dll+0x1a2b": the module and offset of the faulting instruction.
std::string codeLocation(void* instruction) {
    HMODULE module = nullptr;
    // Looks the module up by an address inside it and leaves its reference count alone, so no
    // FreeLibrary is owed. An address in no module, as after a jump through a bad pointer, is
    // printed raw.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(instruction), &module)) {
        char text[32];
        std::snprintf(text, sizeof text, "%p", instruction);
        return text;
    }
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t* name = std::wcsrchr(path, L'\\');
    char offset[32];
    // A module handle is its load address, so base 0x10000000 and instruction 0x10001a2b give
    // "+0x1a2b", which stays the same wherever the DLL is loaded.
    std::snprintf(offset, sizeof offset, "+0x%llx",
                  (unsigned long long)(uintptr_t(instruction) - uintptr_t(module)));
    return utf8(name ? name + 1 : path) + offset;
}

} // namespace

void runGuarded(const char* call, void (*body)(void*), void* context) {
    Fault fault;
    if (runCaught(body, context, fault)) return;
    fail(kRunError, "the plug-in faulted: %s in %s (code at %s)", faultName(fault).c_str(), call,
         codeLocation(fault.instruction).c_str());
}
