// The journal's one-line append on a real Win32 file system.
#include "check.h"
#include "helpers.h"

#include "appendline.h"
#include "syserror.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// "Программа запущена. //9:05:07" and "Фамилия: Иванов //9:05:08" in Windows-1251, each with CR LF.
const std::string kStartLine = "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 \xE7\xE0\xEF\xF3\xF9\xE5\xED"
                               "\xE0. //9:05:07\r\n";
// Both lines carry their own CR LF, because appendBytes() adds nothing to what it is given.
const std::string kSurnameLine = "\xD4\xE0\xEC\xE8\xEB\xE8\xFF: \xC8\xE2\xE0\xED\xEE\xE2 //9:05:08"
                                 "\r\n";

void writesExactBytesAndAppends()
{
    testing::ScratchFolder folder;
    const std::wstring journal = folder.file(L"brelion.log");

    // The test makes no journal beforehand, so this first call also covers the creation of the
    // file.
    CHECK_EQ(win32::appendBytes(journal, kStartLine), static_cast<DWORD>(ERROR_SUCCESS));
    CHECK_EQ(testing::readFile(journal), kStartLine);
    CHECK_EQ(win32::appendBytes(journal, kSurnameLine), static_cast<DWORD>(ERROR_SUCCESS));
    // Comparing the whole file would also reveal an overwritten first line or changed line ends.
    CHECK_EQ(testing::readFile(journal), kStartLine + kSurnameLine);
}

// Nothing is tested or added at the join: a journal cut short goes on in its last line.
void continuesUnfinishedLastLine()
{
    testing::ScratchFolder folder;
    const std::wstring journal = folder.file(L"brelion.log");
    CHECK(testing::writeFile(journal, "cut"));
    CHECK_EQ(win32::appendBytes(journal, kStartLine), static_cast<DWORD>(ERROR_SUCCESS));
    CHECK_EQ(testing::readFile(journal), "cut" + kStartLine);
}

