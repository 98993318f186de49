// The last operating-system error of the calling thread, kept in the system's own error
// codes (2 file not found, 3 path not found, 5 access denied, 32 sharing violation,
// 33 lock violation, ...). Platform calls that fail set it from errno; callers read it
// with GetLastError before anything else can change it.
#pragma once

#include "Types.h"

namespace ledgora {

enum : Cardinal {
  ERROR_SUCCESS = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_WRITE_PROTECT = 19,
  ERROR_NOT_READY = 21,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_LOCK_VIOLATION = 33,
  ERROR_HANDLE_EOF = 38,
  ERROR_HANDLE_DISK_FULL = 39,
  ERROR_NOT_SUPPORTED = 50,
  ERROR_FILE_EXISTS = 80,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_DISK_FULL = 112,
  ERROR_DIR_NOT_EMPTY = 145,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_NOT_LOCKED = 158,
  ERROR_IO_DEVICE = 1117,
};

Cardinal GetLastError();
void SetLastError(Cardinal Code);
// Maps an errno value to the system's error code (unknown values map to ERROR_IO_DEVICE
// with the errno kept for the message).
Cardinal ErrnoToError(int Errno);
// Sets the thread's last error from errno and returns it.
Cardinal SetLastErrorFromErrno();
// The system's message text for an error code.
String SysErrorMessage(Cardinal Code);

// Codes the shared-file layer retries on: failures of a network path that may pass.
enum : Cardinal {
  ERROR_UNEXP_NET_ERR = 59,
  ERROR_NETNAME_DELETED = 64,
  ERROR_USER_MAPPED_FILE = 1224,
};

}  // namespace ledgora
