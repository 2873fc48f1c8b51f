// Reads the launcher's resources the way Windows does and prints them for the Wine checks:
// the version block, the icon group and the manifest.
//   resource_probe <program>
#include "test_log.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

#pragma pack(push, 2)
// The layout must match the bytes in the resource. With 2-byte packing an entry takes 14 bytes and
// the first one starts at offset 6; default alignment would give 16 and 8, and each field read
// from the entries would be wrong.
struct GroupIconEntry
{
    // Width and height are single bytes, so 0 stands for 256.
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInRes;
    WORD id;
};
struct GroupIconDir
{
    WORD reserved;
    WORD type;
    WORD count;
    // Declared with one element, but the resource holds as many entries as count says.
    GroupIconEntry entries[1];
};
#pragma pack(pop)

// Prints the version block from the program's path, without needing it loaded as a module. Each
// value that can't be found still gets a line or is left out visibly, so the checks can tell the
// cases apart.
void printVersion(const wchar_t *program)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(program, &handle);
    if (size == 0) {
        std::printf("version none\n");
        return;
    }
    // The pointers that VerQueryValueW hands back point into this buffer, so it has to outlive all
    // the queries below.
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(program, 0, size, block.data())) {
        std::printf("version unreadable\n");
        return;
    }
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) && fixed) {
        // Each 32-bit half carries two numbers, high word first: 0x00010002 and 0x00030004 print
        // as 1.2.3.4.
        std::printf("fixed file=%u.%u.%u.%u product=%u.%u.%u.%u type=%lu\n", HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS),
                    HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                    HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS), fixed->dwFileType);
    }
    WORD *translations = nullptr;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations),
                       &length)) {
        // The length is in bytes and a translation is a pair of words. A length of 4 gives two
        // words and one line; an odd word at the end is skipped.
        for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2)
            std::printf("translation %04x %04x\n", translations[i], translations[i + 1]);
    }
    const wchar_t *names[] = {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                              L"OriginalFilename", L"ProductName", L"ProductVersion"};
    for (const wchar_t *name : names) {
        // The strings are read from the 040904e4 table whatever translations were printed above,
        // so strings stored only under another table show as missing.
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
        wchar_t *value = nullptr;
        if (VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void **>(&value), &length) && value)
            std::printf("string %s=%s\n", kvUtf8(name).c_str(), kvUtf8(value).c_str());
        else
            std::printf("string %s missing\n", kvUtf8(name).c_str());
    }
}

void printIcons(HMODULE module)
{
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    if (!group) {
        std::printf("icongroup missing\n");
        return;
    }
    // Locked resource data lies inside the loaded module. It needs no release but is valid only
    // until FreeLibrary.
    const auto *dir = static_cast<const GroupIconDir *>(LockResource(LoadResource(module, group)));
    std::printf("icongroup count=%u\n", dir->count);
    for (WORD i = 0; i < dir->count; ++i) {
        const GroupIconEntry &entry = dir->entries[i];
        const int size = entry.width == 0 ? 256 : entry.width;
        HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3) /* RT_ICON */);
        const auto *bits = image ? static_cast<const BYTE *>(LockResource(LoadResource(module, image))) : nullptr;
        const DWORD bytes = image ? SizeofResource(module, image) : 0;
        // Compares the first four bytes of the PNG signature; any other image is reported as dib.
        const bool png = bits && bytes > 8 && bits[0] == 0x89 && bits[1] == 'P' && bits[2] == 'N' && bits[3] == 'G';
        int decodedWidth = 0;
        if (bits) {
            // Windows decodes the image itself, so a damaged one shows up as decoded=0 even when
            // its directory entry looks right.
            HICON icon = CreateIconFromResourceEx(const_cast<BYTE *>(bits), bytes, TRUE, 0x00030000, size, size,
                                                  LR_DEFAULTCOLOR);
            ICONINFO info{};
            if (icon && GetIconInfo(icon, &info)) {
                BITMAP bitmap{};
                // A monochrome icon has no colour bitmap, so its width comes from the mask.
                if (GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap))
                    decodedWidth = bitmap.bmWidth;
                // GetIconInfo creates both bitmaps for the caller, so they must be deleted
                // separately from the icon.
                if (info.hbmColor)
                    DeleteObject(info.hbmColor);
                if (info.hbmMask)
                    DeleteObject(info.hbmMask);
            }
            if (icon)
                DestroyIcon(icon);
        }
        std::printf("icon size=%d height=%d bits=%u format=%s decoded=%d\n", size, entry.height == 0 ? 256 : entry.height,
                    entry.bitCount, png ? "png" : "dib", decodedWidth);
    }
}

void printManifest(HMODULE module)
{
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    if (!manifest) {
        std::printf("manifest missing\n");
        return;
    }
    const char *text = static_cast<const char *>(LockResource(LoadResource(module, manifest)));
    // The resource text has no terminating null, so its size is passed as the precision to stop
    // printf at the end.
    std::printf("manifest begin\n%.*s\nmanifest end\n", static_cast<int>(SizeofResource(module, manifest)), text);
}

} // namespace

// Returns 2 for wrong usage and 1 when the module can't be opened. Missing resources still give 0,
// so the checks must read the printed lines.
int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: resource_probe <program>\n");
        return 2;
    }
    printVersion(argv[1]);
    // Loaded as data only: the resources can be read, but none of the program's code runs.
    HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        std::printf("module unreadable %lu\n", GetLastError());
        return 1;
    }
    printIcons(module);
    printManifest(module);
    FreeLibrary(module);
    return 0;
}
