// The platform file layer: handles on files with the access, sharing and byte-range lock
// rules that the shared-file layer and the table engine were designed around, over Linux
// file descriptors.
//
// A handle (THandle) is a file descriptor opened with O_CLOEXEC. Every call sets the
// thread's last error (OSError.h) when it fails, in the system's own codes:
//   2 file not found, 3 path not found, 5 access denied, 6 invalid handle,
//   32 sharing violation, 33 lock violation, 80 file exists, 87 invalid parameter,
//   158 range not locked, 183 already exists (target of a rename).
//
// Byte-range locks are open-file-description locks (F_OFD_SETLK / F_OFD_GETLK only; never
// classic F_SETLK, which any close() of the process drops, and never a blocking wait). A
// process-wide table of the ranges each handle holds, guarded by a mutex, gives them the
// rules the callers rely on:
//   - locks belong to the handle, not the process: two handles on one file conflict even
//     inside one process, and closing a handle (or the death of its process) frees its locks;
//   - shared locks of one handle stack: the same range locked shared twice needs two unlocks;
//   - an exclusive lock that overlaps any lock of the same handle is refused (33); a shared
//     lock may lie over the handle's own shared and exclusive locks (the bytes stay
//     exclusive until the exclusive lock is released);
//   - an unlock must name exactly a range that is held (offset and length), else 158;
//   - a read of a range that another handle holds exclusively is refused (33), a write of a
//     range that another handle holds in any mode is refused (33); the holder itself reads
//     and writes its own ranges;
//   - a lock of zero length, a negative offset, or a range that runs into the reserved area
//     below is refused with 87.
//
// Share modes (read, write and delete sharing) are emulated with shared locks on reserved
// bytes at the very top of the offset space, far beyond any data or ghost lock offset:
//   FileReservedBase + 0  held by every handle with read access
//   FileReservedBase + 1  held by every handle with write access
//   FileReservedBase + 2  held by every handle that does not share read
//   FileReservedBase + 3  held by every handle that does not share write
//   FileReservedBase + 4  held by every handle that does not share delete
// An open takes its own bytes first and then tests the opposite bytes with F_OFD_GETLK, so
// two racing opens can both be refused (and retry) but never both admitted. FileDelete and
// FileRename refuse (32) a file that some handle holds without delete sharing.
//
// Test hook: FileFaultSet makes the n-th next call of one kind (read, write, sync, lock)
// fail with a chosen error, once; the storage tests walk n upwards until an operation gets
// through, checking their structures after every injected failure.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "Types.h"