// The teacher may have the journal open in a viewer while pupils work.
void appendsWhileReaderHoldsFile()
{
    testing::ScratchFolder folder;
    const std::wstring journal = folder.file(L"brelion.log");
    CHECK(testing::writeFile(journal, kStartLine));
    // The reader has to share writing, or the append's own open would meet a sharing violation. In
    // return, the append shares reading, which this open handle needs.
    const HANDLE reader =
        CreateFileW(journal.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(reader != INVALID_HANDLE_VALUE);
    const ULONGLONG start = GetTickCount64();
    const DWORD result = win32::appendBytes(journal, kSurnameLine);
    const ULONGLONG elapsed = GetTickCount64() - start;
    // Closed before the checks, since a failed CHECK throws and would leave the handle open.
    CloseHandle(reader);
    CHECK_EQ(result, static_cast<DWORD>(ERROR_SUCCESS));
    // Half the bound is 500 ms: room for a slow machine, yet too short for an append that ran
    // through its whole retry time.
    CHECK(elapsed < win32::kSharingRetryMilliseconds / 2);
    CHECK_EQ(testing::readFile(journal), kStartLine + kSurnameLine);
}

// Shared by appendWhileHeld() and its thread. It lives on the stack of appendWhileHeld(), which
// waits for the thread to end before it returns. That wait also makes it right to read releasedAt
// without a lock.
struct Holder
{
    std::wstring path;
    DWORD holdMilliseconds;
    HANDLE opened;        // set once the file is held
    HANDLE done;          // set when the append has returned: the holder may stop early
    ULONGLONG releasedAt; // tick count just before the file is let go
};

DWORD WINAPI holdExclusively(void* parameter)
{
    auto* holder = static_cast<Holder*>(parameter);
    // Share mode 0 refuses every other open that asks to read or write. OPEN_EXISTING means that
    // the journal must be there before the thread starts.
    const HANDLE file = CreateFileW(holder->path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // Signalled even when the open failed, because the other side waits for this event without a
    // time limit. The failure shows in the exit code instead.
    SetEvent(holder->opened);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    // Ends at whichever comes first, the hold time or the signal that the append has returned.
    WaitForSingleObject(holder->done, holder->holdMilliseconds);
    // Taken before the close, so a start earlier than this tick proves that the file was still
    // held when the append began.
    holder->releasedAt = GetTickCount64();
    CloseHandle(file);
    return 0;
}

struct HeldAppend
{
    DWORD result;
    ULONGLONG elapsed;
    bool startedWhileHeld;
};

// Another program holds the journal open for writing for holdMilliseconds while the append runs.
HeldAppend appendWhileHeld(const std::wstring& journal, DWORD holdMilliseconds)
{
    // Both events are manual-reset and start unsignalled, so a signal given before the other side
    // waits is not lost.
    Holder holder{journal, holdMilliseconds, CreateEventW(nullptr, TRUE, FALSE, nullptr),
                  CreateEventW(nullptr, TRUE, FALSE, nullptr), 0};
    const HANDLE thread = CreateThread(nullptr, 0, holdExclusively, &holder, 0, nullptr);
    // The append may begin only once the file is held, or it could slip in first and meet no
    // conflict.
    WaitForSingleObject(holder.opened, INFINITE);
    const ULONGLONG start = GetTickCount64();
    const DWORD result = win32::appendBytes(journal, kSurnameLine);
    const ULONGLONG end = GetTickCount64();
    // Spares the long case the rest of its hold: with 3000 ms asked for and an append that gives
    // up after about 1000, the thread can stop right away.
    SetEvent(holder.done);
    // The thread uses holder until it ends, so returning earlier would leave it with a dead stack
    // object.
    WaitForSingleObject(thread, INFINITE);
    // Starts as a failure, so an exit code that cannot be fetched fails the check below.
    DWORD holderExit = 1;
    GetExitCodeThread(thread, &holderExit);
    CloseHandle(thread);
    CloseHandle(holder.opened);
    CloseHandle(holder.done);
    // Comes after all handles are closed, because CHECK leaves by throwing.
    CHECK_EQ(holderExit, static_cast<DWORD>(0));
    return {result, end - start, start < holder.releasedAt};
}

void waitsForShortSharingConflict()
{
    testing::ScratchFolder folder;
    const std::wstring journal = folder.file(L"brelion.log");
    CHECK(testing::writeFile(journal, kStartLine));
    // 200 ms lies well inside the 1000 ms bound, so the retries outlast the holder and one of them
    // gets the file.
    const HeldAppend append = appendWhileHeld(journal, 200);
    check::note("held 200 ms, append returned after " + std::to_string(append.elapsed) + " ms");
    // Without this, a thread that let go too early would make the test pass with no conflict at
    // all.
    CHECK(append.startedWhileHeld);
    CHECK_EQ(append.result, static_cast<DWORD>(ERROR_SUCCESS));
    CHECK_EQ(testing::readFile(journal), kStartLine + kSurnameLine);
}

void givesUpOnLongSharingConflict()
{
    testing::ScratchFolder folder;
    const std::wstring journal = folder.file(L"brelion.log");
    CHECK(testing::writeFile(journal, kStartLine));
    // Three times the bound, 3000 ms, leaves a wide gap between giving up and the release of the
    // file.
    const DWORD hold = win32::kSharingRetryMilliseconds * 3;
    const HeldAppend append = appendWhileHeld(journal, hold);
    check::note("held " + std::to_string(hold) + " ms, append gave up after " +
                std::to_string(append.elapsed) + " ms: \"" +
                check::utf8(win32::systemMessage(append.result)) + "\"");
    CHECK_EQ(append.result, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // This start was taken before the one inside openForAppend(), so the time measured here cannot
    // be shorter than the wait there.
    CHECK(append.elapsed >= win32::kSharingRetryMilliseconds);
    CHECK(append.elapsed < hold); // it gave up while the file was still held
    CHECK_EQ(testing::readFile(journal), kStartLine);
}

// Pairs a way to set up the folder with the exact code that appendBytes() must return for it;
// failsWithSystemWords() runs one such pair.
struct FailureCase
{
    const char* name;
    // Prepares the folder and returns the path to append to.
    std::wstring (*prepare)(const testing::ScratchFolder&);
    DWORD error;
};

// The attribute makes the open for appending fail with access denied. That is no sharing
// violation, so it is reported without a retry.
std::wstring readOnlyFile(const testing::ScratchFolder& folder)
{
    const std::wstring journal = folder.file(L"brelion.log");
    CHECK(testing::writeFile(journal, kStartLine));
    CHECK(SetFileAttributesW(journal.c_str(), FILE_ATTRIBUTE_READONLY));
    return journal;
}

// CreateFileW opens a folder only with a special flag, which the append does not pass, so the
// answer is access denied.
std::wstring folderNamedLikeJournal(const testing::ScratchFolder& folder)
{
    const std::wstring journal = folder.file(L"brelion.log");
    CHECK(CreateDirectoryW(journal.c_str(), nullptr));
    return journal;
}

// OPEN_ALWAYS creates a missing file but not a missing folder, hence path not found.
std::wstring missingFolder(const testing::ScratchFolder& folder)
{
    return folder.file(L"missing\\brelion.log");
}

std::wstring nameWithNul(const testing::ScratchFolder& folder)
{
    // The length is given because a plain literal would end at the NUL: 11 characters of
    // brelion.log, the NUL and 4 of .txt make 16.
    return folder.file(std::wstring(L"brelion.log\0.txt", 16));
}

void failsWithSystemWords(const FailureCase& c)
{
    testing::ScratchFolder folder;
    const std::wstring path = c.prepare(folder);
    // Content and folder listing are taken before the call, to show afterwards that the failed
    // append left both as they were.
    const std::string before = testing::readFile(path);
    const std::wstring namesBefore = testing::listFolder(folder.path());

    const DWORD result = win32::appendBytes(path, kSurnameLine);
    const std::wstring words = win32::systemMessage(result);
    check::note("error " + std::to_string(result) + ": \"" + check::utf8(words) + "\"");
    CHECK_EQ(result, c.error);
    CHECK(!words.empty());
    CHECK(words.find(L"Error ") != 0); // the system's words, not the stand-in for a code it lacks
    CHECK_EQ(testing::readFile(path), before);
    // Nothing was made anywhere else in the folder either (a file under a name cut at its NUL).
    CHECK_EQ(testing::listFolder(folder.path()), namesBefore);
}

// The name with a NUL is refused by appendBytes() itself before it opens anything; the other three
// errors come from the system's open.
std::vector<FailureCase> failureCases()
{
    return {
        {"read-only file", readOnlyFile, ERROR_ACCESS_DENIED},
        {"folder named like the journal", folderNamedLikeJournal, ERROR_ACCESS_DENIED},
        {"missing folder", missingFolder, ERROR_PATH_NOT_FOUND},
        {"name holding a NUL", nameWithNul, ERROR_INVALID_NAME},
    };
}

// Tag A and number 7 give "A 0007 " followed by the start line. Tag and number make each line
// unique, so a lost, doubled or misplaced one can be told.
std::string taggedLine(char tag, int number)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%c %04d ", tag, number);
    return prefix + kStartLine;
}

// The case name in registerAppendTests() also says 2000; change both together.
const int kLinesPerProcess = 2000;

// Two copies of the trainer sharing one installation: every line of each arrives whole, once and
// in its writer's order.
void twoProcessesLoseNoLine()
{
    testing::ScratchFolder folder;
    const std::wstring journal = folder.file(L"brelion.log");
    // The process id keeps two test runs at the same time from sharing one start signal.
    const std::wstring go = L"BrelionAppendGo" + std::to_wstring(GetCurrentProcessId());
    // Manual-reset, so a single SetEvent() releases both children; an auto-reset event would let
    // only one through.
    const HANDLE goEvent = CreateEventW(nullptr, TRUE, FALSE, go.c_str());
    CHECK(goEvent != nullptr);

    std::vector<HANDLE> children;
    for (const wchar_t tag : {L'A', L'B'}) {
        // The order must match appendLinesChild(): journal in argv[2], tag in argv[3], count in
        // argv[4], event name in argv[5]. The quotes keep paths with spaces in one piece.
        const std::wstring command = L"\"" + check::selfPath() + L"\" --append-lines \"" + journal +
                                     L"\" " + tag + L" " + std::to_wstring(kLinesPerProcess) +
                                     L" " + go;
        const HANDLE child = testing::startProcess(command);
        CHECK(child != nullptr);
        children.push_back(child);
    }
    const ULONGLONG start = GetTickCount64();
    // The event stays signalled, so a child that opens it late passes straight through. The handle
    // is kept until the waits are over, since the name would vanish with its last handle.
    SetEvent(goEvent);
    bool allExited = true;
    std::vector<DWORD> exitCodes;
    for (const HANDLE child : children) {
        // The wait stands first in the condition, so the second child is waited for even when the
        // first timed out.
        allExited = WaitForSingleObject(child, 120000) == WAIT_OBJECT_0 && allExited;
        DWORD code = 1;
        // A child still running reports a code other than 0, which fails the check below as well.
        GetExitCodeProcess(child, &code);
        exitCodes.push_back(code);
        CloseHandle(child);
    }
    const ULONGLONG elapsed = GetTickCount64() - start;
    CloseHandle(goEvent);
    CHECK(allExited);
    for (const DWORD code : exitCodes)
        CHECK_EQ(code, static_cast<DWORD>(0)); // the number of appends that failed

    const std::string content = testing::readFile(journal);
    // The number expected next from each writer: index 0 for A, index 1 for B.
    int next[2] = {0, 0};
    std::size_t position = 0;
    int lines = 0;
    while (position < content.size()) {
        const std::size_t end = content.find("\r\n", position);
        CHECK(end != std::string::npos);
        const std::string line = content.substr(position, end + 2 - position);
        const char tag = line.empty() ? '?' : line[0];
        // Guards the index below: any other tag would reach outside next.
        CHECK(tag == 'A' || tag == 'B');
        int& expected = next[tag - 'A'];
        // If A 0002 follows A 0000, the expected line is A 0001 and the check fails. A torn line
        // fails too, while A and B may alternate in any way.
        CHECK_EQ(line, taggedLine(tag, expected));
        ++expected;
        ++lines;
        position = end + 2;
    }
    check::note(std::to_string(lines) + " lines from 2 processes in " + std::to_string(elapsed) +
                " ms");
    // Lines lost at the end of a writer's run leave no gap to notice above; only the final counts
    // show them.
    CHECK_EQ(next[0], kLinesPerProcess);
    CHECK_EQ(next[1], kLinesPerProcess);
}

} // namespace

// The child's side of twoProcessesLoseNoLine: waits for the start signal, appends its lines and
// exits with the number of appends that failed.
int appendLinesChild(int argc, wchar_t** argv)
{
    // Any code other than 0 fails the parent's check, so a wrong command line is noticed there.
    if (argc < 6)
        return 100;
    const std::wstring journal = argv[2];
    const char tag = static_cast<char>(argv[3][0]);
    const int count = _wtoi(argv[4]);
    const HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, argv[5]);
    // If the event cannot be opened or is not signalled within 30 seconds, the lines are appended
    // all the same, just without the common start.
    if (go != nullptr) {
        WaitForSingleObject(go, 30000);
        CloseHandle(go);
    }
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        // A failure is counted and the loop goes on, so the exit code gives the total.
        if (win32::appendBytes(journal, taggedLine(tag, i)) != ERROR_SUCCESS)
            ++failures;
    }
    return failures;
}

void registerAppendTests()
{
    check::add("append: exact Windows-1251 bytes with CR LF, each line after the last",
               writesExactBytesAndAppends);
    check::add("append: an unfinished last line is continued", continuesUnfinishedLastLine);
    check::add("append: a reader holding the journal does not block it",
               appendsWhileReaderHoldsFile);
    check::add("append: a short sharing conflict is waited out", waitsForShortSharingConflict);
    check::add("append: a long sharing conflict fails after the bound",
               givesUpOnLongSharingConflict);
    // The lambda copies c, because the vector behind the reference is gone by the time runAll()
    // calls the case.
    for (const FailureCase& c : failureCases())
        check::add(std::string("append fails: ") + c.name, [c] { failsWithSystemWords(c); });
    check::add("append: two processes, 2000 lines each, none lost or torn", twoProcessesLoseNoLine);
}
