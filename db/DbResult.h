#pragma once
// Result codes of the database manager's operations.

inline constexpr int DBR_OK = 0;
inline constexpr int DBR_NOT_OPEN = 264;     // no database, engine table, stack or record
inline constexpr int DBR_NO_FIELDS = 272;    // an export was given an empty column list
inline constexpr int DBR_OPEN_FAILED = 274;  // the file could not be opened as a database
inline constexpr int DBR_FILE_FAILED = 276;  // an output file could not be created or written
inline constexpr int DBR_DAO_ERROR = 4096;   // a database error during the operation
inline constexpr int DBR_NOT_FOUND = 4098;   // not found, or the wanted value is empty
inline constexpr int ERR_NO_MEMORY = 258;    // thrown (never returned) after an allocation failure

// Why an export refused its target (nothing was written).
inline constexpr int DBR_TARGET_EXISTS = 278;       // the file exists and was not to be replaced
inline constexpr int DBR_TARGET_IS_DATABASE = 280;  // the file is a database
