// dllmain.cpp -- the DLL's entry routine: every notification succeeds, nothing else happens.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