namespace ledgora {

using THandle = int;
constexpr THandle INVALID_HANDLE_VALUE = -1;

// Access rights.
constexpr Cardinal GENERIC_READ = 0x80000000u;
constexpr Cardinal GENERIC_WRITE = 0x40000000u;
// Share modes.
constexpr Cardinal FILE_SHARE_READ = 1;
constexpr Cardinal FILE_SHARE_WRITE = 2;
constexpr Cardinal FILE_SHARE_DELETE = 4;
// Creation dispositions.
constexpr Cardinal CREATE_NEW = 1;         // fails with 80 when the file exists
constexpr Cardinal CREATE_ALWAYS = 2;      // truncates an existing file (last error 183)
constexpr Cardinal OPEN_EXISTING = 3;      // fails with 2 (or 3 for a missing folder)
constexpr Cardinal OPEN_ALWAYS = 4;        // creates when missing (last error 183 when it existed)
constexpr Cardinal TRUNCATE_EXISTING = 5;  // needs write access
// Attributes and flags.
constexpr Cardinal FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr Cardinal FILE_ATTRIBUTE_TEMPORARY = 0x100;       // accepted, no effect
constexpr Cardinal FILE_FLAG_WRITE_THROUGH = 0x80000000u;  // O_DSYNC
constexpr Cardinal FILE_FLAG_RANDOM_ACCESS = 0x10000000u;  // posix_fadvise hint
constexpr Cardinal FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr Cardinal FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;  // the path is unlinked at close

// First reserved byte: locks of callers must end at or below it.
constexpr Int64 FileReservedBase = 0x7FFFFFFFFFFFFF00LL;

// Opens or creates Name. INVALID_HANDLE_VALUE on failure (last error set). On success the
// last error is 183 when CREATE_ALWAYS or OPEN_ALWAYS found the file existing, else 0.
THandle FileCreate(const String& Name, Cardinal Access, Cardinal Share, Cardinal Disposition,
                   Cardinal FlagsAttr);
// Closes the handle: frees its locks and share bytes; unlinks a delete-on-close file.
bool FileClose(THandle Handle);

// Positioned read and write (pread/pwrite, looping over short transfers of the OS). The
// number of bytes moved, 0 at or beyond the end for reads, or -1 on failure.
Integer FileReadAt(THandle Handle, Int64 Offset, void* Buffer, Integer Count);
Integer FileWriteAt(THandle Handle, Int64 Offset, const void* Buffer, Integer Count);
// The same without the test of other handles' locks on the range, for ranges the caller's
// lock layout never locks at their own offsets (it locks stand-in offsets instead).
Integer FileReadAtUnlocked(THandle Handle, Int64 Offset, void* Buffer, Integer Count);
// Releases the exclusive locks Ranges (offset, length) of the handle with one unlock of the
// span [Offset, Offset + Length) that holds them all, when the handle's lock table shows they
// are every lock it holds there, each held once. Otherwise refuses (158) and changes nothing.
bool FileUnlockSpan(THandle Handle, Int64 Offset, Int64 Length, const std::vector<std::pair<Int64, Int64>>& Ranges);
Integer FileWriteAtUnlocked(THandle Handle, Int64 Offset, const void* Buffer, Integer Count);

// The file size, -1 on failure.
Int64 FileSizeOf(THandle Handle);
// Sets the end of file to Size (no lock checks).
bool FileSetSize(THandle Handle, Int64 Size);
// Moves a file position kept per handle (0 from start, 1 from current, 2 from end); the new
// position or -1. Positioned reads and writes ignore it.
Int64 FileSeek(THandle Handle, Int64 Distance, Integer Method);
// fdatasync.
bool FileSync(THandle Handle);

// Non-blocking byte-range lock and unlock with the rules above.
bool FileLock(THandle Handle, Int64 Offset, Int64 Length, bool Exclusive);
bool FileUnlock(THandle Handle, Int64 Offset, Int64 Length);
// True when another handle (of any process) holds a lock that conflicts with a lock of the
// given mode on the range; no lock is taken. Exclusive = false finds only exclusive holders.
bool FileLockConflict(THandle Handle, Int64 Offset, Int64 Length, bool Exclusive);

// Deletes Name: 32 while some handle holds it without delete sharing, 2/3/5 as the OS says.
bool FileDelete(const String& Name);
// Renames OldName to NewName without replacing an existing NewName (183 when it exists);
// 32 while some handle holds OldName without delete sharing.
bool FileRename(const String& OldName, const String& NewName);

// Finds an existing file or folder whose path equals Path ignoring case (the system's fixed
// upper-case table over UTF-16 units), component by component (an exact match wins). Returns true and the path as stored on disk;
// false (Found = Path) when none exists.
bool FindExistingFile(const String& Path, String& Found);
// Path when no file exists under another case, else the existing file's path.
String ExistingFileName(const String& Path);

// Number of handles the lock table knows (open through this layer).
Integer FileOpenHandleCount();

// ---- Failure injection for tests ----
enum TFileFault { ffRead, ffWrite, ffSync, ffLock, ffCount_ };
// The N-th next call of kind Kind (1 = the next one) fails with Error, once; N = 0 disarms.
// Read covers FileReadAt, write FileWriteAt and FileSetSize, sync FileSync, lock FileLock.
void FileFaultSet(TFileFault Kind, Integer N, Cardinal Error = 1117);
// True when the armed failure of Kind has not fired yet.
bool FileFaultPending(TFileFault Kind);
// Disarms every kind.
void FileFaultClear();
// Called when an armed failure fires, before the call fails (nil: none); a crash test kills
// its own process there to die at that exact call.
void FileFaultSetAction(void (*Action)());

}  // namespace ledgora
