// The printers of this machine: the CUPS queues, and the PDF printer that
// writes each job to a file in a folder of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::print {

// The name under which the PDF printer is listed.
inline constexpr std::string_view kPdfPrinterName = "PDF";

// Printer names are program texts (Windows-1252).

// The CUPS queues, then the PDF printer.
std::vector<std::string> InstalledPrinters();
// The CUPS default queue, or the PDF printer when there is none.
std::string DefaultPrinter();

// Where the PDF printer writes its jobs, as a native path: the folder set with SetPdfFolder(),
// else the setting "pdf_folder = PATH" of print.conf in the settings folder
// (os::SettingsFolder), else the user's documents folder (XDG_DOCUMENTS_DIR
// of user-dirs.dirs, else ~/Documents; made when missing). Safe from any
// thread.
std::string PdfFolder();
// An empty folder returns to the settings file.
void SetPdfFolder(std::string_view folder);

}  // namespace rt::print
