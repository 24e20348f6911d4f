// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/headless/child_process.h"

#include <algorithm>
#include <cstdio>
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// One argument as the C runtime's command-line reader takes it back: quoted when it holds
// white space or quotes, with the backslashes before a quote doubled.
void append_argument(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// The child's peak working set in KB, 0 where it cannot be read. wine reads it from the Unix
// process, which may already be gone once the Windows process is signalled as ended: it is read
// while the child runs as well, and the highest reading kept.
long peak_working_set_kb(void* process) {
    PROCESS_MEMORY_COUNTERS memory{};
    if (!GetProcessMemoryInfo(process, &memory, sizeof memory)) return 0;
    return static_cast<long>(memory.PeakWorkingSetSize / 1024);
}

void close_handle(void*& handle) {
    if (handle) CloseHandle(handle);
    handle = nullptr;
}

} // namespace

bool child_start(const std::vector<std::string>& args, ChildProcess& child) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0)) return false;
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    // Standard error goes to a file, not a second pipe, so a chatty child cannot block on it
    // while its parent reads the transcript.
    wchar_t folder[MAX_PATH], name[MAX_PATH];
    HANDLE err = INVALID_HANDLE_VALUE;
    if (GetTempPathW(MAX_PATH, folder) && GetTempFileNameW(folder, L"rsn", 0, name)) {
        err = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inherit, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    }
    if (err == INVALID_HANDLE_VALUE) {
        CloseHandle(out_read);
        CloseHandle(out_write);
        return false;
    }
    std::wstring line;
    for (const std::string& a : args)
        append_argument(line, wide(a));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_write;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    const std::wstring program = wide(args.at(0));
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &info);
    CloseHandle(out_write);
    if (!started) {
        CloseHandle(out_read);
        CloseHandle(err);
        return false;
    }
    CloseHandle(info.hThread);
    child.process = info.hProcess;
    child.out = out_read;
    child.err = err;
    return true;
}

size_t child_read(ChildProcess& child, char* buffer, size_t size) {
    DWORD n = 0;
    // A broken pipe is the end: the child closed its output.
    if (!ReadFile(child.out, buffer, static_cast<DWORD>(size), &n, nullptr)) return 0;
    // The child is still there when its output comes: its peak so far is known. Read every
    // few milliseconds, not at every read: each reading is a round trip to wine's server.
    const ULONGLONG now = GetTickCount64();
    if (now - child.peak_read_at >= 5) {
        child.peak_kb = std::max(child.peak_kb, peak_working_set_kb(child.process));
        child.peak_read_at = now;
    }
    return n;
}

ChildEnd child_wait(ChildProcess& child) {
    ChildEnd end;
    close_handle(child.out);
    if (WaitForSingleObject(child.process, INFINITE) != WAIT_OBJECT_0) {
        end.why = "the wait failed";
        close_handle(child.process);
        return end;
    }
    DWORD code = 0;
    GetExitCodeProcess(child.process, &code);
    end.max_resident_kb = std::max(child.peak_kb, peak_working_set_kb(child.process));
    close_handle(child.process);
    // Codes from 0xC0000000 up are the system's exceptions (an access violation and the like).
    if (code >= 0xC0000000u) {
        char why[48];
        std::snprintf(why, sizeof why, "exception 0x%08lX", static_cast<unsigned long>(code));
        end.why = why;
    } else {
        end.exited = true;
        end.code = static_cast<int>(code);
    }
    return end;
}

std::string child_errors(ChildProcess& child) {
    std::string errors;
    if (!child.err) return errors;
    SetFilePointer(child.err, 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(child.err, buffer, sizeof buffer, &n, nullptr) && n > 0)
        errors.append(buffer, n);
    close_handle(child.err);
    return errors;
}
