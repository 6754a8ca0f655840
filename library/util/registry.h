#pragma once
// Reading a text value from the registry through ADVAPI32, by the DLL-call
// convention: the three wrappers load the library, call the function of the
// same name, unload and hand back its result (0 is success).

#include <string>

#include "runtime/core/value.h"

// Opens cKeyName under the root key nHkeyClass; the key's handle is written
// back into nKeyHandle.
int RegOpenKeyExA(const rt::Value& nHkeyClass, const std::string& cKeyName, const rt::Value& nReserved,
                  const rt::Value& nAccess, rt::Value& nKeyHandle);
// Reads the value cEntry of the open key: nType, cName (the data buffer, its
// length unchanged) and nSize (the bytes the value takes) are written back.
int RegQueryValueExA(const rt::Value& nKeyHandle, const std::string& cEntry, const rt::Value& nReserved,
                     rt::Value& nType, rt::Value& cName, rt::Value& nSize);
// Closes a key opened by RegOpenKeyExA.
int RegCloseKey(const rt::Value& nKeyHandle);

// The text value cEntry of the key cKey under the root key nHKEY, null
// characters turned into blanks and trailing blanks removed; "" when the key
// or the value cannot be read.
std::string QueryRegistry(const rt::Value& nHKEY, const std::string& cKey, const std::string& cEntry);
