#pragma once
// The folders the program uses, in their Linux places. Results are program
// texts (Windows-1252) without a final separator.
//
//   program folder    the executable's folder
//   system folder     the settings folder (settings.h), which stands for the
//                     Windows system folder (the error log is not kept there:
//                     the library writes its reports in the data folder)
//   data folder       the current folder: the tables, logs and VHC.QVF
//   reference folder  what paths under \work\v5 stand for (the reference
//                     tables): the setting reference_folder of varnholt.conf
//                     in the settings folder, else the data folder
//   Vorn folder       what paths under c:\vorn stand for (the Vorn LFR
//                     system's folder): the setting vorn_folder of
//                     varnholt.conf, else the folder vorn in the user's home

#include <string>
#include <string_view>

namespace rt {

// The running executable's full path; "" when it cannot be told.
std::string ExeName();

namespace os {

std::string ProgramFolder();
std::string SystemFolder();
std::string DataFolder();
std::string ReferenceFolder();
std::string VornFolder();

// A path given from the drive root under \work\v5 ("\work\v5\INSTALL\TACCs",
// either separator, any case) moved into the reference folder; any other path
// comes back as it is.
std::string ReferencePath(std::string_view path);

// A path under c:\vorn ("c:\vorn\LFRACE.DBF", "C:/VORN", either separator,
// any case) moved into the Vorn folder; any other path comes back as it is.
std::string VornPath(std::string_view path);

}  // namespace os
}  // namespace rt
