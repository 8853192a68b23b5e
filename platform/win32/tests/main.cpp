// The Win32 layer's tests. Options: --scratch-registry lets the registry cases rewrite
// HKLM\SOFTWARE\Brelion2 (only in a throwaway prefix or machine); --only PREFIX runs the cases
// whose names start with PREFIX.
#include "check.h"

#include <string>

namespace check {
int runAll(int argc, wchar_t** argv);
}

void registerRegistryTests();
void registerAppendTests();
void registerSystemErrorTests();
int appendLinesChild(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1 && std::wstring(argv[1]) == L"--append-lines")
        return appendLinesChild(argc, argv);

    registerSystemErrorTests();
    registerRegistryTests();
    registerAppendTests();
    return check::runAll(argc, argv);
}
